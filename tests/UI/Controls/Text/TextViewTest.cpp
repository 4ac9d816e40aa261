// The text view in a small tree: a root view, the fixture font ("shared::font.base": ascent
// 10, descent 3, 8 px per glyph at scale 1) and image set "is.button", value lists and a
// dynamic list as text sources, and recorders for the events it sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "CClipboard.h"
#include "CDynList.h"
#include "CNotifyServer.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CClassInfo.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "palette/PaletteSupport.h"
#include "support/TextFixtures.h"
#include "support/TextViewPaintSupport.h"
#include "support/TextWindowSupport.h"
#include "support/ViewTestSupport.h"

namespace zun::test {
namespace {

using textfixtures::CTextWorld;
using textfixtures::utf8;

// "test:tv": a text view whose pop-up toggles are noted instead of opening windows.
class CNotingTextView : public CTextView {
public:
  static CObject* create() { return poolNew<CNotingTextView>(); }
  CError* onPopupToggle(CAttrMap& data) override {
    noteTextEvent("popup-toggle", &data);
    return nullptr;
  }
};

void ensureTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureTextViewTypes();
  static const CCreatorEntry kTypes[] = {
      {"test:tv", &CNotingTextView::create, &CTextView::registerHandlers},
      {"", nullptr, nullptr}};
  if (CError* e = CTypeRegistry::registerCreators(kTypes)) CError::free(e);
}

constexpr const char* kFont = "shared::font.base";

// The fixture world and a root view "main" (200 x 300 units) at the given scale, with a
// listener "ui.main.ear".
class TextViewTest : public ::testing::Test {
protected:
  void SetUp() override { build(1.0); }
  void TearDown() override {
    if (root) root->destroy();
    root = nullptr;
    textEvents().clear();
  }

  void build(double scale) {
    ensureTypes();
    textEvents().clear();
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    // Under an event bridge, so sent events reach their listeners.
    CObject* ui = nullptr;
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    CObject* data = nullptr;
    CError::free(ui->addChild(&data, CString("ui:window-shared-data"),
                              CString("window-shared-data"), false));
    addPalette(ui, {"Text", "Sel"});
    main = dynamic_cast<CView*>(addInitialised(
        ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "200"}, {"height", "300"}}));
    ASSERT_NE(main, nullptr);
    if (scale != 1.0) {
      main->getArea()->scaleRecord->scale = scale;
      main->getArea()->setScale(scale, 1);
    }
    ear = addInitialised(main, "test:text-ear", "ear", {});
  }

  // A text view with the defaults every description gives ("text-source-single-value" -1,
  // "dynamic-list-parent-id" -1 for the list shown first) before attrs.
  CTextView* add(const char* name, CAttrList attrs, std::string* error = nullptr) {
    std::vector<std::pair<const char*, const char*>> all = {{"text-source-single-value", "-1"},
                                                            {"dynamic-list-parent-id", "-1"},
                                                            {"selected-paragraph", "-1"},
                                                            {"text-color", "Text"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    return dynamic_cast<CTextView*>(addInitialised(main, "test:tv", name, all, error));
  }
  void listen(CTextView* view, const char* event) {
    ear->listenObject(view->getFullName(), CString(event), CString(event));
  }
  CValueList* addList(const char* name, std::vector<const char*> values) {
    auto* list = dynamic_cast<CValueList*>(addInitialised(main, "ui:value-list-manual", name, {}));
    setValues(list, values);
    return list;
  }
  static void setValues(CValueList* list, std::vector<const char*> values) {
    CStringList l;
    for (const char* v : values) l.add(textfixtures::text(v));
    if (CError* e = list->setValues(l)) ADD_FAILURE() << takeMessage(e);
  }
  static std::vector<std::string> raw(CTextView* view) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < view->getWrapper()->paragraphCount(); ++i)
      out.push_back(utf8(view->getWrapper()->paragraph(i).rawText));
    return out;
  }
  void layout() {
    if (CError* e = main->ensureLayout()) ADD_FAILURE() << takeMessage(e);
  }

  CTextWorld world;
  CaptureConsole console;
  CObject* root = nullptr;
  CView* main = nullptr;
  CObject* ear = nullptr;
};

TEST(TextViewNames, TabGroupListNames) {
  const struct {
    const char* group;
    const char* list;
  } kCases[] = {{"a.b#c", ".tab-group-value-list-a--b--c"},
                {"plain", ".tab-group-value-list-plain"},
                {"", ""}};
  for (const auto& c : kCases)
    EXPECT_EQ(utf8(CTextView::tabGroupListNameOf(CString(c.group))), c.list) << c.group;
}

TEST(TextViewNames, VirtualKeyCodes) {
  const struct {
    const char* label;
    bool caps;
    int32_t code;
  } kCases[] = {{"a", false, 97},       {"A", false, 97},       {"A", true, 65},
                {"Z", false, 122},      {"1", false, 49},       {"OK", false, 0xE006},
                {"Cancel", false, 0xE001}, {"Bkspace", true, 0xE004}, {"Tab", false, 0xE005},
                {"CAPS", false, -1}};
  for (const auto& c : kCases)
    EXPECT_EQ(CTextView::virtualKeyCode(CString(c.label), c.caps), c.code) << c.label;
}

TEST_F(TextViewTest, TabGroupJoinsTheListUnderTheRootView) {
  CValueList* list = addList("tab-group-value-list-a--b--c", {});
  add("first", {{"tab-group", "a.b#c"}});
  add("second", {{"tab-group", "a.b#c"}});
  ASSERT_EQ(list->titles().count(), 2);
  EXPECT_EQ(utf8(list->titles().at(0)), "ui.main.first");
  EXPECT_EQ(utf8(list->titles().at(1)), "ui.main.second");
}

TEST_F(TextViewTest, FontNameMissingFailsEveryTimeUntilBound) {
  CTextView* view = add("t", {});
  const std::string missing = CViewTree::set(view, "font-name", "shared::font.none");
  EXPECT_NE(missing.find("Font 'shared::font.none' not found."), std::string::npos) << missing;
  // The failed name is not kept: asking again reports the font missing again.
  EXPECT_EQ(CViewTree::set(view, "font-name", "shared::font.none"), missing);
  EXPECT_EQ(CViewTree::set(view, "font-name", kFont), "");
  EXPECT_EQ(utf8(view->fontName), kFont);
  EXPECT_NE(CViewTree::set(view, "font-name", "").find("Attribute 'font-name' is empty"),
            std::string::npos);
}

TEST_F(TextViewTest, MaxItemCountSetsMaxTextHeight) {
  CTextView* view = add("t", {{"font-name", kFont}, {"paragraph-spacing", "2"}, {"max-item-count", "4"}});
  // The wrapper measures the ascent as 10 x 0.9998 = 9.998: (5 x 12.998 + 4 x 2) / 1.
  EXPECT_NEAR(view->maxTextHeight, 72.99, 1e-9);
  CTextView* none = add("u", {{"font-name", kFont}, {"max-item-count", "0"}});
  EXPECT_EQ(none->maxTextHeight, 0.0);
}

TEST_F(TextViewTest, TitleChangesOnlyWhenTheShownTextDiffers) {
  CTextView* view = add("t", {{"font-name", kFont}, {"title", "Gain"}});
  listen(view, "title-changed");
  EXPECT_EQ(CViewTree::set(view, "title", "Gain"), "");
  EXPECT_TRUE(textEvents().empty());
  EXPECT_EQ(CViewTree::set(view, "title", "Mix"), "");
  EXPECT_EQ(textEventNames(), std::vector<std::string>{"title-changed"});
  EXPECT_EQ(raw(view), std::vector<std::string>{"Mix"});
  // While focused the title holds, unless "do-update-when-focused" is set.
  view->hasFocus = true;
  EXPECT_EQ(CViewTree::set(view, "title", "Other"), "");
  EXPECT_EQ(raw(view), std::vector<std::string>{"Mix"});
}

TEST_F(TextViewTest, ValueListRefills) {
  CValueList* list = addList("list", {"a;1;x", "b", "c"});
  CTextView* view = add("t", {{"font-name", kFont},
                              {"text-source", "ui.main.list"},
                              {"separator-char", ";"},
                              {"no-items-title", "<no items>"},
                              {"is-paragraph-selectable", "true"}});
  listen(view, "text-source-updated");
  EXPECT_EQ(raw(view), (std::vector<std::string>{"a;1", "b", "c"}));
  EXPECT_EQ(view->getAttrInt("is-disabled"), 0);

  // Unchanged paragraphs are kept; a new "[N/A]" disables its paragraph.
  const CTextWrapper::CParagraph* first = &view->getWrapper()->paragraph(0);
  setValues(list, {"a;1;x", "[N/A]b"});
  EXPECT_EQ(raw(view), (std::vector<std::string>{"a;1", "[N/A]b"}));
  EXPECT_EQ(&view->getWrapper()->paragraph(0), first);
  EXPECT_TRUE(view->getWrapper()->paragraph(1).disabled);
  setValues(list, {"a;1;x", "b"});
  EXPECT_FALSE(view->getWrapper()->paragraph(1).disabled);

  setValues(list, {});
  EXPECT_EQ(raw(view), std::vector<std::string>{"<no items>"});
  EXPECT_EQ(view->getAttrInt("is-disabled"), 1);
  EXPECT_TRUE(view->isNoItems);
  setValues(list, {"z"});
  EXPECT_EQ(raw(view), std::vector<std::string>{"z"});
  EXPECT_EQ(view->getAttrInt("is-disabled"), 0);
  EXPECT_EQ(textEventNames(), std::vector<std::string>(4, "text-source-updated"));
}

TEST_F(TextViewTest, SingleValuePastTheTitlesIsOneEmptyParagraph) {
  addList("list", {"a", "b"});
  CTextView* view = add("t", {{"font-name", kFont},
                              {"text-source", "ui.main.list"},
                              {"text-source-single-value", "2"}});
  EXPECT_EQ(raw(view), std::vector<std::string>{""});
  EXPECT_EQ(view->getAttrInt("is-disabled"), 0);
}

TEST_F(TextViewTest, SelectParagraphCorrectsTheSelection) {
  CValueList* list = addList("list", {"a", "b", "c", "d", "e"});
  CTextView* view = add("t", {{"font-name", kFont},
                              {"text-source", "ui.main.list"},
                              {"allow-no-paragraphs", "true"},
                              {"is-paragraph-selectable", "true"}});
  listen(view, "selected-paragraph-changed");
  const struct {
    int32_t before;
    int32_t after;
    bool notified;
  } kCases[] = {{7, 4, true}, {-3, 0, true}, {2, 2, false}};
  for (const auto& c : kCases) {
    textEvents().clear();
    view->getWrapper()->selectedParagraph = c.before;
    EXPECT_EQ(takeMessage(view->selectParagraph(true)), "");
    EXPECT_EQ(view->getWrapper()->selectedParagraph, c.after) << c.before;
    EXPECT_EQ(textEvents().size(), c.notified ? 1u : 0u) << c.before;
  }
  setValues(list, {});
  view->getWrapper()->clear();
  view->getWrapper()->selectedParagraph = 3;
  EXPECT_EQ(takeMessage(view->selectParagraph(false)), "");
  EXPECT_EQ(view->getWrapper()->selectedParagraph, -1);
}

TEST_F(TextViewTest, AutomaticHeightFollowsTheText) {
  // Five paragraphs of one 13 px line; the spacing sets the text height.
  const struct {
    const char* spacing;
    double textHeight;
    double height;
  } kCases[] = {{"10", 105.0, 105.3}, {"11.25", 110.0, 100.0}};
  for (const auto& c : kCases) {
    CTextView* view = add("t", {{"font-name", kFont}, {"paragraph-spacing", c.spacing}, {"title", "a"}, {"width", "100"},
                                {"height", "compact"}});
    for (const char* p : {"b", "c", "d", "e"}) view->addParagraph(CString(p), true);
    EXPECT_EQ(CViewTree::set(view, "max-text-height", "100"), "");
    layout();
    double w = 0.0, h = 0.0;
    view->getWrapper()->getTextSize(w, h);
    EXPECT_NEAR(h, c.textHeight, 1e-9) << c.spacing;
    EXPECT_NEAR(view->getAttrDouble("height"), c.height, 1e-9) << c.spacing;
    view->destroy();
  }
}

TEST_F(TextViewTest, ScrollerRatioAboveNinetyNinePercentIsWhole) {
  // Seven 13 px lines (91 px) with the spacing between them in a 100 px view: 101 px of
  // content gives 100 / 101 = 0.990..., which counts as whole; 111 px gives 0.9009 and
  // pulls the offset back to 1 - 0.9009.
  const struct {
    const char* name;
    const char* spacing;
    double content;
  } kCases[] = {{"a", "1.6666666666666667", 101.0}, {"b", "3.3333333333333335", 111.0}};
  for (const auto& c : kCases) {
    CTextView* view = add(c.name, {{"font-name", kFont}, {"is-scrollable", "true"}, {"width", "100"},
                                   {"height", "100"}, {"title", "x"}, {"paragraph-spacing", c.spacing}});
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 6; ++i) view->addParagraph(CString("x"), false);
    layout();
    ASSERT_EQ(view->lastClip.height, 100.0);
    double w = 0.0, h = 0.0;
    view->getWrapper()->getTextSize(w, h);
    ASSERT_NEAR(h, c.content, 1e-9);
    EXPECT_EQ(CViewTree::set(view, "offset-y", "0.3"), "");
    EXPECT_EQ(takeMessage(view->updateScroller()), "");
    const double ratio = 100.0 / c.content > 0.99 ? 1.0 : 100.0 / c.content;
    EXPECT_NEAR(view->getAttrDouble("ratio-y"), ratio, 1e-12) << c.name;
    EXPECT_NEAR(view->getAttrDouble("offset-y"), std::min(0.3, 1.0 - ratio), 1e-12) << c.name;
  }
}

TEST_F(TextViewTest, WholeRowsBringTheHeightDownToTheLastWholeLine) {
  // Lines of 13 px at scale 1 and 26 px at scale 2 in the 300-unit root; the inner borders
  // (in units) stay outside the lines. Without the switch the view takes the whole place; a
  // fixed height below what its place holds stays.
  const struct {
    double scale;
    const char* whole;
    const char* height;
    const char* inner;
    double pixels;
  } kCases[] = {
      {1.0, "true", "full-simple", "0", 299.0},  {1.0, "false", "full-simple", "0", 300.0},
      {1.0, "true", "full-simple", "T2 B3", 291.0}, {2.0, "true", "full-simple", "0", 598.0},
      {2.0, "true", "full-simple", "T2 B3", 582.0}, {1.0, "true", "5", "0", 5.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", whole " << c.whole << ", height " << c.height
                                    << ", inner " << c.inner);
    TearDown();
    build(c.scale);
    CTextView* view = add("t", {{"font-name", kFont}, {"placement", "top"}, {"width", "100"}, {"height", c.height},
                                {"inner-border", c.inner}, {"is-scrollable", "true"}, {"is-whole-rows", c.whole},
                                {"title", "x"}});
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 40; ++i) view->addParagraph(CString("x"), false);
    layout();
    layout();
    EXPECT_EQ(view->lastClip.height, c.pixels);
    EXPECT_EQ(view->getWrapper()->paragraph(1).height, 13.0 * c.scale);
  }
}

TEST_F(TextViewTest, CentringAnEmptyTextStaysAtTheTop) {
  // Without a font an empty paragraph has no height: nothing to divide by.
  CTextView* view = add("t", {{"is-scrollable", "true"}, {"width", "50"}, {"height", "100"}});
  layout();
  double w = 0.0, h = 0.0;
  view->getWrapper()->getTextSize(w, h);
  ASSERT_EQ(h, 0.0);
  view->paragraphToShow = 0;
  EXPECT_EQ(takeMessage(view->scrollToParagraph(0.0)), "");
  const double offset = view->getAttrDouble("offset-y");
  EXPECT_FALSE(std::isnan(offset));
  EXPECT_EQ(offset, 0.0);
}

TEST_F(TextViewTest, ReleaseDeliversThePopupResult) {
  addList("list", {"Alpha", "Beta", "Gamma"});
  CObject* target = addInitialised(main, "core:object", "target", {{"redirect", "ui.main.ear"}});
  ASSERT_NE(target, nullptr);
  CTextView* view = add("t", {{"font-name", kFont},
                              {"text-source", "ui.main.list"},
                              {"is-paragraph-selectable", "true"},
                              {"result-target", "ui.main.target"},
                              {"result-target-index-attr", "chosen"},
                              {"result-target-redirect-attr", "redirect"}});
  listen(view, "selected-paragraph-changed");
  layout();
  CAttrMap press;
  press.findOrInsert(CString("x"))->value.setDouble(4.0);
  press.findOrInsert(CString("y"))->value.setDouble(13.0 + 6.0);  // the second line
  ASSERT_EQ(takeMessage(view->onMousePress(press)), "");
  ASSERT_EQ(takeMessage(view->onMouseRelease(press)), "");
  ASSERT_EQ(textEventNames(), (std::vector<std::string>{"selected-paragraph-changed", "popup-result"}));
  const auto& result = textEvents()[1].data;
  EXPECT_EQ(result.at("index"), "1");
  EXPECT_EQ(result.at("text"), "Beta");
  EXPECT_EQ(result.at("list-id"), "-1");
  EXPECT_EQ(result.at("source-popup"), "ui.main");
  EXPECT_EQ(target->getAttrInt("chosen"), 1);

  // The same paragraph again sends nothing.
  textEvents().clear();
  ASSERT_EQ(takeMessage(view->onMousePress(press)), "");
  ASSERT_EQ(takeMessage(view->onMouseRelease(press)), "");
  EXPECT_TRUE(textEvents().empty());
}

TEST_F(TextViewTest, DynamicListItemsAndSubListPopup) {
  addInitialised(main, "test:dynlist", "dyn", {});
  CTextView* view = add("t", {{"font-name", kFont},
                              {"text-source", "ui.main.dyn"},
                              {"is-paragraph-selectable", "true"},
                              {"result-target", "ui.main.ear"}});
  EXPECT_EQ(raw(view), (std::vector<std::string>{"One", "Two", "[N/A]Three"}));
  EXPECT_EQ(view->getWrapper()->activeParagraph, 0);
  layout();
  textEvents().clear();
  CAttrMap click;
  click.findOrInsert(CString("x"))->value.setDouble(4.0);
  click.findOrInsert(CString("y"))->value.setDouble(13.0 + 6.0);
  ASSERT_EQ(takeMessage(view->onMousePress(click)), "");
  ASSERT_EQ(takeMessage(view->onMouseRelease(click)), "");
  // The old pop-up is closed first, then the sub-list opens beside the paragraph.
  ASSERT_EQ(textEventNames(), (std::vector<std::string>{"popup-toggle", "popup-toggle"}));
  EXPECT_TRUE(textEvents()[0].data.empty());
  const std::map<std::string, std::string> expected = {
      {"popup-tag", "ui:window-app-popup-list"},
      {"is-local-popup", "1"},
      {"is-popup-window", "0"},
      {"is-same-width", "0"},
      {"original-opener", "{original-opener}"},
      {"popup-dynamic-list-parent-id", "0"},
      {"popup-dynamic-list-parent-item", "1"},
      {"popup-inner-border", "LR6"},
      {"popup-result-target-redirect-attr", "original-opener"},
      {"popup-text-alignment", "left"},
      {"shift-x", "-5"},
      {"shift-y", utf8(CString::fromInt(int32_t(view->getWrapper()->paragraph(1).top)))},
      {"window-alignment", "right"}};
  auto got = textEvents()[1].data;
  // shift-y is a double: compare it as a number.
  EXPECT_NEAR(std::stod(got.at("shift-y")), view->getWrapper()->paragraph(1).top, 1e-9);
  got.erase("shift-y");
  auto want = expected;
  want.erase("shift-y");
  EXPECT_EQ(got, want);
}

TEST_F(TextViewTest, RunPixelsSnapToEighthsOf128) {
  CTextView* view = add("t", {{"font-name", kFont}, {"title", "abc"}, {"text-alignment", "left"},
                              {"inner-border", "l3.3"}, {"width", "compact"}, {"height", "compact"}});
  layout();
  ASSERT_TRUE(view->prepare());
  ASSERT_GE(view->lineDrawCount, 1) << view->lastTotal.x << " " << view->lastTotal.y << " "
                                    << view->lastTotal.width << " " << view->lastTotal.height << " / "
                                    << view->lastClip.y << " " << view->lastClip.height;
  const auto* line = view->getWrapper()->getFirstLine();
  ASSERT_NE(line, nullptr);
  const auto& draw = *view->lineDraws[0];
  ASSERT_EQ(draw.runCount, 3);
  double x = view->lastTotal.x + line->x;
  for (int32_t r = 0; r < draw.runCount; ++r) {
    EXPECT_EQ(draw.runs[r]->pixelX, snapRun(x)) << r;
    EXPECT_NEAR(draw.runs[r]->left, x, 1e-9) << r;
    x += line->items[r].width;
  }
}

}  // namespace
}  // namespace zun::test

namespace zun::test {
namespace {

TEST(TextViewNames, EditBoxOuterBorder) {
  const struct {
    double left, top, scale;
    const char* border;
  } kCases[] = {{4.0, 25.0, 2.0, "L4.0000 T12.5000"},
                {0.0, 13.0, 1.5, "L0.0000 T8.6667"},
                {2.5, 0.0, 1.0, "L2.5000 T0.0000"}};
  for (const auto& c : kCases)
    EXPECT_EQ(utf8(CTextView::editBoxOuterBorder(c.left, c.top, c.scale)), c.border) << c.border;
}

TEST_F(TextViewTest, RemovableParagraphsNeedTheirGlyph) {
  const struct {
    const char* set;
    const char* glyph;
    const char* error;  // part of the first error line, "" for none
  } kCases[] = {{"", "HR", "cannot be empty"},
                {"shared::is.none", "HR", "non-existent object"},
                {"shared::is.button", "HR", ""},
                {"shared::is.button", "Nothing", ""}};
  for (const auto& c : kCases) {
    std::string error;
    CTextView* view = add("t", {{"is-paragraph-removable", "true"},
                                {"remove-paragraph-image-set", c.set},
                                {"remove-paragraph-glyph", c.glyph}},
                          &error);
    if (*c.error)
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    else
      EXPECT_EQ(error, "") << c.glyph;
    if (view) view->destroy();
  }
  // A name the set lacks falls back to its first range and says so.
  bool logged = false;
  for (const auto& line : console.lines) logged = logged || line == "Range not found <Nothing>";
  EXPECT_TRUE(logged);
}

TEST_F(TextViewTest, RemovingAParagraphKeepsTheSelectedItem) {
  const struct {
    int32_t selected;
    int32_t removed;
    int32_t after;
    std::vector<std::string> values;
  } kCases[] = {{2, 2, -1, {"a", "b", "d"}},
                {3, 1, 2, {"a", "c", "d"}},
                {0, 2, 0, {"a", "b", "d"}}};
  for (const auto& c : kCases) {
    CValueList* list = addList("list", {"a", "b", "c", "d"});
    CTextView* view = add("t", {{"font-name", kFont},
                                {"text-source", "ui.main.list"},
                                {"is-paragraph-selectable", "true"},
                                {"is-paragraph-removable", "true"},
                                {"remove-paragraph-image-set", "shared::is.button"},
                                {"remove-paragraph-glyph", "HR"}});
    view->getWrapper()->setSelectedParagraph(c.selected);
    view->getWrapper()->hoveredParagraph = c.removed;
    EXPECT_EQ(takeMessage(view->removeHoveredParagraph()), "");
    EXPECT_EQ(view->getWrapper()->selectedParagraph, c.after) << c.removed;
    std::vector<std::string> values;
    for (int32_t i = 0; i < list->items().count(); ++i) values.push_back(utf8(list->items().at(i)));
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(raw(view), c.values);
    view->destroy();
    list->destroy();
  }
}

TEST_F(TextViewTest, RemovingTheLastParagraphScrollsToTheTop) {
  addList("list", {"only"});
  CTextView* view = add("t", {{"font-name", kFont},
                              {"text-source", "ui.main.list"},
                              {"allow-no-paragraphs", "true"},
                              {"is-scrollable", "true"},
                              {"height", "40"},
                              {"is-paragraph-removable", "true"},
                              {"remove-paragraph-image-set", "shared::is.button"},
                              {"remove-paragraph-glyph", "HR"}});
  layout();
  view->getWrapper()->hoveredParagraph = 0;
  EXPECT_EQ(takeMessage(view->removeHoveredParagraph()), "");
  const double offset = view->getAttrDouble("offset-y");
  EXPECT_FALSE(std::isnan(offset));
  EXPECT_EQ(offset, 0.0);
}

}  // namespace
}  // namespace zun::test

namespace zun::test {
namespace {

std::string clipboardText() {
  CString s;
  CClipboard::getText(s);
  return utf8(s);
}

// Keys reach the wrapper through the view's "key-press"; "copy" takes the whole text,
// "paste" replaces it, and losing the focus reports the text or, after Escape, restores it.
TEST_F(TextViewTest, KeysCopyPasteAndBlur) {
  CTextView* view = add("t", {{"font-name", kFont}, {"is-read-only", "false"}, {"title", "ab"},
                              {"paragraph-index", "2"}, {"width", "100"}, {"height", "compact"}});
  listen(view, "title-changed");
  ear->listenObject(view->getFullName(), CString("editbox-text-changed"), CString("popup-result"));
  layout();
  auto key = [&](int32_t code, bool ctrl) {
    CAttrMap data;
    data.findOrInsert(CString("keycode"))->value.setInt(code);
    data.findOrInsert(CString("is-ctrl"))->value.setInt(ctrl ? 1 : 0);
    data.findOrInsert(CString("is-shift"))->value.setInt(0);
    EXPECT_EQ(takeMessage(view->runEvent(CString("key-press"), data)), "") << code;
  };
  CAttrMap none;
  ASSERT_EQ(takeMessage(view->onFocus(none)), "");
  EXPECT_TRUE(view->hasFocus);
  key(int32_t(CTextWrapper::kKeyEnd), false);
  key('c', false);
  EXPECT_EQ(raw(view), std::vector<std::string>{"abc"});

  CClipboard::setText(CString("(before)"));
  key(int32_t(CTextWrapper::kKeyLeft), false);
  EXPECT_EQ(takeMessage(view->runEvent(CString("copy"))), "");
  EXPECT_EQ(clipboardText(), "abc");
  CClipboard::setText(CString("xy"));
  EXPECT_EQ(takeMessage(view->runEvent(CString("paste"))), "");
  EXPECT_EQ(raw(view), std::vector<std::string>{"xy"});
  key(int32_t(CTextWrapper::kKeyUndo), false);  // Ctrl+z as the window translates it
  EXPECT_EQ(raw(view), std::vector<std::string>{"abc"});

  textEvents().clear();
  ASSERT_EQ(takeMessage(view->onBlur()), "");
  ASSERT_EQ(textEvents().size(), 1u);
  EXPECT_EQ(textEvents()[0].data["text"], "abc");
  EXPECT_EQ(textEvents()[0].data["paragraph-index"], "2");
  EXPECT_EQ(textEvents()[0].data["is-cancelled"], "0");

  // Escape cancels: the blur puts back the text the view had when it got the focus.
  ASSERT_EQ(takeMessage(view->onFocus(none)), "");
  key('d', false);
  key(int32_t(CTextWrapper::kKeyEscape), false);
  textEvents().clear();
  ASSERT_EQ(takeMessage(view->onBlur()), "");
  EXPECT_EQ(raw(view), std::vector<std::string>{"abc"});
  ASSERT_FALSE(textEvents().empty());
  EXPECT_EQ(textEvents().back().data["is-cancelled"], "1");
  EXPECT_EQ(textEvents().back().data["text"], "abc");
}

}  // namespace
}  // namespace zun::test

namespace zun::test {
namespace {

// A tab group whose list cannot be made stops init before the wrapper exists: such a view
// takes every event without effect and draws nothing.
TEST_F(TextViewTest, ViewWithoutWrapperIgnoresEverything) {
  std::string error;
  CTextView* view = add("t", {{"tab-group", "g"}, {"value-list-manual-tag", "no-such-template"}}, &error);
  ASSERT_NE(view, nullptr);
  EXPECT_NE(error.find("no-such-template"), std::string::npos) << error;
  ASSERT_EQ(view->getWrapper(), nullptr);
  CAttrMap data;
  data.findOrInsert(CString("x"))->value.setDouble(1.0);
  data.findOrInsert(CString("y"))->value.setDouble(1.0);
  data.findOrInsert(CString("keycode"))->value.setInt('a');
  for (const char* event : {"key-press", "mouse-press", "mouse-release", "mouse-move", "copy", "paste",
                            "auto-click", "virtual-keyboard-press", "text-source-update"})
    EXPECT_EQ(takeMessage(view->runEvent(CString(event), data)), "") << event;
  EXPECT_EQ(CViewTree::set(view, "title", "x"), "");
  EXPECT_TRUE(view->prepare());
  EXPECT_EQ(view->lineDrawCount, 0);
  EXPECT_EQ(takeMessage(view->updateTextSize()), "");
}

}  // namespace
}  // namespace zun::test

namespace zun::test {
namespace {

// Virtual keys become the view's own "key-press": "CAPS" toggles the CAPS button, which
// then keeps capitals; without a button "CAPS" is key code -1, which inserts nothing.
TEST_F(TextViewTest, VirtualKeyboardTypesThroughKeyPress) {
  CTextView* view = add("t", {{"font-name", kFont}, {"is-read-only", "false"}, {"title", ""},
                              {"width", "100"}, {"height", "compact"}});
  CObject* caps = addInitialised(main, "core:object", "caps", {{"is-active", "0"}});
  layout();
  CAttrMap none;
  ASSERT_EQ(takeMessage(view->onFocus(none)), "");
  auto press = [&](const char* label, const char* button) {
    CAttrMap data;
    data.findOrInsert(CString("key"))->value.setFromString(label);
    data.findOrInsert(CString("caps-button"))->value.setFromString(button);
    EXPECT_EQ(takeMessage(view->runEvent(CString("virtual-keyboard-press"), data)), "") << label;
  };
  const struct {
    const char* label;
    const char* button;
    const char* text;
    int32_t capsActive;
  } kSteps[] = {{"A", "ui.main.caps", "a", 0},    {"CAPS", "ui.main.caps", "a", 1},
                {"A", "ui.main.caps", "aA", 1},   {"CAPS", "", "aA", 1},
                {"Bkspace", "", "a", 1},          {"", "", "a", 1}};
  for (const auto& s : kSteps) {
    press(s.label, s.button);
    EXPECT_EQ(raw(view), std::vector<std::string>{s.text}) << s.label;
    EXPECT_EQ(caps->getAttrInt("is-active"), s.capsActive) << s.label;
  }
}

// A number field refuses a paste it cannot take whole (a character a number does not
// hold, or more than the field holds) through "paste" and through the paste key alike: the
// text, the selection and the caret stay, and no change is told. A dash pasted or typed is
// the minus.
TEST_F(TextViewTest, ANumberFieldRefusesAPasteWholeAndKeepsItsSelection) {
  CTextView* view = add("t", {{"font-name", kFont}, {"is-read-only", "false"}, {"title", "-4.5"},
                              {"accept-chars", "0123456789.,-"}, {"max-paragraph-length", "12"},
                              {"width", "100"}, {"height", "compact"}});
  listen(view, "text-changed");
  layout();
  auto key = [&](int32_t code, bool shift) {
    CAttrMap data;
    data.findOrInsert(CString("keycode"))->value.setInt(code);
    data.findOrInsert(CString("is-ctrl"))->value.setInt(0);
    data.findOrInsert(CString("is-shift"))->value.setInt(shift ? 1 : 0);
    EXPECT_EQ(takeMessage(view->runEvent(CString("key-press"), data)), "") << code;
  };
  CAttrMap none;
  ASSERT_EQ(takeMessage(view->onFocus(none)), "");
  CTextWrapper* w = view->getWrapper();
  // "4.5" selected, the caret at the end.
  key(int32_t(CTextWrapper::kKeyEnd), false);
  for (int i = 0; i < 3; ++i) key(int32_t(CTextWrapper::kKeyLeft), true);
  const CTextWrapper::CTextPos anchor = w->selectionAnchor, end = w->selectionEnd, caret = w->caret;
  ASSERT_FALSE(w->isSelectionEmpty());
  for (const char* refused : {"1e5", "12345678901234567", "1 000", "0x10", ""}) {
    for (bool byKey : {false, true}) {
      SCOPED_TRACE(testing::Message() << '"' << refused << (byKey ? "\" by the paste key" : "\" by \"paste\""));
      CClipboard::setText(CString(refused));
      textEvents().clear();
      if (byKey)
        key(int32_t(CTextWrapper::kKeyPaste), false);
      else
        EXPECT_EQ(takeMessage(view->runEvent(CString("paste"))), "");
      EXPECT_EQ(raw(view), std::vector<std::string>{"-4.5"});
      EXPECT_TRUE(w->selectionAnchor.equals(anchor) && w->selectionEnd.equals(end));
      EXPECT_TRUE(w->caret.equals(caret));
      EXPECT_TRUE(w->caretVisible);
      EXPECT_TRUE(textEvents().empty()) << textEventNames().front();
    }
  }
  // Twelve characters fill the field; a dash pasted reads as the minus, and the change is
  // told.
  for (const auto& [pasted, shown] : std::vector<std::pair<const char*, const char*>>{
           {"123456789012", "123456789012"}, {"\xE2\x80\x94" "7", "-7"}, {"\xE2\xB8\xBA" "8", "-8"}}) {
    SCOPED_TRACE(shown);
    CString clip;
    clip.setUTF8(pasted);
    CClipboard::setText(clip);
    textEvents().clear();
    EXPECT_EQ(takeMessage(view->runEvent(CString("paste"))), "");
    EXPECT_EQ(raw(view), std::vector<std::string>{shown});
    EXPECT_EQ(textEventNames(), std::vector<std::string>{"text-changed"});
  }
}

}  // namespace
}  // namespace zun::test
