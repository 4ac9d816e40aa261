// The compact channel-group selector: the drop-down gets the current group once per change
// ("popup-result" with the item, ";" + group and "is-internal" 1), a choice of the user
// moves the group selector and its echo does not, and the hint lists the channels.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CControlArray.h"
#include "CParamGroupSelector.h"
#include "CSelectorGroupMinimal.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"
#include "support/ControlsTestSupport.h"

namespace zun {
namespace {

using test::text;

// A control array that notes the pop-up results it is given.
class CNotingArray : public CControlArray {
public:
  static CObject* create() { return poolNew<CNotingArray>(); }
  CError* onPopupResult(CAttrMap& data) override {
    std::map<std::string, std::string> seen;
    for (auto& entry : data) seen[text(entry.key)] = text(entry.value.getString());
    results.push_back(seen);
    return nullptr;
  }
  std::vector<std::map<std::string, std::string>> results;
};

void ensureTypes() {
  static const bool done = [] {
    static const CCreatorEntry kTypes[] = {
        {"test:noting-array", &CNotingArray::create, &CControlArray::registerHandlers},
        {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

struct GroupTree {
  GroupTree(const std::vector<std::string>& groups, const std::vector<std::string>& channels, int32_t index,
            const char* hint = "Channels: %s") {
    ensureTypes();
    tree.values("groups", groups, ";");
    tree.values("channels", channels);
    selector = dynamic_cast<CParamGroupSelector*>(
        tree.make(tree.ui, "ui:param-group-selector", "group-selector",
                  {{"group-index", std::to_string(index).c_str()}, {"active-groups-list", "ui.groups"}}));
    control = dynamic_cast<CSelectorGroupMinimal*>(tree.make(
        tree.main, "ui:selector-group-minimal2", "groups",
        {{"placement", "top"}, {"width", "100"}, {"height", "20"}, {"audio-channel-list", "ui.channels"},
         {"audio-group-list", "ui.groups"}, {"group-selector", "ui.group-selector"},
         {"value-selector", ".value-selector"}, {"hint", hint}},
        [this](CObject* o) {
          array = dynamic_cast<CNotingArray*>(tree.make(o, "test:noting-array", "value-selector",
                                                        {{"object-tag", "x"}, {"object-count", "-1"}}));
        }));
  }
  std::string hint() { return text(control->getAttrString("hint")); }
  test::CControlTree tree;
  CParamGroupSelector* selector = nullptr;
  CSelectorGroupMinimal* control = nullptr;
  CNotingArray* array = nullptr;
};

TEST(SelectorGroupMinimal, TheDropDownFollowsTheGroupOncePerChange) {
  GroupTree t({"Main;1", "Side;2"}, {"L", "R"}, 1);
  ASSERT_NE(t.array, nullptr);
  ASSERT_EQ(t.array->results.size(), 1u);
  EXPECT_EQ(t.array->results[0],
            (std::map<std::string, std::string>{{"index", "1"}, {"object-value-string", ";1"}, {"is-internal", "1"}}));
  // The same group again: nothing sent.
  EXPECT_EQ(test::CControlTree::run(t.control, "update"), "");
  EXPECT_EQ(t.array->results.size(), 1u);
  // Another group, announced by the group selector.
  ASSERT_EQ(test::takeMessage(t.selector->setAttrInt(CString("group-index"), 0, true)), "");
  t.tree.runPending();
  ASSERT_EQ(t.array->results.size(), 2u);
  EXPECT_EQ(t.array->results[1].at("index"), "0");
  EXPECT_EQ(t.array->results[1].at("object-value-string"), ";0");
  // A group the list lacks shows item 0.
  ASSERT_EQ(test::takeMessage(t.control->selectGroup(5, false)), "");
  ASSERT_EQ(t.array->results.size(), 3u);
  EXPECT_EQ(t.array->results[2].at("index"), "0");
  EXPECT_EQ(t.array->results[2].at("object-value-string"), ";5");
}

TEST(SelectorGroupMinimal, OnlyAUsersChoiceMovesTheGroupSelector) {
  GroupTree t({"Main;1", "Side;2"}, {"L"}, 0);
  // The echo of its own result.
  EXPECT_EQ(test::CControlTree::run(t.control, "popup-result", {{"object-value-string", "Side;2"}, {"is-internal", "1"}}),
            "");
  EXPECT_EQ(t.selector->getGroupIndex(), 0);
  // The user's choice.
  EXPECT_EQ(test::CControlTree::run(t.control, "popup-result", {{"object-value-string", "Side;2"}, {"index", "1"}}), "");
  EXPECT_EQ(t.selector->getGroupIndex(), 1);
}

TEST(SelectorGroupMinimal, HintListsTheChannels) {
  struct Case {
    std::vector<std::string> channels;
    const char* hint;
    const char* shown;
  } cases[] = {
      {{"L", "R"}, "Channels: %s", "Channels: L, R"},
      {{}, "Channels: %s", "Channels: N/A"},
      {{"L", "R"}, "%s and %s", "L, R and L, R"},
      {{"%s"}, "[%s]", "[%s]"},
  };
  for (const Case& c : cases) {
    GroupTree t({"Main;1"}, c.channels, 0, c.hint);
    EXPECT_EQ(t.hint(), c.shown) << c.hint;
  }
  // A channel change is followed.
  GroupTree t({"Main;1"}, {"L"}, 0);
  CStringList values;
  values.add(CString("C"));
  values.add(CString("LFE"));
  auto* channels = dynamic_cast<CValueList*>(t.tree.ui->findObject(CString(".channels")));
  ASSERT_NE(channels, nullptr);
  ASSERT_EQ(channels->setValues(values), nullptr);
  t.tree.runPending();
  EXPECT_EQ(t.hint(), "Channels: C, LFE");
}

TEST(SelectorGroupMinimal, TheValueSelectorIsRequired) {
  ensureTypes();
  test::CControlTree tree;
  tree.values("groups", {"Main;1"}, ";");
  tree.make(tree.ui, "ui:param-group-selector", "group-selector", {{"active-groups-list", "ui.groups"}});
  std::string error;
  tree.make(tree.main, "ui:selector-group-minimal2", "groups",
            {{"audio-group-list", "ui.groups"}, {"group-selector", "ui.group-selector"}, {"value-selector", ".none"}},
            {}, &error);
  EXPECT_NE(error.find("refers to a non-existent object"), std::string::npos) << error;
}

}  // namespace
}  // namespace zun
