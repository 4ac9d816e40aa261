// Painting: the worker count from processors and cost, the dirty rectangle widened to
// whole points, the cut rectangles, the render tick before and after the first paint,
// the copied rectangle, the first-paint log and layer set-up, and covered views.

#include <gtest/gtest.h>

#include <regex>

#include "CSectorMap.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using test::CPaintEditor;

TEST(WindowPaint, WorkersFromProcessorsAndCost) {
  const std::pair<int, int> processors[] = {{1, 0}, {2, 0},  {3, 1},  {4, 1},  {6, 2},
                                            {8, 2}, {10, 3}, {16, 5}, {24, 8}, {64, 8}};
  for (auto [n, expected] : processors)
    EXPECT_EQ(CWindowRenderer::maxPaintWorkers(n), expected) << n << " processors";
  struct Case {
    uint64_t cost;
    int32_t max, expected;
  } costs[] = {{300000, 8, 1}, {299999, 8, 0}, {899999, 8, 1}, {900000, 8, 2},
               {300000, 0, 0}, {10000000, 2, 2}, {0, 8, 0}};
  for (const Case& c : costs)
    EXPECT_EQ(CWindowRenderer::paintWorkers(c.cost, c.max), c.expected) << c.cost;
}

TEST(WindowPaint, DirtyRectangleWidenedToWholePoints) {
  struct Case {
    double scale, x, width;
    CRect32 expected;
  } cases[] = {
      {2.0, 3.2, 4.7, {2, 10, 6, 2}},      // 3.2 ... 7.9 -> 2 ... 8
      {1.0, 3.2, 4.7, {3, 10, 5, 1}},      // -> 3 ... 8
      {2.0, 95.0, 20.0, {94, 10, 6, 2}},   // cut at the extent (100)
      {2.0, 130.0, 5.0, {130, 10, 0, 0}},  // outside: empty at the widened corner
  };
  for (const Case& c : cases) {
    CSectorMap map;
    map.scale = c.scale;
    map.extent = CRect32{0, 0, 100, 100};
    map.pendingDirty = CViewRect{c.x, 10.4, c.width, 0.5};
    const CRect32 r = CWindowRenderer::alignDirtyRect(map);
    SCOPED_TRACE(c.x);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(WindowPaint, SubtractLeavesTheUncoveredStrips) {
  struct Case {
    CRect32 a, b;
    int pieces;
    int64_t area;  // a's area minus the overlap
  } cases[] = {
      {{0, 0, 10, 10}, {3, 4, 2, 2}, 4, 96},    {{0, 0, 10, 10}, {20, 0, 5, 5}, 1, 100},
      {{0, 0, 10, 10}, {-5, -5, 30, 30}, 0, 0}, {{0, 0, 10, 10}, {5, -5, 30, 30}, 1, 50},
      {{0, 0, 10, 10}, {0, 0, 10, 5}, 1, 50},   {{0, 0, 10, 10}, {10, 0, 5, 5}, 1, 100},
  };
  for (const Case& c : cases) {
    CArray<CRect32, 8> out;
    CWindowRenderer::subtractRect(c.a, c.b, out);
    EXPECT_EQ(out.count(), c.pieces);
    int64_t area = 0;
    for (const CRect32& r : out) {
      area += int64_t(r.width) * r.height;
      // No piece overlaps b, and every piece lies in a.
      EXPECT_FALSE(r.x < c.b.x + c.b.width && c.b.x < r.x + r.width && r.y < c.b.y + c.b.height &&
                   c.b.y < r.y + r.height);
      EXPECT_TRUE(r.x >= c.a.x && r.y >= c.a.y && r.x + r.width <= c.a.x + c.a.width &&
                  r.y + r.height <= c.a.y + c.a.height);
    }
    EXPECT_EQ(area, c.area);
  }
}

TEST(WindowPaint, TicksWaitForTheFirstPaint) {
  test::CaptureConsole console;
  CPaintEditor editor;
  CWindowRenderer* w = editor.window;
  ASSERT_NE(w, nullptr);
  editor.data->frameTime = 0.0;
  editor.tick();
  EXPECT_GT(editor.data->frameTime, 0.0);  // the clock moved
  EXPECT_EQ(w->paintCount, 0u);
  EXPECT_FALSE(editor.content()->needsDisplay());
  console.lines.clear();
  editor.paintAll();
  EXPECT_EQ(w->paintCount, 1u);
  EXPECT_TRUE(editor.content()->wantsLayer());
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(console.lines[0],
                               std::regex(R"(First render time: \d+\.\d{4} s @ \d+\.\d{4} s // ui\.main\.window)")))
      << console.lines[0];
  editor.paintAll();
  EXPECT_EQ(console.lines.size(), 1u);  // once per window
  // A view that changes is drawn at the next tick, through the platform's redraw.
  editor.main->sectorMap->pendingDirty = CViewRect{0, 0, 0, 0};
  editor.main->invalidate();
  editor.tick();
  EXPECT_EQ(w->paintCount, 3u);
  // A frame waiting for the tick is applied there, and nothing is redrawn.
  w->nativeFramePending = true;
  editor.main->invalidate();
  editor.tick();
  EXPECT_FALSE(w->nativeFramePending);
  EXPECT_EQ(w->paintCount, 3u);
}

TEST(WindowPaint, CopiedRectangleAtPixelRatio2) {
  CPaintEditor editor(false, 2.0);
  CWindowRenderer* w = editor.window;
  editor.paintAll();
  ASSERT_EQ(w->scaleRecord()->pixelRatio, 2.0);
  CAttrMap event;
  for (auto [k, v] : {std::pair{"x", 10.0}, {"y", 10.0}, {"width", 20.0}, {"height", 20.0}})
    event.findOrInsert(CString(k))->value.setDouble(v);
  ASSERT_EQ(test::takeMessage(w->runEvent(CString("paint"), event)), "");
  EXPECT_EQ(w->lastCopyRect.x, 20);
  EXPECT_EQ(w->lastCopyRect.y, 20);
  EXPECT_EQ(w->lastCopyRect.width, 40);
  EXPECT_EQ(w->lastCopyRect.height, 40);
  // United with the pending rectangle widened to whole points: 101.2 ... 111.2 -> 100 ... 112.
  w->getRootView()->sectorMap->pendingDirty = CViewRect{101.2, 50, 10, 10};
  ASSERT_EQ(test::takeMessage(w->runEvent(CString("paint"), event)), "");
  EXPECT_EQ(w->lastCopyRect.x, 20);
  EXPECT_EQ(w->lastCopyRect.y, 20);
  EXPECT_EQ(w->lastCopyRect.width, 92);
  EXPECT_EQ(w->lastCopyRect.height, 40);
}

TEST(WindowPaint, ACoveredViewIsNotPaintedButThePixelsAreTheSame) {
  // "cover" (opaque) hides part of "under"; when it does not count as opaque nothing is cut.
  std::vector<uint8_t> cut, uncut;
  for (bool occlusion : {true, false}) {
    CPaintEditor editor;
    if (!occlusion) {
      CObject* c = editor.root->findObject(CString("ui.main.stage.cover"));
      ASSERT_NE(c, nullptr);
      CError::free(c->setAttr(CString("is-opaque"), CString("false"), true));
    }
    editor.paintAll();
    (occlusion ? cut : uncut) = editor.pixels();
    // The cover's opaque rectangle (it lives in its total region) is what cuts "under".
    int covering = 0;
    for (CRenderSector* cell : editor.main->sectorMap->sectors)
      for (int32_t i = 0; i < cell->drawList.count(); ++i)
        if (cell->opaqueRects[i].width > 0) ++covering;
    EXPECT_EQ(covering > 0, occlusion);
  }
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut, uncut);
}

}  // namespace
}  // namespace zun
