// The channel-group selector (its index from the group parameter or "group-index",
// checked against the active groups, "group-change" once per effective change, the entry
// format) and the min/max range (attribute and parameter bounds, change tests).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CClassRegistration.h"
#include "CMinMax.h"
#include "CParamGroupSelector.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace group_selector_test {

using test::str;

// Records the events it is subscribed to, with "index" when there is one.
class Events : public CObject {
public:
  static CObject* create() { return poolNew<Events>(); }
  static void registerHandlers(CClassInfo* info) {
    CObject::registerHandlers(info);
    CClassRegistration<Events, kUnlocatedPath, CRegErrors::kPassed> r(info);
    r.dataHandler<&Events::onGroupChange>("on-group-change");
    r.handler<&Events::onUpdate>("on-update");
    r.handler<&Events::onReady>("on-ready");
  }
  void onGroupChange(CAttrMap& data) {
    auto* n = data.find("index");
    seen.push_back("group " + std::to_string(n ? n->value.getInt() : -99));
  }
  void onUpdate() { seen.push_back("update"); }
  void onReady() { seen.push_back("ready"); }
  std::vector<std::string> seen;
};

const CCreatorEntry kTypes[] = {
    {"gtest:events", &Events::create, &Events::registerHandlers},
    {nullptr, nullptr, nullptr},
};

struct Editor : test::BridgeFixture {
  Events* events = nullptr;
  Editor() {
    static const bool done = [] {
      test::ensureParamsTestTypes();
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)done;
    events = dynamic_cast<Events*>(test::make(ui, "gtest:events", "events"));
  }
  // A selector with its active-groups list (entries) and, when bridged, its parameter.
  CParamGroupSelector* selector(std::vector<std::string> entries, bool bridged,
                                const char* groupIndex = "") {
    test::CChildWay way;
    way.skipEmpty = true;
    way.afterAdd = [&](CObject* o) {
      events->listenObject(o->getFullName(), CString("group-change"), CString("on-group-change"));
    };
    // The list and the parameter come before the selector initialises its children.
    way.beforeChilds = [&](CObject* o) {
      auto* list = dynamic_cast<CValueList*>(test::make(o, "ui:value-list-manual", "active-groups-list"));
      CStringList v;
      for (const auto& s : entries) v.add(CString(s.c_str()));
      EXPECT_EQ(test::takeMessage(list->setValues(v)), "");
      if (bridged) test::make(o, "ui:ui-param", "ui-param-group", {{"bridge", "ui.bridge"}});
    };
    return dynamic_cast<CParamGroupSelector*>(
        test::makeChild(ui, "ui:param-group-selector", "groupsel",
                        {{"interface-client", "ui.client"},
                         {"active-groups-list", ".active-groups-list"},
                         {"group-index", groupIndex}},
                        nullptr, way));
  }
};

TEST(GroupSelector, TheIndexAgainstTheActiveGroups) {
  Editor e;
  e.describe(test::Desc{.name = "groupsel", .singleGroup = true, .minima = {-1.0}, .maxima = {7.0},
                        .defaults = {0.0}});
  CParamGroupSelector* s = e.selector({"Group 1;1", "Group 3;3"}, true);
  struct Case {
    double value;
    int32_t index;
  } cases[] = {{2.0, 2}, {1.0, 0}, {1.5, 2}, {-0.6, -1}, {0.0, 0}, {7.0, 0}};
  for (const Case& c : cases) {
    e.values(0, {c.value});
    EXPECT_EQ(s->getGroupIndex(), c.index) << c.value;
  }
  // One "group-change" per effective change: 2 -> 0 -> 2 -> -1 -> 0 (0 again, and 7 gives 0).
  EXPECT_EQ(e.events->seen, (std::vector<std::string>{"group 0", "group 2", "group 0", "group 2",
                                                      "group -1", "group 0"}));
  // Selecting writes the parameter; the change comes back through it.
  e.forget();
  ASSERT_EQ(s->selectIndex(2), nullptr);
  ASSERT_EQ(e.changes().size(), 1u);
  EXPECT_EQ(e.changes()[0].values, (std::vector<double>{2.0}));
  EXPECT_EQ(s->getGroupIndex(), 2);
}

TEST(GroupSelector, ManualIndexEntriesAndActiveGroups) {
  Editor e;
  CParamGroupSelector* s = e.selector({";2", ";2", ";1"}, false, "1");
  EXPECT_EQ(s->getGroupIndex(), 1);
  EXPECT_EQ(s->appliedIndex(), 1);
  CArray<int32_t> active;
  s->getActiveGroups(active);
  ASSERT_EQ(active.count(), 2);
  EXPECT_EQ(active[0], 1);
  EXPECT_EQ(active[1], 0);
  ASSERT_EQ(s->setAttr(CString("group-index"), CString("5"), true), nullptr);
  EXPECT_EQ(s->getGroupIndex(), 1);  // not active: the first active group
  e.events->seen.clear();
  ASSERT_EQ(s->setAttr(CString("group-index"), CString("0"), true), nullptr);
  ASSERT_EQ(s->setAttr(CString("group-index"), CString("0"), true), nullptr);
  EXPECT_EQ(e.events->seen, (std::vector<std::string>{"group 0"}));

  struct Entry {
    const char* text;
    int32_t index;
    const char* title;
  } entries[] = {{"Main;1", 0, "Main"}, {"a;b;3", 2, "a;b"}, {"plain", 0, "plain"},
                 {"x;abc", -1, "x"},    {";", -1, ""},        {"Wide;12", 11, "Wide"}};
  for (const Entry& c : entries) {
    EXPECT_EQ(CParamGroupSelector::parseGroupIndex(CString(c.text)), c.index) << c.text;
    EXPECT_EQ(str(CParamGroupSelector::stripGroupIndex(CString(c.text))), c.title) << c.text;
  }
  const uint32_t wide[] = {0x3A9, ';', '4', 0};
  EXPECT_EQ(CParamGroupSelector::parseGroupIndex(CString(wide)), 3);
}

// --- Range --------------------------------------------------------------------------------------

CMinMax* range(Editor& e, std::vector<std::pair<const char*, const char*>> attrs,
               const char* paramName = nullptr) {
  test::CChildWay way;
  way.afterAdd = [&](CObject* o) {
    e.events->listenObject(o->getFullName(), CString("min-max-update"), CString("on-update"));
    e.events->listenObject(o->getFullName(), CString("min-max-ready"), CString("on-ready"));
  };
  way.beforeChilds = [&](CObject* o) {
    if (paramName) test::make(o, "ui:ui-param", paramName, {{"bridge", "ui.bridge"}});
  };
  return dynamic_cast<CMinMax*>(test::makeChild(e.ui, "ui:min-max", "range", attrs, nullptr, way));
}

TEST(MinMax, AttributesSendOnlyRealChanges) {
  Editor e;
  CMinMax* r = range(e, {{"min", "-48"}, {"max", "6"}, {"scale-power", "1.0"}, {"is-log", "true"}});
  EXPECT_EQ(e.events->seen, (std::vector<std::string>{"update", "update", "update", "ready"}));
  EXPECT_DOUBLE_EQ(r->minimum(), -48.0);
  EXPECT_DOUBLE_EQ(r->maximum(), 6.0);
  EXPECT_TRUE(r->isLog());
  e.events->seen.clear();
  ASSERT_EQ(r->setAttr(CString("min"), CString("-48"), true), nullptr);
  ASSERT_EQ(r->setAttrDouble(CString("min"), std::nextafter(-48.0, 0.0), true), nullptr);
  EXPECT_TRUE(e.events->seen.empty());
  ASSERT_EQ(r->setAttr(CString("min"), CString("-47.5"), true), nullptr);
  ASSERT_EQ(r->setAttr(CString("max"), CString("loud"), true), nullptr);  // no number: 0
  EXPECT_EQ(e.events->seen, (std::vector<std::string>{"update", "update"}));
  EXPECT_DOUBLE_EQ(r->maximum(), 0.0);
  e.events->seen.clear();
  range(e, {{"min", "0"}});
  EXPECT_EQ(e.events->seen, (std::vector<std::string>{"ready"}));
}

TEST(MinMax, ARangeParameterSetsTheBounds) {
  Editor e;
  CMinMax* r = range(e, {{"min", "-10"}, {"max", "10"}}, "ui-param-param-min-max");
  e.events->seen.clear();
  e.describe(test::Desc{.name = "range", .minima = {-60.0}, .maxima = {0.0}, .defaults = {-20.0}});
  EXPECT_DOUBLE_EQ(r->minimum(), -60.0);
  EXPECT_DOUBLE_EQ(r->maximum(), 0.0);
  EXPECT_EQ(e.events->seen, (std::vector<std::string>{"update"}));
  e.values(0, {-30.0});  // a value change recomputes; the bounds stay
  EXPECT_EQ(e.events->seen.size(), 1u);
  // The description goes away: once the parameter sees it is inactive, the bounds are 0, 0.
  e.run(test::Bytes().str("update-param-info").u32(e.bridge->listenId()).u32(0).u32(0));
  auto* param = dynamic_cast<CUIParam*>(r->findChild(CString("ui-param-param-min-max")));
  ASSERT_NE(param, nullptr);
  EXPECT_FALSE(param->updateActiveState());
  EXPECT_DOUBLE_EQ(r->minimum(), 0.0);
  EXPECT_DOUBLE_EQ(r->maximum(), 0.0);
}

}  // namespace group_selector_test
}  // namespace zun
