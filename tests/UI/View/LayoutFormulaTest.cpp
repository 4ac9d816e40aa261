// The formulas a rebuild writes: docking runs, alignment inside the slot, overlays and
// scroller strips, inline rows with their extents and alignment, and automatic compact
// sizes. Each case is a small tree laid out by the driver; expected numbers are worked
// out from the formulas.

#include <gtest/gtest.h>

#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "support/ViewTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

using A = CViewArea;

double v(CTestView* view, int index) {
  return view->getArea()->var(index);
}

struct CBox {
  double x, y, width, height;
};

CBox box(CTestView* view) {
  return {v(view, A::kX), v(view, A::kY), v(view, A::kWidth), v(view, A::kHeight)};
}

void expectBox(CTestView* view, CBox want, const char* what) {
  const CBox got = box(view);
  EXPECT_EQ(got.x, want.x) << what << " x";
  EXPECT_EQ(got.y, want.y) << what << " y";
  EXPECT_EQ(got.width, want.width) << what << " width";
  EXPECT_EQ(got.height, want.height) << what << " height";
}

TEST(LayoutFormulas, DockedChildrenTakeTheirSlotsInOrder) {
  CViewTree t("400", "300");
  t.set(t.main, "inner-border", "L10");
  CTestView* left = t.add(t.main, "left", {{"placement", "left"}, {"width", "90"},
                                           {"outer-border", "L4 R6"}, {"height", "50"}});
  CTestView* full = t.add(t.main, "full", {{"placement", "full"}, {"width", "40"},
                                           {"height", "40"}});
  CTestView* top1 = t.add(t.main, "top1", {{"placement", "top"}, {"width", "51"},
                                           {"height", "20"}, {"outer-border", "B2"}});
  CTestView* top2 = t.add(t.main, "top2", {{"placement", "top"}, {"width", "51"},
                                           {"height", "30"}, {"alignment-h", "left"}});
  CTestView* bottom = t.add(t.main, "bottom", {{"placement", "bottom"}, {"width", "100"},
                                               {"height", "25"}, {"alignment-h", "right"}});
  t.layout();
  // Content starts at x 10 and is 390 wide; the left child's outer width is 100.
  EXPECT_EQ(v(left, A::kPlacementX), 10);
  expectBox(left, {14, 125, 90, 50}, "left (centred vertically in 300)");
  EXPECT_EQ(v(full, A::kPlacementX), 110);
  EXPECT_EQ(v(full, A::kPlacementWidth), 290);
  expectBox(full, {235, 130, 40, 40}, "full centred in its slot");
  // A full child consumes nothing: the top child gets the same slot.
  EXPECT_EQ(v(top1, A::kPlacementX), 110);
  EXPECT_EQ(v(top1, A::kPlacementY), 0);
  expectBox(top1, {230, 0, 51, 20}, "top1: round(110 + 119.5)");
  EXPECT_EQ(v(top2, A::kPlacementY), 22);
  EXPECT_EQ(v(top2, A::kPlacementHeight), 278);
  expectBox(top2, {110, 22, 51, 30}, "top2 left-aligned");
  EXPECT_EQ(v(bottom, A::kPlacementHeight), 248);
  expectBox(bottom, {300, 275, 100, 25}, "bottom right-aligned at the bottom");
  // Top and bottom children with the same size modes share the basis of the first of
  // them; the full child took a basis of its own.
  EXPECT_EQ(v(top2, A::kAvailableHeight), 300);
  EXPECT_EQ(v(bottom, A::kAvailableHeight), 300);
  EXPECT_EQ(v(full, A::kAvailableWidth), 290);
  EXPECT_EQ(v(left, A::kAvailableWidth), 390);
  EXPECT_EQ(v(t.main, A::kFlowChildCount), 5);
}

TEST(LayoutFormulas, CentredTopChildRoundsOnce) {
  CViewTree t("100", "100");
  CTestView* c = t.add(t.main, "c", {{"placement", "top"}, {"width", "51"}, {"height", "10"}});
  t.layout();
  EXPECT_EQ(v(c, A::kX), 25);  // round(24.5)
}

TEST(LayoutFormulas, RightChildOfFractionalWidth) {
  CViewTree t("301", "100");
  CTestView* right = t.add(t.main, "right", {{"placement", "right"}, {"width", "compact 50%"},
                                             {"height", "10"}});
  CTestView* after = t.add(t.main, "after", {{"placement", "left"}, {"width", "10"},
                                             {"height", "10"}});
  t.layout();
  EXPECT_EQ(v(right, A::kWidth), 150.5);
  EXPECT_EQ(v(right, A::kX), 150);                 // 301 − round(150.5)
  EXPECT_EQ(v(after, A::kPlacementWidth), 150.5);  // the exact width is taken
}

TEST(LayoutFormulas, OverlaysAndScrollerStrips) {
  CViewTree t("400", "300");
  CTestView* panel = t.add(t.main, "panel", {{"placement", "left"}, {"width", "200"},
                                             {"height", "100"}, {"alignment-v", "top"},
                                             {"inner-border", "5"}, {"outer-border", "L7"},
                                             {"is-scrollable", "true"},
                                             {"scroller-width", "10"},
                                             {"scroller-height", "8"}});
  CTestView* overlay = t.add(panel, "overlay", {{"placement", "overlay"}, {"width", "full-simple"},
                                                {"height", "20"}, {"outer-border", "L3 T2"}});
  CTestView* window = t.add(panel, "window", {{"placement", "window-overlay"},
                                              {"width", "full-simple"}, {"height", "full-simple"}});
  CTestView* sh = t.add(panel, "sh", {{"placement", "scroller-h"}, {"width", "full-simple"},
                                      {"height", "8"}});
  CTestView* sv = t.add(panel, "sv", {{"placement", "scroller-v"}, {"width", "10"},
                                      {"height", "full-simple"}});
  CTestView* sp = t.add(panel, "sp", {{"placement", "scroller-p"}, {"width", "10"},
                                      {"height", "8"}});
  t.layout();
  expectBox(panel, {7, 0, 200, 100}, "panel");
  // The overlay's slot is the panel's content without the inner border: for a scrolled
  // panel the content beside the scroller strip.
  EXPECT_EQ(v(overlay, A::kPlacementX), 7);
  EXPECT_EQ(v(overlay, A::kPlacementWidth), 190);
  expectBox(overlay, {10, 2, 187, 20}, "overlay");
  expectBox(window, {0, 0, 400, 300}, "window overlay takes the root's box");
  expectBox(sh, {7, 92, 190, 8}, "scroller-h leaves the vertical strip free");
  expectBox(sv, {197, 0, 10, 92}, "scroller-v leaves the horizontal strip free");
  expectBox(sp, {197, 92, 10, 8}, "scroller-p in the corner");
}

TEST(LayoutFormulas, MatchTakesTheMatchedBox) {
  CViewTree t("400", "300");
  CTestView* target = t.add(t.main, "target", {{"placement", "top"}, {"width", "120"},
                                               {"height", "30"}, {"outer-border", "L5 T6"},
                                               {"alignment-h", "left"}});
  CTestView* m = t.add(t.main, "m", {{"placement-match", "main.target"}, {"placement", "match"},
                                     {"width", "10"}});
  t.layout();
  expectBox(m, box(target), "match");
  EXPECT_EQ(box(m).x, 5);
  // The matched view goes away: the match keeps its last values, nothing dangles.
  target->destroy();
  t.layout();
  EXPECT_EQ(m->getArea()->matchedArea, nullptr);
  EXPECT_EQ(box(m).width, 120);
}

TEST(LayoutFormulas, ScrolledContentRectangle) {
  CViewTree t("400", "300");
  CTestView* s = t.add(t.main, "s", {{"placement", "left"}, {"width", "210"}, {"height", "100"},
                                     {"alignment-v", "top"}, {"is-scrollable", "true"},
                                     {"scroller-width", "10"}, {"ratio-x", "0.5"},
                                     {"offset-x", "0.25"}});
  CTestView* c = t.add(s, "c", {{"placement", "top"}, {"width", "full-simple"},
                                {"height", "10"}});
  t.layout();
  // Content twice the visible 200 and half a visible width to the left.
  EXPECT_EQ(v(c, A::kPlacementX), -100);
  EXPECT_EQ(v(c, A::kPlacementWidth), 400);
  EXPECT_EQ(box(c).width, 400);
}

// --- Inline rows -----------------------------------------------------------------------

struct CRowCase {
  const char* what;
  int breakAt;  // 1-based child with is-new-inline-row, 0 for none
  std::vector<std::pair<int, int>> rows;
};

TEST(LayoutFormulas, RowsBreakWhereAChildAsks) {
  const CRowCase cases[] = {
      {"no break", 0, {{0, 4}}},
      {"break on the third", 3, {{0, 1}, {2, 4}}},
      {"break on the first", 1, {{0, 4}}},
  };
  for (const CRowCase& c : cases) {
    CViewTree t("400", "300");
    for (int i = 1; i <= 5; ++i) {
      const std::string name = "c" + std::to_string(i);
      t.add(t.main, name.c_str(), {{"placement", "inline"}, {"width", "20"}, {"height", "10"},
                                   {"is-new-inline-row", i == c.breakAt ? "true" : "false"}});
    }
    t.layout();
    std::vector<std::pair<int, int>> rows;
    for (const A::CInlineRow& r : t.main->getArea()->inlineRows) rows.emplace_back(r.first, r.last);
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

TEST(LayoutFormulas, HiddenChildStillBreaksTheRowTopChildDoesNot) {
  CViewTree t("400", "300");
  t.add(t.main, "a", {{"placement", "inline"}, {"width", "20"}, {"height", "10"}});
  t.add(t.main, "hidden", {{"placement", "inline"}, {"width", "20"}, {"height", "10"},
                           {"is-new-inline-row", "true"}, {"is-hidden", "true"}});
  t.add(t.main, "b", {{"placement", "inline"}, {"width", "20"}, {"height", "10"}});
  t.add(t.main, "top", {{"placement", "top"}, {"width", "20"}, {"height", "10"},
                        {"is-new-inline-row", "true"}});
  t.add(t.main, "c", {{"placement", "inline"}, {"width", "20"}, {"height", "10"}});
  t.layout();
  std::vector<std::pair<int, int>> rows;
  for (const A::CInlineRow& r : t.main->getArea()->inlineRows) rows.emplace_back(r.first, r.last);
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 0}, {2, 4}}));
}

TEST(LayoutFormulas, RowExtentsAndCrossAlignment) {
  CViewTree t("400", "300");
  t.set(t.main, "inline-alignment-v", "top");
  t.set(t.main, "inline-alignment-h", "left");
  CTestView* a = t.add(t.main, "a", {{"placement", "inline"}, {"width", "20"}, {"height", "20"}});
  CTestView* b = t.add(t.main, "b", {{"placement", "inline"}, {"width", "30"}, {"height", "30"},
                                     {"outer-border", "L2 R3"}});
  CTestView* c = t.add(t.main, "c", {{"placement", "inline"}, {"width", "balanced"},
                                     {"height", "25"}, {"alignment-v", "bottom"}});
  t.layout();
  const A::CInlineRow& row = t.main->getArea()->inlineRows[0];
  const CViewAreaExprStore* s = t.main->getArea()->getStore();
  EXPECT_EQ(s->value(row.crossExtent), 30);
  EXPECT_EQ(s->value(row.naturalCrossExtent), 30);
  // The balanced child counts in mainExtent, not in the natural one.
  const double cw = v(c, A::kWidth);
  EXPECT_EQ(s->value(row.mainExtent), 20 + 35 + cw);
  EXPECT_EQ(s->value(row.naturalMainExtent), 55);
  expectBox(a, {0, 5, 20, 20}, "a: centred, dy 5");
  EXPECT_EQ(box(b).x, 22);
  EXPECT_EQ(box(b).y, 0);
  EXPECT_EQ(box(c).x, 55);
  EXPECT_EQ(box(c).y, 5);  // bottom: 30 − 25
}

TEST(LayoutFormulas, BlockAndRowAlignment) {
  struct Case {
    const char* alignV;
    const char* alignH;
    double firstY, firstX;
  } cases[] = {
      {"bottom", "left", 130, 0},
      {"center", "center", 65, 90},   // (200 − 20) / 2 for a row 20 wide in 200
      {"top", "right", 0, 180},
  };
  for (const Case& c : cases) {
    CViewTree t("200", "200");
    t.set(t.main, "inline-alignment-v", c.alignV);
    t.set(t.main, "inline-alignment-h", c.alignH);
    CTestView* r1 = t.add(t.main, "r1", {{"placement", "inline"}, {"width", "20"}, {"height", "30"}});
    CTestView* r2 = t.add(t.main, "r2", {{"placement", "inline"}, {"width", "20"}, {"height", "40"},
                                         {"is-new-inline-row", "true"}});
    t.layout();
    EXPECT_EQ(box(r1).y, c.firstY) << c.alignV;
    EXPECT_EQ(box(r1).x, c.firstX) << c.alignH;
    EXPECT_EQ(box(r2).y, c.firstY + 30) << c.alignV;
  }
}

TEST(LayoutFormulas, ColumnsFlowDownwards) {
  CViewTree t("200", "200");
  t.set(t.main, "is-inline-vertical", "true");
  t.set(t.main, "inline-alignment-v", "top");
  t.set(t.main, "inline-alignment-h", "left");
  CTestView* a = t.add(t.main, "a", {{"placement", "inline"}, {"width", "20"}, {"height", "30"}});
  CTestView* b = t.add(t.main, "b", {{"placement", "inline"}, {"width", "40"}, {"height", "10"},
                                     {"alignment-h", "right"}});
  CTestView* c = t.add(t.main, "c", {{"placement", "inline"}, {"width", "10"}, {"height", "10"},
                                     {"is-new-inline-row", "true"}});
  t.layout();
  expectBox(a, {10, 0, 20, 30}, "a centred across the column");
  expectBox(b, {0, 30, 40, 10}, "b below a");
  expectBox(c, {40, 0, 10, 10}, "c starts the next column");
  EXPECT_EQ(v(t.main, A::kCompactWidth), 50);   // sum of the columns' cross extents
  EXPECT_EQ(v(t.main, A::kCompactHeight), 40);  // the longest column
}

TEST(LayoutFormulas, CompactWidthFromDockedChildren) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> children;  // placement, width
    double compactWidth;
  } cases[] = {
      {"two lefts, top filler", {{"left", "50"}, {"left", "30"}, {"top", "100"}}, 180},
      {"top first, left filler", {{"top", "100"}, {"left", "50"}, {"left", "30"}}, 100},
      {"balanced left is left out", {{"left", "balanced"}, {"left", "30"}}, 30},
      {"inline rows, no filler", {{"inline", "50"}, {"top", "70"}}, 70},
      {"none", {}, 0},
  };
  for (const Case& c : cases) {
    CViewTree t("400", "300");
    CTestView* container = t.add(t.main, "box", {{"placement", "top"}});
    int n = 0;
    for (const auto& [placement, width] : c.children) {
      const std::string name = "c" + std::to_string(++n);
      t.add(container, name.c_str(), {{"placement", placement}, {"width", width}, {"height", "10"}});
    }
    t.layout();
    EXPECT_EQ(v(container, A::kCompactWidth), c.compactWidth) << c.what;
  }
}

TEST(LayoutFormulas, CompactSizeFollowsChildrenWithoutARebuild) {
  CViewTree t("400", "300");
  CTestView* container = t.add(t.main, "box", {{"placement", "left"}, {"width", "compact"},
                                               {"height", "compact"}, {"inner-border", "2"}});
  CTestView* a = t.add(container, "a", {{"placement", "inline"}, {"width", "30"}, {"height", "10"}});
  t.add(container, "b", {{"placement", "inline"}, {"width", "20"}, {"height", "15"}});
  t.layout();
  EXPECT_EQ(v(container, A::kWidth), 54);
  EXPECT_EQ(v(container, A::kHeight), 19);
  t.set(a, "width", "60");
  EXPECT_EQ(t.main->getArea()->getStore()->list(CViewAreaExprStore::kRebuild), nullptr);
  EXPECT_EQ(v(container, A::kWidth), 84);
}

}  // namespace
