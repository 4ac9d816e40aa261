// Buttons: the state machine of the mouse events (pushed, hover, shadow), right clicks,
// inverse and check-box looks, disabled ancestors, the activity parameter in both
// directions, the shared-attribute toggle, picture mode, and the item list (cycling,
// pop-up on press, stepping past unusable items, undefined and empty lists).

#include <gtest/gtest.h>

#include <algorithm>

#include "CAppData.h"
#include "CButton.h"
#include "CGlobalSettings.h"
#include "CSharedAttribute.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewStateData.h"
#include "CWindowSharedData.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

// The active view states, sorted, joined by blanks.
std::string states(CView* v) {
  std::vector<std::string> names;
  if (CViewStateData* d = v->getStateData())
    for (auto& entry : d->activeStates)
      if (entry.value) names.push_back(text(entry.key));
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : " ") + n;
  return joined;
}

struct ButtonTree {
  explicit ButtonTree(CAttrList attrs, const std::function<void(CObject*)>& children = {}) {
    box = dynamic_cast<CView*>(
        tree.make(tree.main, "ui:view", "box", {{"placement", "top"}, {"width", "full-simple"}, {"height", "50"}}));
    button = dynamic_cast<CButton*>(tree.make(box, "ui:button-base", "b", attrs, children));
  }
  std::string shadowHidden() { return text(button->getAttrString("is-shadow-hidden")); }
  CControlTree tree;
  CView* box = nullptr;
  CButton* button = nullptr;
};

TEST(Button, EventSequences) {
  struct Case {
    const char* name;
    CAttrList attrs;
    std::vector<const char*> events;
    const char* states;
    const char* shadowHidden;
  } cases[] = {
      {"press", {}, {"mouse-press"}, "pushed", "1"},
      {"press release", {}, {"mouse-press", "mouse-release"}, "", "0"},
      {"press cancel", {}, {"mouse-press", "mouse-cancel"}, "", "0"},
      {"right refused", {}, {"mouse-press-r"}, "", ""},
      {"right allowed", {{"is-right-click-allowed", "true"}}, {"mouse-press-r"}, "pushed", "1"},
      {"right cancel", {{"is-right-click-allowed", "true"}}, {"mouse-press-r", "mouse-cancel-r"}, "", "0"},
      {"hover", {}, {"mouse-enter-top"}, "hover", ""},
      {"hover gone", {}, {"mouse-enter-top", "mouse-exit-top"}, "", ""},
      {"held and left", {}, {"mouse-enter-top", "mouse-press", "mouse-exit-top"}, "", "0"},
      {"held, left, back", {}, {"mouse-enter-top", "mouse-press", "mouse-exit-top", "mouse-enter-top"},
       "hover pushed", "1"},
      {"left, released outside", {}, {"mouse-enter-top", "mouse-press", "mouse-exit-top", "mouse-release"}, "", "0"},
      {"temp pushed", {{"is-temp-pushed", "true"}}, {}, "temp-pushed", ""},
  };
  for (const Case& k : cases) {
    ButtonTree t(k.attrs);
    for (const char* event : k.events) {
      const bool withData = std::string(event).find("press") != std::string::npos ||
                            std::string(event).find("release") != std::string::npos;
      EXPECT_EQ(withData ? CControlTree::run(t.button, event, {{"x", "1"}}) : CControlTree::run(t.button, event), "")
          << k.name << " " << event;
    }
    EXPECT_EQ(states(t.button), k.states) << k.name;
    EXPECT_EQ(t.shadowHidden(), k.shadowHidden) << k.name;
  }
}

TEST(Button, ActiveLookShadowAndInverse) {
  struct Case {
    CAttrList attrs;
    const char* states;
    const char* shadowHidden;
  } cases[] = {
      {{{"is-active", "true"}}, "active", "1"},
      {{{"is-active", "true"}, {"is-checkbox", "true"}}, "active", "0"},
      {{{"is-active", "true"}, {"is-inverse", "true"}}, "", "1"},
      {{{"is-active", "false"}, {"is-inverse", "true"}}, "", ""},
  };
  for (const Case& k : cases) {
    ButtonTree t(k.attrs);
    EXPECT_EQ(states(t.button), k.states);
    EXPECT_EQ(t.shadowHidden(), k.shadowHidden);
  }
  // An inverse button shows "active" once it is switched off after being on.
  ButtonTree inverse({{"is-inverse", "true"}, {"is-active", "true"}});
  ASSERT_EQ(inverse.button->setAttr(CString("is-active"), CString("false"), true), nullptr);
  EXPECT_EQ(states(inverse.button), "active");
  // The style's switch hides the shadow whatever the state.
  ButtonTree styled({});
  ASSERT_EQ(styled.button->setAttr(CString("ui-style-shadow-hidden"), CString("true"), true), nullptr);
  EXPECT_EQ(styled.shadowHidden(), "1");
}

TEST(Button, DisabledParentIgnoresEnterAndExit) {
  ButtonTree t({});
  ASSERT_EQ(t.box->setAttr(CString("is-disabled"), CString("true"), true), nullptr);
  EXPECT_EQ(CControlTree::run(t.button, "mouse-enter-top"), "");
  EXPECT_EQ(states(t.button), "");
  ASSERT_EQ(t.box->setAttr(CString("is-disabled"), CString("false"), true), nullptr);
  EXPECT_EQ(CControlTree::run(t.button, "mouse-enter-top"), "");
  EXPECT_EQ(states(t.button), "hover");
  ASSERT_EQ(t.box->setAttr(CString("is-disabled"), CString("true"), true), nullptr);
  EXPECT_EQ(CControlTree::run(t.button, "mouse-exit-top"), "");
  EXPECT_EQ(states(t.button), "hover");
}

// The activity parameter: a simple UI parameter child "ui-param-activity".
struct ParamButton {
  explicit ParamButton(CAttrList attrs) {
    box = dynamic_cast<CView*>(
        tree.make(tree.main, "test:note", "box", {{"placement", "top"}, {"width", "full-simple"}, {"height", "50"}}));
    button = dynamic_cast<CButton*>(tree.make(box, "ui:button-base", "b", attrs, [this](CObject* b) {
      param = dynamic_cast<CUIParam*>(tree.make(
          b, "ui:ui-param", "ui-param-activity",
          {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"}}));
    }));
    box->listenObject(button->getFullName(), CString("state-changed"), CString("state-changed"));
  }
  int stateChanges() {
    tree.runPending();
    return int(std::count_if(CNoteView::seen().begin(), CNoteView::seen().end(),
                             [](const CNoteView::CSeen& s) { return s.event == "state-changed"; }));
  }
  CControlTree tree;
  CView* box = nullptr;
  CButton* button = nullptr;
  CUIParam* param = nullptr;
};

TEST(Button, ActivityParameterBothWays) {
  {
    ParamButton t({});
    ASSERT_NE(t.param, nullptr);
    ASSERT_NE(t.button->activityParam(), nullptr);
    EXPECT_FALSE(t.button->isActive());
    // From outside: active, one "state-changed", nothing written back.
    ASSERT_EQ(t.param->setAttr(CString("shared-attribute-value"), CString("1"), true), nullptr);
    EXPECT_TRUE(t.button->isActive());
    EXPECT_EQ(states(t.button), "active");
    EXPECT_EQ(t.stateChanges(), 1);
    EXPECT_EQ(text(t.param->sharedValueText()), "1") << "not written back";
    // From the description: 1.0 written.
    ASSERT_EQ(t.button->setAttr(CString("is-active"), CString("false"), true), nullptr);
    EXPECT_EQ(t.param->getValue(0, -1).v[0], 0.0);
    EXPECT_EQ(t.stateChanges(), 2);
  }
  // Set from the description once the parameter is there: 1.0 written.
  ParamButton described({});
  ASSERT_EQ(described.button->setAttr(CString("is-active"), CString("true"), true), nullptr);
  EXPECT_EQ(described.param->getValue(0, -1).v[0], 1.0);
  EXPECT_EQ(text(described.param->sharedValueText()), "1.0000");
}

TEST(Button, SharedAttributeToggle) {
  struct Case {
    const char* stored;
    const char* written;
  } cases[] = {{"true", "false"}, {"false", "true"}, {"", "true"}, {"x", "true"}};
  freshStores();
  for (const Case& k : cases) {
    CControlTree tree;
    auto* shared = dynamic_cast<CSharedAttribute*>(
        tree.make(tree.ui, "core:shared-attribute", "pref",
                  {{"storage-type", "global"}, {"attribute", "value"}, {"def-value", k.stored},
                   {"data-name", "controls-test-toggle"}}));
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->store(), nullptr);
    CAppData::writeString(shared->store(), shared->dataName(), CString(k.stored), nullptr);
    ASSERT_EQ(shared->loadValue(), nullptr);
    auto* b = tree.make(tree.main, "ui:button-base", "b",
                        {{"placement", "top"}, {"width", "40"}, {"height", "20"}, {"shared-attribute", "ui.pref"}});
    EXPECT_EQ(CControlTree::run(b, "shared-attr-toggle"), "") << k.stored;
    EXPECT_EQ(text(CAppData::readString(shared->store(), shared->dataName(), CString("?"))), k.written) << k.stored;
  }
  CControlTree tree;
  auto* lonely = tree.make(tree.main, "ui:button-base", "b", {{"shared-attribute", "ui.nothing"}});
  EXPECT_EQ(CControlTree::run(lonely, "shared-attr-toggle"), "");
}

TEST(Button, PictureModeCompactSize) {
  CControlTree tree;
  auto* b = dynamic_cast<CButton*>(tree.make(
      tree.main, "ui:button-base", "b",
      {{"placement", "top"}, {"width", "80"}, {"height", "30"}, {"is-picture", "true"}, {"image-set-index", "0"},
       {"image-set-range", "Picture"}, {"pic-alignment-h", "center"}}));
  tree.giveImages(b, makeFrameSet(4, 4, 30, 10));
  tree.layoutAt(2.0);
  ASSERT_EQ(b->updateCompactSize(), nullptr);
  EXPECT_EQ(b->getAttrDouble("compact-width"), 30.0);
  EXPECT_EQ(b->getAttrDouble("compact-height"), 10.0);
}

// --- Item lists --------------------------------------------------------------------------

struct ListButton {
  ListButton(const std::vector<std::string>& items, CAttrList extra) {
    tree.values("items", items);
    tree.make(tree.main, "test:note", "sink", {{"placement", "top"}, {"width", "10"}, {"height", "10"}});
    std::vector<std::pair<const char*, const char*>> attrs = {
        {"placement", "top"}, {"width", "60"}, {"height", "20"}, {"item-list", "ui.items"},
        {"dynlist-value-list-tag", "ui:dynlist-value-list"}, {"popup-result-target", "ui.main.sink"},
        {"is-x-button-allowed", "true"}};
    for (const auto& a : extra) attrs.push_back(a);
    button = dynamic_cast<CButton*>(make(attrs));
    tree.layoutAt(1.0);
  }
  CObject* make(const std::vector<std::pair<const char*, const char*>>& attrs) {
    test::CChildWay way = test::lenientWay();
    way.phase = 4;
    way.phaseOnSuccess = false;
    return test::makeChild(tree.main, "ui:button-base", "b", attrs, nullptr, way);
  }
  // The indices of the "popup-result" the sink got, then cleared.
  std::vector<std::string> results() {
    std::vector<std::string> out;
    for (const auto& s : CNoteView::seen())
      if (s.event == "popup-result") out.push_back(s.data.count("index") ? s.data.at("index") : "-");
    CNoteView::seen().clear();
    return out;
  }
  CControlTree tree;
  CButton* button = nullptr;
};

TEST(ButtonItemList, ShortListsCycleOnRelease) {
  struct Case {
    std::vector<std::string> items;
    const char* selected;
    std::vector<std::string> results;
  } cases[] = {{{"Off", "On"}, "1", {"0"}}, {{"Off", "On"}, "0", {"1"}}, {{"Off", "[N/A]On"}, "0", {}},
               {{"Only"}, "0", {"0"}}, {{"A", "B", "C"}, "0", {}}};
  for (const Case& k : cases) {
    ListButton t(k.items, {{"selected-item", k.selected}});
    EXPECT_EQ(CControlTree::run(t.button, "popup-toggle-check-release"), "");
    EXPECT_EQ(t.results(), k.results) << k.items.size() << " " << k.selected;
  }
}

TEST(ButtonItemList, LongListsOpenThePopupOnce) {
  const std::vector<std::pair<const char*, std::string>> popup = {{"popup-tag", "test:missing"}};
  ListButton two({"A", "B"}, {});
  const uint32_t before = two.tree.data->popupCounter;
  EXPECT_EQ(CControlTree::run(two.button, "popup-toggle-check-press", popup), "");
  EXPECT_EQ(two.tree.data->popupCounter, before) << "two items cycle instead";
  ListButton three({"A", "B", "C"}, {});
  EXPECT_EQ(CControlTree::run(three.button, "popup-toggle-check-press", popup), "");
  EXPECT_EQ(three.tree.data->popupCounter, before + 1);
  // While a pop-up of the button exists, a second press does nothing.
  three.button->localPopupWindow = CString("ui.main.sink");
  EXPECT_EQ(CControlTree::run(three.button, "popup-toggle-check-press", popup), "");
  EXPECT_EQ(three.tree.data->popupCounter, before + 1);
}

TEST(ButtonItemList, UndefinedAndEmpty) {
  struct Case {
    std::vector<std::string> items;
    const char* title;
    bool undefined, empty;
  } cases[] = {{{"---"}, "x", true, true}, {{}, "x", true, true}, {{"A", "B"}, "?", true, false},
               {{"A", "B"}, "---", true, false}, {{"A", "B"}, "A", false, false}, {{"---", "B"}, "B", false, false}};
  for (const Case& k : cases) {
    ListButton t(k.items, {{"title", k.title}});
    EXPECT_EQ(t.button->getAttrBool("is-value-undefined"), k.undefined) << k.items.size() << k.title;
    EXPECT_EQ(t.button->getAttrBool("is-item-list-empty"), k.empty) << k.items.size() << k.title;
    EXPECT_EQ(t.button->isDisabled(), k.empty) << k.items.size() << k.title;
  }
}

TEST(ButtonItemList, WheelAndExtraButtonsStepPastUnusableItems) {
  const std::string sep = "[IMG=is.button#HR:Action]";
  struct Case {
    std::vector<std::string> items;
    const char* selected;
    const char* event;
    std::vector<std::pair<const char*, std::string>> data;
    std::vector<std::string> results;
  } cases[] = {
      {{"A", "B", "C"}, "2", "mouse-xbutton-release", {{"xbutton", "1"}}, {"0"}},
      {{"A", "B", "C"}, "0", "mouse-xbutton-release", {{"xbutton", "2"}}, {"2"}},
      {{"A", "[N/A]B", sep, "D"}, "0", "mouse-xbutton-release", {{"xbutton", "1"}}, {"3"}},
      {{"A", "[N/A]B", sep, "D"}, "3", "mouse-xbutton-release", {{"xbutton", "1"}}, {"0"}},
      {{"A", "[N/A]B", sep}, "0", "mouse-xbutton-release", {{"xbutton", "1"}}, {}},
      {{"[N/A]A", sep}, "0", "mouse-xbutton-release", {{"xbutton", "2"}}, {}},
      {{"A", "B", "C"}, "1", "mouse-wheel", {{"delta", "-1"}}, {"2"}},
      {{"A", "B", "C"}, "1", "mouse-wheel", {{"delta", "3"}}, {"0"}},
      {{"A", "B", "C"}, "1", "mouse-wheel", {{"delta", "nonsense"}}, {"0"}},
  };
  for (const Case& k : cases) {
    ListButton t(k.items, {{"selected-item", k.selected}});
    t.tree.make(t.tree.ui, "ui:global-settings", "global-settings", {});
    if (auto* g = dynamic_cast<CGlobalSettings*>(t.tree.ui->findObject(CString(".global-settings"))))
      g->isMouseWheelOnLists = true;
    EXPECT_EQ(CControlTree::run(t.button, k.event, k.data), "");
    EXPECT_EQ(t.results(), k.results) << k.items.size() << " " << k.selected << " " << k.event;
  }
  // The wheel needs the global setting; a disabled wheel ignores both.
  ListButton off({"A", "B"}, {{"is-mouse-wheel-disabled", "true"}});
  EXPECT_EQ(CControlTree::run(off.button, "mouse-xbutton-release", {{"xbutton", "1"}}), "");
  EXPECT_EQ(CControlTree::run(off.button, "mouse-wheel", {{"delta", "1"}}), "");
  EXPECT_TRUE(off.results().empty());
}

}  // namespace
