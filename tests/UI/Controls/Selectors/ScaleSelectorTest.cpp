// The scale selector: the button's title and item follow "scale"; a choice is stored with
// four decimals and, while the editor root's "VisualScale" is 0, announced to every open
// window before (mode 1) and after (mode 2) the store; texts without exactly one ";" and
// scales that are no finite number above 0 once rounded to those decimals store nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CButton.h"
#include "CSelectorScale.h"
#include "CSharedAttribute.h"
#include "CValueList.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "support/ControlsTestSupport.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace scale_selector_test {

using test::text;

std::vector<std::string> g_log;

// A window that notes its scale updates, and where the store stood at each.
class CNotingWindow : public CWindowRenderer {
public:
  static CObject* create() { return poolNew<CNotingWindow>(); }
  CError* onUpdateWindowScale(CAttrMap& data) override {
    auto* mode = data.find(CString("mode"));
    g_log.push_back(text(getName()) + " mode " + std::to_string(mode ? mode->value.getInt() : -1) + " store " +
                    text(CAppData::readString(CAppData::local(), CString("ui-scale"), CString("-"))));
    return nullptr;
  }
};

void ensureTypes() {
  static const bool done = [] {
    static const CCreatorEntry kTypes[] = {{"test:noting-window", &CNotingWindow::create, &CWindowRenderer::registerHandlers},
                                           {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

const std::vector<std::string> kScales = {"80%;0.8",   "90%;0.9",   "100%;1.0", "110%;1.1",
                                          "125%;1.25", "150%;1.5", "175%;1.75"};

struct ScaleTree {
  explicit ScaleTree(double visualScale) {
    ensureTypes();
    test::freshStores();
    g_log.clear();
    // Every case starts from the same stored scale.
    CAppData::writeString(CAppData::local(), CString("ui-scale"), CString("1.0000"), nullptr);
    CError::free(tree.root->setAttrDouble(CString("VisualScale"), visualScale, false));
    for (const char* name : {"ui-scale", "ui-scale2"})
      tree.make(tree.ui, "core:shared-attribute", name,
                {{"storage-type", "local"}, {"attribute", "scale"}, {"def-value", "1.0"}, {"data-name", name}});
    for (const char* name : {"w1", "w2"}) {
      CObject* w = nullptr;
      CError::free(tree.ui->addChild(&w, CString("test:noting-window"), CString(name), false));
      tree.data->windows.add(w->getFullName());
    }
    selector = dynamic_cast<CSelectorScale*>(
        tree.make(tree.main, "ui:selector-scale", "scale",
                  {{"placement", "top"}, {"width", "100"}, {"height", "20"}, {"dropdown-button-path", ".button"},
                   {"shared-attribute", "ui.ui-scale"}, {"shared-attribute2", "ui.ui-scale2"}, {"scale", "1.0"}},
                  [this](CObject* o) {
                    auto* list = dynamic_cast<CValueList*>(
                        tree.make(o, "ui:value-list-manual", "ui-scale-titles", {{"separator-char", ";"}}));
                    CStringList v;
                    for (const std::string& e : kScales) v.add(CString(e.c_str()));
                    if (list) CError::free(list->setValues(v));
                    button = dynamic_cast<CButton*>(
                        tree.make(o, "ui:button-base", "button", {{"placement", "top"}, {"width", "50"}, {"height", "20"}}));
                  }));
  }
  std::string title() { return text(button->getAttrString("title")); }
  std::string stored() { return text(CAppData::readString(CAppData::local(), CString("ui-scale"), CString("-"))); }
  std::string select(const char* t) { return test::CControlTree::run(selector, "select-scale", {{"text", t}}); }

  test::CControlTree tree;
  CSelectorScale* selector = nullptr;
  CButton* button = nullptr;
};

TEST(SelectorScale, PercentTitles) {
  struct Case {
    double scale;
    const char* title;
  } cases[] = {{1.25, "125%"}, {1.3, "130%"}, {0.995, "100%"}, {0.994, "99%"}, {1.0, "100%"}, {0.0, "0%"}};
  for (const Case& c : cases) EXPECT_EQ(text(CSelectorScale::percentTitle(c.scale)), c.title) << c.scale;
}

TEST(SelectorScale, TheButtonFollowsTheScale) {
  ScaleTree t(2.0);
  ASSERT_NE(t.button, nullptr);
  EXPECT_EQ(t.title(), "100%");
  EXPECT_EQ(t.button->getAttrInt("selected-item"), 2);
  struct Case {
    const char* scale;
    const char* title;
    int32_t item;
  } cases[] = {
      {"1.25", "125%", 4},
      {"1.3", "130%", 4},  // no entry: the item stays
      {"0.995", "100%", 2},
      {"nonsense", "0%", 2},
      {"1e999", "0%", 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(test::takeMessage(t.selector->setAttr(CString("scale"), CString(c.scale), true)), "") << c.scale;
    EXPECT_EQ(t.title(), c.title) << c.scale;
    EXPECT_EQ(t.button->getAttrInt("selected-item"), c.item) << c.scale;
  }
}

TEST(SelectorScale, AChoiceIsStoredAndAnnounced) {
  struct Case {
    double visualScale;
    const char* text;
    const char* stored;
    std::vector<std::string> log;
    bool refused = false;  // one log line
  } cases[] = {
      {0.0, "150%;1.5", "1.5000",
       {"w1 mode 1 store 1.0000", "w2 mode 1 store 1.0000", "w1 mode 2 store 1.5000", "w2 mode 2 store 1.5000"}},
      {2.0, "150%;1.5", "1.5000", {}},
      {0.0, "125%;1,25", "1.2500",
       {"w1 mode 1 store 1.0000", "w2 mode 1 store 1.0000", "w1 mode 2 store 1.2500", "w2 mode 2 store 1.2500"}},
      {0.0, "150%", "1.0000", {}},
      {0.0, "a;1.5;b", "1.0000", {}},
      // Not a finite number above 0: refused, nothing announced or stored.
      {0.0, "0%;0.0", "1.0000", {}, true},
      {0.0, "x;abc", "1.0000", {}, true},
      {0.0, "x;-1.5", "1.0000", {}, true},
      {0.0, "x;1e999", "1.0000", {}, true},
      // Above 0, but not with the four decimals it would be stored with.
      {0.0, "x;1e-05", "1.0000", {}, true},
      {0.0, "x;0.00004999", "1.0000", {}, true},
      {0.0, "x;-0.00001", "1.0000", {}, true},
      // The smallest scale the four decimals keep.
      {2.0, "x;0.00006", "0.0001", {}},
  };
  for (const Case& c : cases) {
    ScaleTree t(c.visualScale);
    test::CaptureLog log;
    EXPECT_EQ(t.select(c.text), "") << c.text;
    // A refused scale says so in one line.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Scale refused: not a number above 0 // ui.main.scale"),
              c.refused ? 1 : 0)
        << c.text;
    EXPECT_EQ(t.stored(), c.stored) << c.text;
    EXPECT_EQ(g_log, c.log) << c.text;
  }
}

TEST(SelectorScale, AChangeOfScaleUsesrStoresTheScaleAgain) {
  ScaleTree t(0.0);
  ASSERT_EQ(test::takeMessage(t.selector->setAttr(CString("scale"), CString("1.75"), true)), "");
  ASSERT_EQ(test::takeMessage(t.selector->setAttr(CString("scale-usesr"), CString("false"), true)), "");
  EXPECT_EQ(t.stored(), "1.7500");
  EXPECT_EQ(g_log.size(), 4u);
}

TEST(SelectorScale, WithoutItsStoresNothingIsStored) {
  ScaleTree t(0.0);
  ASSERT_EQ(test::takeMessage(t.selector->setAttr(CString("shared-attribute2"), CString("ui.none"), false)), "");
  EXPECT_EQ(t.select("150%;1.5"), "");
  EXPECT_EQ(t.stored(), "1.0000");
  EXPECT_TRUE(g_log.empty());
}

}  // namespace scale_selector_test
}  // namespace zun
