// Painters: the picture's alignment, crop, tiling and compact size; the spotlight's
// falloff (against the rational curve and e^-t), geometry and blend; the gradient's
// factors and colours; the colour fill; and the mouse-move notifier's forwarding.
// Tolerances: falloff values to the digits quoted (1e-4 / 1e-5 / 1e-15), blended bytes
// within 2 of the closed form (the blend truncates).

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "CColorFill.h"
#include "CDynamicPalette.h"
#include "CGradientBase.h"
#include "CMouseMoveNotifier.h"
#include "CPicture.h"
#include "CSectorMap.h"
#include "CSpotlightBase.h"
#include "CWindowSharedData.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

// A whole-window cell over a canvas of one colour.
struct Canvas {
  Canvas(int32_t w, int32_t h, CPixel32 fill) {
    bitmap.resize(w, h, false);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) bitmap.at(x, y) = fill;
    cell.currentTarget = &bitmap;
    cell.windowRect = CRect32{0, 0, w, h};
    cell.localRect = cell.windowRect;
    cell.clipRect = cell.localRect;
  }
  void draw(CView* v) {
    cell.clipRect = cell.localRect;
    if (CViewRegion::clipToSector(*v->getRegion(0), cell, cell.clipRect)) v->draw(cell);
  }
  CLinearBitmap bitmap;
  CRenderSector cell;
};

std::vector<int> rgb(const CPixel32& p) {
  return {p.red, p.green, p.blue};
}

// --- Picture -----------------------------------------------------------------------------

TEST(Picture, AlignmentInTheRegion) {
  struct Case {
    const char *h, *v;
    int32_t x, y;
  } cases[] = {{"center", "center", 35, 15}, {"left", "top", 0, 0}, {"", "", 0, 0},
               {"middle", "bottom", 0, 30}, {"right", "center", 70, 15}};
  for (const Case& k : cases) {
    CControlTree tree;
    auto* p = dynamic_cast<zun::CPicture*>(tree.make(
        tree.main, "ui:picture", "p",
        {{"placement", "top"}, {"width", "100"}, {"height", "40"}, {"pic-alignment-h", k.h}, {"pic-alignment-v", k.v}}));
    tree.giveImages(p, makeImageSet({{0, 30, 10}}, {}));
    tree.layoutAt(1.0);
    const CRect32& origin = p->getRegion(1)->rect;
    EXPECT_EQ((std::vector<int32_t>{p->positionX() - origin.x, p->positionY() - origin.y}),
              (std::vector<int32_t>{k.x, k.y}))
        << k.h << "/" << k.v;
  }
}

TEST(Picture, CropTrimsTheRegion) {
  struct Case {
    const char* crop;
    bool ownRegion;
    int32_t left, width;
  } cases[] = {{"0", false, 0, 100}, {"L10", true, 10, 90}, {"l10 r5", true, 10, 85}, {"", true, 0, 100}};
  for (const Case& k : cases) {
    CControlTree tree;
    auto* p = dynamic_cast<zun::CPicture*>(tree.make(
        tree.main, "ui:picture", "p", {{"placement", "top"}, {"width", "100"}, {"height", "40"}, {"crop", k.crop}}));
    tree.giveImages(p, makeImageSet({{0, 30, 10}}, {}));
    tree.layoutAt(1.0);
    EXPECT_EQ(p->pictureRegion() != 1, k.ownRegion) << k.crop;
    const CRect32& whole = p->getRegion(1)->rect;
    const CRect32& r = p->getRegion(p->pictureRegion())->rect;
    EXPECT_EQ(r.x - whole.x, k.left) << k.crop;
    EXPECT_EQ(r.width, k.width) << k.crop;
    EXPECT_EQ(p->positionX() - whole.x, k.left) << k.crop;
  }
}

TEST(Picture, TilesAcrossFromAnAlignmentTarget) {
  CControlTree tree;
  tree.make(tree.main, "ui:view", "spacer", {{"placement", "left"}, {"width", "40"}, {"height", "40"}});
  CView* anchor = dynamic_cast<CView*>(
      tree.make(tree.main, "ui:view", "anchor", {{"placement", "left"}, {"width", "30"}, {"height", "40"}}));
  auto* p = dynamic_cast<zun::CPicture*>(
      tree.make(tree.main, "ui:picture", "p",
                {{"placement", "overlay"}, {"width", "100"}, {"height", "full-simple"}, {"color", "Panel"},
                 {"pic-alignment-target", "^anchor"}, {"pic-alignment-v", "center"}, {"crop", "0"}, {"is-tiling-x", "true"}}));
  CImageSet* set = makeImageSet({{0, 30, 10, 25}}, {});
  tree.giveImages(p, set);
  anchor->imageSet = set;
  tree.layoutAt(1.0);
  // The anchor may be laid out after the picture: align again once both are placed.
  ASSERT_EQ(p->handleViewAreaUpdate(p->lastTotal, p->lastClip), nullptr);
  const int32_t left = p->getRegion(1)->rect.x;
  ASSERT_EQ(p->positionX() - anchor->getRegion(1)->rect.x, 0)
;
  ASSERT_TRUE(p->prepareForPaint());
  tree.data->runPrepareJobs(0);
  Canvas canvas(200, 100, CPixel32{0, 0, 0, 255});
  canvas.draw(p);
  // Copies at 40 - 30k relative to the anchor's left edge; lit column 25 of each copy.
  std::vector<int32_t> litColumns;
  const int32_t row = p->positionY();
  for (int32_t x = 0; x < 200; ++x)
    if (canvas.bitmap.at(x, row).red != 0) litColumns.push_back(x - left);
  const int32_t start = p->positionX() - left;
  std::vector<int32_t> want;
  for (int32_t copy = start - 60; copy < 100; copy += 30)
    if (copy + 25 >= 0 && copy + 25 < 100) want.push_back(copy + 25);
  EXPECT_EQ(litColumns, want);
}

// An image whose layer is drawn at a 64th of its size (30 x 640 pixels cover 0.47 x 10
// points) is under one pixel wide at scales 1 and 2. A picture tiling it across and down
// draws it once across (tiling by a step of 0 pixels would never reach the far edge, and
// the painter would draw nothing at all) and tiles it down: one lit column, full height.
TEST(Picture, ImageUnderOnePixelIsDrawnOnceAcross) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CControlTree tree;
    auto* p = dynamic_cast<zun::CPicture*>(
        tree.make(tree.main, "ui:picture", "p",
                  {{"placement", "left"}, {"width", "100"}, {"height", "full-simple"}, {"color", "Panel"},
                   {"crop", "0"}, {"is-tiling-x", "true"}, {"is-tiling-y", "true"}}));
    tree.giveImages(p, makeImageSet({{0, 30, 640, -1, 64.0}}, {}));
    tree.layoutAt(scale);
    ASSERT_TRUE(p->prepareForPaint());
    tree.data->runPrepareJobs(0);
    Canvas canvas(int32_t(200 * scale), int32_t(100 * scale), CPixel32{0, 0, 0, 255});
    canvas.draw(p);
    std::map<int32_t, int32_t> litPerColumn;
    for (int32_t y = 0; y < canvas.bitmap.height; ++y)
      for (int32_t x = 0; x < canvas.bitmap.width; ++x)
        if (canvas.bitmap.at(x, y).red != 0) ++litPerColumn[x];
    ASSERT_EQ(litPerColumn.size(), 1u);
    EXPECT_EQ(litPerColumn.begin()->first, p->getRegion(1)->rect.x);
    EXPECT_EQ(litPerColumn.begin()->second, canvas.bitmap.height);
  }
}

TEST(Picture, CompactSizeIsTheUnscaledImage) {
  CControlTree tree;
  auto* p = dynamic_cast<zun::CPicture*>(
      tree.make(tree.main, "ui:picture", "p", {{"placement", "top"}, {"width", "100"}, {"height", "40"}}));
  tree.giveImages(p, makeImageSet({{0, 30, 10}, {1, 12, 7}}, {{"Small", 1, 1}}));
  tree.layoutAt(2.0);
  ASSERT_EQ(p->updateCompactSize(), nullptr);
  EXPECT_EQ(p->getAttrDouble("compact-width"), 30.0);
  EXPECT_EQ(p->getAttrDouble("compact-height"), 10.0);
  EXPECT_EQ(CControlTree::run(p, "set-state"), "");  // harmless without data
  ASSERT_EQ(p->setAttr(CString("image-set-range"), CString("Small"), true), nullptr);
  ASSERT_EQ(p->updateCompactSize(), nullptr);
  EXPECT_EQ(p->getAttrDouble("compact-width"), 12.0);
  EXPECT_EQ(p->getAttrDouble("compact-height"), 7.0);
}

// --- Spotlight ---------------------------------------------------------------------------

TEST(Spotlight, FalloffCurve) {
  struct Case {
    int32_t i;
    double want, tolerance;
  } cases[] = {{0, 1.0, 1e-15}, {10, 0.4961, 1e-4}, {50, 0.03057, 1e-5}, {100, 0.0017196962734455372, 1e-15}};
  for (const Case& k : cases) EXPECT_NEAR(CSpotlightBase::falloff(k.i), k.want, k.tolerance) << k.i;
  // Within 2 % of e^-t over the table (t = 0.07 i), where the values matter.
  for (int32_t i = 0; i <= 40; ++i)
    EXPECT_NEAR(CSpotlightBase::falloff(i), std::exp(-0.07 * i), 0.02 * std::exp(-0.07 * i) + 1e-3) << i;
  EXPECT_NEAR(CSpotlightBase::tableIndex(320.0 * 320.0, 320.0), 32.142857, 1e-6);
}

struct SpotTree {
  explicit SpotTree(CAttrList attrs, const char* rootWidth = "400", double scale = 1.0)
      : tree({{"width", rootWidth}, {"height", "200"}}) {
    tree.make(tree.main, "ui:view", "spacer", {{"placement", "left"}, {"width", "200"}, {"height", "full-simple"}});
    spot = dynamic_cast<CSpotlightBase*>(tree.make(tree.main, "ui:spotlight-base", "spot", attrs));
    tree.layoutAt(scale);
    spot->prepare();
  }
  CControlTree tree;
  CSpotlightBase* spot = nullptr;
};

TEST(Spotlight, GeometryFromPercentagesAndUnits) {
  SpotTree t({{"placement", "left"}, {"width", "100"}, {"height", "full-simple"}, {"color", "SpotlightColor"},
              {"brightness", "1.0"}, {"use-window-size-center", "true"}, {"center-x", "30%"}, {"center-y", "20%"},
              {"offset-x", "-75%"}, {"radius", "320"}},
             "1000");
  ASSERT_EQ(t.spot->lastTotal.x, 200.0);
  EXPECT_DOUBLE_EQ(t.spot->centerX(), 150.0);
  EXPECT_DOUBLE_EQ(t.spot->lastTotal.x + t.spot->centerX(), 350.0);
  EXPECT_DOUBLE_EQ(t.spot->centerY(), 40.0);
  EXPECT_DOUBLE_EQ(t.spot->radius(), 320.0);
  SpotTree twice({{"placement", "left"}, {"width", "100"}, {"height", "full-simple"}, {"radius", "320"},
                  {"center-x", "abc"}},
                 "400", 2.0);
  EXPECT_DOUBLE_EQ(twice.spot->radius(), 640.0);
  EXPECT_DOUBLE_EQ(twice.spot->centerX(), 0.0) << "not a number counts as 0";
}

TEST(Spotlight, BlendTowardTheSpotColour) {
  SpotTree t({{"placement", "left"}, {"width", "200"}, {"height", "full-simple"}, {"color", "SpotlightColor"},
              {"brightness", "1.0"}, {"center-x", "100"}, {"center-y", "100"}, {"radius", "40"}});
  const CPixel32 spot = t.tree.palette->getColor(CString("SpotlightColor"), 0.0)->shades[255];
  EXPECT_EQ(t.spot->tableAt(0), 32768.0);
  Canvas canvas(400, 200, CPixel32{0, 0, 0, 255});
  canvas.draw(t.spot);
  EXPECT_EQ(rgb(canvas.bitmap.at(300, 100)), rgb(spot)) << "the centre takes the spot colour";
  // At the radius t = 2.25: about e^-2.25 of the way; far away the last entry.
  const double atRadius = std::exp(-2.25);
  EXPECT_NEAR(canvas.bitmap.at(340, 100).red, spot.red * atRadius, 2.0);
  EXPECT_NEAR(canvas.bitmap.at(300, 199).red, spot.red * 0.0017196962734455372, 1.0);
  EXPECT_EQ(canvas.bitmap.at(300, 100).alpha, 255);
}

TEST(Spotlight, NothingToDrawAndClampedPeak) {
  struct Case {
    const char *radius, *color, *brightness;
    bool drawn;
  } cases[] = {{"0", "SpotlightColor", "1", false},   {"-5", "SpotlightColor", "1", false},
               {"40", "NoSuchColour", "1", true},     {"40", "SpotlightColor", "0", false},
               {"40", "SpotlightColor", "2.5", true}};
  for (const Case& k : cases) {
    SpotTree t({{"placement", "left"}, {"width", "200"}, {"height", "full-simple"}, {"color", k.color},
                {"brightness", k.brightness}, {"center-x", "100"}, {"center-y", "100"}, {"radius", k.radius}});
    Canvas canvas(400, 200, CPixel32{0, 0, 0, 255});
    canvas.draw(t.spot);
    EXPECT_EQ(canvas.bitmap.at(300, 100).red != 0, k.drawn) << k.radius << " " << k.color << " " << k.brightness;
    EXPECT_LE(t.spot->tableAt(0), 32768.0);
    if (std::string(k.brightness) == "2.5") {
      const CPixel32 spot = t.tree.palette->getColor(CString("SpotlightColor"), 0.0)->shades[255];
      EXPECT_EQ(rgb(canvas.bitmap.at(300, 100)), rgb(spot)) << "no wrap above full strength";
    }
  }
}

// --- Gradient ----------------------------------------------------------------------------

TEST(Gradient, MultiplierFactorsPerRow) {
  EXPECT_EQ(CGradientBase::rowFactor(1.0, 1.2, 1.0, 0.0, 0.5), 65536);
  EXPECT_EQ(CGradientBase::rowFactor(1.0, 1.2, 1.0, 0.5, 0.5), 72089);
  EXPECT_EQ((200 * 72089) >> 16, 219);
  EXPECT_EQ(CGradientBase::rowFactor(1.0, -5.0, 1.0, 0.5, 1.0), 0) << "clamped at 0";
  CControlTree tree;
  auto* g = dynamic_cast<CGradientBase*>(tree.make(
      tree.main, "ui:gradient-base", "g",
      {{"placement", "top"}, {"width", "full-simple"}, {"height", "100"}, {"mult-top", "1.0"}, {"mult-center", "1.2"},
       {"mult-bottom", "1.0"}, {"draw-opacity", "0.5"}}));
  tree.layoutAt(1.0);
  Canvas canvas(200, 100, CPixel32{200, 240, 10, 77});
  canvas.draw(g);
  EXPECT_EQ(rgb(canvas.bitmap.at(5, 0)), (std::vector<int>{200, 240, 10}));
  EXPECT_EQ(rgb(canvas.bitmap.at(5, 50)), (std::vector<int>{219, 255, 10}));
  EXPECT_EQ(canvas.bitmap.at(5, 50).alpha, 77);
}

TEST(Gradient, ColourModeAndEdgeCases) {
  EXPECT_EQ(CGradientBase::rowChannel(0, 255, 0, 0.25), 128);
  struct Case {
    const char *opacity, *height;
    bool drawn;
  } cases[] = {{"1", "100", true}, {"0", "100", false}, {"1", "0", false}};
  for (const Case& k : cases) {
    CControlTree tree;
    auto* g = dynamic_cast<CGradientBase*>(tree.make(
        tree.main, "ui:gradient-base", "g",
        {{"placement", "top"}, {"width", "full-simple"}, {"height", k.height}, {"is-rgb-mode", "true"},
         {"color-top", "0xff0000"}, {"color-center", "0"}, {"color-bottom", "#0000ff"}, {"draw-opacity", k.opacity}}));
    tree.layoutAt(1.0);
    Canvas canvas(200, 100, CPixel32{9, 9, 9, 9});
    canvas.draw(g);
    if (!k.drawn) {
      EXPECT_EQ(rgb(canvas.bitmap.at(5, 0)), (std::vector<int>{9, 9, 9})) << k.opacity << k.height;
      continue;
    }
    EXPECT_EQ(rgb(canvas.bitmap.at(5, 0)), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(canvas.bitmap.at(5, 50)), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(canvas.bitmap.at(5, 99).blue, 250) << "t = 0.99";
    EXPECT_EQ(canvas.bitmap.at(5, 50).alpha, 255);
  }
}

// --- Colour fill -------------------------------------------------------------------------

// A ramp built into the fill (as the colour picker builds its hue) wins over the colour.
TEST(ColorFill, ColourOpacityAndWhite) {
  struct Case {
    const char *color, *opacity;
    bool built;  // the fill's own ramp built in red 200
    int want;    // red of the filled pixel; -1: the palette's Panel
  } cases[] = {{"Panel", "1", false, -1}, {"", "1", false, 255}, {"Panel", "0.003", false, 9},
               {"Panel", "1", true, 200},  {"", "1", true, 200}};
  for (const Case& k : cases) {
    CControlTree tree;
    auto* f = dynamic_cast<CColorFill*>(tree.make(
        tree.main, "ui:color-fill", "fill",
        {{"placement", "top"}, {"width", "full-simple"}, {"height", "50"}, {"color", k.color}, {"draw-opacity", k.opacity}}));
    ASSERT_NE(f, nullptr);
    if (k.built) CColor::buildShadeRamp(f->ownRamp(), 200, 40, 0, 0.5, 1.0, 0.0);
    tree.layoutAt(1.0);
    ASSERT_TRUE(f->prepareForPaint());
    Canvas canvas(200, 100, CPixel32{9, 9, 9, 255});
    canvas.draw(f);
    const int want = k.want >= 0 ? k.want : tree.palette->getColor(CString("Panel"), 0.0)->shades[255].red;
    EXPECT_EQ(canvas.bitmap.at(10, 10).red, want) << k.color << " " << k.opacity << " " << k.built;
    EXPECT_EQ(canvas.bitmap.at(10, 60).red, 9) << "outside the view";
  }
}

// --- Mouse-move notifier -----------------------------------------------------------------

TEST(MouseMoveNotifier, ForwardsToTargetAndParent) {
  CControlTree tree;
  CView* parent = dynamic_cast<CView*>(
      tree.make(tree.main, "test:note", "parent", {{"placement", "top"}, {"width", "100"}, {"height", "40"}}));
  tree.make(tree.main, "test:note", "target", {{"placement", "top"}, {"width", "100"}, {"height", "40"}});
  auto* n = tree.make(parent, "ui:mouse-move-notifier", "n",
                      {{"placement", "overlay"}, {"target-view", "^^target"}, {"is-send-to-parent", "true"},
                       {"mouse-enter-event", "readout-enter"}, {"mouse-press-event", "mouse-press"}});
  EXPECT_EQ(CControlTree::run(n, "mouse-press", {{"x", "12"}, {"button", "1"}}), "");
  EXPECT_EQ(CControlTree::run(n, "mouse-enter"), "");
  EXPECT_EQ(CControlTree::run(n, "mouse-move", {{"x", "3"}}), "");
  std::vector<std::string> order;
  for (const auto& s : CNoteView::seen()) order.push_back(s.view + ":" + s.event);
  EXPECT_EQ(order, (std::vector<std::string>{"parent:mouse-press", "target:mouse-press", "parent:mouse-enter",
                                             "target:readout-enter", "parent:mouse-move"}));
  ASSERT_GE(CNoteView::seen().size(), 2u);
  EXPECT_EQ(CNoteView::seen()[1].data, (std::map<std::string, std::string>{{"button", "1"}, {"x", "12"}}));

  // A failing parent stops the target.
  CNoteView::seen().clear();
  CNoteView::failing() = {"mouse-enter"};
  EXPECT_NE(CControlTree::run(n, "mouse-enter"), "");
  ASSERT_EQ(CNoteView::seen().size(), 1u);
  EXPECT_EQ(CNoteView::seen()[0].view, "parent");
}

TEST(MouseMoveNotifier, UnresolvedOrSelfTargetIsSkipped) {
  CControlTree tree;
  for (const char* target : {"^nothing", "."}) {
    auto* n = tree.make(tree.main, "ui:mouse-move-notifier", target[0] == '.' ? "self" : "lost",
                        {{"placement", "overlay"}, {"target-view", target}, {"mouse-press-event", "mouse-press"},
                         {"mouse-enter-event", "mouse-enter"}});
    EXPECT_EQ(CControlTree::run(n, "mouse-press", {{"x", "1"}}), "") << target;
    EXPECT_EQ(CControlTree::run(n, "mouse-enter"), "") << target;
  }
  EXPECT_TRUE(CNoteView::seen().empty());
}

}  // namespace
