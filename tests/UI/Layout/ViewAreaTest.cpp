// The view area: scaled numbers, ratios, placement and visibility flags, size modes and
// bounds, the root's whole-point sizes, the scale guard and the dump.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "TestConsole.h"

using namespace zun;
using namespace zun::test;

namespace {

using S = CViewAreaExprStore;
using A = CViewArea;

class ViewArea : public ::testing::Test {
protected:
  ViewArea() : root(nullptr, nullptr, false), child(nullptr, &root, false) { drain(); }
  ~ViewArea() override { drain(); }
  void drain() {
    for (S::EList which : {S::kRebuild, S::kResize, S::kRedraw, S::kUpdate})
      S::freeList(store().takeList(which));
  }
  S& store() { return *root.getStore(); }
  void setVar(A& a, int index, double v) { store().setValue(a.varId(index), v); }
  bool inList(S::EList which, const A* a) {
    const CViewAreaList* l = store().list(which);
    for (int32_t i = 0; l && i < l->count(); ++i)
      if ((*l)[i] == a) return true;
    return false;
  }

  A root;
  A child;
};

TEST_F(ViewArea, ScaledNumbersFollowTheScale) {
  child.setOuterBorderLeft(0);
  child.setOuterBorderTop(3);
  child.setInnerBorderLeft(2);
  child.setInnerBorderTop(0);
  EXPECT_EQ(child.var(A::kOuterBorderTop), 3);
  EXPECT_EQ(child.var(A::kInnerBorderLeft), 2);
  root.setScale(2, 1);
  EXPECT_EQ(child.var(A::kOuterBorderTop), 6);
  EXPECT_EQ(child.var(A::kInnerBorderLeft), 4);
  EXPECT_EQ(child.var(A::kMaxWidth), 999999 * 2);
  root.setScale(1.5, 1);
  // Whole pixels below 4.5: borders scaled by a fraction never outgrow the scaled units.
  EXPECT_EQ(child.var(A::kOuterBorderTop), 4);
  EXPECT_EQ(child.var(A::kInnerBorderLeft), 3);
  // A zero is a plain 0 that no scale touches.
  EXPECT_EQ(child.var(A::kOuterBorderLeft), 0);
  EXPECT_EQ(child.var(A::kInnerBorderTop), 0);
  EXPECT_TRUE(store().variable(child.varId(A::kOuterBorderLeft))->formula.isEmpty());
  // Pixels given at scale 1.5 are layout units times 1.5.
  child.setOuterBorderRight(3);
  root.setScale(3, 1);
  EXPECT_EQ(child.var(A::kOuterBorderRight), 6);
}

TEST_F(ViewArea, ScaleIgnoresValuesThatAreNotPositiveAndFinite) {
  root.setScale(2, 2);
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {0.0, -1.0, inf, std::numeric_limits<double>::quiet_NaN()}) {
    root.setScale(bad, bad);
    EXPECT_EQ(*root.scaleValue, 2) << bad;
    EXPECT_EQ(*root.pixelRatioValue, 2) << bad;
  }
  root.setScale(0, 3);
  EXPECT_EQ(*root.scaleValue, 2);
  EXPECT_EQ(*root.pixelRatioValue, 3);
  // The spread divides by the scale.
  child.setSpreadLeft(4);
  EXPECT_EQ(child.spread[1], 2);
}

TEST_F(ViewArea, RatiosAndScrollVariables) {
  A scroller(nullptr, &root, true);
  struct Case {
    double minRatio;
    double stored;
  } cases[] = {{5, 1}, {0, 0.0001}, {-1, 0.0001}, {0.5, 0.5}, {std::nan(""), 0.0001}};
  for (const Case& c : cases) {
    scroller.setMinRatioX(c.minRatio);
    EXPECT_EQ(scroller.minRatioX, c.stored) << c.minRatio;
  }
  EXPECT_EQ(scroller.var(A::kRatioX), 1.0);  // takes effect at the next setRatioX
  scroller.setRatioX(0);
  EXPECT_EQ(scroller.var(A::kRatioX), 0.0001);
  scroller.setRatioX(0.25);
  EXPECT_EQ(scroller.var(A::kRatioX), 0.25);
  scroller.setOffsetX(0.5);
  scroller.setScrollerWidth(12);
  EXPECT_EQ(scroller.var(A::kOffsetX), 0.5);
  EXPECT_EQ(scroller.var(A::kScrollerWidth), 12);
  // Not scrollable: no such variables, nothing changes.
  EXPECT_FALSE(child.hasVar(A::kRatioX));
  drain();
  child.setRatioX(0.5);
  child.setOffsetX(0.5);
  child.setScrollerWidth(10);
  EXPECT_EQ(store().list(S::kUpdate), nullptr);
}

TEST_F(ViewArea, PlacementFlags) {
  CaptureConsole console;
  child.setPlacement(A::kScrollerV);
  EXPECT_EQ(console.lines,
            std::vector<std::string>{
                "Invalid placement 11, parent view does not support scrolling"});
  EXPECT_EQ(child.placementKind, A::kInline);
  EXPECT_TRUE(inList(S::kRebuild, &root));

  child.setPlacement(A::kFull);
  EXPECT_FALSE(child.autoCompactWidth);
  EXPECT_TRUE(child.autoCompactHeight);

  // The root ignores placement and visibility.
  root.setPlacement(A::kTop);
  root.setVisible(false);
  EXPECT_EQ(root.placementKind, A::kFull);
  EXPECT_TRUE(root.isEffectivelyVisible);

  drain();
  child.setAlignmentH(0);  // the current value
  EXPECT_EQ(store().list(S::kRebuild), nullptr);
  child.setAlignmentH(1);
  EXPECT_TRUE(inList(S::kRebuild, &root));
  drain();
  child.setInlineAlignmentH(child.inlineAlignmentH);
  EXPECT_TRUE(inList(S::kRebuild, &child));
  drain();
  child.setUnclipLevel(2);
  EXPECT_TRUE(child.forceReport);
  EXPECT_TRUE(inList(S::kUpdate, &child));
}

TEST_F(ViewArea, VisibilityFlowsDownAndQueuesParents) {
  A mid(nullptr, &child, false), leaf(nullptr, &mid, false), hiddenLeaf(nullptr, &mid, false);
  hiddenLeaf.setVisible(false);
  drain();
  child.setVisible(false);
  for (const A* a : {&child, &mid, &leaf, &hiddenLeaf}) EXPECT_FALSE(a->isEffectivelyVisible);
  // Every area that flipped queues its parent; hiddenLeaf did not flip.
  EXPECT_TRUE(inList(S::kRebuild, &root));
  EXPECT_TRUE(inList(S::kRebuild, &child));
  EXPECT_TRUE(inList(S::kRebuild, &mid));
  EXPECT_EQ(store().list(S::kRebuild)->count(), 3);
  child.setVisible(true);
  EXPECT_TRUE(mid.isEffectivelyVisible);
  EXPECT_TRUE(leaf.isEffectivelyVisible);
  EXPECT_FALSE(hiddenLeaf.isEffectivelyVisible);
}

TEST_F(ViewArea, WidthModes) {
  setVar(child, A::kAvailableWidth, 300);
  setVar(root, A::kFlowChildCount, 0);
  child.setWidthBalanced();
  EXPECT_EQ(child.var(A::kWidth), 300);  // no flow children: all of it
  setVar(root, A::kFlowChildCount, 3);
  EXPECT_EQ(child.var(A::kWidth), 100);
  child.setOuterBorderLeft(5);
  child.setOuterBorderRight(5);
  EXPECT_EQ(child.var(A::kWidth), 90);

  struct Case {
    const char* what;
    void (*apply)(A&);
    double width;
  } cases[] = {
      {"percent 1.0", [](A& a) { a.setWidthPercent(1.0); }, 290},
      {"percent 2.0 clamps to 1", [](A& a) { a.setWidthPercent(2.0); }, 290},
      {"percent 0.5", [](A& a) { a.setWidthPercent(0.5); }, 140},
      {"percent -0.5: nothing but the borders", [](A& a) { a.setWidthPercent(-0.5); }, 0},
      {"full-simple", [](A& a) { a.setWidthFullSimple(); }, 290},
      {"compact percent 0.5 keeps the fraction", [](A& a) { a.setWidthCompactPercent(0.5); }, 145},
      {"compact percent 1.0", [](A& a) { a.setWidthCompactPercent(1.0); }, 290},
      {"fixed 120", [](A& a) { a.setFixedWidth(120); }, 120},
      {"fixed -20 counts as 0", [](A& a) { a.setFixedWidth(-20); }, 0},
  };
  for (const Case& c : cases) {
    c.apply(child);
    EXPECT_EQ(child.var(A::kWidth), c.width) << c.what;
  }
  setVar(child, A::kAvailableWidth, 301);
  child.setWidthCompactPercent(0.5);
  EXPECT_EQ(child.var(A::kWidth), 145.5);
  child.setWidthPercent(1.0);
  EXPECT_EQ(child.var(A::kWidth), 291);
  // The bounds clamp every mode; maxWidth wins over minWidth.
  child.setMinWidth(400);
  EXPECT_EQ(child.var(A::kWidth), 400);
  child.setMaxWidth(350);
  EXPECT_EQ(child.var(A::kWidth), 350);
  EXPECT_EQ(child.widthMode, A::kPercent);
  EXPECT_EQ(child.minWidthMode, A::kNumber);
  child.setMinWidthPercent(0.5);
  EXPECT_EQ(child.var(A::kMinWidth), 301 * 0.5 - 10);
  child.setMaxWidthPercent(3);
  EXPECT_EQ(child.var(A::kMaxWidth), 291);
  EXPECT_EQ(child.maxWidthMode, A::kPercent);
  child.setMinWidthBalanced();
  EXPECT_EQ(child.var(A::kMinWidth), 301.0 / 3 - 10);
}

TEST_F(ViewArea, CompactSizesAndWholePointsOnTheRoot) {
  root.setScale(1, 2);
  root.setCompactWidth(101);
  root.setWidthCompact();
  EXPECT_EQ(root.var(A::kWidth), 102);  // nearest(50.5) = 51 points
  child.setCompactWidth(101);
  child.setWidthCompact();
  EXPECT_EQ(child.var(A::kWidth), 101);
  child.setInnerBorderLeft(2);
  EXPECT_EQ(child.var(A::kWidth), 103);
  child.setMinWidthCompact();
  EXPECT_EQ(child.var(A::kMinWidth), 103);
  EXPECT_FALSE(child.autoCompactWidth);
  // The root's compact-percent width has no parent compact size: it counts as 0.
  setVar(root, A::kAvailableWidth, 81);
  root.setWidthCompactPercent(0.5);
  EXPECT_EQ(root.var(A::kWidth), 40.5);
  // The root's fixed size goes straight to its clip rectangle, negative or not.
  root.setFixedWidth(-20);
  EXPECT_EQ(root.var(A::kWidth), 0);
  EXPECT_EQ(root.clipRect.width, -20);
  root.setFixedHeight(333);
  EXPECT_EQ(root.clipRect.height, 333);
  EXPECT_EQ(root.var(A::kHeight), 334);  // whole points at ratio 2
}

TEST_F(ViewArea, DumpPrintsBordersTopRightBottomLeft) {
  child.setInnerBorderLeft(1);
  child.setInnerBorderRight(2);
  child.setInnerBorderBottom(3);
  child.setInnerBorderTop(4);
  child.setOuterBorderTop(5);
  child.setCompactWidth(12);
  CaptureConsole console;
  child.dumpArea(CString("  "));
  EXPECT_EQ(console.lines, (std::vector<std::string>{
                               "  * COMPACT-SIZE: 12.0 0.0 (AUTO 0 1)",
                               "  * CLIP-AREA: 0.0 0.0 0.0 0.0",
                               "  * INNER-BORDER: 4.0 2.0 3.0 1.0",
                               "  * OUTER-BORDER: 5.0 0.0 0.0 0.0",
                               "  * PLACEMENT: 0.0 0.0 0.0 0.0 | 0.0 0.0",
                           }));
}

TEST_F(ViewArea, OpaqueBorderAndSpreadInLayoutUnits) {
  root.setScale(2, 1);
  child.setOpaqueBorder(true, 1, 2, 3, 4);
  CViewRect r{10, 10, 100, 100};
  child.applyOpaqueBorder(r);
  EXPECT_EQ(r.x, 12);
  EXPECT_EQ(r.y, 14);
  EXPECT_EQ(r.width, 92);
  EXPECT_EQ(r.height, 88);
  child.setSpreadTop(6);
  EXPECT_EQ(child.getSpreadTop(), 6);
  root.setScale(1, 1);
  EXPECT_EQ(child.getSpreadTop(), 3);
}

TEST_F(ViewArea, DestroyedAreaLeavesARunningPassAndQueuesItsParent) {
  A* doomed = poolNew<A>(nullptr, &child, false);
  CViewAreaList running;
  running.add(doomed);
  doomed->runningRebuildList = &running;
  drain();
  poolDelete(doomed);
  EXPECT_TRUE(running.isEmpty());
  EXPECT_TRUE(child.children.isEmpty());
  EXPECT_TRUE(inList(S::kRebuild, &child));
}

}  // namespace
