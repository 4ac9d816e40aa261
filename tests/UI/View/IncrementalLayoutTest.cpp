// Incremental layout: a size change moves only what follows through the store, the
// window size needs no rebuild, and after many random attribute changes every rectangle
// equals a layout made from scratch with the final attributes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "CViewArea.h"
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
