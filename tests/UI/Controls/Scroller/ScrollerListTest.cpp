// A scroller bar on a text list in a window: a scrollable list of twenty items, 60 units
// high, with the bar in its vertical scroller strip ("scroller-v.bar", the bar the list
// hands its wheel notches to). The bar takes the list's window after the layout; a
// synthetic drag of the thumb scrolls the list by the same fraction of its content; a
// wheel notch on the list moves it by half its visible fraction. Painted at scales 1 and
// 2 after the drag and compared with the reference PNGs in data/ (scroller-list-scale1.png,
// -scale2.png) within 1 per channel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CRunLoop.h"
#include "CScrollerBar.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "EditorInput.h"
#include "palette/PaletteSupport.h"
#include "support/ScrollerScene.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

struct ListWindow {
  explicit ListWindow(double s) : scale(s) {
    SetMainEventLoop(CRunLoop::current());
    test::computeDefaultColors(dynamic_cast<CDynamicPalette*>(tree.paletteObject));
    auto* items = dynamic_cast<CValueList*>(test::addInitialised(tree.ui, "ui:value-list-manual", "items", {}));
    CStringList values;
    for (int i = 1; i <= 20; ++i) values.add(CString(("Item " + std::to_string(i)).c_str()));
    if (!items || items->setValues(values)) ADD_FAILURE() << "items";
    // The strip and the bar are made before the list initialises its children, as a
    // description makes them.
    test::CChildWay way = test::lenientWay();
    way.phase = 4;
    way.phaseOnSuccess = false;
    way.beforeChilds = [&](CObject* o) {
      strip = test::CScrollerScene::make(o, "ui:view", "scroller-v",
                                         {{"placement", "scroller-v"}, {"width", "8"}, {"height", "full-simple"},
                                          {"scrolled-view", "^"}});
      bar = dynamic_cast<CScrollerBar*>(test::CScrollerScene::make(
          strip, "ui:scroller-bar", "bar",
          {{"placement", "top"}, {"width", "full-simple"}, {"height", "full-simple"}, {"is-vertical", "true"},
           {"image-set-range", "Vertical"}, {"color", "Scroll"}}));
    };
    list = dynamic_cast<CTextView*>(test::makeChild(
        tree.main, "ui:textview", "list",
        {{"font-name", "shared::font.base"}, {"text-source", "ui.items"}, {"text-source-single-value", "-1"},
         {"is-read-only", "true"}, {"text-alignment", "left"}, {"text-color", "/Text"},
         {"inner-border", "l3 r3"}, {"is-scrollable", "true"}, {"scroller-width", "8"},
         {"placement", "left"}, {"width", "120"}, {"height", "60"}, {"alignment-v", "top"}},
        nullptr, way));
    if (bar) bar->imageSet = test::scrollerImages();
    layout();
  }
  ~ListWindow() {
    if (bar) bar->imageSet = nullptr;
    SetMainEventLoop(nullptr);
  }
  void layout() {
    tree.layoutAt(scale);
    CRunLoop::current()->runPending();
  }
  double listOffset() const { return list->getArea()->var(CViewArea::kOffsetY); }
  double listRatio() const { return list->getArea()->var(CViewArea::kRatioY); }
  // A mouse event at pixel y along the bar, the pointer moved there.
  std::string mouse(const char* event, double y) {
    const CViewRect& t = bar->lastTotal;
    const double x = t.width / 2;
    test::pointerAt(tree.data->hid, (t.x + x) / scale, (t.y + y) / scale);
    CAttrMap d = test::pointerData(x, y);
    std::string out = test::takeMessage(bar->runEvent(CString(event), d));
    CRunLoop::current()->runPending();
    return out;
  }

  double scale;
  test::CPaintTree tree{{"Back", "Text", "Scroll", "ScrollEdge"},
                        {{"width", "160"}, {"height", "80"}, {"color", "Back"}},
                        "test:fill-view",
                        test::addPalette};
  textfixtures::CTextWorld world;
  CTextView* list = nullptr;
  CObject* strip = nullptr;
  CScrollerBar* bar = nullptr;
};

TEST(ScrollerList, DragAndWheelScrollTheTextList) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ListWindow w(scale);
    ASSERT_NE(w.bar, nullptr);
    ASSERT_EQ(w.list->getScrollerBar(), w.bar);
    // The bar took the list's window: twenty lines do not fit in 60 units.
    ASSERT_LT(w.listRatio(), 1.0);
    EXPECT_NEAR(w.bar->ratio(), w.listRatio(), 1e-12);
    EXPECT_EQ(w.bar->offset(), 0.0);
    const double l = w.bar->length();
    EXPECT_EQ(l, 60.0 * scale);

    // Drag the thumb down by 0.2 of the bar: the list follows by 0.2 of its content.
    const double grab = (w.bar->thumbPos() + w.bar->thumbLen() / 2) * l;
    ASSERT_EQ(w.mouse("mouse-press", grab), "");
    ASSERT_EQ(w.bar->pressedPart(), CScrollerBar::kThumb);
    ASSERT_EQ(w.mouse("mouse-move", grab + 0.1 * l), "");
    ASSERT_EQ(w.mouse("mouse-move", grab + 0.2 * l), "");
    ASSERT_EQ(w.mouse("mouse-release", grab + 0.2 * l), "");
    EXPECT_NEAR(w.bar->offset(), 0.2, 1e-9);
    EXPECT_NEAR(w.listOffset(), 0.2, 1e-9);
    w.layout();  // the list's own report after the move leaves the window where it is
    EXPECT_NEAR(w.bar->offset(), 0.2, 1e-9);

    // A wheel notch down on the list (delta -1) moves it on by half its visible fraction.
    const CViewArea* a = w.list->getArea();
    const double half = 0.5 * a->clipRect.height / a->totalRect.height;
    CAttrMap wheel;
    wheel.findOrInsert(CString("delta"))->value.setDouble(-1.0);
    ASSERT_EQ(test::takeMessage(w.list->runEvent(CString("mouse-wheel"), wheel)), "");
    EXPECT_NEAR(w.listOffset(), 0.2 + half, 1e-9);
    EXPECT_NEAR(w.bar->offset(), 0.2 + half, 1e-9);

    w.layout();
    test::paintCells(w.tree.main, 0, 0);
    NSView* view = test::copyCells(w.tree.main, scale);
    const test::CPicture picture = test::pictureOf(view);
    const std::string stem = "scroller-list-scale" + std::to_string(int(scale));
    const std::filesystem::path reference = std::filesystem::path(ZUN_SCROLLER_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(picture, view, reference.string(), 1, stem + "_err.png"), "");
    objc_release(view);
  }
}

}  // namespace
}  // namespace zun
