// The layout driver: what reaches the views and when, the clip walk for every unclip
// level and placement, scrolled rectangles, the spread, pending ancestors, the bound on
// runs, errors and the debug line.

#include <gtest/gtest.h>

#include <cmath>

#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "CViewAreaUpdateHandler.h"
#include "support/ViewTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace layout_driver_test {

using A = CViewArea;
using S = CViewAreaExprStore;

S& storeOf(CViewTree& t) {
  return *t.main->getArea()->getStore();
}

bool redrawHolds(CViewTree& t, CTestView* v) {
  const CViewAreaList* l = storeOf(t).list(S::kRedraw);
  for (int32_t i = 0; l && i < l->count(); ++i)
    if ((*l)[i] == v->getArea()) return true;
  return false;
}

void dropRedraws(CViewTree& t) {
  S::freeList(storeOf(t).takeList(S::kRedraw));
}

struct CRect4 {
  double x, y, w, h;
};

void expectRect(const CViewRect& r, CRect4 want, const std::string& what) {
  EXPECT_EQ(r.x, want.x) << what << " x";
  EXPECT_EQ(r.y, want.y) << what << " y";
  EXPECT_EQ(r.width, want.w) << what << " width";
  EXPECT_EQ(r.height, want.h) << what << " height";
}

TEST(LayoutDriver, WhatReachesTheViews) {
  CViewTree t;
  CTestView* c = t.add(t.main, "c", {{"placement", "top"}, {"width", "50"}, {"height", "10"}});
  t.layout();
  EXPECT_EQ(t.reportedNames(), (std::vector<std::string>{"main", "c"}));
  EXPECT_TRUE(redrawHolds(t, c));
  dropRedraws(t);

  // Empty lists: nothing runs, nobody hears anything.
  t.reports.clear();
  t.layout();
  EXPECT_TRUE(t.reports.empty());

  // Queued but unchanged: not reported, not redrawn; after setUnclipLevel, once.
  storeOf(t).queueUpdate(c->getArea());
  t.layout();
  EXPECT_TRUE(t.reports.empty());
  EXPECT_FALSE(redrawHolds(t, c));
  c->getArea()->setUnclipLevel(0);
  t.layout();
  EXPECT_EQ(t.reportedNames(), std::vector<std::string>{"c"});
  t.reports.clear();
  storeOf(t).queueUpdate(c->getArea());
  t.layout();
  EXPECT_TRUE(t.reports.empty());

  // Hidden: two empty rectangles on every update, never a redraw.
  dropRedraws(t);
  EXPECT_EQ(CViewTree::set(c, "is-hidden", "true"), "");
  t.layout();
  ASSERT_EQ(t.reportedNames(), std::vector<std::string>{"c"});
  expectRect(t.reports[0].total, {0, 0, 0, 0}, "hidden total");
  expectRect(t.reports[0].clip, {0, 0, 0, 0}, "hidden clip");
  EXPECT_FALSE(redrawHolds(t, c));
  EXPECT_EQ(c->getArea()->clipRect.width, 50);  // the last clip stays
}

TEST(LayoutDriver, ClipByUnclipLevelAndPlacement) {
  CViewTree t("400", "300");
  CTestView* p = t.add(t.main, "p", {{"placement", "left"}, {"width", "100"}, {"height", "100"},
                                     {"alignment-v", "top"}, {"inner-border", "10"}});
  CTestView* docked = t.add(p, "docked", {{"placement", "top"}, {"width", "200"}, {"height", "20"},
                                          {"alignment-h", "left"}});
  CTestView* unclip1 = t.add(p, "unclip1", {{"placement", "top"}, {"width", "500"},
                                            {"height", "20"}, {"alignment-h", "left"},
                                            {"unclip-level", "1"}});
  CTestView* window = t.add(p, "window", {{"placement", "top"}, {"width", "500"},
                                          {"height", "20"}, {"alignment-h", "left"},
                                          {"unclip-level", "-2"}});
  CTestView* overlay = t.add(p, "overlay", {{"placement", "overlay"}, {"width", "200"},
                                            {"height", "20"}, {"alignment-h", "left"}});
  CTestView* wOverlay = t.add(p, "w-overlay", {{"placement", "window-overlay"},
                                               {"width", "500"}, {"height", "20"}});
  CTestView* s = t.add(t.main, "s", {{"placement", "left"}, {"width", "100"}, {"height", "100"},
                                     {"alignment-v", "top"}, {"is-scrollable", "true"},
                                     {"scroller-width", "10"}});
  CTestView* q = t.add(s, "q", {{"placement", "top"}, {"width", "50"}, {"height", "50"},
                                {"alignment-h", "left"}});
  CTestView* r = t.add(q, "r", {{"placement", "top"}, {"width", "300"}, {"height", "10"},
                                {"alignment-h", "left"}, {"unclip-level", "-1"}});
  CTestView* strip = t.add(s, "strip", {{"placement", "scroller-v"}, {"width", "10"},
                                        {"height", "full-simple"}});
  // An unclip level is passed down: a child of unclip1 gets level 2.
  CTestView* inherited = t.add(unclip1, "inherited", {{"placement", "top"}, {"width", "10"},
                                                      {"height", "10"}});
  t.layout();
  EXPECT_EQ(inherited->getArea()->unclipLevel, 2);
  EXPECT_EQ(r->getArea()->unclipLevel, -1);
  struct Case {
    CTestView* view;
    CRect4 total, clip;
  } cases[] = {
      {docked, {10, 10, 200, 20}, {10, 10, 80, 20}},     // inside p's inner border
      {unclip1, {10, 30, 500, 20}, {10, 30, 390, 20}},   // p lets it out, main clips
      {window, {10, 50, 500, 20}, {10, 50, 390, 20}},    // only the window clips
      {overlay, {0, 0, 200, 20}, {0, 0, 100, 20}},       // p's box, inner border included
      {wOverlay, {0, 0, 500, 20}, {0, 0, 400, 20}},      // the root's box and the window
      {q, {100, 0, 50, 50}, {100, 0, 50, 50}},
      {r, {100, 0, 300, 10}, {100, 0, 90, 10}},          // s clips, q does not
      {strip, {190, 0, 10, 100}, {190, 0, 10, 100}},     // s's clip plus its strips
  };
  for (const Case& c : cases) {
    const std::string name = str(c.view->getName());
    expectRect(c.view->getArea()->totalRect, c.total, name + " total");
    expectRect(c.view->getArea()->clipRect, c.clip, name + " clip");
  }
}

TEST(LayoutDriver, ScrolledAndSpreadRectangles) {
  CViewTree t("400", "300");
  CTestView* s = t.add(t.main, "s", {{"placement", "top"}, {"width", "200"}, {"height", "50"},
                                     {"alignment-h", "left"}, {"is-scrollable", "true"},
                                     {"scroller-width", "10"}, {"ratio-x", "0.5"},
                                     {"offset-x", "0.25"}});
  t.layout();
  expectRect(s->getArea()->clipRect, {0, 0, 190, 50}, "scrolled clip");
  expectRect(s->getArea()->totalRect, {-95, 0, 380, 50}, "scrolled total");

  // A spread of 2 units at scale 1.5 is 3 pixels; an empty rectangle is not extended.
  CViewTree u("400", "300");
  u.main->getArea()->scaleRecord->scale = 1.5;
  u.main->getArea()->setScale(1.5, 1);
  CTestView* spread = u.add(u.main, "spread", {{"placement", "top"}, {"width", "40"},
                                               {"height", "20"}, {"alignment-h", "left"},
                                               {"spread", "L2 B1"}});
  CTestView* empty = u.add(u.main, "empty", {{"placement", "top"}, {"width", "0"},
                                             {"height", "20"}, {"alignment-h", "left"},
                                             {"spread", "2"}});
  u.layout();
  expectRect(spread->getArea()->totalRect, {-3, 0, 63, 32}, "spread total");  // 60×30 box
  expectRect(spread->getArea()->clipRect, {0, 0, 60, 32}, "spread clip");
  expectRect(empty->getArea()->totalRect, {0, 30, 0, 30}, "empty total");
}

TEST(LayoutDriver, RectanglesStayFinite) {
  // A huge box scrolled at the smallest ratio overflows to infinity; the view gets finite
  // numbers (0 for what overflowed).
  CViewTree t("400", "300");
  CTestView* s = t.add(t.main, "s", {{"placement", "top"}, {"max-width", "1e308"},
                                     {"width", "1e308"}, {"height", "20"},
                                     {"is-scrollable", "true"}, {"ratio-x", "0"}});
  t.layout();
  EXPECT_EQ(s->getArea()->var(A::kWidth), 1e308);
  EXPECT_EQ(s->getArea()->totalRect.width, 0);
  EXPECT_EQ(s->getArea()->totalRect.height, 20);
  EXPECT_TRUE(std::isfinite(s->getArea()->totalRect.x));
  EXPECT_TRUE(std::isfinite(s->getArea()->clipRect.width));
}

TEST(LayoutDriver, PendingParentIsUpdatedFirst) {
  CViewTree t("400", "300");
  CTestView* p = t.add(t.main, "p", {{"placement", "left"}, {"width", "100"}, {"height", "100"},
                                     {"alignment-v", "top"}});
  CTestView* c = t.add(p, "c", {{"placement", "top"}, {"width", "150"}, {"height", "10"},
                                {"alignment-h", "left"}});
  t.layout();
  t.reports.clear();
  storeOf(t).queueUpdate(c->getArea());
  EXPECT_EQ(CViewTree::set(p, "outer-border", "L5"), "");
  t.layout();
  EXPECT_EQ(t.reportedNames(), (std::vector<std::string>{"p", "c"}));
  // The child was computed again after its parent moved.
  expectRect(c->getArea()->clipRect, {5, 0, 100, 10}, "child clip");
}

TEST(LayoutDriver, ResizeRunsAndTheirBound) {
  CViewTree t;
  CTestView* c = t.add(t.main, "c", {{"placement", "top"}, {"width", "compact"},
                                     {"height", "10"}});
  t.layout();
  // A view that asks again only when its size changed: one extra run.
  c->onCompact = [](CTestView* v) -> CError* {
    A* a = v->getArea();
    if (a->var(A::kCompactWidth) != 40) {
      a->setCompactWidth(40);
      a->getStore()->queueResize(a);
    }
    return nullptr;
  };
  storeOf(t).queueResize(c->getArea());
  t.layout();
  EXPECT_EQ(c->compactCalls, 2);
  EXPECT_EQ(c->getArea()->clipRect.width, 40);

  // A view that always asks again: the driver gives up after its bound and keeps the
  // work for the next call.
  CaptureConsole console;
  c->compactCalls = 0;
  c->onCompact = [](CTestView* v) -> CError* {
    v->getArea()->getStore()->queueResize(v->getArea());
    return nullptr;
  };
  storeOf(t).queueResize(c->getArea());
  t.layout();
  EXPECT_EQ(c->compactCalls, A::kMaxRuns);
  EXPECT_EQ(console.lines,
            std::vector<std::string>{"Layout did not settle after 1000 runs. // main"});
  ASSERT_NE(storeOf(t).list(S::kResize), nullptr);
  EXPECT_EQ(storeOf(t).list(S::kResize)->count(), 1);
  c->onCompact = nullptr;
  t.layout();
  EXPECT_EQ(c->compactCalls, A::kMaxRuns + 1);
  EXPECT_EQ(storeOf(t).list(S::kResize), nullptr);
}

TEST(LayoutDriver, ErrorsStopThePassWithLocationLines) {
  CViewTree t;
  CTestView* a = t.add(t.main, "a", {{"placement", "top"}, {"width", "10"}, {"height", "10"}});
  CTestView* b = t.add(t.main, "b", {{"placement", "top"}, {"width", "10"}, {"height", "10"}});
  t.layout();
  b->onCompact = [](CTestView*) -> CError* {
    return CError::make(nullptr, CString("test"), 1, CString::empty(),
                        CString("@zunstr_Test_compact_Failed Compact size failed."));
  };
  storeOf(t).queueResize(a->getArea());
  storeOf(t).queueResize(b->getArea());
  const std::vector<std::string> lines = takeLines(t.main->ensureLayout());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Compact size failed.");
  EXPECT_EQ(lines[2].rfind("Sources/UI/CViewArea( ", 0), 0u) << lines[2];
  EXPECT_NE(lines.back().find("Sources/UI/CViewBasePlacement( "), std::string::npos);
  EXPECT_NE(lines.back().find(" // main"), std::string::npos) << lines.back();
  // b failed first (last queued runs first); a was dropped from the pass.
  EXPECT_EQ(a->compactCalls, 0);
  EXPECT_EQ(a->getArea()->runningResizeList, nullptr);
}

TEST(LayoutDriver, DebugLine) {
  CaptureConsole console;
  CViewAreaUpdateHandler h;
  h.name = CString("v");
  const CViewRect total{10, 20.5, 100, 50};
  EXPECT_EQ(h.handleViewAreaUpdate(total, total), nullptr);
  EXPECT_TRUE(console.lines.empty());  // debug off
  h.debugFlag = true;
  EXPECT_EQ(h.handleViewAreaUpdate(total, total), nullptr);
  EXPECT_EQ(h.handleViewAreaUpdate(total, CViewRect{10, 20.5, 90, 50.125}), nullptr);
  EXPECT_EQ(h.handleViewAreaUpdate(CViewRect{-0.005, 0, 0, 0}, CViewRect{}), nullptr);
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{
                "handleViewAreaUpdate \"v\" Total=(10.00 20.50; 100.00 x 50.00) Clip=no",
                "handleViewAreaUpdate \"v\" Total=(10.00 20.50; 100.00 x 50.00) "
                "Clip=(10.00 20.50; 90.00 x 50.13)",
                "handleViewAreaUpdate \"v\" Total=(-0.01 0.00; 0.00 x 0.00) "
                "Clip=(0.00 0.00; 0.00 x 0.00)",
            }));
}

}  // namespace layout_driver_test
