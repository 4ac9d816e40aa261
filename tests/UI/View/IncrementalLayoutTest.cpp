// Incremental layout: a size change moves only what follows through the store, the
// window size needs no rebuild, and after many random attribute changes every rectangle
// equals a layout made from scratch with the final attributes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "support/ViewTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

using A = CViewArea;
using S = CViewAreaExprStore;

TEST(IncrementalLayout, DockedWidthChangeMovesOnlyTheSiblingsAfterIt) {
  CViewTree t("400", "300");
  CTestView* a = t.add(t.main, "a", {{"placement", "left"}, {"width", "50"}, {"height", "20"},
                                     {"alignment-v", "top"}});
  CTestView* b = t.add(t.main, "b", {{"placement", "left"}, {"width", "60"}, {"height", "20"},
                                     {"alignment-v", "top"}});
  CTestView* c = t.add(t.main, "c", {{"placement", "left"}, {"width", "70"}, {"height", "20"},
                                     {"alignment-v", "top"}});
  CTestView* inner = t.add(c, "inner", {{"placement", "top"}, {"width", "full-simple"},
                                        {"height", "5"}});
  t.layout();
  t.reports.clear();
  EXPECT_EQ(CViewTree::set(b, "width", "80"), "");
  EXPECT_EQ(t.main->getArea()->getStore()->list(S::kRebuild), nullptr);
  t.layout();
  // Only the moved areas hear of it (c is reached first, inside b's propagation).
  std::vector<std::string> names = t.reportedNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "inner"}));
  EXPECT_EQ(a->getArea()->totalRect.x, 0);
  EXPECT_EQ(c->getArea()->totalRect.x, 130);
  EXPECT_EQ(inner->getArea()->totalRect.x, 130);
}

TEST(IncrementalLayout, WindowSizeNeedsNoRebuild) {
  CViewTree t("400", "300");
  CTestView* top = t.add(t.main, "top", {{"placement", "top"}, {"width", "full-simple"},
                                         {"height", "20"}});
  CTestView* rest = t.add(t.main, "rest", {{"placement", "full"}, {"width", "balanced"},
                                           {"height", "balanced"}});
  t.layout();
  t.reports.clear();
  EXPECT_EQ(CViewTree::set(t.main, "width", "500"), "");
  EXPECT_EQ(CViewTree::set(t.main, "height", "320"), "");
  EXPECT_EQ(t.main->getArea()->clipRect.width, 500);
  EXPECT_EQ(t.main->getArea()->getStore()->list(S::kRebuild), nullptr);
  t.layout();
  EXPECT_EQ(top->getArea()->clipRect.width, 500);
  EXPECT_EQ(rest->getArea()->clipRect.height, 150);  // balanced: half of 300 for two
  EXPECT_EQ(t.reportedNames(), (std::vector<std::string>{"main", "top", "rest"}));
}

// --- A long row that moves ---------------------------------------------------------

// Round half away from zero, as the layout does.
double roundAway(double v) {
  return v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
}

struct CLongRowAxis {
  const char* name;
  const char* vertical;  // is-inline-vertical of the root and of the holder
  const char* size;      // the main axis' size attribute
  const char* cross;
  const char* dock;    // a docked side before the holder on the main axis
  const char* centre;  // the root's main inline alignment, centred
  const char* start;   // the root's cross inline alignment, at the start
  char a, b;           // border letters before and after on the main axis
};

class LongInlineRow : public ::testing::TestWithParam<CLongRowAxis> {};

// A row of 1000 inline children (a few hidden, some with borders) in a holder centred in
// the root beside a docked side. The side, the window, the holder and the first child
// change after the first layout; each time every child's main position must be the
// one-by-one x = round(end of the previous child + its outer border before).
TEST_P(LongInlineRow, EveryChildFollowsWhenTheRowMoves) {
  const CLongRowAxis& ax = GetParam();
  const bool columns = std::string(ax.vertical) == "true";
  const int kCount = 1000;
  const char* sizes[] = {"2.5", "3", "1.25", "4"};
  const std::string innerA = std::string(1, ax.a) + "3";
  auto hidden = [](int i) { return i % 97 == 50; };  // skipped by the row
  const std::string outer = std::string(1, ax.a) + "1.5 " + std::string(1, ax.b) + "0.75";

  CaptureConsole console;
  CViewTree t(columns ? "300" : "400", columns ? "400" : "300");
  CViewTree::set(t.main, "is-inline-vertical", ax.vertical);
  CViewTree::set(t.main, ax.centre, "center");
  CViewTree::set(t.main, ax.start, columns ? "left" : "top");
  CTestView* side =
      t.add(t.main, "side", {{"placement", ax.dock}, {ax.size, "37"}, {ax.cross, "10"}});
  CTestView* holder = t.add(t.main, "holder",
                            {{"placement", "inline"},
                             {ax.size, "300"},
                             {ax.cross, "20"},
                             {"is-inline-vertical", ax.vertical},
                             {"inner-border", innerA.c_str()},
                             {"inline-alignment-h", "left"},
                             {"inline-alignment-v", "top"}});
  std::vector<CTestView*> kids;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "c" + std::to_string(i);
    kids.push_back(t.add(holder, name.c_str(),
                         {{"placement", "inline"},
                          {ax.size, sizes[i % 4]},
                          {ax.cross, "5"},
                          {"outer-border", i % 5 ? "0" : outer.c_str()},
                          {"is-hidden", hidden(i) ? "true" : "false"}}));
  }

  // The sizes the test knows, changed step by step below; fixed sizes and borders are
  // whole pixels.
  double window = 400, sideSize = 37, holderSize = 300, inner = 3, firstSize = 2.5;
  auto check = [&](const char* step) {
    t.layout();
    const int mainPos = columns ? A::kY : A::kX;
    const S* store = t.main->getArea()->getStore();
    // The holder is centred in what the side leaves of the window.
    const double placed = roundAway(sideSize);
    const double holderPos = roundAway(placed + (window - placed - holderSize) * 0.5);
    EXPECT_EQ(store->value(holder->getArea()->varId(mainPos)), holderPos) << step;
    double end = holderPos + inner;  // where the row starts
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
      if (hidden(i)) continue;
      const double before = i % 5 ? 0 : roundAway(1.5), after = i % 5 ? 0 : roundAway(0.75);
      const double size = roundAway(i == 0 ? firstSize : std::stod(sizes[i % 4]));
      const double want = roundAway(end + before);
      const A* area = kids[size_t(i)]->getArea();
      const double got = store->value(area->varId(mainPos));
      const double shown = columns ? area->totalRect.y : area->totalRect.x;
      if (got != want || shown != want) {
        if (++wrong <= 3)
          ADD_FAILURE() << step << ": c" << i << " at " << got << " shown " << shown << ", want "
                        << want;
      }
      end = want + size + after;
    }
    EXPECT_EQ(wrong, 0) << step;
  };

  check("first layout");
  EXPECT_EQ(CViewTree::set(side, ax.size, "41.5"), "");
  sideSize = 41.5;
  check("side grows");
  EXPECT_EQ(CViewTree::set(t.main, ax.size, "517"), "");
  window = 517;
  check("window grows");
  EXPECT_EQ(CViewTree::set(holder, ax.size, "250"), "");
  holderSize = 250;
  check("holder shrinks");
  EXPECT_EQ(CViewTree::set(holder, "inner-border", (std::string(1, ax.a) + "10").c_str()), "");
  inner = 10;
  check("holder's inner border");
  EXPECT_EQ(CViewTree::set(kids[0], ax.size, "7.25"), "");
  firstSize = 7.25;
  check("first child grows");
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("Too many"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    RowsAndColumns, LongInlineRow,
    ::testing::Values(CLongRowAxis{"Row", "false", "width", "height", "left", "inline-alignment-h",
                                   "inline-alignment-v", 'L', 'R'},
                      CLongRowAxis{"Column", "true", "height", "width", "top", "inline-alignment-v",
                                   "inline-alignment-h", 'T', 'B'}),
    [](const ::testing::TestParamInfo<CLongRowAxis>& info) {
      return std::string(info.param.name);
    });

// --- Random changes against a layout from scratch --------------------------------------

struct CAttrChoice {
  const char* name;
  std::vector<const char*> values;
};

// Attributes whose effect depends only on their final value (no history such as the
// permanent switch of a full placement or a minimum ratio read at the next ratio). A
// percentage bound is left out: under an area sized by its content it closes a loop of
// formulas (the area's size, the child's available size, its bound, its size, the
// area's compact size) that can rest in more than one state.
const std::vector<CAttrChoice>& choices() {
  static const std::vector<CAttrChoice> c = {
      {"placement", {"inline", "top", "bottom", "left", "right", "overlay", "window-overlay"}},
      {"width", {"balanced", "compact", "40", "75", "25%", "100%", "3"}},
      {"height", {"balanced", "compact", "20", "55", "50%", "100%"}},
      {"min-width", {"compact", "10", "0"}},
      {"max-height", {"60", "999999"}},
      {"inner-border", {"0", "3", "L5 T2", "TB4"}},
      {"outer-border", {"0", "2", "R6 B1", "*L3"}},
      {"alignment-h", {"left", "center", "right"}},
      {"alignment-v", {"top", "center", "bottom"}},
      {"inline-alignment-h", {"left", "center", "right"}},
      {"inline-alignment-v", {"top", "center", "bottom"}},
      {"is-new-inline-row", {"true", "false"}},
      {"is-hidden", {"true", "false", "false"}},
      {"is-inline-vertical", {"true", "false"}},
      {"compact-width", {"20", "35"}},
      {"spread", {"0", "2", "L3"}},
      {"offset-x", {"0", "0.3"}},
      {"ratio-y", {"1", "0.5"}},
      {"scroller-width", {"0", "8"}},
  };
  return c;
}

struct CNode {
  int parent;  // -1: the root view
  bool scrollable;
  bool full;   // placed "full" for good
  std::map<std::string, std::string> attrs;
};

std::string nodeName(int i) {
  return "v" + std::to_string(i);
}

// Builds the tree with the nodes' current attributes applied in one fixed order.
std::vector<CTestView*> build(CViewTree& t, const std::vector<CNode>& nodes,
                              const std::map<std::string, std::string>& rootAttrs) {
  for (const auto& [k, value] : rootAttrs) CViewTree::set(t.main, k.c_str(), value.c_str());
  std::vector<CTestView*> views;
  for (size_t i = 0; i < nodes.size(); ++i) {
    CObject* parent = nodes[i].parent < 0 ? static_cast<CObject*>(t.main) : views[nodes[i].parent];
    std::vector<std::pair<std::string, std::string>> ordered;
    ordered.emplace_back("is-scrollable", nodes[i].scrollable ? "true" : "false");
    ordered.emplace_back("placement", nodes[i].attrs.at("placement"));
    for (const auto& [k, value] : nodes[i].attrs)
      if (k != "placement") ordered.emplace_back(k, value);
    CTestView* view = t.add(parent, nodeName(int(i)).c_str(), {});
    for (const auto& [k, value] : ordered) CViewTree::set(view, k.c_str(), value.c_str());
    views.push_back(view);
  }
  return views;
}

bool near(double a, double b) {
  return !S::changes(a, b);
}

std::string rectText(const CViewRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

TEST(IncrementalLayout, RandomChangesMatchALayoutFromScratch) {
  std::mt19937 rng(20261214);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  for (int round = 0; round < 20; ++round) {
    const int count = 2 + int(pick(59));
    std::vector<CNode> nodes;
    for (int i = 0; i < count; ++i) {
      CNode n;
      n.parent = i == 0 ? -1 : int(pick(size_t(i) + 1)) - 1;
      n.scrollable = pick(6) == 0;
      n.full = pick(10) == 0;
      for (const CAttrChoice& c : choices())
        if (pick(3) == 0 || std::string(c.name) == "placement")
          n.attrs[c.name] = c.values[pick(c.values.size())];
      if (n.full) n.attrs["placement"] = "full";
      nodes.push_back(n);
    }
    std::map<std::string, std::string> rootAttrs = {{"width", "400"}, {"height", "300"}};
    CViewTree live;
    std::vector<CTestView*> views = build(live, nodes, rootAttrs);
    live.layout();
    for (int change = 0; change < 1000; ++change) {
      if (pick(40) == 0) {
        const char* sizes[] = {"300", "400", "517"};
        const char* which = pick(2) ? "width" : "height";
        rootAttrs[which] = sizes[pick(3)];
        CViewTree::set(live.main, which, rootAttrs[which].c_str());
      } else {
        const size_t i = pick(nodes.size());
        const CAttrChoice& c = choices()[pick(choices().size())];
        if (nodes[i].full && std::string(c.name) == "placement") continue;
        const char* value = c.values[pick(c.values.size())];
        nodes[i].attrs[c.name] = value;
        CViewTree::set(views[i], c.name, value);
      }
      if (pick(8) == 0) live.layout();
    }
    live.layout();

    CViewTree fresh;
    std::vector<CTestView*> again = build(fresh, nodes, rootAttrs);
    fresh.layout();
    for (size_t i = 0; i < views.size(); ++i) {
      const A* l = views[i]->getArea();
      const A* f = again[i]->getArea();
      ASSERT_EQ(l->isEffectivelyVisible, f->isEffectivelyVisible) << "round " << round << " " << i;
      const CViewRect* pairs[][2] = {{&l->totalRect, &f->totalRect}, {&l->clipRect, &f->clipRect}};
      for (int k = 0; k < (l->isEffectivelyVisible ? 2 : 1); ++k) {
        const CViewRect& a = *pairs[k][0];
        const CViewRect& b = *pairs[k][1];
        const bool same = near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) &&
                          near(a.height, b.height);
        EXPECT_TRUE(same)
            << "round " << round << " view " << i << (k ? " clip " : " total ") << rectText(a)
            << " vs " << rectText(b);
      }
    }
  }
}

}  // namespace
