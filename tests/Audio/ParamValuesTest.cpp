// Run-time parameter values: binding a description, gap filling, defaults, text values,
// value bytes, listeners and change slots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAudioParam.h"
#include "CLog.h"
#include "support/ParamTestSupport.h"

namespace zun::test {
namespace param_values_test {

std::vector<double> groupOf(const CAudioParamStorage& s, int g) {
  std::vector<double> v;
  for (int k = 0; k < s.elementCount(g) * s.format().elementSize; ++k)
    v.push_back(s.groupValues(g)[k]);
  return v;
}

CAudioParamChange floatRecord(uint32_t group, uint32_t first, int32_t count, bool truncate,
                              const double* values) {
  CAudioParamChange r;
  r.group = group;
  r.first = first;
  r.count = count;
  r.truncate = truncate;
  r.values = values;
  return r;
}

class LogCapture : public CConsole {
public:
  LogCapture() { CConsole::setCurrent(this); }
  ~LogCapture() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

TEST(ParamValuesTest, BindingLoadsEveryDefaultGroup) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("plugin.modMain.float"));
  EXPECT_EQ(p, in.collector->acquireParam(CString("plugin.modMain.float")));
  EXPECT_EQ(p->getValue(0, 0), 0.0);  // no format yet
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  EXPECT_EQ(groupOf(p->values(), 0), (std::vector<double>{1, 2}));
  EXPECT_EQ(groupOf(p->values(), 1), (std::vector<double>{3}));
  EXPECT_EQ(groupOf(p->groupDefaults(), 1), (std::vector<double>{3}));
  EXPECT_EQ(p->values().defaultCount(), 2);
  // Reading rule: beyond the group its default, beyond the defaults the first default.
  EXPECT_EQ(p->getValue(1, 1), 2.0);
  EXPECT_EQ(p->getValue(1, 9), 1.0);
  EXPECT_EQ(p->getValue(7, 0), 1.0);
  // The render copy follows at the next chunk.
  EXPECT_FALSE(p->renderCopy().hasFormat());
  in.renderChunk();
  EXPECT_EQ(groupOf(p->renderCopy(), 1), (std::vector<double>{3}));
}

TEST(ParamValuesTest, GapsTakeTheFlatDefaults) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("p"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  const double v = 9;
  p->setValues(floatRecord(0, 5, 1, false, &v), nullptr, nullptr);
  EXPECT_EQ(groupOf(p->values(), 0), (std::vector<double>{1, 2, 1, 1, 1, 9}));
  // setValue leaves one element.
  p->setValue(0, nullptr, nullptr, 4);
  EXPECT_EQ(groupOf(p->values(), 0), (std::vector<double>{4}));
  // Records beyond what any parameter holds are refused.
  p->setValues(floatRecord(5000, 0, 1, false, &v), nullptr, nullptr);
  p->setValues(floatRecord(0, 2000000000u, 1, false, &v), nullptr, nullptr);
  EXPECT_EQ(p->values().groupCount(), 2);
  EXPECT_EQ(p->values().elementCount(0), 1);
  // A 9999 record resets format and defaults and replaces group 0.
  const double all[] = {5, 6, 7};
  p->setValues(floatRecord(kParamAllGroups, 0, 3, true, all), nullptr, nullptr);
  EXPECT_EQ(p->values().groupCount(), 1);
  EXPECT_EQ(groupOf(p->values(), 0), (std::vector<double>{5, 6, 7}));
  EXPECT_EQ(p->values().defaultCount(), 3);
}

TEST(ParamValuesTest, TextValuesAndDefaults) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("t"));
  p->setDef(&textDef()->info(), nullptr, nullptr);
  p->setString(2, 3, CString("hello"), nullptr, nullptr, nullptr);
  ASSERT_EQ(p->values().elementCount(2), 4);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(str(p->getString(2, e)), "d");
  EXPECT_EQ(str(p->getString(2, 3)), "hello");
  EXPECT_EQ(str(p->getString(2, 8)), "d");
  // Each element holds its own item.
  EXPECT_NE(p->values().groupValues(2)[0], p->values().groupValues(2)[1]);
  p->setValue(0, nullptr, nullptr, 1.0);  // float-only: no effect on a text parameter
  EXPECT_EQ(p->values().elementCount(0), 1);
  p->setDefaultValues(2, -1, true, nullptr, nullptr);
  EXPECT_EQ(p->values().elementCount(2), 0);
}

TEST(ParamValuesTest, DefaultsOfNineNineNineNine) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("p"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  LogCapture log;
  p->setDefaultValues(int32_t(kParamAllGroups), 4, true, nullptr, nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Unexpected Element 4 (expected 2), param 'p'. // p");
  EXPECT_EQ(p->values().defaultCount(), 2);
  // One beyond the current defaults appends the description's element (its first here).
  p->setDefaultValues(int32_t(kParamAllGroups), 2, true, nullptr, nullptr);
  EXPECT_EQ(groupOf(p->values(), 0), (std::vector<double>{1, 2, 1}));
  EXPECT_EQ(p->values().defaultCount(), 3);
  p->setDefaultValues(-1, -1, true, nullptr, nullptr);
  EXPECT_EQ(p->values().elementCount(0), 3);
}

TEST(ParamValuesTest, ResetRestoresGroupDefaults) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("p"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  const double v[] = {50, 60};
  p->setValues(floatRecord(1, 0, 2, true, v), nullptr, nullptr);
  p->resetValues(1, -1, nullptr, nullptr, false);
  EXPECT_EQ(groupOf(p->values(), 1), (std::vector<double>{3}));
  p->setValues(floatRecord(0, 0, 2, true, v), nullptr, nullptr);
  p->resetValues(0, 1, nullptr, nullptr, false);
  EXPECT_EQ(groupOf(p->values(), 0), (std::vector<double>{50, 2}));
  p->resetValues(0, 1, nullptr, nullptr, true);
  EXPECT_EQ(groupOf(p->values(), 0), (std::vector<double>{50, 1}));
}

TEST(ParamValuesTest, ValueBytesRoundTrip) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("p"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  const double v[] = {150, -7};  // 150 is clamped on load
  p->setValues(floatRecord(1, 0, 2, true, v), nullptr, nullptr);
  CByteBuffer all, one;
  p->saveValues(all, nullptr, -1);
  p->saveValues(one, nullptr, 1);

  CAudioParam* q = in.collector->acquireParam(CString("q"));
  q->setDef(&floatDef()->info(), nullptr, nullptr);
  RecordingListener listener(in.collector, q);
  ASSERT_EQ(q->loadValues(all, nullptr, false, nullptr, -1, -1, true), nullptr);
  EXPECT_EQ(groupOf(q->values(), 1), (std::vector<double>{100, -7}));
  EXPECT_EQ(listener.records.size(), 2u);  // one per loaded group
  ASSERT_EQ(q->loadValues(one, nullptr, false, nullptr, 0, -1, true), nullptr);
  EXPECT_EQ(groupOf(q->values(), 0), (std::vector<double>{100, -7}));
  ASSERT_EQ(q->loadValues(one, nullptr, false, nullptr, 2, 3, false), nullptr);
  EXPECT_EQ(groupOf(q->values(), 2), (std::vector<double>{1, 2, 1, 100}));

  // A set of no elements falls back to the defaults of that group and element.
  CAudioParam* r = in.collector->acquireParam(CString("r"));
  r->setDef(&floatDef()->info(), nullptr, nullptr);
  CByteBuffer empty;
  r->setValues(floatRecord(1, 0, 0, true, nullptr), nullptr, nullptr);
  r->saveValues(empty, nullptr, 1);
  q->loadValues(empty, nullptr, false, nullptr, 1, -1, true);
  EXPECT_EQ(q->values().elementCount(1), 0);

  // Damaged bytes give an error naming the parameter and change nothing.
  CByteBuffer cut = all;
  cut.setCapacity(all.size() - 3);
  CError* e = q->loadValues(cut, nullptr, false, nullptr, -1, -1, true);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(str(CError::getText(e)).find("// q"), std::string::npos);
  CError::free(e);
  EXPECT_EQ(groupOf(q->values(), 2), (std::vector<double>{1, 2, 1, 100}));
}

TEST(ParamValuesTest, ListenersSeeChangesWithTheirSender) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("p"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  RecordingListener a(in.collector, p);
  RecordingListener b(in.collector, p);
  p->setValue(0, &a, nullptr, 3.0);
  EXPECT_EQ(a.records.size(), 0u);
  EXPECT_EQ(a.ownEchoes, 1);
  ASSERT_EQ(b.records.size(), 1u);
  EXPECT_EQ(b.records[0].sender, &a);
}

TEST(ParamValuesTest, ChangeSlotMaskStartsFromTheRenderCopy) {
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("p"));
  CAudioParamChangeContext now;
  now.applyNow = 1;
  p->setDef(&floatDef()->info(), nullptr, &now);
  const double v = 1;
  p->setValues(floatRecord(2, 0, 1, true, &v), nullptr, &now);
  ASSERT_EQ(p->renderCopy().groupCount(), 3);
  uint8_t changed = 0;
  uint32_t maskAll = 0, mask1 = 0, mask7 = 0;
  const CAudioParamStorage* copy = nullptr;
  auto* s1 = p->addChangeSlot(&copy, &changed, &maskAll, -1, -1);
  auto* s2 = p->addChangeSlot(nullptr, &changed, &mask1, 1, -1);
  auto* s3 = p->addChangeSlot(nullptr, &changed, &mask7, 7, -1);
  EXPECT_EQ(copy, &p->renderCopy());
  EXPECT_EQ(maskAll, 0b111u);
  EXPECT_EQ(mask1, 0b10u);
  EXPECT_EQ(mask7, 0u);
  EXPECT_EQ(changed, 0);
  p->removeChangeSlot(s2);
  p->removeChangeSlot(s1);
  p->removeChangeSlot(s3);
}

}  // namespace param_values_test
}  // namespace zun::test
