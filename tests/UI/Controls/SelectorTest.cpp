// Selectors: buttons built from a value list (or "button-count" "?" buttons), titles split
// at the separator, the active button across releases, out-of-range indices and rebuilds
// (also a list that shrinks below the active position), and the two stored-setting
// selectors: the frame rate by title, the shared-attribute index with its increment.

#include <gtest/gtest.h>

#include <memory>

#include "CAppData.h"
#include "CButton.h"
#include "CSelector.h"
#include "CSharedAttribute.h"
#include "CValueList.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

const std::vector<std::pair<const char*, const char*>> kTags = {
    {"button-tag", "ui:button"},       {"run-event-params-tag", "ui:run-event-params"},
    {"param-data-tag", "ui:param"},    {"view-command-tag", "ui:view-command"},
    {"button-width", "compact"},       {"placement", "top"},
    {"width", "full-simple"},          {"height", "30"}};

struct SelectorTree {
  SelectorTree(const char* type, const std::vector<std::pair<const char*, const char*>>& attrs,
               const std::vector<std::string>* titles = nullptr, const char* separator = "") {
    if (titles) list = tree.values("titles", *titles, separator);
    std::vector<std::pair<const char*, const char*>> all = kTags;
    if (titles) all.push_back({"button-title-list", "ui.titles"});
    for (const auto& a : attrs) all.push_back(a);
    test::CChildWay way = test::lenientWay();
    way.phase = 4;
    way.phaseOnSuccess = false;
    sel = dynamic_cast<CSelector*>(test::makeChild(tree.main, type, "sel", all, nullptr, way));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < sel->buttonCount(); ++i) out.push_back(text(sel->button(i)->getName()));
    return out;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < sel->buttonCount(); ++i) out.push_back(text(sel->button(i)->getAttrString("title")));
    return out;
  }
  std::vector<bool> active() const {
    std::vector<bool> out;
    for (int32_t i = 0; i < sel->buttonCount(); ++i) out.push_back(sel->button(i)->isActive());
    return out;
  }
  // A click on button i as the user makes it: press and release through its commands.
  std::string click(int32_t i) {
    CButton* b = sel->button(i);
    std::string first = CControlTree::run(b, "mouse-press", {{"x", "1"}});
    if (first.empty()) first = CControlTree::run(b, "mouse-release", {{"x", "1"}});
    return first;
  }
  void retitle(const std::vector<std::string>& titles) {
    CStringList v;
    for (const std::string& s : titles) v.add(CString(s.c_str()));
    if (CError* e = list->setValues(v)) ADD_FAILURE() << takeMessage(e);
    tree.runPending();
  }
  CControlTree tree;
  CValueList* list = nullptr;
  CSelector* sel = nullptr;
};

const std::vector<std::string> kSix = {"a", "b", "c", "d", "e", "f"};

TEST(Selector, ButtonsFromTheListOrTheCount) {
  SelectorTree six("ui:selector-shared-attr", {{"button-count", "2"}}, &kSix);
  EXPECT_EQ(six.names(), (std::vector<std::string>{"button0", "button1", "button2", "button3", "button4", "button5"}));
  SelectorTree counted("ui:selector-shared-attr", {{"button-count", "3"}});
  EXPECT_EQ(counted.shown(), (std::vector<std::string>{"?", "?", "?"}));
  const std::vector<std::string> split = {"Fast|2", "Slow"};
  SelectorTree bar("ui:selector-shared-attr", {}, &split, "");
  SelectorTree sep("ui:selector-shared-attr", {{"separator-char", "|"}}, &split, "");
  EXPECT_EQ(sep.shown(), (std::vector<std::string>{"Fast", "Slow"}));
  EXPECT_EQ(text(sep.sel->button(0)->getAttrString("real-title")), "Fast|2");
  EXPECT_EQ(bar.shown(), split);
}

TEST(Selector, ReleasedButtonBecomesActive) {
  SelectorTree t("ui:selector-shared-attr", {{"value", "0"}}, &kSix);
  EXPECT_EQ(t.sel->activeIndex(), 0);
  EXPECT_EQ(t.click(2), "");
  EXPECT_EQ(t.sel->activeIndex(), 2);
  EXPECT_EQ(t.active(), (std::vector<bool>{false, false, true, false, false, false}));
  for (const char* ignored : {"button-enter", "button-exit", "button-pressed-r", "button-released-r",
                              "button-cancelled-r", "button-xbutton"})
    EXPECT_EQ(CControlTree::run(t.sel, ignored, {{"index", "4"}}), "") << ignored;
  EXPECT_EQ(t.sel->activeIndex(), 2);
  // Outside the buttons: none active.
  ASSERT_EQ(t.sel->setAttr(CString("active-button"), CString("7"), true), nullptr);
  EXPECT_EQ(t.sel->activeIndex(), -1);
  EXPECT_EQ(t.active(), std::vector<bool>(6, false));
  EXPECT_EQ(CControlTree::run(t.sel, "button-released"), "");
  EXPECT_EQ(t.sel->activeIndex(), -1);
}

TEST(Selector, RebuildKeepsTheActiveIdentity) {
  struct Case {
    std::vector<std::string> before, after;
    int32_t active, want;
  } cases[] = {
      {{"x|1", "y|2", "z|3"}, {"X|1", "Y|2", "Z|3"}, 1, 1},   // same identities
      {{"x|1", "y|2", "z|3"}, {"x|1", "q|7", "z|3"}, 1, 0},   // the identity at 1 changed
      {{"x|1", "y|2", "z|3"}, {"x|1"}, 2, 0},                 // shrunk below the active one
      {{"x|1", "y|2", "z|3"}, {}, 2, -1},                     // nothing left at all
      {{"x|1", "y|2", ""}, {"x|1"}, 2, 0},                    // shrunk, the old title empty
  };
  for (const Case& k : cases) {
    SelectorTree t("ui:selector-shared-attr", {{"separator-char", "|"}, {"value", std::to_string(k.active).c_str()}},
                   &k.before);
    ASSERT_EQ(t.sel->activeIndex(), k.active);
    t.retitle(k.after);
    EXPECT_EQ(int32_t(t.names().size()), int32_t(k.after.size()));
    EXPECT_EQ(t.sel->activeIndex(), k.want) << k.after.size();
    for (int32_t i = 0; i < t.sel->buttonCount(); ++i) EXPECT_EQ(t.sel->button(i)->isActive(), i == k.want);
    // The old buttons go once the bridge has run; only the new ones remain.
    int32_t children = 0;
    for (int32_t i = 0; i < 6; ++i)
      children += t.sel->findObject(CString(".button") + CString::fromInt(i)) != nullptr;
    EXPECT_EQ(children, t.sel->buttonCount());
  }
}

// The stored-setting selectors over a shared attribute of the global store.
struct Stored {
  Stored(const char* type, const char* stored, const std::vector<std::string>& titles, const char* incr) {
    freshStores();
    tree = std::make_unique<SelectorTree>("ui:view", std::vector<std::pair<const char*, const char*>>{}, nullptr);
    CControlTree& t = tree->tree;
    shared = dynamic_cast<CSharedAttribute*>(t.make(
        t.ui, "core:shared-attribute", "setting", {{"storage-type", "global"}, {"attribute", "setting"}, {"def-value", "0"}}));
    CAppData::writeString(shared->store(), shared->dataName(), CString(stored), nullptr);
    CError::free(shared->loadValue());
    list = t.values("choices", titles);
    std::vector<std::pair<const char*, const char*>> all = kTags;
    all.push_back({"button-title-list", "ui.choices"});
    all.push_back({"shared-attribute", "ui.setting"});
    all.push_back({"value", "{*/ui.setting setting}"});
    all.push_back({"value-incr", incr});
    all.push_back({"active-button", "-1"});
    test::CChildWay way = test::lenientWay();
    way.phase = 4;
    way.phaseOnSuccess = false;
    sel = dynamic_cast<CSelector*>(test::makeChild(t.main, type, "stored", all, nullptr, way));
  }
  std::string storedText() {
    return text(CAppData::readString(shared->store(), shared->dataName(), CString("?")));
  }
  std::string release(int32_t i) {
    CAttrMap data;
    data.findOrInsert(CString("index"))->value.setInt(i);
    return takeMessage(sel->runEvent(CString("button-released"), data));
  }
  // Another instance stores a value: it comes back through "value".
  void storeFromElsewhere(const char* value) {
    CAppData::writeString(shared->store(), shared->dataName(), CString(value), nullptr);
    CError::free(shared->loadValue());
    tree->tree.runPending();
  }
  std::unique_ptr<SelectorTree> tree;
  CSharedAttribute* shared = nullptr;
  CValueList* list = nullptr;
  CSelector* sel = nullptr;
};

const std::vector<std::string> kFps = {"20", "30", "40", "50", "60", "72"};

TEST(SelectorFPS, StoredRateSelectsAndReleaseStores) {
  Stored t("ui:selector-fps", "60", kFps, "0");
  EXPECT_EQ(t.sel->activeIndex(), 4);
  EXPECT_EQ(t.release(1), "");
  EXPECT_EQ(t.storedText(), "30");
  EXPECT_EQ(t.sel->activeIndex(), 1);
  // Releasing the active button writes nothing.
  CAppData::writeString(t.shared->store(), t.shared->dataName(), CString("marker"), nullptr);
  EXPECT_EQ(t.release(1), "");
  EXPECT_EQ(t.storedText(), "marker");
  // Another instance's "72" moves the selection without a write.
  t.storeFromElsewhere("72");
  EXPECT_EQ(t.sel->activeIndex(), 5);
  EXPECT_EQ(t.storedText(), "72");
  Stored none("ui:selector-fps", "45", kFps, "0");
  EXPECT_EQ(none.sel->activeIndex(), -1);
}

TEST(SelectorSharedAttr, IndexWithIncrement) {
  const std::vector<std::string> levels = {"1X", "2X", "4X", "8X"};
  Stored t("ui:selector-shared-attr", "1", levels, "-1");
  EXPECT_EQ(t.sel->activeIndex(), 2);
  EXPECT_EQ(text(t.sel->button(2)->getAttrString("title")), "4X");
  EXPECT_EQ(t.release(0), "");
  EXPECT_EQ(t.storedText(), "-1");
  CAppData::writeString(t.shared->store(), t.shared->dataName(), CString("marker"), nullptr);
  EXPECT_EQ(t.release(0), "");
  EXPECT_EQ(t.storedText(), "marker") << "the active button writes nothing";
  Stored phase("ui:selector-shared-attr", "1", {"Min-Phase", "Lin-Phase"}, "0");
  EXPECT_EQ(phase.sel->activeIndex(), 1);
  EXPECT_EQ(phase.release(0), "");
  EXPECT_EQ(phase.storedText(), "0");
  Stored outside("ui:selector-shared-attr", "5", levels, "-1");
  EXPECT_EQ(outside.sel->activeIndex(), -1);
}

}  // namespace
