// View drawing into one render cell: the opacity layer, the morph cross-fade, region
// fills and clips, image draw lists with tiling, graph set-up and axis lines. Expected
// pixels come from the ramps' shades and the blend rule a + (b - a) * alpha / 32768,
// within 1 per channel and blend (the canvas rounds its fixed-point blend its own way).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CImageSet.h"
#include "CLinearBitmapDC.h"
#include "CSectorMap.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "support/ViewPaintSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

const CPixel32 kBackground{10, 20, 30, 255};

// "test:draw-recorder": a fill view that notes the colour state of every draw.
class CDrawRecorder : public CFillView {
public:
  static CObject* create() { return poolNew<CDrawRecorder>(); }
  void draw(CRenderSector& sector) override {
    states.push_back(sector.colorState);
    CFillView::draw(sector);
  }
  std::vector<int32_t> states;
};

// A compiled one-layer image: width x height coverage pixels, lit where lit(x, y).
template <typename F>
CImage* coverageImage(int32_t width, int32_t height, int32_t slot, F lit) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) pixels[size_t(y * width + x)] = lit(x, y) ? 255 : 0;
  auto* image = poolNew<CImage>();
  auto* layer = poolNew<CImageLayer>();
  layer->setPixels(slot, width, height, 0, 0, 0, 0, 0, 1, -1, pixels.data(), 8, 1.0, 0.0);
  layer->compile(pixels.data(), 8);
  image->layers.add(layer);
  return image;
}

int channelDistance(const CPixel32& a, const CPixel32& b) {
  return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

CPixel32 mix(const CPixel32& under, const CPixel32& over, double opacity) {
  auto one = [&](uint8_t u, uint8_t o) {
    return uint8_t(std::lround(u + (o - u) * std::round(opacity * 32768.0) / 32768.0));
  };
  return CPixel32{one(under.red, over.red), one(under.green, over.green), one(under.blue, over.blue),
                  255};
}

class ViewDraw : public testing::Test {
protected:
  void SetUp() override {
    static const bool registered = [] {
      static const CCreatorEntry kTypes[] = {
          {"test:draw-recorder", &CDrawRecorder::create, &CView::registerHandlers},
          {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)registered;
    target.resize(60, 40, false);
    cell.currentTarget = &target;
    cell.windowRect = CRect32{0, 0, 60, 40};
    cell.localRect = CRect32{0, 0, 60, 40};
    cell.clipRect = cell.localRect;
    prime();
  }
  void prime() {
    for (int32_t y = 0; y < target.height; ++y)
      for (int32_t x = 0; x < target.width; ++x) target.at(x, y) = kBackground;
  }
  CDrawRecorder* recorder(CAttrList attrs) {
    auto* v = static_cast<CDrawRecorder*>(tree.add(tree.main, "test:draw-recorder", "v", attrs));
    tree.layoutAt(1.0);
    return v;
  }
  // A morph from the plain look to "hover" standing at progress p.
  void morph(CView* v, double p) {
    CViewStateData* d = v->ensureStateData();
    d->current.colorState = CString();
    d->morphTarget.colorState = CString("hover");
    d->isMorphing = true;
    d->morphProgress = p;
  }
  CPixel32 shade(const char* name) {
    return tree.palette->getColor(CString(name), 0.0)->shades[255];
  }

  CPaintTree tree{{"Panel", "Knob", "Knob_hover", "Disabled", "DisabledText"},
                  {{"width", "60"}, {"height", "40"}},
                  "ui:view"};
  CLinearBitmap target;
  CRenderSector cell;
};

TEST_F(ViewDraw, OpacityLayer) {
  struct Case {
    const char* opacity;
    bool throughScratch;
  } cases[] = {{"1", false}, {"0.99", false}, {"0.98", true}, {"0.5", true}};
  for (const Case& k : cases) {
    CDrawRecorder* v = recorder({{"color", "Knob"}, {"opacity", k.opacity}});
    prime();
    cell.opacityScratch.resize(0, 0, false);
    cell.clipRect = cell.localRect;
    ASSERT_TRUE(v->prepareForPaint());
    v->paint(cell);
    EXPECT_EQ(cell.currentTarget, &target) << k.opacity;
    EXPECT_EQ(cell.opacityScratch.width > 0, k.throughScratch) << k.opacity;
    const CPixel32 want =
        k.throughScratch ? mix(kBackground, shade("Knob"), std::atof(k.opacity)) : shade("Knob");
    EXPECT_LE(channelDistance(target.at(30, 20), want), 1) << k.opacity;
    v->destroy();
  }
}

TEST_F(ViewDraw, MorphCrossFade) {
  struct Case {
    double progress;
    const char* opacity;
    std::vector<int32_t> drawn;  // 0 = the plain look, 1 = "hover"
  } cases[] = {{0.005, "1", {0}}, {0.995, "1", {1}}, {0.5, "1", {0, 1}}, {0.3, "0.5", {0, 1}}};
  for (const Case& k : cases) {
    CDrawRecorder* v = recorder({{"color", "Knob"}, {"opacity", k.opacity}});
    morph(v, k.progress);
    ASSERT_TRUE(v->prepareForPaint());
    const int32_t hover = v->colorTable->findState(CString("hover"));
    ASSERT_GE(hover, 0);
    prime();
    v->paint(cell);
    std::vector<int32_t> drawn;
    for (int32_t s : v->states) drawn.push_back(s == hover ? 1 : 0);
    EXPECT_EQ(drawn, k.drawn) << k.progress;
    // A over the cell at 1 - p, then B over that at p, all at the layer's opacity.
    const CPixel32 a = shade("Knob"), b = shade("Knob_hover");
    CPixel32 inner = kBackground;
    if (1 - k.progress > 0.01) inner = mix(inner, a, 1 - k.progress);
    if (k.progress > 0.01) inner = mix(inner, b, k.progress);
    const double o = std::atof(k.opacity);
    const CPixel32 want = o < 0.99 ? mix(kBackground, inner, o) : inner;
    EXPECT_LE(channelDistance(target.at(5, 5), want), 3) << k.progress;
    v->destroy();
  }
}

TEST_F(ViewDraw, RegionsFillsAndHighlight) {
  CDrawRecorder* v = recorder({{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}, {"color", "Knob"}});
  const CPixel32 knob = shade("Knob");
  ASSERT_TRUE(v->prepareForPaint());
  // Index 1 fills the cell's current clip, whatever it is.
  cell.clipRect = CRect32{40, 30, 5, 5};
  v->fillRegion(cell, 1, v->getRamp(cell, 0), 255);
  EXPECT_EQ(channelDistance(target.at(42, 32), knob), 0);
  EXPECT_EQ(channelDistance(target.at(39, 32), kBackground), 0);
  // Region 0 clipped to the cell: outside the view nothing.
  prime();
  cell.clipRect = cell.localRect;
  v->fillRegion(cell, 0, v->getRamp(cell, 0), 255);
  EXPECT_EQ(channelDistance(target.at(30, 10), knob), 0);
  EXPECT_EQ(channelDistance(target.at(30, 25), kBackground), 0);
  // A region of the view that lies in another cell draws nothing here.
  const int32_t r = v->addRegion();
  v->setRegionRect(r, 2.4, 3.6, 10.0, 4.0);
  const CViewRegion* region = v->getRegion(r);
  EXPECT_EQ((std::vector<int32_t>{region->rect.x, region->rect.y, region->rect.width,
                                  region->rect.height}),
            (std::vector<int32_t>{2, 4, 10, 4}));
  prime();
  CRenderSector far;
  far.currentTarget = &target;
  far.windowRect = CRect32{240, 0, 60, 40};
  far.clipRect = CRect32{0, 0, 60, 40};
  v->fillRegion(far, r, v->getRamp(far, 0), 255);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(channelDistance(target.at(x, y), kBackground), 0);
  // Drawn disabled: the disabled colour replaces the ramp.
  EXPECT_EQ(CViewTree::set(v, "is-disabled", "true"), "");
  ASSERT_TRUE(v->prepareForPaint());
  EXPECT_TRUE(v->drawnDisabled);
  v->fillRegion(cell, 1, v->getRamp(cell, 0), 255);
  EXPECT_EQ(channelDistance(target.at(1, 1), shade("Disabled")), 0);
  // The debug area XORs region 1 in the cell.
  EXPECT_EQ(CViewTree::set(v, "is-disabled", "false"), "");
  EXPECT_EQ(CViewTree::set(v, "debug-area", "true"), "");
  prime();
  ASSERT_TRUE(v->prepareForPaint());
  ASSERT_TRUE(CViewRegion::clipToSector(*v->getRegion(0), cell, cell.clipRect));  // as the painter does
  v->paint(cell);
  const CPixel32 x = target.at(3, 3);
  EXPECT_EQ((std::vector<int>{x.red, x.green, x.blue}),
            (std::vector<int>{knob.red ^ 255, knob.green ^ 255, knob.blue ^ 255}));
  EXPECT_EQ(channelDistance(target.at(3, 30), kBackground), 0);
}

TEST_F(ViewDraw, ImagesTiledFromTheCellEdge) {
  CaptureConsole console;
  CImageSet set;
  // Tile 40 x 4 with one lit column, at 15.
  set.setImage(0, coverageImage(40, 4, 0, [](int32_t x, int32_t) { return x == 15; }));
  set.setImage(1, coverageImage(6, 3, 0, [](int32_t, int32_t) { return true; }));
  set.ranges.findOrInsert(CString("two"))->value = CImageSet::CRange{1, 1};
  CDrawRecorder* v = recorder({{"color", "Knob"}});
  v->imageSet = &set;
  ASSERT_TRUE(v->prepareForPaint());
  CImageDrawList list;
  v->prepareImage(list, 0, false, 0, nullptr, 1.0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.tileWidth, 40);
  EXPECT_EQ(list.tileHeight, 4);
  tree.data->runPrepareJobs(0);
  // A cell whose left edge is at 100; the image placed at x = 10: tiles start at 90.
  CRenderSector shifted;
  shifted.currentTarget = &target;
  shifted.windowRect = CRect32{100, 0, 60, 40};
  shifted.clipRect = CRect32{0, 0, 60, 40};
  v->drawImage(shifted, list, 10, 0, 1, true, false);
  std::vector<int32_t> lit;
  for (int32_t x = 0; x < 60; ++x)
    if (channelDistance(target.at(x, 1), kBackground) != 0) lit.push_back(x);
  EXPECT_EQ(lit, (std::vector<int32_t>{5, 45}));
  // Tiled down as well: rows every 4 pixels to the bottom of the cell.
  prime();
  v->drawImage(shifted, list, 10, 2, 1, true, true);
  for (int32_t y = 0; y < 40; ++y) EXPECT_NE(channelDistance(target.at(5, y), kBackground), 0) << y;

  // Relative numbers: the view's range, or base 0 (logged) for a range the set lacks.
  double w = 0, h = 0;
  EXPECT_EQ(CViewTree::set(v, "image-set-range", "two"), "");
  v->getImageSize(0, true, w, h, true);
  EXPECT_EQ(std::vector<double>({w, h}), std::vector<double>({6, 3}));
  EXPECT_EQ(CViewTree::set(v, "image-set-range", "none"), "");
  v->prepareImage(list, 0, true, 0, nullptr, 1.0);
  EXPECT_EQ(list.tileWidth, 40);
  EXPECT_EQ(console.lines, std::vector<std::string>{"Range not found <none>"});
  v->prepareImage(list, 2, false, 0, nullptr, 1.0);
  EXPECT_EQ(list.count, 0);
  tree.data->runPrepareJobs(0);

  // Aligned in a region: right, centre, left.
  EXPECT_EQ(CViewTree::set(v, "image-set-range", ""), "");
  const int32_t r = v->addRegion();
  v->setRegionRect(r, 0, 0, 21, 11);
  struct Case {
    int32_t h, v;
    int32_t x, y;
  } cases[] = {{1, 1, 15, 8}, {0, 0, 8, 4}, {-1, -1, 0, 0}};
  for (const Case& k : cases) {
    int32_t point[2] = {-99, -99};
    v->getAlignedImageCoords(1, false, k.h, k.v, r, point);
    EXPECT_EQ(std::vector<int32_t>({point[0], point[1]}), std::vector<int32_t>({k.x, k.y}));
  }
  console.lines.clear();
  int32_t untouched[2] = {-7, -7};
  v->getAlignedImageCoords(9, false, 0, 0, 0, untouched);
  EXPECT_EQ(untouched[0], -7);
  EXPECT_EQ(console.lines, std::vector<std::string>{"getAlignedImageCoords CLIP 0 // ui.main.v"});
  v->imageSet = nullptr;
}

TEST_F(ViewDraw, ImageSetAttribute) {
  CDrawRecorder* v = recorder({});
  // A missing object, or one that holds no image set, is the look-up's error.
  for (const char* path : {"ui.nothing", "ui.win"}) {
    EXPECT_NE(CViewTree::set(v, "image-set", path), "") << path;
    EXPECT_EQ(v->imageSet, nullptr) << path;
  }
  EXPECT_EQ(CViewTree::set(v, "image-set", ""), "");
  EXPECT_EQ(v->imageSet, nullptr);
}

TEST_F(ViewDraw, AxisLines) {
  CDrawRecorder* v = recorder({{"color", "Knob"}});
  ASSERT_TRUE(v->prepareForPaint());
  const CColorRamp* ramp = v->getRamp(cell, 0);
  struct Case {
    int32_t alpha;
    bool draws;
  } cases[] = {{128, false}, {129, true}, {32768, true}};
  for (const Case& k : cases) {
    // White (a shade past 255) on black: the faintest line drawn still moves a channel.
    for (int32_t x = 0; x < 60; ++x) target.at(x, 7) = CPixel32{0, 0, 0, 255};
    v->drawAxisLine(cell, 50, 7, 3, 7, ramp, 256, k.alpha / 32768.0);
    EXPECT_EQ(target.at(20, 7).red > 0, k.draws) << k.alpha;
  }
  // Clipped to the cell's clip; a row outside it draws nothing; a shade past 255 is white.
  prime();
  cell.clipRect = CRect32{10, 0, 20, 20};
  v->drawAxisLine(cell, 12, 30, 12, 2, ramp, 255, 1.0);
  v->drawAxisLine(cell, 0, 5, 59, 5, ramp, 300, 1.0);
  v->drawAxisLine(cell, 0, 25, 59, 25, ramp, 255, 1.0);
  std::vector<int32_t> row;
  for (int32_t x = 0; x < 60; ++x)
    if (channelDistance(target.at(x, 5), CPixel32{255, 255, 255, 255}) == 0) row.push_back(x);
  ASSERT_EQ(row.size(), 20u);
  EXPECT_EQ(row.front(), 10);
  EXPECT_EQ(row.back(), 29);
  EXPECT_EQ(channelDistance(target.at(15, 25), kBackground), 0);
  EXPECT_EQ(channelDistance(target.at(12, 2), shade("Knob")), 0);
  EXPECT_EQ(channelDistance(target.at(12, 19), shade("Knob")), 0);
  EXPECT_EQ(channelDistance(target.at(12, 1), kBackground), 0);
  EXPECT_EQ(channelDistance(target.at(12, 20), kBackground), 0);
}

TEST_F(ViewDraw, GraphRoutines) {
  CDrawRecorder* v = recorder({{"placement", "top"}, {"width", "full-simple"}, {"height", "30"}, {"draw-opacity", "0.5"}});
  const CGraphPoint points[3] = {{0, 0}, {10, 10}, {20, 5}};
  struct Case {
    int32_t count;
    bool plain, columns, filled;
    CGraphRenderer want;
  } cases[] = {
      {1, true, false, false, nullptr},
      {3, true, false, false, drawGraphLines},
      {3, true, true, false, drawGraphColumnLine},
      {3, true, true, true, fillGraphGradient},
      {3, false, false, false, nullptr},  // no brush
  };
  for (const Case& k : cases) {
    CGraphFill graph;
    graph.points = points;
    graph.count = k.count;
    graph.opacity = 0.8;
    v->setupGraphFill(graph, k.plain, k.columns, k.filled, 7, 0.25, 0.75, 0.4);
    EXPECT_EQ(graph.render, k.want) << k.count << k.plain << k.columns << k.filled;
    EXPECT_DOUBLE_EQ(graph.opacity, 0.4);
    if (k.want == fillGraphGradient) {
      EXPECT_EQ(std::vector<double>({graph.scale, graph.offset, graph.edgeFactor,
                                     graph.splitFactor, graph.split}),
                std::vector<double>({30, 0, 0.25, 0.75, 0.4}));
      EXPECT_EQ(graph.alphaTable, 7u);
    }
  }
}

}  // namespace
