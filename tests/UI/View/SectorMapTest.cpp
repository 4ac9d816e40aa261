// The paint-cell grid of a window: cell sizes per scale and orientation, what a resize
// marks dirty, the cell lookup of hit testing, and the z-ordered view lists of a cell.

#include <gtest/gtest.h>

#include "CLinearBitmapDC.h"
#include "CSectorMap.h"
#include "support/ViewTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

std::vector<uint32_t> dirtyKeys(CSectorMap& map) {
  std::vector<uint32_t> keys;
  for (auto& node : map.dirtySectors) keys.push_back(node.key);
  return keys;
}

void place(CTestView* view, double x, double y, double w, double h) {
  view->getArea()->clipRect = CViewRect{x, y, w, h};
  view->getArea()->isEffectivelyVisible = true;
}

TEST(SectorMap, GridPerScaleAndOrientation) {
  struct Case {
    double width, height, scale;
    int32_t unit, cellWidth, cellHeight;
    uint32_t columns, rows;
    int32_t lastWidth, lastHeight;
  } cases[] = {
      {1000, 600, 1.0, 1, 240, 144, 5, 5, 40, 24},
      {241, 144, 1.0, 1, 240, 144, 2, 1, 1, 144},
      {300, 800, 1.0, 1, 144, 240, 3, 4, 12, 80},
      {1000, 600, 2.0, 2, 240, 144, 5, 5, 40, 24},
      {1000, 600, 1.5, 15, 240, 150, 5, 4, 40, 150},
      {1000, 600, 1.25, 125, 250, 250, 4, 3, 250, 100},
      {1000, 600, 2.5, 25, 250, 150, 4, 4, 250, 150},
      {1000, 600, 1.75, 175, 350, 175, 3, 4, 300, 75},
  };
  for (const Case& k : cases) {
    CSectorMap map;
    map.resize(nullptr, k.width, k.height, k.scale);
    SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " @" << k.scale);
    EXPECT_EQ(map.unit, k.unit);
    EXPECT_EQ(map.cellWidth, k.cellWidth);
    EXPECT_EQ(map.cellHeight, k.cellHeight);
    ASSERT_EQ(map.columns, k.columns);
    ASSERT_EQ(map.rows, k.rows);
    CRenderSector* last = map.sectorAt(map.columns - 1, map.rows - 1);
    EXPECT_EQ(last->localRect.width, k.lastWidth);
    EXPECT_EQ(last->localRect.height, k.lastHeight);
    EXPECT_EQ(map.sectorAt(0, 0)->localRect.width, map.columns > 1 ? k.cellWidth : k.lastWidth);
    EXPECT_EQ(last->canvas->width, k.cellWidth);
    EXPECT_EQ(last->canvas->gridUnit, k.unit);
    EXPECT_EQ(last->windowRect.x, int32_t(map.columns - 1) * k.cellWidth);
    EXPECT_EQ(map.dirtySectors.count(), int32_t(k.columns * k.rows));
    EXPECT_EQ(map.extent.width % k.unit, 0);
    EXPECT_GE(map.extent.width, int32_t(k.width));
  }
}

TEST(SectorMap, ResizeMarksOnlyWhatChanged) {
  CSectorMap map;
  map.resize(nullptr, 1000, 600, 1.0);
  std::vector<CRenderSector*> before(map.sectors.begin(), map.sectors.end());
  map.dirtySectors.clear();
  map.pendingDirty = CViewRect{};

  map.resize(nullptr, 1000, 600, 1.0);
  EXPECT_TRUE(map.dirtySectors.isEmpty());
  EXPECT_EQ(map.pendingDirty.width, 0.0);

  map.resize(nullptr, 1100, 600, 1.0);
  EXPECT_EQ(std::vector<CRenderSector*>(map.sectors.begin(), map.sectors.end()), before);
  std::vector<uint32_t> expected;
  for (uint32_t r = 0; r < 5; ++r) expected.push_back((r << 16) | 4);
  EXPECT_EQ(dirtyKeys(map), expected);
  for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(map.sectorAt(4, r)->localRect.width, 140);
  EXPECT_EQ(map.pendingDirty.x, 960);
  EXPECT_EQ(map.pendingDirty.width, 140);
  EXPECT_EQ(map.pendingDirty.height, 600);

  // A new column keeps the old cells by position; a portrait window rebuilds all.
  map.resize(nullptr, 1300, 600, 1.0);
  EXPECT_EQ(map.columns, 6u);
  EXPECT_EQ(map.sectorAt(0, 0), before[0]);
  EXPECT_EQ(map.dirtySectors.count(), 30);
  map.resize(nullptr, 300, 800, 1.0);
  EXPECT_EQ(map.cellWidth, 144);
}

TEST(SectorMap, RangesOfRectangles) {
  CSectorMap map;
  map.resize(nullptr, 1000, 600, 1.0);
  struct Case {
    CViewRect rect;
    int32_t c0, c1, r0, r1;
  } cases[] = {
      {{-50, 0, 60, 10}, 0, 0, 0, 0},
      {{0, 0, 240, 144}, 0, 0, 0, 0},
      {{0, 0, 240.5, 144}, 0, 1, 0, 0},
      {{239.5, 143.5, 1, 1}, 0, 1, 0, 1},
      {{900, 500, 5000, 5000}, 3, 4, 3, 4},
      {{0, 0, 1e-6, 100}, 0, -1, 0, -1},
  };
  for (const Case& k : cases) {
    const CSectorRange r = map.getSectorRange(k.rect);
    EXPECT_EQ((std::vector<int32_t>{r.firstColumn, r.lastColumn, r.firstRow, r.lastRow}),
              (std::vector<int32_t>{k.c0, k.c1, k.r0, k.r1}))
        << k.rect.x << "," << k.rect.y << " " << k.rect.width << "x" << k.rect.height;
  }
  map.dirtySectors.clear();
  map.pendingDirty = CViewRect{};
  CViewTree t;
  map.invalidateRect(CViewRect{10, 10, 1e-6, 50}, t.main);
  EXPECT_TRUE(map.dirtySectors.isEmpty());
  EXPECT_EQ(map.pendingDirty.width, 0.0);
}

class SectorMapViews : public testing::Test {
protected:
  void SetUp() override {
    place(t.main, 0, 0, 1000, 600);
    a = t.add(t.main, "a", {{"hint", "A"}});
    b = t.add(t.main, "b", {});
    c = t.add(b, "c", {});
    place(a, 200, 100, 100, 100);   // columns 0-1, rows 0-1
    place(b, 230, 100, 40, 40);     // columns 0-1, row 0
    place(c, 225, 105, 14.8, 10);   // column 0, row 0, up to x 239.8
    map.resize(t.main, 1000, 600, 1.0);
  }
  std::vector<CViewBasePlacement*> level(uint32_t column, uint32_t row) {
    // Drawing order: levels by ascending z key, entries in list order.
    std::vector<CViewBasePlacement*> views;
    for (auto& level : map.sectorAt(column, row)->levels)
      views.insert(views.end(), level.value.begin(), level.value.end());
    return views;
  }
  CViewTree t;
  CTestView* a = nullptr;
  CTestView* b = nullptr;
  CTestView* c = nullptr;
  CSectorMap map;
};

TEST_F(SectorMapViews, CellsListViewsInTreeOrder) {
  EXPECT_EQ(level(0, 0), (std::vector<CViewBasePlacement*>{t.main, a, b, c}));
  EXPECT_EQ(level(1, 0), (std::vector<CViewBasePlacement*>{t.main, a, b}));
  EXPECT_EQ(level(1, 1), (std::vector<CViewBasePlacement*>{t.main, a}));
  EXPECT_EQ(level(3, 3), (std::vector<CViewBasePlacement*>{t.main}));
}

TEST_F(SectorMapViews, FindViewAt) {
  EXPECT_EQ(map.findViewAt(0, false, 230, 110), c);
  EXPECT_EQ(map.findViewAt(0, false, 250, 110), b);
  // Half a pixel before the column boundary looks in column 1, where c is not listed,
  // though c's rectangle holds the point.
  EXPECT_EQ(map.findViewAt(0, false, 239.5, 110), b);
  EXPECT_EQ(map.findViewAt(0, false, 280, 110), a);
  EXPECT_EQ(map.findViewAt(0, false, -1, 110), nullptr);
  EXPECT_EQ(map.findViewAt(0, false, 1000, 110), nullptr);
  // Mode 1 climbs to a view with a hint; no hint on the way up finds nothing here.
  CViewTree::set(b, "hint", "B");
  EXPECT_EQ(map.findViewAt(1, false, 230, 110), b);
  EXPECT_EQ(map.findViewAt(1, false, 280, 110), a);
  // A decorative view with a hint is found only when searching for hints.
  c->decorative = true;
  CViewTree::set(c, "hint", "C");
  EXPECT_EQ(map.findViewAt(0, false, 230, 110), b);
  EXPECT_EQ(map.findViewAt(1, false, 230, 110), c);
  // Click-through, hidden and transparent views are passed over.
  CViewTree::set(b, "is-click-through", "true");
  EXPECT_EQ(map.findViewAt(0, true, 250, 110), a);
  EXPECT_EQ(map.findViewAt(0, false, 250, 110), b);
  a->effectiveOpacity = 0.0;
  EXPECT_EQ(map.findViewAt(0, false, 280, 110), t.main);
  a->getArea()->isEffectivelyVisible = false;
  EXPECT_EQ(map.findViewAt(0, false, 280, 110), t.main);
}

TEST_F(SectorMapViews, MovingRemovingAndHiding) {
  map.dirtySectors.clear();
  // Within the same cells: listed once, both rectangles dirty the cell.
  map.updateViewArea(c, CViewRect{225, 105, 14.8, 10}, CViewRect{220, 100, 10, 10});
  EXPECT_EQ(level(0, 0), (std::vector<CViewBasePlacement*>{t.main, a, b, c}));
  EXPECT_EQ(dirtyKeys(map), std::vector<uint32_t>{0});
  // To another cell: added there, removed from the old one.
  place(c, 500, 300, 10, 10);
  map.updateViewArea(c, CViewRect{220, 100, 10, 10}, CViewRect{500, 300, 10, 10});
  EXPECT_EQ(level(0, 0), (std::vector<CViewBasePlacement*>{t.main, a, b}));
  EXPECT_EQ(level(2, 2), (std::vector<CViewBasePlacement*>{t.main, c}));
  EXPECT_EQ(dirtyKeys(map), (std::vector<uint32_t>{0, (2u << 16) | 2}));

  // Removing where the view's level does not exist leaves the cell clean.
  map.dirtySectors.clear();
  CTestView* other = t.add(t.main, "o", {{"z-index", "5"}});
  map.removeView(other, CViewRect{0, 0, 100, 100});
  EXPECT_TRUE(map.dirtySectors.isEmpty());
  map.removeView(b, CViewRect{230, 100, 40, 40});
  EXPECT_EQ(level(1, 0), (std::vector<CViewBasePlacement*>{t.main, a}));
  EXPECT_EQ(dirtyKeys(map), (std::vector<uint32_t>{0, 1}));

  // Hiding: every cell marked, caches holding the view emptied, levels kept.
  map.dirtySectors.clear();
  map.sectorAt(1, 1)->cacheList.add(a);
  map.sectorAt(2, 2)->cacheList.add(c);
  EXPECT_TRUE(map.containsView(map.sectorAt(1, 1), a));
  map.onViewShown(CViewRect{0, 0, 1000, 600}, a);
  EXPECT_EQ(map.dirtySectors.count(), 25);
  EXPECT_TRUE(map.sectorAt(1, 1)->cacheList.isEmpty());
  EXPECT_FALSE(map.sectorAt(2, 2)->cacheList.isEmpty());
  EXPECT_EQ(level(1, 1), (std::vector<CViewBasePlacement*>{t.main, a}));
  EXPECT_EQ(map.sectorAt(1, 1)->dirtyRect.width, 0.0);

  // A dynamic view never empties a cache.
  c->dynamic = true;
  map.invalidateRect(CViewRect{500, 300, 10, 10}, c);
  EXPECT_FALSE(map.sectorAt(2, 2)->cacheList.isEmpty());
  EXPECT_EQ(map.sectorAt(2, 2)->dirtyRect.x, 500.0);
}

}  // namespace
