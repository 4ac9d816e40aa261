// Parameters bound to app-data items: instances follow each other through the store
// without echoes, the default text stands in for an absent item, and either side may go
// first.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CAudioParamCollector.h"
#include "support/ParamTestSupport.h"
#include "support/SharedParamSupport.h"

namespace zun::test {
namespace {

const CString kItem("shared-value");

// Counts the notifications of one store item: one per write that reached the store.
struct WriteCounter {
  explicit WriteCounter(CAppData* store) : listener(this) { listener.attach(store, &kItem); }
  void onAppDataUpdate(const CAppDataUpdate& u) {
    ++writes;
    lastSender = u.sender;
  }
  CAppDataListener<WriteCounter> listener;
  int writes = 0;
  const void* lastSender = nullptr;
};

CByteBuffer bytesOf(const std::string& s) {
  CByteBuffer b;
  b.resize(uint32_t(s.size()));
  if (!s.empty()) std::memcpy(b.data(), s.data(), s.size());
  return b;
}

std::string rawText(const CAudioParam* p) {
  const CAudioParamStorage& v = p->values();
  if (v.elementCount(0) == 0) return "<none>";
  const CByteBuffer& b = v.items().getRaw(paramItemId(v.groupValues(0)[0]));
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// One value kind: its definition, how a value is set, and how it reads back.
struct Kind {
  const char* name;
  std::function<CAudioParamDef*()> def;
  std::function<void(CAudioParam*, int)> set;  // the n-th distinct value
  std::function<std::string(const CAudioParam*)> read;
  std::function<std::string(int)> expected;
};

std::vector<Kind> kinds() {
  return {
      {"float", floatDef,
       [](CAudioParam* p, int n) { p->setValue(0, nullptr, nullptr, 10.25 * n); },
       [](const CAudioParam* p) { return std::to_string(p->getValue(0, 0)); },
       [](int n) { return std::to_string(10.25 * n); }},
      {"text", textDef,
       [](CAudioParam* p, int n) {
         p->setString(0, 0, CString(("text " + std::to_string(n)).c_str()), nullptr, nullptr,
                      nullptr);
       },
       [](const CAudioParam* p) { return str(p->getString(0, 0)); },
       [](int n) { return "text " + std::to_string(n); }},
      {"raw", rawDef,
       [](CAudioParam* p, int n) {
         CByteBuffer b = bytesOf(std::string("raw\0", 4) + std::to_string(n));
         p->setRaw(0, 0, b, nullptr, nullptr, nullptr);
       },
       rawText, [](int n) { return std::string("raw\0", 4) + std::to_string(n); }},
  };
}

CAudioParam* boundParam(Instance& in, const Kind& kind, CAppData* store) {
  CAudioParam* p = in.collector->acquireParam(CString("shared.p"));
  p->setDef(&kind.def()->info(), nullptr, nullptr);
  return in.collector->addSharedParam(CString("shared.p"), store, kItem);
}

TEST(SharedParamTest, TwoInstancesFollowEachOtherOnce) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    ScopedStore scope;
    Instance a, b;
    CAudioParam* pa = boundParam(a, kind, scope.store());
    CAudioParam* pb = boundParam(b, kind, scope.store());
    WriteCounter counter(scope.store());
    RecordingListener seenByB(b.collector, pb);

    kind.set(pa, 1);
    EXPECT_EQ(kind.read(pb), kind.expected(1));
    // One write, by the binding of instance a; instance b's load went back nowhere.
    EXPECT_EQ(counter.writes, 1);
    ASSERT_EQ(seenByB.records.size(), 1u);
    EXPECT_NE(seenByB.records[0].sender, nullptr);
    EXPECT_NE(seenByB.records[0].sender, pb);

    kind.set(pb, 2);
    EXPECT_EQ(kind.read(pa), kind.expected(2));
    EXPECT_EQ(counter.writes, 2);
    EXPECT_EQ(kind.read(pb), kind.expected(2));

    // The loaded value reaches the render copy like any other change.
    a.renderChunk();
    EXPECT_EQ(pa->renderCopy().elementCount(0), pa->values().elementCount(0));

    // A third instance binding later starts from the stored value.
    Instance c;
    EXPECT_EQ(kind.read(boundParam(c, kind, scope.store())), kind.expected(2));
    EXPECT_EQ(counter.writes, 2);
  }
}

TEST(SharedParamTest, AbsentItemGivesTheDefaultText) {
  ScopedStore scope;
  {
    Instance in;
    CAudioParam* p = in.collector->acquireParam(CString("f"));
    p->setDef(&floatDef()->info(), nullptr, nullptr);
    p->setValue(0, nullptr, nullptr, 42);
    in.collector->addSharedParam(CString("f"), scope.store(), CString("absent-float"));
    EXPECT_EQ(p->getValue(0, 0), 1.0);  // the first flat default, through its text
  }
  {
    Instance in;
    CAudioParam* p = in.collector->acquireParam(CString("t"));
    p->setDef(&textDef()->info(), nullptr, nullptr);
    p->setString(0, 0, CString("changed"), nullptr, nullptr, nullptr);
    in.collector->addSharedParam(CString("t"), scope.store(), CString("absent-text"));
    EXPECT_EQ(str(p->getString(0, 0)), "d");
  }
  {
    // Raw data has no default: an absent item leaves the value alone.
    Instance in;
    CAudioParam* p = in.collector->acquireParam(CString("r"));
    p->setDef(&rawDef()->info(), nullptr, nullptr);
    CByteBuffer b = bytesOf("kept");
    p->setRaw(0, 0, b, nullptr, nullptr, nullptr);
    in.collector->addSharedParam(CString("r"), scope.store(), CString("absent-raw"));
    EXPECT_EQ(rawText(p), "kept");
  }
}

TEST(SharedParamTest, OutsideWritesLoadAndBadTextIsIgnored) {
  ScopedStore scope;
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("f"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  in.collector->addSharedParam(CString("f"), scope.store(), kItem);
  const struct {
    const char* text;
    double value;
  } cases[] = {{"12.5", 12.5}, {"not a number", 12.5}, {"", 12.5}, {"-3", -3}, {"500", 100}};
  for (const auto& c : cases) {
    ASSERT_TRUE(CAppData::writeString(scope.store(), kItem, CString(c.text), nullptr));
    EXPECT_EQ(p->getValue(0, 0), c.value) << c.text;
  }
}

TEST(SharedParamTest, EitherSideMayGoFirst) {
  {
    // The instance goes first: later writes reach no one.
    ScopedStore scope;
    {
      Instance in;
      CAudioParam* p = in.collector->acquireParam(CString("t"));
      p->setDef(&textDef()->info(), nullptr, nullptr);
      in.collector->addSharedParam(CString("t"), scope.store(), kItem);
    }
    EXPECT_TRUE(CAppData::writeString(scope.store(), kItem, CString("after"), nullptr));
  }
  {
    // The store goes first: changes of the parameter are no longer written.
    ScopedStore scope;
    Instance in;
    CAudioParam* p = in.collector->acquireParam(CString("t"));
    p->setDef(&textDef()->info(), nullptr, nullptr);
    in.collector->addSharedParam(CString("t"), scope.store(), kItem);
    scope.dropStore();
    p->setString(0, 0, CString("after"), nullptr, nullptr, nullptr);
    EXPECT_EQ(str(p->getString(0, 0)), "after");
  }
}

}  // namespace
}  // namespace zun::test
