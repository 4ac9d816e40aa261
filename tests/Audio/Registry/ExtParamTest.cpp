// Host-exposed parameters: the product's list of 43, names, normalised writes and
// reads, texts, defaults and the notifications that reach the host.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CAudioExtParam.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

class RecordingBridge : public CAudioExtParamHostBridge {
public:
  void hostParamValueChanged(uint32_t index) override { changed.push_back(index); }
  std::vector<uint32_t> changed;
};

struct Host {
  TestInstance in;
  CAudioExtParamList* list;
  RecordingBridge bridge;
  Host() {
    in.addMaster();
    in.start(kAllParams);
    list = dynamic_cast<CAudioExtParamList*>(in.root->findObject(CString("ext-params")));
    for (int32_t i = 0; list && i < list->count(); ++i) {
      list->at(i)->hostIndex = uint32_t(i);
      list->at(i)->hostBridge = &bridge;
    }
  }
  CAudioExtParam* at(int i) { return list->at(i); }
};

TEST(ExtParamTest, TheProductsHostParameters) {
  Host h;
  ASSERT_NE(h.list, nullptr);
  ASSERT_EQ(h.list->count(), 43);
  const struct {
    int id;
    const char* name;
    int group;
    const char* param;
  } rows[] = {{0, "Bypass", 0, "bypass-enable"},
              {1, "Oversmp", 0, "oversampling"},
              {2, "Algorit", 0, "modSurgewinder.mainalgo"},
              {3, "1DetDly", 0, "modSurgewinder.detectdelay"},
              {15, "2SgWind", 1, "modSurgewinder.surgewind"},
              {42, "4TrDcay", 3, "modSurgewinder.transdecay"}};
  for (const auto& r : rows) {
    CAudioExtParam* p = h.at(r.id);
    EXPECT_EQ(str(p->hostName()), r.name);
    EXPECT_EQ(p->group(), r.group);
    EXPECT_EQ(p->elementIndex(), 0);
    EXPECT_EQ(str(p->param()->name()), std::string("plugin.modMain.") + r.param);
  }
  EXPECT_EQ(str(h.at(15)->getLabel()), "dB");
  EXPECT_EQ(str(h.at(1)->getLabel()), "");
}

TEST(ExtParamTest, HostNamesOfOneToSevenCharacters) {
  Host h;
  for (const char* name : {"", "TooLong8"}) {
    CObject* child = nullptr;
    ASSERT_EQ(h.list->addChild(&child, CString("audio:ext-param"), CString("bad"), false), nullptr);
    child->setAttr(CString("param-collector"), CString("param-collector"), true);
    child->setAttr(CString("param-name"), CString("plugin.modMain.oversampling"), true);
    child->setAttr(CString("ext-name"), CString(name), true);
    EXPECT_EQ(takeMessage(child->init()),
              std::string("Externalized parameter name '") + name + "' is too long");
    h.list->removeChild(child);
    child->destroy();
  }
  EXPECT_EQ(h.list->count(), 43);
}

TEST(ExtParamTest, NormalisedWritesAreClampedAndConverted) {
  Host h;
  CAudioExtParam* sgwind = h.at(5);  // group 0 surgewind, -18..18 dB
  sgwind->setNormalizedValue(1.5);
  EXPECT_EQ(sgwind->normalizedValue(), 1.0);
  EXPECT_NEAR(h.in.value("modSurgewinder.surgewind"), std::pow(10.0, 18.0 / 20.0), 1e-9);
  sgwind->setNormalizedValue(-0.2);
  EXPECT_EQ(sgwind->normalizedValue(), 0.0);
  EXPECT_NEAR(h.in.value("modSurgewinder.surgewind"), std::pow(10.0, -18.0 / 20.0), 1e-9);
  // The host's own write is not echoed back to it; the change reaches the render side.
  EXPECT_TRUE(h.bridge.changed.empty());
  h.in.renderChunk();
  EXPECT_NEAR(h.in.param("modSurgewinder.surgewind")->renderCopy().groupValues(0)[0],
              std::pow(10.0, -18.0 / 20.0), 1e-9);
  EXPECT_EQ(str(sgwind->valueToText(1.0)), "18.0");
  EXPECT_NEAR(sgwind->textToValue(CString("0")), 0.5, 1e-9);
  EXPECT_NEAR(sgwind->getNormalizedDefault(), 0.5, 1e-9);
}

TEST(ExtParamTest, ChangesFromElsewhereReachTheHost) {
  Host h;
  h.in.setValue("modSurgewinder.detectthresh", 24, 1);  // group 1: id 20
  ASSERT_EQ(h.bridge.changed, std::vector<uint32_t>{20});
  EXPECT_EQ(h.at(20)->normalizedValue(), 1.0);
  h.bridge.changed.clear();
  // Element 2 is not the host's element 0.
  CAudioParam* p = h.in.param("modSurgewinder.detectthresh");
  const double v = 5;
  CAudioParamChange r;
  r.group = 1;
  r.first = 2;
  r.count = 1;
  r.values = &v;
  p->setValues(r, nullptr, nullptr);
  EXPECT_TRUE(h.bridge.changed.empty());
  // An all-groups record from the host parameter itself still refreshes and notifies.
  r.group = kParamAllGroups;
  r.first = 0;
  r.truncate = 1;
  r.sender = h.at(10);
  p->setValues(r, nullptr, nullptr);
  EXPECT_EQ(h.bridge.changed.size(), 4u);  // one per group's host parameter
}

// A record that truncates a group ends the elements after its range too: they read as
// defaults from then on, and the host hears of it. One that does not truncate, or starts
// after the element, leaves it alone.
TEST(ExtParamTest, ATruncatingRecordRefreshesTheElementsItEnds) {
  Host h;
  CAudioParam* p = h.in.param("modSurgewinder.surgewind");
  CAudioExtParam* sgwind2 = h.at(15);  // group 1, element 0
  const double loud = std::pow(10.0, 18.0 / 20.0);
  struct Case {
    const char* what;
    uint32_t first;
    bool truncate;
    bool refreshed;
  } cases[] = {{"group dropped", 0, true, true},
               {"cut after the element", 1, true, false},
               {"empty, not truncating", 0, false, false}};
  for (const Case& c : cases) {
    h.in.setValue("modSurgewinder.surgewind", loud, 1);
    ASSERT_EQ(sgwind2->normalizedValue(), 1.0) << c.what;
    h.bridge.changed.clear();
    CAudioParamChange r;
    r.group = 1;
    r.first = c.first;
    r.count = 0;
    r.truncate = c.truncate;
    p->setValues(r, nullptr, nullptr);
    if (c.refreshed) {
      EXPECT_EQ(h.bridge.changed, std::vector<uint32_t>{15}) << c.what;
      EXPECT_NEAR(sgwind2->normalizedValue(), sgwind2->getNormalizedDefault(), 1e-12) << c.what;
    } else {
      EXPECT_TRUE(h.bridge.changed.empty()) << c.what;
      EXPECT_EQ(sgwind2->normalizedValue(), 1.0) << c.what;
    }
  }
}

// The host's value-from-string reads a number with the parameter's unit after it.
TEST(ExtParamTest, TypedValuesMayCarryTheUnit) {
  Host h;
  CAudioExtParam* sgwind = h.at(5);    // gain, dB, -18..18
  CAudioExtParam* detdly = h.at(3);    // time, ms, 10..1000
  CAudioExtParam* detthr = h.at(10);   // real, no unit, 3..24
  struct Case {
    CAudioExtParam* p;
    const char* text;
    const char* same;  // the bare text that must give the same value
  } cases[] = {{sgwind, "+9 dB", "9"},   {sgwind, "6 dB", "6"},    {sgwind, "-3.5dB", "-3.5"},
               {detdly, "125 ms", "125"}, {detdly, "40MS", "40"},  {detthr, "12", "12"},
               {sgwind, "9 ms", "loud"},  {detdly, "125 s", "x"},  {detthr, "12 dB", "x"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.p->textToValue(CString(c.text)), c.p->textToValue(CString(c.same)))
        << str(c.p->hostName()) << " '" << c.text << "'";
  }
  EXPECT_NE(sgwind->textToValue(CString("+9 dB")), sgwind->getNormalizedDefault());
}

// Text from the host as people type it: blanks around it ignored, numbers past either end
// giving that end, names of the states in any case; a text that reads as no value is
// refused (ok false) and gives the current value, never the default. The normalised
// positions come from the closed forms: (dB + 18) / 36 for the gains, the state index / 3
// for the algorithm (four names, no reserved slot in this description).
TEST(ExtParamTest, TypedTextsReadOrAreRefusedLeavingTheValue) {
  Host h;
  CAudioExtParam* sgwind = h.at(5);  // -18..18 dB, default 6
  CAudioExtParam* algo = h.at(2);    // Legacy .. Precise B
  sgwind->setNormalizedValue((-3.0 + 18.0) / 36.0);
  algo->setNormalizedValue(1.0 / 3.0);
  struct Case {
    CAudioExtParam* p;
    const char* text;
    double normalised;  // < 0: refused
  } cases[] = {{sgwind, "9.5 dB ", (9.5 + 18.0) / 36.0},
               {sgwind, " 9.5", (9.5 + 18.0) / 36.0},
               {sgwind, "1e4", 1.0},
               {sgwind, "1e309", 1.0},
               {sgwind, "-1e309", 0.0},
               {sgwind, "-0", 0.5},
               {sgwind, "inf", -1},
               {sgwind, "loud", -1},
               {sgwind, "9 ms", -1},
               {sgwind, "", -1},
               {algo, "2147483648", 1.0},
               {algo, "1e4", 1.0},
               {algo, "-1e4", 0.0},
               {algo, " precise b ", 1.0},
               {algo, "PrecisU", 2.0 / 3.0},
               {algo, "Reserve", -1},
               {algo, "Ultra", -1},
               {algo, "2.5", -1}};
  for (const Case& c : cases) {
    bool ok = c.normalised < 0;
    const double x = c.p->textToValue(CString(c.text), &ok);
    const char* what = c.text;
    if (c.normalised >= 0) {
      EXPECT_TRUE(ok) << what;
      EXPECT_NEAR(x, c.normalised, 1e-9) << what;
    } else {
      EXPECT_FALSE(ok) << what;
      EXPECT_EQ(x, c.p->normalizedValue()) << what;
    }
  }
  // Reading texts changes nothing.
  EXPECT_NEAR(sgwind->normalizedValue(), 15.0 / 36.0, 1e-12);
  EXPECT_EQ(algo->normalizedValue(), 1.0 / 3.0);
  EXPECT_NEAR(h.in.value("modSurgewinder.surgewind"), std::pow(10.0, -3.0 / 20.0), 1e-9);
}

// The name the editor shows, or the host's short one where the description gives none (as
// this one does; the product's names are read through the AudioUnit).
TEST(ExtParamTest, VisualNamesFallBackToHostNames) {
  Host h;
  for (int id : {0, 2, 5, 42}) EXPECT_EQ(str(h.at(id)->getVisualName()), str(h.at(id)->hostName()));
}

TEST(ExtParamTest, WritingBeyondTheGroupFillsDefaults) {
  Host h;
  CAudioParam* p = h.in.param("modSurgewinder.translen");
  CObject* child = nullptr;
  ASSERT_EQ(h.list->addChild(&child, CString("audio:ext-param"), CString("el3"), false), nullptr);
  const std::pair<const char*, const char*> attrs[] = {
      {"param-collector", "param-collector"},
      {"ext-name", "E3"},
      {"element-index", "3"},
      {"group", "0"},
      {"param-name", "plugin.modMain.modSurgewinder.translen"}};
  for (const auto& [k, v] : attrs) child->setAttr(CString(k), CString(v), true);
  ASSERT_EQ(child->init(), nullptr);
  EXPECT_EQ(h.list->count(), 44);
  auto* e3 = static_cast<CAudioExtParam*>(child);
  e3->setNormalizedValue(1.0);
  CAudioParamLock lock(p, nullptr);
  ASSERT_EQ(p->values().elementCount(0), 4);
  EXPECT_NEAR(p->getValue(0, 1), 0.010, 1e-12);
  EXPECT_NEAR(p->getValue(0, 2), 0.010, 1e-12);
  EXPECT_NEAR(p->getValue(0, 3), 0.100, 1e-12);
  lock.unlock();
  // Removing an entry moves the ones after it down.
  CAudioExtParam* last = h.at(42);
  CAudioExtParam* first = h.at(0);
  h.list->removeChild(first);
  first->destroy();
  EXPECT_EQ(h.list->count(), 43);
  EXPECT_EQ(h.at(41), last);
  EXPECT_EQ(str(h.at(0)->hostName()), "Oversmp");
}

}  // namespace
}  // namespace zun::test
