// The parameter bridge against an audio end that records every request: clamping and
// conversion of writes, gaps filled with defaults, the group rule of single-group
// parameters, undo titles and records, resets, group copies, renaming, and the writes it
// refuses (values that are no number, records out of bounds, negative elements, no client).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CAudioInterfaceClient.h"
#include "CWriteSeqBuffer.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::BridgeFixture;
using test::Desc;
using test::Fields;

struct Undo {
  uint32_t id;
  std::string title;
  bool mergeable;
};

std::vector<Undo> created(const BridgeFixture& f) {
  std::vector<Undo> out;
  for (const auto& bytes : f.sent("create-undo-data")) {
    Fields r(bytes);
    Undo u;
    u.id = r.u32();
    u.title = r.str();
    u.mergeable = r.u32() != 0;
    out.push_back(u);
  }
  return out;
}

std::vector<uint32_t> idsOf(const BridgeFixture& f, const char* request) {
  std::vector<uint32_t> out;
  for (const auto& bytes : f.sent(request)) out.push_back(Fields(bytes).u32());
  return out;
}

// The plain value of a normalised one on a linear range, computed here.
double linear(double lo, double hi, double x) {
  return lo + (hi - lo) * x;
}

TEST(Bridge, NormalisedWritesAreClampedToTheUnitRangeAndSentAsPlainValues) {
  BridgeFixture f;
  f.describe(Desc{.minima = {-12.0}, .maxima = {12.0}, .defaults = {0.0}});
  f.values(0, {0.0});
  f.forget();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double in;
    bool sent;
    double plain;
  } cases[] = {{1.3, true, linear(-12, 12, 1.0)},
               {-0.2, true, linear(-12, 12, 0.0)},
               {0.75, true, linear(-12, 12, 0.75)},
               {nan, false, 0.0},
               {-nan, false, 0.0}};
  for (const auto& c : cases) {
    f.forget();
    const double v[4] = {c.in};
    f.bridge->setNormalizedValues(0, 0, v);
    const auto sent = f.changes();
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.in;
    if (!c.sent) continue;
    ASSERT_EQ(sent[0].values.size(), 1u);
    EXPECT_NEAR(sent[0].values[0], c.plain, 1e-12) << c.in;
    double back[1];
    f.bridge->getValues(0, 0, back);
    EXPECT_NEAR(back[0], c.plain, 1e-12) << "applied at once";
  }
}

TEST(Bridge, PlainWritesClampIntoARangeGivenInEitherOrder) {
  BridgeFixture f;
  f.describe(Desc{.minima = {10.0}, .maxima = {0.0}, .defaults = {5.0}});
  const struct { double in, out; } cases[] = {{12.0, 10.0}, {-1.0, 0.0}, {7.5, 7.5}};
  for (const auto& c : cases) {
    f.forget();
    const double v[1] = {c.in};
    f.bridge->setValues(0, 0, v);
    const auto sent = f.changes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].values, std::vector<double>{c.out}) << c.in;
  }
  // A value that is no finite number is never sent, in either form.
  f.forget();
  const double inf[4] = {std::numeric_limits<double>::infinity()};
  f.bridge->setValues(0, 0, inf);
  f.bridge->setNormalizedValues(0, 0, inf);
  EXPECT_TRUE(f.changes().empty());
}

TEST(Bridge, AWritePastTheEndFillsTheGapWithDefaultsAndReportsTheWholeRange) {
  BridgeFixture f;
  f.describe(Desc{.defaults = {0.5}});
  f.values(0, {0.1, 0.2});
  auto* owner = test::make(f.ui, "ptest:owner", "owner");
  test::make(owner, "ui:ui-param", "p", {{"bridge", "ui.bridge"}});
  auto& calls = dynamic_cast<test::RecordingOwner*>(owner)->calls;
  calls.clear();
  f.forget();
  const double v[1] = {0.9};
  f.bridge->setValues(0, 5, v);
  const auto sent = f.changes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 2u);
  EXPECT_EQ(sent[0].count, 4);
  EXPECT_EQ(sent[0].values, (std::vector<double>{0.5, 0.5, 0.5, 0.9}));
  EXPECT_EQ(calls, std::vector<std::string>{"change p 2 4"});
  EXPECT_EQ(f.bridge->getElementCount(0), 6);
}

// Defaults stated outside the range (or as no number) fill a gap with the nearest value
// of the range, like every value written; each value index keeps its own range.
TEST(Bridge, GapDefaultsOutsideTheRangeAreBroughtIntoIt) {
  struct Case {
    const char* name;
    std::vector<double> minima, maxima, defaults;
    std::vector<double> gap;
  } cases[] = {
      {"above", {0.0}, {1.0}, {2.0}, {1.0}},
      {"below", {0.0}, {1.0}, {-3.0}, {0.0}},
      {"equal ends", {0.5}, {0.5}, {2.0}, {0.5}},
      {"ends in either order", {1.0}, {0.0}, {4.0}, {1.0}},
      {"no number", {0.25}, {1.0}, {std::numeric_limits<double>::quiet_NaN()}, {0.25}},
      {"two values", {0.0, 0.5}, {1.0, 0.5}, {0.5, 2.0}, {0.5, 0.5}},
  };
  for (const Case& c : cases) {
    BridgeFixture f;
    const int32_t size = int32_t(c.minima.size());
    f.describe(Desc{.elementSize = size, .minima = c.minima, .maxima = c.maxima, .defaults = c.defaults});
    // Element 0 at the low end of each range.
    std::vector<double> held;
    for (int32_t k = 0; k < size; ++k) held.push_back(std::min(c.minima[size_t(k)], c.maxima[size_t(k)]));
    f.values(0, held);
    f.forget();
    std::vector<double> v = held;
    f.bridge->setValues(0, 2, v.data());
    const auto sent = f.changes();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].first, 1u) << c.name;
    std::vector<double> expected = c.gap;
    expected.insert(expected.end(), held.begin(), held.end());
    EXPECT_EQ(sent[0].values, expected) << c.name;
    std::vector<double> back(held.size(), -1.0);
    f.bridge->getValues(0, 1, back.data());
    EXPECT_EQ(back, c.gap) << c.name;
  }
}

TEST(Bridge, WritesOutsideTheRecordBoundsOrBelowElementZeroSendNothing) {
  BridgeFixture f;
  f.describe(Desc{.defaults = {0.25}});
  f.values(0, {0.1});
  f.forget();
  const double v[4] = {0.5};
  f.bridge->setValues(0, -1, v);
  f.bridge->setNormalizedValues(0, -3, v);
  f.bridge->setValueText(0, -1, 0, CString("0.5"));
  f.bridge->setValues(0, int32_t(kParamMaxElements), v);
  f.bridge->setValues(int32_t(kParamMaxGroups), 0, v);
  f.bridge->changeParam(0, 2, -1, v, false, true);
  EXPECT_TRUE(f.sent("change-param").empty());
  EXPECT_EQ(f.bridge->getElementCount(0), 1);
  EXPECT_EQ(f.bridge->storage().groupCount(), 1);
  // A negative element reads the defaults.
  double out[1] = {-1};
  f.bridge->getValues(0, -1, out);
  EXPECT_EQ(out[0], 0.25);
}

TEST(Bridge, WithoutAClientNothingIsSentNorApplied) {
  BridgeFixture f;
  f.describe(Desc{});
  f.values(0, {0.1});
  f.bridge->setAttr(CString("interface-client"), CString("^.nothing"), true);
  f.bridge->init();  // binds the target again, now to nothing
  f.forget();
  const double v[1] = {0.9};
  f.bridge->setValues(0, 0, v);
  f.bridge->beginChange(0, false, CParamBridge::kNone, nullptr, false);
  EXPECT_TRUE(f.audio->seen.empty());
  double out[1];
  f.bridge->getValues(0, 0, out);
  EXPECT_EQ(out[0], 0.1);
  EXPECT_FALSE(f.bridge->isChanged());
}

TEST(Bridge, SingleGroupParametersWriteGroupZeroAndTitleWithoutGroups) {
  BridgeFixture f;
  f.describe(Desc{.singleGroup = true});
  f.forget();
  f.bridge->beginChange(3, false, CParamBridge::kNone, nullptr, false);
  const double v[1] = {0.3};
  f.bridge->setValues(3, 0, v);
  const auto undo = created(f);
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0].title, "Gain change");
  const auto sent = f.changes();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].group, 0u);
  EXPECT_EQ(sent[0].undo, undo[0].id);
  EXPECT_EQ(f.bridge->storage().groupCount(), 1);
}

// Undo titles carry the name users see, the visual name, not the definition's full name:
// a change and a reset alike.
TEST(Bridge, UndoTitlesUseTheVisualName) {
  struct Case {
    const char* what;
    std::function<void(CParamBridge&)> act;
    const char* title;
  };
  const Case cases[] = {
      {"change", [](CParamBridge& b) { b.beginChange(1, false, CParamBridge::kNone, nullptr, false); },
       "Transient gain change (2)"},
      {"reset", [](CParamBridge& b) { b.resetParam(1, 0, CParamBridge::kNone, true, false); },
       "Transient gain reset (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BridgeFixture f;
    f.describe(Desc{.name = "audio.modMain.modSurgewinder.surgewind", .visualName = "Transient gain"});
    f.forget();
    c.act(*f.bridge);
    const auto undo = created(f);
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0].title, c.title);
  }
}

TEST(Bridge, UndoRecordsAreTitledRemovedAndSubmitted) {
  BridgeFixture f;
  f.describe(Desc{});
  f.forget();
  CArray<int32_t> groups;
  groups.add(0);
  groups.add(2);
  f.bridge->beginChange(1, true, 7, &groups, false);
  f.bridge->beginChange(1, false, CParamBridge::kNone, nullptr, false);
  const auto undo = created(f);
  ASSERT_EQ(undo.size(), 2u);
  // Without a group-names parameter the groups are named by number.
  EXPECT_EQ(undo[0].title, "Gain change (1, 3)");
  EXPECT_TRUE(undo[0].mergeable);
  EXPECT_EQ(undo[1].title, "Gain change (2)");
  EXPECT_EQ(idsOf(f, "remove-undo-data"), std::vector<uint32_t>{undo[0].id});
  EXPECT_EQ(f.bridge->undoId(), undo[1].id);

  f.bridge->submitUndo();
  EXPECT_EQ(idsOf(f, "submit-undo-data"), std::vector<uint32_t>{undo[1].id});
  EXPECT_EQ(f.bridge->undoId(), CParamBridge::kNone);
  f.bridge->submitUndo();  // nothing pending: nothing sent
  EXPECT_EQ(f.sent("submit-undo-data").size(), 1u);

  // No-undo keeps what is pending and only clears the changed flag.
  f.bridge->beginChange(0, false, CParamBridge::kNone, nullptr, false);
  const double v[1] = {0.4};
  f.bridge->setValues(0, 0, v);
  EXPECT_TRUE(f.bridge->isChanged());
  const uint32_t pending = f.bridge->undoId();
  f.bridge->beginChange(0, false, CParamBridge::kNone, nullptr, true);
  EXPECT_FALSE(f.bridge->isChanged());
  EXPECT_EQ(f.bridge->undoId(), pending);

  // Switching the undo id: the own record goes; none forgets it silently.
  f.forget();
  f.bridge->setUndoId(12345);
  EXPECT_EQ(idsOf(f, "remove-undo-data"), std::vector<uint32_t>{pending});
  f.bridge->setUndoId(CParamBridge::kNone);
  EXPECT_EQ(f.bridge->undoId(), CParamBridge::kNone);
  EXPECT_EQ(f.sent("remove-undo-data").size(), 1u);
}

TEST(Bridge, ResetsMakeTheirOwnRecordOrJoinThePendingOne) {
  BridgeFixture f;
  f.describe(Desc{});
  f.forget();
  f.bridge->resetParam(1, 0, CParamBridge::kNone, true, false);
  auto undo = created(f);
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0].title, "Gain reset (2)");
  EXPECT_FALSE(undo[0].mergeable);
  ASSERT_EQ(f.sent("reset-param").size(), 1u);
  Fields reset(f.sent("reset-param")[0]);
  EXPECT_EQ(reset.u32(), f.bridge->listenId());
  EXPECT_EQ(reset.i32(), 1);
  EXPECT_EQ(reset.i32(), 0);
  EXPECT_EQ(reset.u32(), undo[0].id);
  EXPECT_EQ(idsOf(f, "submit-undo-data"), std::vector<uint32_t>{undo[0].id});
  std::vector<std::string> order;
  for (const auto& s : f.audio->seen) order.push_back(s.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"create-undo-data", "reset-param", "submit-undo-data"}));

  // With a record pending the reset joins it and submits nothing.
  f.bridge->beginChange(0, false, CParamBridge::kNone, nullptr, false);
  const uint32_t pending = f.bridge->undoId();
  f.forget();
  f.bridge->resetParam(-1, -1, CParamBridge::kNone, true, true);
  EXPECT_TRUE(f.sent("create-undo-data").empty());
  EXPECT_TRUE(f.sent("submit-undo-data").empty());
  EXPECT_TRUE(f.bridge->isChanged());
  Fields joined(f.sent("reset-param").at(0));
  joined.u32();
  EXPECT_EQ(joined.i32(), -1);
  joined.i32();
  EXPECT_EQ(joined.u32(), pending);

  // The "reset" event: an undo id that is no number counts as none.
  f.forget();
  CAttrMap data;
  data.findOrInsert("group")->value.setInt(1);
  data.findOrInsert("undo-id")->value.setFromString(CString("abc"));
  EXPECT_EQ(f.bridge->runEvent(CString("reset"), data), nullptr);
  Fields plain(f.sent("reset-param").at(0));
  plain.u32();
  EXPECT_EQ(plain.i32(), 1);
  plain.i32();
  EXPECT_EQ(plain.u32(), CParamBridge::kNone);
}

TEST(Bridge, CopyingFromAGroupPastTheCountEmptiesTheTarget) {
  BridgeFixture f;
  f.describe(Desc{});
  f.values(0, {0.1, 0.2});
  f.values(1, {0.3});
  f.forget();
  f.bridge->copyGroupValues(0, 1, 44);
  f.bridge->copyGroupValues(5, 1, 45);
  const auto sent = f.changes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].group, 1u);
  EXPECT_EQ(sent[0].undo, 44u);
  EXPECT_TRUE(sent[0].replacing);
  EXPECT_EQ(sent[0].values, (std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(sent[1].count, 0);
  EXPECT_TRUE(sent[1].replacing);
  // The cache waits for the echo.
  EXPECT_EQ(f.bridge->getElementCount(1), 1);
}

TEST(Bridge, ValuesCachedInAnotherLayoutAreNeverReadAsTheNewOnes) {
  BridgeFixture f;
  f.describe(Desc{.defaults = {0.5}});
  f.values(0, {0.1, 0.2, 0.3});
  // A description of pairs arrives without values: the single values must not be read
  // as pairs.
  test::Desc pairs{.elementSize = 2, .defaults = {0.25, 0.75}};
  test::fillInfo(f.info, pairs);
  CWriteSeqBuffer out;
  CError::free(f.info.save(out));
  CByteBuffer description;
  out.copyTo(description);
  f.run(test::Bytes()
            .str("update-param-info")
            .u32(f.bridge->listenId())
            .u32(1)
            .raw(description)
            .u32(0));
  f.forget();
  double v[2] = {-1, -1};
  EXPECT_EQ(f.bridge->getValues(0, 1, v), 2);
  EXPECT_EQ(v[0], 0.25);
  EXPECT_EQ(v[1], 0.75);
  f.bridge->copyGroupValues(0, 1, 1);
  const double w[2] = {0.5, 0.5};
  f.bridge->setValues(0, 2, w);
  const auto sent = f.changes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].count, 0);
  EXPECT_EQ(sent[1].first, 0u);
  EXPECT_EQ(sent[1].values, (std::vector<double>{0.25, 0.75, 0.25, 0.75, 0.5, 0.5}));
}

TEST(Bridge, RenamingTheParameterDropsTheDescriptionButKeepsTheValues) {
  BridgeFixture f;
  f.describe(Desc{});
  f.values(0, {0.1, 0.2});
  const uint32_t old = f.bridge->listenId();
  f.forget();
  EXPECT_EQ(f.bridge->setAttr(CString("param"), CString("param.width"), true), nullptr);
  EXPECT_EQ(idsOf(f, "unlisten-param"), std::vector<uint32_t>{old});
  EXPECT_EQ(f.sent("listen-param").size(), 1u);
  EXPECT_NE(f.bridge->listenId(), old);
  EXPECT_EQ(f.bridge->info(), nullptr);
  EXPECT_EQ(f.bridge->storage().elementCount(0), 2);
  // Without a description every conversion is neutral.
  EXPECT_EQ(f.bridge->normalizedToValue(0, 0.5), 0.0);
  EXPECT_EQ(f.bridge->getNormalizedDefault(0, 0), 0.5);
  EXPECT_EQ(test::str(f.bridge->getValueText(0, 0, 1.0)), "");
}

TEST(Bridge, TextsAndStringValues) {
  BridgeFixture f;
  f.describe(Desc{.minima = {0.0}, .maxima = {10.0}, .defaults = {2.5}});
  f.values(0, {1.25});
  EXPECT_EQ(test::str(f.bridge->getElementText(0, 0, 0, 0)), "1.25");
  EXPECT_EQ(test::str(f.bridge->getElementText(0, 0, 1, 0)), "");  // k past the element size
  EXPECT_EQ(test::str(f.bridge->getNormalizedValueText(0, -4, 0.5)), "5.00");
  f.forget();
  f.bridge->setValueText(0, 0, 0, CString("7.5"));
  f.bridge->setValueText(0, 0, 0, CString("loud"));  // not a number: nothing
  ASSERT_EQ(f.changes().size(), 1u);
  EXPECT_EQ(f.changes()[0].values, std::vector<double>{7.5});

  BridgeFixture s;
  // Text values are item ids, limited as a definition limits them.
  s.describe(Desc{
      .dataType = 1, .converter = "audio.paramcvt.text", .maxima = {8388608.0}, .defaults = {0}});
  s.values(0, {0});
  s.forget();
  s.bridge->setValueText(0, 0, 0, CString("Kick"));
  s.bridge->setValueText(0, 0, 0, CString("Kick"));
  EXPECT_EQ(s.sent("change-param").size(), 2u);
  EXPECT_EQ(test::str(s.bridge->getElementText(0, 0, 0, 0)), "Kick");
}

TEST(Bridge, GoingAwayEndsTheListenAndRemovesThePendingRecord) {
  BridgeFixture f;
  f.describe(Desc{});
  f.bridge->beginChange(0, false, CParamBridge::kNone, nullptr, false);
  const uint32_t pending = f.bridge->undoId();
  const uint32_t listen = f.bridge->listenId();
  f.forget();
  f.bridge->destroy();
  f.bridge = nullptr;
  EXPECT_EQ(idsOf(f, "unlisten-param"), std::vector<uint32_t>{listen});
  EXPECT_EQ(idsOf(f, "remove-undo-data"), std::vector<uint32_t>{pending});
  EXPECT_FALSE(f.client->isListeningParam(listen));
}

TEST(Bridge, EveryWritePollsTheConnector) {
  BridgeFixture f;
  f.describe(Desc{});
  // An update waits at the connector; the write's poll delivers it.
  CAudioParamChange c;
  const double value = 0.875;
  c.group = 1;
  c.count = 1;
  c.truncate = 1;
  c.setFormat(f.info.format());
  c.values = &value;
  CWriteSeqBuffer out;
  CError::free(CAudioParamStorage::writeChange(c, out));
  CByteBuffer record;
  out.copyTo(record);
  CByteBuffer message =
      test::Bytes().str("update-param").u32(f.bridge->listenId()).raw(record).buffer();
  f.base->sendBaseData(f.client->clientId(), message);
  EXPECT_EQ(f.bridge->getElementCount(1), 0);
  const double v[1] = {0.5};
  f.bridge->setValues(0, 0, v);
  double got[1];
  f.bridge->getValues(1, 0, got);
  EXPECT_EQ(got[0], 0.875);
}

}  // namespace
}  // namespace zun
