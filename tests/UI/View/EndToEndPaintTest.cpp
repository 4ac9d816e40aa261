// The painted window end to end, headless, on the calling thread: the description loads
// with its ready events, every view's pixel rectangles match a table worked out from the
// description, and a hover changes the painted colours once the morph has run.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "CLinearBitmapDC.h"
#include "CSectorMap.h"
#include "CViewColorTable.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "support/ViewPaintSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

TEST(EndToEndPaint, LoadsWithReadyEventsChildrenFirst) {
  CaptureConsole console;
  CPaintScene scene;
  ASSERT_EQ(scene.loadError, "");
  ASSERT_NE(scene.main, nullptr);
  EXPECT_EQ(contentReadyCount(scene.window), 1);
  const std::vector<std::string>& paths = CPaintScene::viewPaths();
  std::vector<int> once = scene.readyOrder;
  std::sort(once.begin(), once.end());
  std::vector<int> all(paths.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  EXPECT_EQ(once, all);
  // A view reports after every view below it.
  auto at = [&](int i) {
    return std::find(scene.readyOrder.begin(), scene.readyOrder.end(), i) - scene.readyOrder.begin();
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    for (size_t j = 0; j < paths.size(); ++j) {
      if (paths[j].rfind(paths[i] + ".", 0) == 0) {
        EXPECT_LT(at(int(j)), at(int(i))) << paths[j] << " before " << paths[i];
      }
    }
  }
}

// Region 0 (the visible part) and region 1 (the whole view clipped to it) of every view
// in window pixels at scale 1, worked from the description: the header docks 40 at the
// top, the footer 30 at the bottom, the side panel 140 at the left (inner border 6), the
// row 70 below the header (inner border 5, cells 80 wide with 10 to their right), the
// stage takes the rest (inner border 10), the overlay sits at (330, 130). The list shows
// 276 of its 320 compact units: ratio 0.8625, content 320 high, its fifth item cut at 322.
struct CRectRow {
  const char* path;
  CRect32 clip;
  CRect32 total;
};

const CRectRow kRects[] = {
    {"ui.main", {0, 0, 530, 358}, {0, 0, 530, 358}},
    {"ui.main.header", {0, 0, 530, 40}, {0, 0, 530, 40}},
    {"ui.main.header.title", {8, 8, 160, 24}, {8, 8, 160, 24}},
    {"ui.main.footer", {0, 328, 530, 30}, {0, 328, 530, 30}},
    {"ui.main.footer.strip", {5, 333, 520, 20}, {5, 333, 520, 20}},
    {"ui.main.side", {0, 40, 140, 288}, {0, 40, 140, 288}},
    {"ui.main.side.list", {6, 46, 128, 276}, {6, 46, 128, 276}},
    {"ui.main.side.list.item1", {6, 46, 128, 60}, {6, 46, 128, 60}},
    {"ui.main.side.list.item2", {6, 110, 128, 60}, {6, 110, 128, 60}},
    {"ui.main.side.list.item3", {6, 174, 128, 60}, {6, 174, 128, 60}},
    {"ui.main.side.list.item4", {6, 238, 128, 60}, {6, 238, 128, 60}},
    {"ui.main.side.list.item5", {6, 302, 128, 20}, {6, 302, 128, 20}},
    {"ui.main.row", {140, 40, 390, 70}, {140, 40, 390, 70}},
    {"ui.main.row.cell1", {145, 45, 80, 60}, {145, 45, 80, 60}},
    {"ui.main.row.cell2", {235, 45, 80, 60}, {235, 45, 80, 60}},
    {"ui.main.row.cell3", {325, 45, 80, 60}, {325, 45, 80, 60}},
    {"ui.main.row.cell4", {415, 45, 80, 60}, {415, 45, 80, 60}},
    {"ui.main.stage", {140, 110, 390, 218}, {140, 110, 390, 218}},
    {"ui.main.stage.picture", {150, 120, 120, 198}, {150, 120, 120, 198}},
    {"ui.main.overlay", {330, 130, 120, 70}, {330, 130, 120, 70}},
};

std::vector<int32_t> values(const CRect32& r) {
  return {r.x, r.y, r.width, r.height};
}

TEST(EndToEndPaint, RectanglesMatchTheTable) {
  CPaintScene scene;
  ASSERT_EQ(scene.loadError, "");
  layoutWindow(scene.main, 1.0);
  ASSERT_EQ(std::size(kRects), CPaintScene::viewPaths().size());
  for (const CRectRow& row : kRects) {
    CView* v = scene.view(row.path);
    ASSERT_NE(v, nullptr) << row.path;
    EXPECT_EQ(values(v->getRegion(0)->rect), values(row.clip)) << row.path;
    EXPECT_EQ(values(v->getRegion(1)->clippedRect), values(row.total)) << row.path;
  }
  EXPECT_NEAR(scene.view("ui.main.side.list")->getAttrDouble("ratio-y"), 276.0 / 320.0, 1e-12);
}

// Hovering a cell morphs it to the hover look: half way the colours are mixed, after the
// morph time the cell paints exactly in the hover colours.
TEST(EndToEndPaint, HoverChangesThePaintedColourAfterTheMorph) {
  CPaintScene scene;
  ASSERT_EQ(scene.loadError, "");
  layoutWindow(scene.main, 1.0);
  CView* cell = scene.view("ui.main.row.cell2");
  auto* palette = dynamic_cast<test::CTestPalette*>(scene.root->findObject(CString("ui.palette")));
  ASSERT_NE(palette, nullptr);
  auto colour = [&](const char* name) { return palette->getColor(CString(name), 0.0)->shades[255]; };
  // The cell's edge (slot 0) and its inside (slot 1, inset 10), in window pixels.
  auto edge = [&] { return scene.main->sectorMap->sectorAt(0, 0)->canvas->at(237, 47); };
  auto inside = [&] { return scene.main->sectorMap->sectorAt(1, 0)->canvas->at(275, 75); };
  auto same = [](const CPixel32& a, const CPixel32& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  ASSERT_EQ(scene.main->sectorMap->cellWidth, 240);
  paintCells(scene.main, 0, 0);
  EXPECT_TRUE(same(edge(), colour("Cell")));
  EXPECT_TRUE(same(inside(), colour("Accent")));

  scene.data->frameTime = 20.0;
  ASSERT_EQ(takeMessage(cell->runEvent(CString("mouse-enter"))), "");
  auto frame = [&](double t) {
    scene.data->frameTime = t;
    ASSERT_EQ(takeMessage(scene.window->sendRender()), "");
  };
  frame(20.1);
  paintCells(scene.main, 0, 0);
  EXPECT_FALSE(same(edge(), colour("Cell")));
  EXPECT_FALSE(same(edge(), colour("Cell_hover")));
  for (double t = 20.125; t < 20.4; t += 0.025) frame(t);
  ASSERT_FALSE(cell->getStateData()->isMorphing);
  paintCells(scene.main, 0, 0);
  EXPECT_TRUE(same(edge(), colour("Cell_hover")));
  EXPECT_TRUE(same(inside(), colour("Accent_hover")));
  // Its neighbour keeps its colours.
  EXPECT_TRUE(same(scene.main->sectorMap->sectorAt(0, 0)->canvas->at(147, 47), colour("Cell")));
}

}  // namespace
