// Text end to end, headless: TextWindow.xml (a caption, a list fed by a value list with a
// disabled item and a rule line, two edit fields in a tab group, a list fed by a dynamic
// list) opens in its own window at backing scales 1 and 2. The platform paints it: line
// tops follow the wrapper's layout (ascent 10 × 0.9998, so a 13 px line starts 0.001·s
// below its paragraph's top), runs sit at round(round(x · 128) / 128), and the pixels match
// the reference pictures kept beside this test (textwindow-scale1.png, -scale2.png) within
// 1 per channel. Synthetic clicks and keys through the native window select, deliver
// pop-up results, open the edit box after the click delay, edit, copy, paste, undo, tab
// between fields, wheel the list, remove a paragraph by its glyph and open the sub list's
// pop-up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CClipboard.h"
#include "EditorInput.h"
#include "CIntervalTimer.h"
#include "CRunLoop.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "support/LoopInstance.h"
#include "support/TextViewPaintSupport.h"
#include "support/TextWindowSupport.h"
#include "support/ViewPaintSupport.h"

namespace zun {
namespace {

using test::CTextWindow;
using test::textEventNames;
using test::textEvents;
using Names = std::vector<std::string>;

constexpr const char* kList = "ui.main.left.list";

std::string fixed4(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", v);
  return buffer;
}

std::string clipboardText() {
  CString s;
  CClipboard::getText(s);
  return test::str(s);
}

std::string rawText(CTextView* view, int32_t paragraph = 0) {
  return test::str(view->getWrapper()->paragraph(paragraph).rawText);
}

TEST(TextWindow, PaintsTheLayoutAndTheReferencePictures) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    CTextWindow w(s);
    CTextView* list = w.at<CTextView>(kList);
    ASSERT_NE(list, nullptr);
    w.editor.paintAll();
    ASSERT_EQ(w.editor.window->scaleRecord()->pixelRatio, double(s));
    CTextWrapper* wrapper = list->getWrapper();
    ASSERT_EQ(wrapper->paragraphCount(), 5);
    EXPECT_TRUE(wrapper->paragraph(1).disabled);

    // Select "Gamma delta" with a click: the band and its text colour show in the picture.
    NSWindow* native = w.editor.nativeWindow();
    NSInputStandIn::enter(native);
    const double y = 20.0 + (wrapper->paragraph(3).top + 4.0 * s) / s;
    NSInputStandIn::press(native, 10, y, 0, 0);
    NSInputStandIn::release(native, 10, y, 0, 0);
    ASSERT_EQ(wrapper->selectedParagraph, 3);
    NSInputStandIn::move(native, 200, 150, 0);  // the pointer leaves the list: no hover band
    w.editor.paintAll();

    // Text paragraphs are one 13 px line each, stacked; the line starts 0.001·s lower.
    for (int32_t p : {0, 1, 3}) {
      EXPECT_NEAR(wrapper->paragraph(p + 1).top - wrapper->paragraph(p).top, 13.0 * s, 1e-9) << p;
      EXPECT_NEAR(wrapper->lineAt(wrapper->paragraph(p).top + 1.0, true)->top,
                  wrapper->paragraph(p).top + 0.001 * s, 1e-9)
          << p;
    }
    EXPECT_NEAR(wrapper->getFirstLine()->top, 0.001 * s, 1e-9);

    // Every visible line and run where the formulas put it.
    const CViewRect& total = list->lastTotal;
    ASSERT_GE(list->lineDrawCount, 4);
    test::expectRunsFollowTheLayout(list);
    // "Alpha" starts at the inner-left border (3 units), 8 px per glyph at scale 1.
    ASSERT_GE(list->lineDraws[0]->runCount, 2);
    EXPECT_EQ(list->lineDraws[0]->runs[0]->pixelX, test::snapRun(total.x + 3.0 * s));
    EXPECT_EQ(list->lineDraws[0]->runs[1]->pixelX, test::snapRun(total.x + 3.0 * s + 8.0 * s));

    NSView* view = w.editor.content();
    ASSERT_EQ(view->pixelsWide(), 240 * s);
    const std::string name = "textwindow-scale" + std::to_string(s) + ".png";
    EXPECT_EQ(test::compareToReference(test::pictureOf(view), view,
                                       std::string(ZUN_TEXT_CONTROLS_TEST_DATA) + "/" + name, 1,
                                       "textwindow-scale" + std::to_string(s) + "_err.png"),
              "");
  }
}

class TextWindowInput : public testing::TestWithParam<int> {
protected:
  void SetUp() override {
    test::ensureLoopEnvironment();
    w = std::make_unique<CTextWindow>(GetParam());
    s = GetParam();
    native = w->editor.nativeWindow();
    ASSERT_NE(native, nullptr);
    w->editor.paintAll();
    NSInputStandIn::enter(native);
    list = w->at<CTextView>(kList);
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    w.reset();
    textEvents().clear();
  }
  // The pointer moves to (x, y) in window points and clicks there.
  void click(double x, double y, int clicks = 1) { test::clickAt(native, x, y, clicks); }
  // A click half way down a paragraph of a list view, 10 points in.
  void clickParagraph(CTextView* view, int32_t p, int clicks = 1) {
    const CViewRect& r = view->lastTotal;
    const auto& paragraph = view->getWrapper()->paragraph(p);
    click(r.x / s + 10.0, (r.y + paragraph.top + paragraph.height / 2.0) / s, clicks);
  }
  // A key with its characters; cmd is the platform's Ctrl.
  void key(uint16_t code, const std::u16string& chars, NSEventModifierFlags flags = 0) {
    test::typeKey(native, code, chars, flags);
  }
  void type(const std::u16string& chars) {
    for (char16_t c : chars) key(0, std::u16string(1, c));
  }
  void ctrl(char16_t c) { key(0, std::u16string(1, c), NSEventModifierFlagCommand); }
  // One frame: the render timer and the platform's redraw.
  void frame() { w->editor.tick(); }
  std::string focus() { return test::str(w->editor.data->keyFocusViewPath); }

  std::unique_ptr<CTextWindow> w;
  double s = 1.0;
  NSWindow* native = nullptr;
  CTextView* list = nullptr;
};

TEST_P(TextWindowInput, ListClicksDeliverTheChoiceAndOpenTheEditBoxAfterTheDelay) {
  w->ear()->listenTo(list, {"selected-paragraph-changed"});
  CObject* target = w->at<CObject>("ui.target");
  const struct {
    int32_t paragraph;
    int32_t selected;
    Names events;
  } kClicks[] = {
      // Paragraph 1 is disabled and paragraph 2 the rule line: clicks there do nothing.
      {3, 3, {"selected-paragraph-changed", "popup-result"}}, {1, 3, {}},
      {0, 0, {"selected-paragraph-changed", "popup-result"}}, {2, 0, {}},
      {3, 3, {"selected-paragraph-changed", "popup-result"}},
  };
  for (const auto& c : kClicks) {
    SCOPED_TRACE(c.paragraph);
    textEvents().clear();
    clickParagraph(list, c.paragraph);
    EXPECT_EQ(list->getWrapper()->selectedParagraph, c.selected);
    EXPECT_EQ(textEventNames(), c.events);
    EXPECT_EQ(list->findObject(CString(".editbox-timer")), nullptr);
  }
  const auto& result = textEvents().back().data;
  EXPECT_EQ(result.at("index"), "3");
  EXPECT_EQ(result.at("text"), "Gamma delta");
  EXPECT_EQ(result.at("list-id"), "-1");
  EXPECT_EQ(result.at("source-popup"), "ui.main");
  EXPECT_EQ(target->getAttrInt("chosen"), 3);

  // The selected paragraph again: no result; the edit box waits for the click delay.
  w->ear()->listenTo(list, {"editbox-shown", "editbox-hidden", "paragraph-text-changed"});
  textEvents().clear();
  clickParagraph(list, 3);
  EXPECT_TRUE(textEvents().empty());
  auto* timer = dynamic_cast<CIntervalTimer*>(list->findObject(CString(".editbox-timer")));
  ASSERT_NE(timer, nullptr);
  EXPECT_DOUBLE_EQ(timer->interval, 0.5);
  // A second click before the delay ends starts it again; a double click starts none.
  clickParagraph(list, 3);
  timer = dynamic_cast<CIntervalTimer*>(list->findObject(CString(".editbox-timer")));
  ASSERT_NE(timer, nullptr);
  clickParagraph(list, 3, 2);
  EXPECT_EQ(list->findObject(CString(".editbox-timer")), nullptr);
  clickParagraph(list, 3);
  timer = dynamic_cast<CIntervalTimer*>(list->findObject(CString(".editbox-timer")));
  ASSERT_NE(timer, nullptr);

  // The timer reads the system's clock, so the test moves it by hand. While the delay
  // has not run (an hour stands in for it) frames pass without a tick ...
  timer->interval = 3600.0;
  frame();
  frame();
  EXPECT_EQ(list->findObject(CString(".temp-editbox")), nullptr);
  // ... once the half second has passed the tick requests the box and the next layout
  // opens it.
  timer->interval = 0.5;
  timer->lastTick -= 500000000u;
  frame();
  frame();
  CRunLoop::current()->runPending();  // the fired timer goes
  CObject* box = list->findObject(CString(".temp-editbox"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(list->findObject(CString(".editbox-timer")), nullptr);
  // Opening first hides whatever box was open (here none).
  EXPECT_EQ(textEventNames(), (Names{"editbox-hidden", "editbox-shown"}));
  const double paragraphTop = list->getWrapper()->paragraph(3).top;
  const struct {
    const char* attr;
    std::string value;
  } kBox[] = {{"title", "Gamma delta"},
              {"paragraph-index", "3"},
              {"outer-border", "L" + fixed4(3.0 * s) + " T" + fixed4(paragraphTop / s)},
              {"placement", "overlay"},
              {"placement-match", kList},
              {"readout-placement", "top"},
              {"text-alignment", "left"},
              {"text-alignment-v", "top"},
              {"temp-editbox-owner", kList},
              {"virtual-keyboard-tag", "ui:virtual-keyboard"},
              {"width", "compact"},
              {"height", "compact"}};
  for (const auto& a : kBox) EXPECT_EQ(test::str(box->getAttrString(a.attr)), a.value) << a.attr;
  EXPECT_EQ(box->getAttrInt("z-index"), list->zIndex + 10000);
  const std::string readoutPath = std::string(kList) + ".temp-editbox.readout";
  EXPECT_EQ(focus(), readoutPath);
  auto* readout = w->at<CTextView>(readoutPath.c_str());
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(rawText(readout), "Gamma delta");

  // Reached as by Tab, the readout's text is selected: typing replaces it, Return ends
  // the edit and the list takes the new text.
  textEvents().clear();
  type(u"Zeta");
  EXPECT_EQ(rawText(readout), "Zeta");
  key(36, u"\r");
  CRunLoop::current()->runPending();
  EXPECT_EQ(focus(), "");
  EXPECT_EQ(rawText(list, 3), "Zeta");
  EXPECT_EQ(list->findObject(CString(".temp-editbox")), nullptr);
  ASSERT_EQ(textEventNames(), (Names{"editbox-hidden", "paragraph-text-changed"}));
  EXPECT_EQ(textEvents().back().data.at("paragraph-index"), "3");
  // The box's result does not count as a click on the selected paragraph.
  clickParagraph(list, 3);
  EXPECT_EQ(list->findObject(CString(".editbox-timer")), nullptr);
}

TEST_P(TextWindowInput, KeysEditCopyPasteAndUndoInTheFocusedField) {
  CTextView* edit = w->at<CTextView>("ui.main.edit");
  ASSERT_NE(edit, nullptr);
  const CViewRect& r = edit->lastTotal;
  click((r.x + r.width) / s - 2.0, (r.y + r.height / 2.0) / s);  // after the text
  ASSERT_EQ(focus(), "ui.main.edit");
  CClipboard::setText(CString("(before)"));
  const struct {
    const char* keys;  // characters typed, or "^c" for Ctrl+c
    const char* text;
    const char* clipboard;
  } kSteps[] = {
      {"c", "abc", "(before)"}, {"^a", "abc", "(before)"}, {"^c", "abc", "abc"},
      {"x", "x", "abc"},        {"^v", "xabc", "abc"},     {"^a", "xabc", "abc"},
      {"^x", "", "xabc"},       {"^z", "xabc", "xabc"},    {"^z", "x", "xabc"},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.keys);
    if (step.keys[0] == '^')
      ctrl(char16_t(step.keys[1]));
    else
      type(std::u16string(1, char16_t(step.keys[0])));
    EXPECT_EQ(rawText(edit), step.text);
    EXPECT_EQ(clipboardText(), step.clipboard);
  }
}

TEST_P(TextWindowInput, TabMovesThroughTheGroupSkippingDisabledFields) {
  CTextView* edit = w->at<CTextView>("ui.main.edit");
  CView* edit2 = w->at<CView>("ui.main.edit2");
  ASSERT_TRUE(edit && edit2);
  const CViewRect& r = edit->lastTotal;
  click((r.x + 4.0) / s, (r.y + r.height / 2.0) / s);
  ASSERT_EQ(focus(), "ui.main.edit");
  const struct {
    bool disable2;
    NSEventModifierFlags flags;
    const char* focus;
  } kSteps[] = {
      {false, 0, "ui.main.edit2"},
      {false, 0, "ui.main.edit"},                          // wraps round
      {false, NSEventModifierFlagShift, "ui.main.edit2"},  // backwards, wrapping
      {false, NSEventModifierFlagShift, "ui.main.edit"},
      {true, 0, "ui.main.edit"},                            // the only other one is disabled
      {false, NSEventModifierFlagCommand, "ui.main.edit"},  // Ctrl+Tab is no tab step
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.focus);
    ASSERT_EQ(test::takeMessage(edit2->setAttr(CString("is-disabled"),
                                               CString(step.disable2 ? "true" : "false"), true)),
              "");
    key(48, u"\t", step.flags);
    EXPECT_EQ(focus(), step.focus);
  }
  // Reached by Tab, the field's text is selected: typing replaces it.
  ASSERT_EQ(test::takeMessage(edit2->setAttr(CString("is-disabled"), CString("false"), true)), "");
  key(48, u"\t");
  type(u"q");
  EXPECT_EQ(rawText(static_cast<CTextView*>(edit2)), "q");
}

TEST_P(TextWindowInput, WheelScrollsTheListAndDropsTheKeyFocus) {
  CView* bar = w->at<CView>("ui.main.left.list.scroller-v.bar");
  ASSERT_NE(bar, nullptr);
  // One line of the fixture font (ceil(10 × 0.9998 + 3) px at scale 1) over the visible
  // height, 48 units.
  EXPECT_NEAR(bar->getAttrDouble("scroll-step-size"), 13.0 * s / (48.0 * s), 1e-12);
  EXPECT_LT(list->getAttrDouble("ratio-y"), 1.0);
  // With two more pixels of line height per line at each end.
  ASSERT_EQ(test::takeMessage(list->setAttr(CString("line-height-modifier"), CString("4"), true)),
            "");
  ASSERT_EQ(test::takeMessage(list->updateTextSize()), "");
  EXPECT_NEAR(bar->getAttrDouble("scroll-step-size"), (2.0 * 2.0 * s + 13.0 * s) / (48.0 * s),
              1e-12);

  CTextView* edit = w->at<CTextView>("ui.main.edit");
  const CViewRect& r = edit->lastTotal;
  click((r.x + 4.0) / s, (r.y + r.height / 2.0) / s);
  ASSERT_EQ(focus(), "ui.main.edit");
  test::notes().clear();
  EXPECT_EQ(list->getWrapper()->hoveredParagraph, -1);
  // 6 points into the list (it starts below the 20-point caption): paragraph 0.
  NSInputStandIn::wheel(native, 20, 26, -1.0, 0);
  EXPECT_EQ(focus(), "");
  ASSERT_EQ(test::noteNames(), (Names{"bar:mouse-wheel"}));
  EXPECT_EQ(test::notes()[0].params.at("delta"), "-1");
  // The hover follows the text under the pointer.
  EXPECT_EQ(list->getWrapper()->hoveredParagraph, 0);
}

TEST_P(TextWindowInput, SubListOpensItsPopupAndItemsDeliverTheirParameters) {
  CTextView* dyn = w->at<CTextView>("ui.main.dyn");
  ASSERT_NE(dyn, nullptr);
  ASSERT_EQ(dyn->getWrapper()->paragraphCount(), 3);
  w->ear()->listenTo(dyn, {"selected-paragraph-changed"});
  textEvents().clear();
  clickParagraph(dyn, 1);
  EXPECT_EQ(textEventNames(), (Names{"selected-paragraph-changed"}));  // no result: a sub list
  CObject* popup = dyn->findObject(CString(".popup-1"));
  ASSERT_NE(popup, nullptr);
  const double k = w->editor.window->scaleRecord()->inversePixelRatio;
  const double x = dyn->lastTotal.x - 5.0 * s;
  const double y = dyn->lastTotal.y + dyn->lastTotal.height + dyn->getWrapper()->paragraph(1).top;
  const struct {
    const char* attr;
    std::string value;
  } kPopup[] = {{"popup-tag", "ui:window-app-popup-list"},
                {"window-tag", "ui:window-app-popup-list"},
                {"opener", "ui.main.dyn"},
                {"is-local-popup", "1"},
                {"is-popup-window", "0"},
                {"popup-dynamic-list-parent-id", "0"},
                {"popup-dynamic-list-parent-item", "1"},
                {"popup-inner-border", "LR6"},
                {"popup-result-target-redirect-attr", "original-opener"},
                {"popup-text-alignment", "left"},
                {"popup-width", "compact"},
                {"window-alignment", "right"}};
  for (const auto& a : kPopup)
    EXPECT_EQ(test::str(popup->getAttrString(a.attr)), a.value) << a.attr;
  for (const char* dropped : {"shift-x", "shift-y", "is-same-width"})
    EXPECT_EQ(test::str(popup->getAttrString(dropped)), "") << dropped;
  EXPECT_NEAR(popup->getAttrDouble("window-x"), x * k + w->editor.window->getAttrDouble("actual-x"),
              1e-9);
  EXPECT_NEAR(popup->getAttrDouble("window-y"), y * k + w->editor.window->getAttrDouble("actual-y"),
              1e-9);

  // An item without a sub list hands its parameters on.
  textEvents().clear();
  clickParagraph(dyn, 0);
  ASSERT_EQ(textEventNames(), (Names{"selected-paragraph-changed", "popup-result"}));
  const auto& result = textEvents().back().data;
  EXPECT_EQ(result.at("preset"), "0");
  EXPECT_EQ(result.at("list-id"), "0");
  EXPECT_EQ(result.at("index"), "0");
  EXPECT_EQ(result.at("text"), "One");
}

// The remove glyph "HR" (20 x 2 units) sits 4 units left of the hover band's right edge
// (where the list's clip ends, beside its scroller), centred on the hovered paragraph's
// line, and counts as hovered within round(4 · s) pixels round it. A press on it and the
// release remove the paragraph from the list and its value list.
TEST_P(TextWindowInput, RemoveGlyphHoverGeometryAndClick) {
  // Window pixels: x = trunc(band right − 20 s − 4 s); paragraph 0 ("Alpha") starts below
  // the 20-unit caption, y = round(20 s + (13 s − 2 s) / 2).
  const double bandRight = list->lastClip.x + list->lastClip.width;
  ASSERT_GT(bandRight, 100.0 * s);
  const int32_t gx = int32_t(std::trunc(bandRight - 24.0 * s)), gy = s == 1 ? 26 : 51,
                gw = int32_t(20 * s), gh = int32_t(2 * s), m = int32_t(4 * s);
  auto moveTo = [&](double px, double py) { NSInputStandIn::move(native, px / s, py / s, 0); };
  moveTo(20.0, gy);
  ASSERT_EQ(list->getWrapper()->hoveredParagraph, 0);
  EXPECT_FALSE(list->isRemoveGlyphHovered);
  EXPECT_EQ(std::vector<int32_t>(list->removeGlyphRect, list->removeGlyphRect + 4),
            (std::vector<int32_t>{gx, gy, gw, gh}));
  const struct {
    double x, y;  // window pixels; rounded half away from zero
    bool hovered;
  } kPoints[] = {
      {gx - m + 0.0, gy + 0.0, true},      {gx - m - 0.6, gy + 0.0, false},
      {gx - m - 0.5, gy + 0.0, true},  // a half pixel rounds away from zero, inside
      {gx + gw + m - 1.0, gy + 0.0, true}, {gx + gw + m - 0.5, gy + 0.0, false},
      {gx + 1.0, gy - m + 0.0, true},      {gx + 1.0, gy - m - 1.0, false},
      {gx + 1.0, gy + gh + m - 1.0, true}, {gx + 1.0, gy + gh + m + 0.0, false},
  };
  for (const auto& p : kPoints) {
    moveTo(p.x, p.y);
    ASSERT_EQ(list->getWrapper()->hoveredParagraph, 0) << p.x << ", " << p.y;
    EXPECT_EQ(list->isRemoveGlyphHovered, p.hovered) << p.x << ", " << p.y;
  }
  // Hovering the selected paragraph, the glyph takes the same place in the selection band.
  list->getWrapper()->setSelectedParagraph(0);
  moveTo(20.0, gy);
  EXPECT_EQ(list->removeGlyphRect[0], gx);

  // With "Alpha" selected, click the glyph of "Gamma delta": it leaves the view and the
  // value list, the selection stays on "Alpha", and the next paint looks at the hover again
  // where the pointer still is, now over "Epsilon".
  clickParagraph(list, 0);
  ASSERT_EQ(list->getWrapper()->selectedParagraph, 0);
  const auto& gamma = list->getWrapper()->paragraph(3);
  moveTo(20.0, list->lastTotal.y + gamma.top + gamma.height / 2.0);
  ASSERT_EQ(list->getWrapper()->hoveredParagraph, 3);
  const double px = list->removeGlyphRect[0] + 2.0, py = list->removeGlyphRect[1] + 1.0;
  w->ear()->listenTo(list, {"selected-paragraph-changed"});
  textEvents().clear();
  moveTo(px, py);
  NSInputStandIn::press(native, px / s, py / s, 0, 0);
  EXPECT_TRUE(list->isRemoveGlyphPressed);
  EXPECT_EQ(list->getWrapper()->paragraphCount(), 5);
  NSInputStandIn::release(native, px / s, py / s, 0, 0);
  EXPECT_FALSE(list->isRemoveGlyphPressed);
  ASSERT_EQ(list->getWrapper()->paragraphCount(), 4);
  EXPECT_EQ(rawText(list, 3), "Epsilon");
  auto* items = w->at<CValueList>("ui.items");
  ASSERT_EQ(items->items().count(), 4);
  EXPECT_EQ(test::str(items->items().at(3)), "Epsilon");
  EXPECT_EQ(list->getWrapper()->selectedParagraph, 0);
  EXPECT_TRUE(textEvents().empty());  // a removal is no choice
  EXPECT_EQ(list->getWrapper()->hoveredParagraph, -1);
  w->editor.paintAll();
  EXPECT_EQ(list->getWrapper()->hoveredParagraph, 3);
}

INSTANTIATE_TEST_SUITE_P(Scales, TextWindowInput, testing::Values(1, 2));

}  // namespace
}  // namespace zun
