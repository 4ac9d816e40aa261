// Frames: the nine-piece layout (borders shared out when the corners do not fit, the
// caption gap, the fixed frame, the tile phase), what is drawn with corners only or
// without borders, and the opaqueness of the flat fill. Pieces are solid images, so a
// pixel is either the view's colour or the primed background.

#include <gtest/gtest.h>

#include <map>

#include "CFrame.h"
#include "CSectorMap.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

const CPixel32 kBackground{10, 20, 30, 255};

struct Rect {
  int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rect& r) {
  return o << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}

class Frames : public testing::Test {
protected:
  CFrame* frame(CAttrList attrs, int16_t cw, int16_t ch, double scale = 1.0, double layerScale = 1.0) {
    auto* f = dynamic_cast<CFrame*>(tree.make(tree.main, "ui:frame-base", "f", attrs));
    tree.giveImages(f, makeFrameSet(cw, ch, 30, 10, layerScale));
    tree.layoutAt(scale);
    EXPECT_TRUE(f->prepareForPaint());
    tree.data->runPrepareJobs(0);
    return f;
  }
  Rect piece(CFrame* f, int c, int r) {
    const CRect32& k = f->getRegion(f->pieceRegion(c, r))->rect;
    const CRect32& o = f->getRegion(1)->rect;
    return Rect{k.x - o.x, k.y - o.y, k.width, k.height};
  }
  // The frame painted on the primed canvas of the whole window.
  void paint(CFrame* f) {
    target.resize(200, 100, false);
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x) target.at(x, y) = kBackground;
    CRenderSector cell;
    cell.currentTarget = &target;
    cell.windowRect = CRect32{0, 0, 200, 100};
    cell.localRect = cell.windowRect;
    cell.clipRect = cell.localRect;
    ox = f->getRegion(1)->rect.x;
    oy = f->getRegion(1)->rect.y;
    if (!CViewRegion::clipToSector(*f->getRegion(0), cell, cell.clipRect)) return;
    f->paint(cell);
  }
  // Relative to the frame's origin.
  bool lit(int32_t x, int32_t y) const {
    x += ox;
    y += oy;
    if (x < 0 || y < 0 || x >= target.width || y >= target.height) return false;
    const CPixel32& p = target.at(x, y);
    return p.red != kBackground.red || p.green != kBackground.green || p.blue != kBackground.blue;
  }

  CControlTree tree;
  CLinearBitmap target;
  int32_t ox = 0, oy = 0;
};

TEST_F(Frames, CornersWiderThanTheFrameShareTheWidth) {
  CFrame* f = frame({{"placement", "left"}, {"width", "20"}, {"height", "10"}, {"color", "Panel"},
                     {"has-borders", "true"}},
                    12, 4);
  EXPECT_TRUE(f->hasVisiblePieces());
  EXPECT_EQ(piece(f, 0, 0), (Rect{0, 0, 10, 4}));
  EXPECT_EQ(piece(f, 2, 0), (Rect{10, 0, 10, 4}));
  EXPECT_EQ(piece(f, 1, 0).w, 0);
  EXPECT_EQ(piece(f, 1, 2).w, 0);
  paint(f);
  // Corners of 10 x 4 at each end, the side edges between them; nothing beyond 20.
  EXPECT_TRUE(lit(0, 0) && lit(9, 3) && lit(10, 0) && lit(19, 9));
  EXPECT_FALSE(lit(20, 0));
}

TEST_F(Frames, CaptionOpensAGapInTheTopEdge) {
  CView* caption = dynamic_cast<CView*>(
      tree.make(tree.main, "test:note", "caption", {{"placement", "overlay"}, {"width", "30"}, {"height", "10"}}));
  CFrame* f = frame({{"placement", "top"}, {"width", "full-simple"}, {"height", "40"}, {"color", "Panel"},
                     {"has-borders", "true"}, {"path-caption", "^caption"}},
                    12, 4);
  // An empty title: one unbroken top edge.
  EXPECT_EQ(piece(f, 1, 0), (Rect{12, 0, 176, 4}));
  EXPECT_EQ(piece(f, 3, 0).w, 0);
  ASSERT_EQ(caption->setAttr(CString("title"), CString("Group"), true), nullptr);
  ASSERT_EQ(caption->sendEvent(CString("title-changed"), false), nullptr);
  tree.runPending();
  ASSERT_TRUE(f->prepareForPaint());
  // Gap of 30 + 2 * 5 = 40 pixels, centred on the middle column (centre 100).
  const Rect left = piece(f, 1, 0), right = piece(f, 3, 0);
  EXPECT_EQ(right.x - (left.x + left.w), 40);
  EXPECT_EQ(left.x + left.w + 20, 100);
  EXPECT_EQ(left.w, right.w);
  tree.data->runPrepareJobs(0);
  paint(f);
  EXPECT_TRUE(lit(79, 0));
  EXPECT_FALSE(lit(80, 0));
  EXPECT_FALSE(lit(119, 0));
  EXPECT_TRUE(lit(120, 0));
}

TEST_F(Frames, CornersOnlyAndTheCentreFill) {
  struct Case {
    const char* center;
    bool filled;
  } cases[] = {{"true", true}, {"false", false}};
  for (const Case& k : cases) {
    CFrame* f = frame({{"placement", "left"}, {"width", "60"}, {"height", "40"}, {"color", "Panel"},
                       {"has-corners-only", "true"}, {"has-center", k.center}},
                      8, 6);
    paint(f);
    EXPECT_TRUE(lit(0, 0) && lit(59, 0) && lit(0, 39) && lit(59, 39)) << k.center;
    EXPECT_FALSE(lit(30, 0)) << "top edge never drawn";
    EXPECT_FALSE(lit(0, 20)) << "left edge never drawn";
    EXPECT_EQ(lit(30, 20), k.filled) << k.center;
    f->destroy();
  }
}

TEST_F(Frames, FlatFillAndItsOpaqueness) {
  CFrame* f = frame({{"placement", "left"}, {"width", "60"}, {"height", "40"}, {"color", "Panel"}}, 8, 6);
  paint(f);
  EXPECT_TRUE(lit(0, 0) && lit(59, 39) && lit(30, 20));
  EXPECT_FALSE(lit(60, 0));
  CColorRamp* ramp = f->colorTable->getColor(0);
  ASSERT_NE(ramp, nullptr);
  struct Case {
    double opacity, opaqueness;
  } cases[] = {{1.0, 1.0}, {0.995, 1.0}, {0.99, 0.0}, {0.5, 0.0}};
  for (const Case& k : cases) {
    ramp->opacity = k.opacity;
    EXPECT_TRUE(f->prepare());
    EXPECT_EQ(f->getOpaqueness(), k.opaqueness) << k.opacity;
  }
  ramp->opacity = 1.0;
}

TEST_F(Frames, FixedFrameSurroundsTheVisiblePart) {
  CView* box = dynamic_cast<CView*>(
      tree.make(tree.main, "ui:view", "box", {{"placement", "left"}, {"width", "100"}, {"height", "40"}}));
  auto* f = dynamic_cast<CFrame*>(tree.make(box, "ui:frame-base", "f",
                                            {{"placement", "left"}, {"width", "200"}, {"height", "40"},
                                             {"color", "Panel"}, {"has-borders", "true"}, {"is-fixed-frame", "true"}}));
  tree.giveImages(f, makeFrameSet(8, 6));
  tree.layoutAt(1.0);
  ASSERT_TRUE(f->prepareForPaint());
  EXPECT_EQ(piece(f, 2, 0), (Rect{92, 0, 8, 6})) << "the right corner at the visible edge";
  EXPECT_EQ(piece(f, 1, 0), (Rect{8, 0, 84, 6}));
}

TEST_F(Frames, TextureOffsetShiftsTheTiles) {
  int32_t x[2] = {0, 0};
  const char* offsets[2] = {"0", "3"};
  for (int i = 0; i < 2; ++i) {
    CFrame* f = frame({{"placement", "left"}, {"width", "60"}, {"height", "40"}, {"color", "Panel"},
                       {"has-borders", "true"}, {"textured-background-offset-x", offsets[i]}},
                      8, 6, 1.5);
    x[i] = f->piecePosition(1, 0)[0];
    f->destroy();
  }
  EXPECT_EQ(x[1] - x[0], 5) << "round(3 x 1.5)";
}

TEST_F(Frames, TinyFrameLaysOutNothing) {
  CFrame* f = frame({{"placement", "left"}, {"width", "0.05"}, {"height", "40"}, {"color", "Panel"},
                     {"has-borders", "true"}},
                    8, 6);
  EXPECT_FALSE(f->hasVisiblePieces());
  paint(f);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) ASSERT_FALSE(lit(x - ox, y - oy));
}

// Pieces whose layers are drawn at a 16th of their size: corners of 128 x 96 pixels cover
// 8 x 6 points, the edge and centre pieces (1 pixel across) under one pixel. Each of those
// is drawn once where it starts instead of tiled along its edge (tiling by a step of 0
// pixels would never reach the far corner, and the painter would draw nothing at all): the
// top edge between the corners shows exactly one lit column, 6 points high.
TEST_F(Frames, PiecesUnderOnePixelAreDrawnOnce) {
  CFrame* f = frame({{"placement", "left"}, {"width", "60"}, {"height", "40"}, {"color", "Panel"},
                     {"has-borders", "true"}, {"has-center", "true"}},
                    128, 96, 1.0, 16.0);
  paint(f);
  std::map<int32_t, int32_t> topEdge;  // lit pixels per column between the corners
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 8; x < 52; ++x)
      if (lit(x, y)) ++topEdge[x];
  ASSERT_EQ(topEdge.size(), 1u);
  EXPECT_EQ(topEdge.begin()->first, 8);
  EXPECT_EQ(topEdge.begin()->second, 6);
  // The corners themselves are whole.
  for (auto [x, y] : {std::pair{0, 0}, {7, 5}, {52, 0}, {59, 39}}) EXPECT_TRUE(lit(x, y)) << x << "," << y;
}

}  // namespace
