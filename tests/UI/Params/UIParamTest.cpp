// The UI parameter: simple and shared-attribute writes as four-decimal texts, reading
// texts as numbers, the group it shows and which bridge updates reach its owner, the
// bracketing of a gesture into one undo record, its initialisation errors and the
// inactivity of a negative element offset.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CSharedAttribute.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace ui_param_test {

using test::BridgeFixture;
using test::Desc;
using test::RecordingOwner;

RecordingOwner* addOwner(BridgeFixture& f, const char* name = "owner") {
  return dynamic_cast<RecordingOwner*>(test::make(f.ui, "ptest:owner", name));
}

CUIParam* addParam(CObject* owner, const char* name,
                   std::vector<std::pair<const char*, std::string>> attrs) {
  return dynamic_cast<CUIParam*>(test::make(owner, "ui:ui-param", name, std::move(attrs)));
}

// The first line of an error (its message).
std::string errorText(CError* e) {
  std::string text = e ? test::str(e->lines().at(0)) : std::string();
  CError::free(e);
  return text;
}

TEST(UIParam, SimpleWritesAreFourDecimalTexts) {
  BridgeFixture f;
  auto* owner = addOwner(f);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *min, *max;
    double v;
    const char* text;
  } cases[] = {{"0", "1", 0.5, "0.5000"},
               {"0", "1", 1.7, "1.0000"},
               {"0", "1", -0.3, "0.0000"},
               {"-12", "12", 0.5, "0.0000"},
               {"-12", "12", 0.75, "6.0000"},
               {"0", "1", 0.00004, "0.0000"},
               // A value that is no number leaves the last text.
               {"0", "1", nan, "0.2500"}};
  int n = 0;
  for (const auto& c : cases) {
    CUIParam* p = addParam(
        owner, ("s" + std::to_string(n++)).c_str(),
        {{"is-simple-attr", "true"}, {"simple-min-value", c.min}, {"simple-max-value", c.max}});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->setSimpleValue(0.25), nullptr);
    EXPECT_EQ(p->setSimpleValue(c.v), nullptr);
    EXPECT_EQ(test::str(p->sharedValueText()), c.text) << c.v;
    EXPECT_EQ(test::str(p->getAttrString("shared-attribute-value")), c.text) << c.v;
  }
}

TEST(UIParam, SharedAttributeWritesGoToTheStoreUnmapped) {
  BridgeFixture f;
  auto* owner = addOwner(f);
  auto* shared = dynamic_cast<CSharedAttribute*>(
      test::make(f.ui, "core:shared-attribute", "ui-param-test-pref",
                 {{"storage-type", "global"}, {"attribute", "value"}, {"def-value", "0.5"}}));
  ASSERT_NE(shared, nullptr);
  CUIParam* p = addParam(owner, "p", {{"shared-attribute", "ui.ui-param-test-pref"}});
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isActive());
  const struct {
    double v;
    const char* text;
  } cases[] = {{3.14159, "3.1416"},
               {-1.5, "-1.5000"},
               // Beyond 64 bits of ten-thousandths the text saturates.
               {1e300, "922337203685477.5807"},
               {-1e300, "-922337203685477.5807"}};
  for (const auto& c : cases) {
    EXPECT_EQ(p->setSimpleValue(c.v), nullptr);
    EXPECT_EQ(test::str(CAppData::readString(shared->store(), shared->dataName(), CString("?"))),
              c.text)
        << c.v;
  }
  // The default of the shared attribute, unmapped.
  p->resetToDefault(0, true, false, -1, -1);
  EXPECT_EQ(test::str(CAppData::readString(shared->store(), shared->dataName(), CString("?"))),
            "0.5000");
}

TEST(UIParam, SimpleResetAndReadingTexts) {
  BridgeFixture f;
  auto* owner = addOwner(f);
  CUIParam* p = addParam(owner, "p",
                         {{"is-simple-attr", "true"},
                          {"simple-min-value", "0"},
                          {"simple-max-value", "10"},
                          {"simple-def-value", "2.5"}});
  p->resetToDefault(0, true, false, -1, -1);
  EXPECT_EQ(test::str(p->sharedValueText()), "2.5000");
  EXPECT_DOUBLE_EQ(p->getNormalizedValue(0, -1).v[0], 0.25);

  const struct {
    const char* text;
    double value;
  } reads[] = {{"true", 1.0}, {"false", 0.0}, {"abc", 0.0}, {"-2.75", -2.75}};
  for (const auto& r : reads) {
    EXPECT_EQ(p->setAttr(CString("shared-attribute-value"), CString(r.text), true), nullptr);
    EXPECT_EQ(p->getValue(0, -1).v[0], r.value) << r.text;
  }
  // A range of zero width reads 0 normalised.
  CUIParam* flat =
      addParam(owner, "flat",
               {{"is-simple-attr", "true"}, {"simple-min-value", "3"}, {"simple-max-value", "3"}});
  flat->setAttr(CString("shared-attribute-value"), CString("3"), true);
  EXPECT_EQ(flat->getNormalizedValue(0, -1).v[0], 0.0);
}

TEST(UIParam, TheGroupComesFromAFixedNumberOrTheSelector) {
  BridgeFixture f;
  f.describe(Desc{});
  auto* owner = addOwner(f);
  auto* selector =
      dynamic_cast<test::TestGroupSelector*>(test::make(f.ui, "ptest:group-selector", "groupsel"));
  selector->index = 3;
  CUIParam* fixed = addParam(owner, "fixed", {{"bridge", "ui.bridge"}, {"group-selector", "2"}});
  CUIParam* none = addParam(owner, "none", {{"bridge", "ui.bridge"}});
  CUIParam* followed =
      addParam(owner, "followed", {{"bridge", "ui.bridge"}, {"group-selector", "ui.groupsel"}});
  EXPECT_EQ(fixed->group(), 2);
  EXPECT_EQ(none->group(), 0);
  EXPECT_EQ(followed->group(), 3);
  owner->calls.clear();
  EXPECT_EQ(selector->sendGroupChange(1), nullptr);
  EXPECT_EQ(followed->group(), 1);
  EXPECT_EQ(fixed->group(), 2);
  EXPECT_EQ(owner->calls, std::vector<std::string>{"change followed 0 0"});
  owner->calls.clear();
  EXPECT_EQ(selector->sendGroupChange(1), nullptr);  // the current index: nobody hears
  EXPECT_TRUE(owner->calls.empty());
}

TEST(UIParam, BridgeUpdatesReachTheOwnersOfTheirGroup) {
  BridgeFixture f;
  f.describe(Desc{});
  CAudioParamInfo singleInfo;
  CParamBridge* single = f.addBridge("single", "param.single");
  f.describe(Desc{.name = "Mode", .singleGroup = true}, single, singleInfo);
  auto* owner = addOwner(f);
  addParam(owner, "g0", {{"bridge", "ui.bridge"}});
  addParam(owner, "g1", {{"bridge", "ui.bridge"}, {"group-selector", "1"}});
  addParam(owner, "any",
           {{"bridge", "ui.bridge"}, {"group-selector", "1"}, {"is-update-on-any-group", "true"}});
  addParam(owner, "s1", {{"bridge", "ui.single"}, {"group-selector", "1"}});
  const struct {
    CParamBridge* bridge;
    uint32_t group;
    bool replacing;
    std::vector<std::string> calls;
  } cases[] = {
      {f.bridge, 0, false, {"change g0 1 2", "change any 1 2"}},
      {f.bridge, 1, false, {"change g1 1 2", "change any 1 2"}},
      {f.bridge, 0, true, {"change g0 1 0", "change any 1 0"}},
      {f.bridge, kParamAllGroups, true, {"change g0 0 0", "change g1 0 0", "change any 0 0"}},
      {single, 0, false, {"change s1 1 2"}},
  };
  for (const auto& c : cases) {
    owner->calls.clear();
    const CAudioParamInfo& info = c.bridge == single ? singleInfo : f.info;
    if (c.group == kParamAllGroups)
      f.values(c.bridge, info, c.group, {0.5}, 0, true);
    else
      f.values(c.bridge, info, c.group, {0.1, 0.2}, 1, c.replacing);
    // Subscribers hear in no particular order.
    std::vector<std::string> heard = owner->calls, expected = c.calls;
    std::sort(heard.begin(), heard.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected) << c.group << " " << c.replacing;
  }
}

struct GestureFixture : BridgeFixture {
  RecordingOwner* owner = nullptr;
  CUIParam* p = nullptr;
  GestureFixture() {
    describe(Desc{});
    owner = addOwner(*this);
    p = addParam(owner, "p", {{"bridge", "ui.bridge"}});
    forget();
  }
  void write(double x) { p->setNormalizedValue(0, -1, CUIParam::CValueSet{{x}}); }
  size_t count(const char* request) const { return sent(request).size(); }
};

TEST(UIParam, AGestureIsOneUndoRecordOpenedByItsFirstWrite) {
  GestureFixture g;
  g.p->beginChange(false, -1, nullptr, false);
  g.p->beginChange(true, 5, nullptr, false);  // an inner level only counts
  EXPECT_EQ(g.count("create-undo-data"), 0u);
  g.write(0.25);
  g.p->endChange(false);
  g.write(0.5);
  g.p->endChange(false);
  EXPECT_EQ(g.count("create-undo-data"), 1u);
  EXPECT_EQ(g.count("change-param"), 2u);
  EXPECT_EQ(g.count("submit-undo-data"), 1u);
  const auto changes = g.changes();
  const uint32_t undo = test::Fields(g.sent("create-undo-data")[0]).u32();
  EXPECT_EQ(changes[0].undo, undo);
  EXPECT_EQ(changes[1].undo, undo);
  EXPECT_FALSE(g.p->isUndoRecordOpen());
}

TEST(UIParam, GesturesWithoutWritesOrSubmitsLeaveNothingBehind) {
  GestureFixture g;
  g.p->beginChange(false, -1, nullptr, false);
  g.p->endChange(false);
  EXPECT_TRUE(g.audio->seen.empty());
  // A write after an empty gesture opens no record that nobody would submit.
  g.write(0.3);
  EXPECT_EQ(g.count("create-undo-data"), 0u);
  EXPECT_EQ(g.changes().at(0).undo, CParamBridge::kNone);

  // Skipping the submit: the next gesture starts clean with its own record.
  g.forget();
  g.p->beginChange(false, -1, nullptr, false);
  g.write(0.4);
  g.p->endChange(true);
  EXPECT_EQ(g.count("submit-undo-data"), 0u);
  g.p->beginChange(false, -1, nullptr, false);
  g.write(0.6);
  g.p->endChange(false);
  EXPECT_EQ(g.count("create-undo-data"), 2u);
  EXPECT_EQ(g.count("submit-undo-data"), 1u);

  // An endChange without beginChange keeps the depth at 0.
  g.forget();
  g.p->endChange(false);
  EXPECT_EQ(g.p->changeDepth(), 0);
  g.p->beginChange(false, -1, nullptr, false);
  g.write(0.7);
  g.p->endChange(false);
  EXPECT_EQ(g.count("create-undo-data"), 1u);
  EXPECT_EQ(g.count("submit-undo-data"), 1u);
  EXPECT_EQ(g.p->changeDepth(), 0);
}

TEST(UIParam, InitialisationErrors) {
  BridgeFixture f;
  auto* owner = addOwner(f);
  CObject* made = nullptr;
  EXPECT_EQ(errorText(test::tryMake(made, f.ui, "ui:ui-param", "orphan")),
            "Parent object does not support ui-param.");
  EXPECT_EQ(errorText(test::tryMake(made, owner, "ui:ui-param", "lost",
                                    {{"shared-attribute", "ui.nothing"}})),
            "Invalid parameter shared attribute 'ui.nothing'.");
  const std::string wrongClass =
      errorText(test::tryMake(made, owner, "ui:ui-param", "odd", {{"bridge", "ui.owner"}}));
  EXPECT_NE(wrongClass.find("of incompatible type"), std::string::npos) << wrongClass;
}

TEST(UIParam, ANegativeElementOffsetStaysInactive) {
  BridgeFixture f;
  f.describe(Desc{.defaults = {0.75}});
  f.values(0, {0.5});
  auto* owner = addOwner(f);
  CUIParam* p = addParam(owner, "p", {{"bridge", "ui.bridge"}, {"element", "-1"}});
  EXPECT_FALSE(p->updateActiveState());
  EXPECT_EQ(p->getValue(0, -1).v[0], 0.0);
  EXPECT_EQ(test::str(p->getValueText(0, 0, -1, 0)), "");
  f.forget();
  p->beginChange(false, -1, nullptr, false);
  p->setNormalizedValue(0, -1, CUIParam::CValueSet{{0.2}});
  p->endChange(false);
  EXPECT_TRUE(f.audio->seen.empty());
  // Moving it to element 0 makes it usable.
  EXPECT_EQ(p->setAttr(CString("element"), CString("0"), true), nullptr);
  EXPECT_TRUE(p->updateActiveState());
  EXPECT_EQ(p->getValue(0, -1).v[0], 0.5);
}

TEST(UIParam, ReadsAndWritesGoThroughTheBridgeWithTheElementOffset) {
  BridgeFixture f;
  f.describe(Desc{.minima = {0.0}, .maxima = {10.0}, .defaults = {1.0}});
  f.values(0, {2.0, 4.0, 6.0});
  auto* owner = addOwner(f);
  CUIParam* p = addParam(owner, "p", {{"bridge", "ui.bridge"}, {"element", "1"}});
  EXPECT_EQ(p->getValue(0, -1).v[0], 4.0);
  EXPECT_DOUBLE_EQ(p->getNormalizedValue(1, -1).v[0], 0.6);
  EXPECT_EQ(test::str(p->getValueText(1, 0, -1, 0)), "6.00");
  EXPECT_EQ(p->getElementCount(-1), 3);
  EXPECT_EQ(p->getMaxValue(0), 10.0);
  EXPECT_EQ(p->getDefaultValue(0, 0), 1.0);
  f.forget();
  p->setValue(0, -1, CUIParam::CValueSet{{5.0}});
  p->setValueText(1, CString("7.5"), 0);
  const auto sent = f.changes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, 1u);
  EXPECT_EQ(sent[0].values, std::vector<double>{5.0});
  EXPECT_EQ(sent[1].first, 2u);
  EXPECT_EQ(sent[1].values, std::vector<double>{7.5});
}

}  // namespace ui_param_test
}  // namespace zun
