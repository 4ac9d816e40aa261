// The placement attributes of a view: opacities, the border grammar, the width and height
// grammar, placement and match, z-index, disabled and hidden state, invalidation and
// initialisation errors.

#include <gtest/gtest.h>

#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "CWindowSharedData.h"
#include "support/ViewTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace placement_attr_test {

using A = CViewArea;

double v(CTestView* view, int index) {
  return view->getArea()->var(index);
}

TEST(PlacementAttrs, Opacities) {
  CViewTree t;
  CTestView* p = t.add(t.main, "p", {{"placement", "top"}});
  CTestView* c = t.add(p, "c", {{"placement", "top"}});
  struct Case {
    const char* attr;
    const char* text;
    double own;
  } cases[] = {
      {"opacity", "50%", 0.5},       {"opacity", "150%", 1.0},   {"opacity", "-3", 0.0},
      {"opacity", "0.25", 0.25},     {"opacity", "text", 0.0},   {"opacity", "x%", 0.0},
      {"draw-opacity", "0.4", 0.4},  {"draw-opacity", "text", 1.0},
      {"draw-opacity", "50%", 1.0},  {"draw-opacity", "7", 1.0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CViewTree::set(c, k.attr, k.text), "");
    const double own = std::string(k.attr) == "opacity" ? c->opacity : c->drawOpacity;
    EXPECT_EQ(own, k.own) << k.attr << " " << k.text;
  }
  CViewTree::set(c, "opacity", "0.5");
  CViewTree::set(p, "opacity", "0.5");
  EXPECT_EQ(c->effectiveOpacity, 0.25);
  CViewTree::set(p, "opacity", "1");
  EXPECT_EQ(c->effectiveOpacity, 0.5);
  EXPECT_EQ(c->opacity, 0.5);
  CViewTree::set(p, "draw-opacity", "0.5");
  CViewTree::set(c, "draw-opacity", "0.5");
  EXPECT_EQ(c->effectiveDrawOpacity, 0.25);
}

struct CBorderCase {
  const char* text;
  double inner[4];  // left, top, right, bottom
  double outer[4];
  bool logs;
};

TEST(PlacementAttrs, BorderGrammar) {
  CViewTree t;
  CTestView* c = t.add(t.main, "c", {{"placement", "top"}});
  const CBorderCase cases[] = {
      {"4", {4, 4, 4, 4}, {4, 4, 4, 4}, false},
      {"TB5 LR10", {10, 5, 10, 5}, {10, 5, 10, 5}, false},
      {"LR5 LR0", {0, 0, 0, 0}, {0, 0, 0, 0}, false},
      {"0 *LT-0.9 *RB0.9", {-0.9, -0.9, 0.9, 0.9}, {-1, -1, 1, 1}, false},
      {"L 5", {5, 5, 5, 5}, {5, 5, 5, 5}, false},  // the lone letter sets nothing
      {"  t+3  ", {0, 3, 0, 0}, {0, 3, 0, 0}, false},
      {"T3 L5x R7", {0, 3, 0, 0}, {0, 3, 0, 0}, true},
      {"", {0, 0, 0, 0}, {0, 0, 0, 0}, false},
  };
  for (const CBorderCase& k : cases) {
    CaptureConsole console;
    double in[4], out[4];
    c->parseBorder(CString(k.text), in[0], in[1], in[2], in[3], false, false);
    c->parseBorder(CString(k.text), out[0], out[1], out[2], out[3], true, true);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(in[i], k.inner[i]) << k.text << " side " << i;
      EXPECT_EQ(out[i], k.outer[i]) << k.text << " side " << i;
    }
    if (k.logs)
      EXPECT_EQ(console.lines.at(0), std::string("Invalid border syntax: '") + k.text +
                                         "' (2) // main.c");
    else
      EXPECT_TRUE(console.lines.empty()) << k.text;
  }
  // Through the attributes: inner border in units, outer border rounded pixels.
  CViewTree::set(c, "inner-border", "TB5 LR10");
  CViewTree::set(c, "outer-border", "0 *LT-0.9 *RB0.9");
  EXPECT_EQ(v(c, A::kInnerBorderLeft), 10);
  EXPECT_EQ(v(c, A::kInnerBorderBottom), 5);
  EXPECT_EQ(v(c, A::kOuterBorderLeft), -1);
  EXPECT_EQ(v(c, A::kOuterBorderBottom), 1);
  CViewTree::set(c, "opaque-border", "2");
  EXPECT_TRUE(c->getArea()->hasOpaqueBorder);
  CViewTree::set(c, "opaque-border", "");
  EXPECT_FALSE(c->getArea()->hasOpaqueBorder);
}

TEST(PlacementAttrs, WidthAndHeightGrammar) {
  CViewTree t;
  CTestView* c = t.add(t.main, "c", {{"placement", "top"}});
  struct Case {
    const char* attr;
    const char* text;
    const char* error;
    uint32_t mode;
  } cases[] = {
      {"width", "", "Width cannot be empty.", A::kModeNone},
      {"height", "", "Height cannot be empty.", A::kModeNone},
      {"width", "bx", "Invalid width syntax 'bx'.", A::kModeNone},
      {"width", "fullsimple", "Invalid width syntax 'fullsimple'.", A::kModeNone},
      {"width", "compacted", "Invalid width syntax 'compacted'.", A::kModeNone},
      {"height", "bx", "Invalid height syntax 'bx'.", A::kModeNone},
      {"width", "compact  50%", "Invalid compact width syntax 'compact  50%'.", A::kModeNone},
      {"height", "compact 5 0%", "Invalid compact height syntax 'compact 5 0%'.", A::kModeNone},
      {"width", "balanced", "", A::kBalanced},
      {"width", "compact", "", A::kCompact},
      {"width", "compact 50%", "", A::kCompactPercent},
      {"width", "full-simple", "", A::kFullSimple},
      {"width", "120", "", A::kNumber},
      {"width", "25%", "", A::kPercent},
      {"width", "text", "", A::kNumber},
      {"height", "compact 50%", "", A::kCompactPercent},
  };
  for (const Case& k : cases) {
    const bool height = std::string(k.attr) == "height";
    uint32_t& mode = height ? c->getArea()->heightMode : c->getArea()->widthMode;
    mode = A::kModeNone;
    EXPECT_EQ(CViewTree::set(c, k.attr, k.text), k.error) << k.attr << " '" << k.text << "'";
    EXPECT_EQ(mode, k.mode) << k.attr << " '" << k.text << "'";
  }
  t.layout();
  CViewTree::set(c, "width", "compact 50%");
  t.layout();
  EXPECT_EQ(v(c, A::kWidth), 200);  // half of the 400 the root offers
  CViewTree::set(c, "width", "text");
  EXPECT_EQ(v(c, A::kWidth), 0);

  // full-simple and compact percentages take an inline view out of the row.
  CTestView* w = t.add(t.main, "w", {{"placement", "inline"}});
  EXPECT_EQ(CViewTree::set(w, "width", "full-simple"), "");
  EXPECT_EQ(w->getArea()->placementKind, A::kTop);
  CTestView* h = t.add(t.main, "h", {{"placement", "inline"}});
  EXPECT_EQ(CViewTree::set(h, "height", "compact 10%"), "");
  EXPECT_EQ(h->getArea()->placementKind, A::kLeft);
  CTestView* bad = t.add(t.main, "bad", {{"placement", "inline"}});
  EXPECT_EQ(CViewTree::set(bad, "width", "compact 1 0%"),
            "Invalid compact width syntax 'compact 1 0%'.");
  EXPECT_EQ(bad->getArea()->placementKind, A::kTop);  // changed before the text failed
}

TEST(PlacementAttrs, PlacementAndMatch) {
  CViewTree t;
  CTestView* c = t.add(t.main, "c", {{"placement", "left"}});
  EXPECT_EQ(CViewTree::set(c, "placement", "sideways"), "Invalid placement 'sideways'.");
  EXPECT_EQ(c->getArea()->placementKind, A::kLeft);
  const char* keywords[] = {"inline", "full", "top", "bottom", "left", "right", "overlay",
                            "window-overlay"};
  for (uint32_t kind = 1; kind <= 8; ++kind) {
    EXPECT_EQ(CViewTree::set(c, "placement", keywords[kind - 1]), "");
    EXPECT_EQ(c->getArea()->placementKind, kind) << keywords[kind - 1];
  }
  CViewTree::set(c, "placement-match", "main.nothing");
  EXPECT_EQ(CViewTree::set(c, "placement", "match"), "Invalid match 'main.nothing'.");
  EXPECT_EQ(c->getArea()->placementKind, A::kWindowOverlay);
  CViewTree::set(c, "placement-match", "ui.window-shared-data");  // no view
  EXPECT_EQ(CViewTree::set(c, "placement", "match"), "Invalid match 'ui.window-shared-data'.");
  CTestView* m = t.add(t.main, "m", {{"placement", "top"}});
  CViewTree::set(c, "placement-match", "main.m");
  EXPECT_EQ(CViewTree::set(c, "placement", "match"), "");
  EXPECT_EQ(c->getArea()->matchedArea, m->getArea());
  EXPECT_EQ(CViewTree::set(c, "width", "10"), "");  // ignored while matched
  EXPECT_EQ(c->getArea()->widthMode, A::kModeNone);
  // The root ignores placement.
  EXPECT_EQ(CViewTree::set(t.main, "placement", "sideways"), "");
  EXPECT_EQ(t.main->getArea()->placementKind, A::kFull);
  // Alignment keywords.
  EXPECT_EQ(CViewTree::set(c, "alignment-h", "middle"), "Invalid alignment-h 'middle'.");
  EXPECT_EQ(CViewTree::set(c, "alignment-v", "left"), "Invalid alignment-v 'left'.");
  EXPECT_EQ(CViewTree::set(c, "inline-alignment-h", "top"), "Invalid inline-alignment-h 'top'.");
  EXPECT_EQ(CViewTree::set(c, "inline-alignment-v", ""), "Invalid inline-alignment-v ''.");
  EXPECT_EQ(CViewTree::set(c, "alignment-v", "bottom"), "");
  EXPECT_EQ(c->getArea()->alignmentV, 1);
}

TEST(PlacementAttrs, ZIndex) {
  CViewTree t;
  CaptureConsole console;
  CTestView* a = t.add(t.main, "a", {{"z-index", "topmost 20"}});
  CTestView* b = t.add(t.main, "b", {});
  CTestView* c = t.add(t.main, "c", {});
  EXPECT_EQ(a->zIndex, 902000000);
  EXPECT_EQ(c->zIndex, 301003);  // the root's 3rd child: 3 + 0 + 1000 + 3 × 100000
  CTestView* up = t.add(b, "up", {{"z-index", "100000 ^"}});
  EXPECT_EQ(up->zIndex, b->zIndex + 100000);
  CTestView* dyn = t.add(b, "dyn", {{"is-dynamic", "true"}, {"z-index", "7"}});
  EXPECT_EQ(dyn->zIndex, 2 + b->zIndex + 1500 + 7);
  CViewTree::set(b, "z-index-static-childs", "50");
  CTestView* s = t.add(b, "s", {});
  EXPECT_EQ(s->zIndex, 3 + 50 + 1000);
  EXPECT_TRUE(console.lines.empty());
  CTestView* lost = t.add(b, "lost", {{"z-index", "5 nowhere"}});
  EXPECT_EQ(console.lines, std::vector<std::string>{"Z-index target not found: nowhere // main.b.lost"});
  EXPECT_EQ(lost->zIndex, 4 + 50 + 1000);
  CTestView* huge = t.add(t.main, "huge", {{"z-index", "topmost 2147483647"}});
  EXPECT_NE(huge, nullptr);  // wraps, never overflows
  CTestView* forced = t.add(dyn, "forced", {{"is-force-non-dynamic", "true"}});
  EXPECT_FALSE(forced->dynamic);
  EXPECT_TRUE(t.add(dyn, "child", {})->dynamic);
}

TEST(PlacementAttrs, DisabledHiddenAndVisible) {
  CViewTree t;
  CTestView* p = t.add(t.main, "p", {{"placement", "top"}});
  CTestView* c = t.add(p, "c", {{"placement", "top"}});
  EXPECT_EQ(CViewTree::set(p, "is-disabled", "true"), "");
  EXPECT_EQ(CViewTree::set(p, "is-disabled", "true"), "");
  EXPECT_EQ(p->mouseExits, 1);
  EXPECT_EQ(c->disabledChanges, 1);
  EXPECT_TRUE(c->isDisabled());
  EXPECT_FALSE(c->disabled);

  // Hidden rule: the root hears of a static view going away; hover follows unless weak.
  EXPECT_EQ(CViewTree::set(c, "is-visible", "maybe"), "");  // not a boolean: hidden
  EXPECT_FALSE(c->getArea()->isVisible);
  EXPECT_EQ(t.main->shownCalls, 1);
  EXPECT_EQ(c->hoverCalls, 1);
  EXPECT_EQ(CViewTree::set(c, "is-hidden", "maybe"), "");  // not a boolean: shown
  EXPECT_TRUE(c->getArea()->isVisible);
  EXPECT_EQ(t.main->shownCalls, 1);
  EXPECT_EQ(c->hoverCalls, 2);
  CViewTree::set(c, "is-weak-hide", "true");
  CViewTree::set(c, "is-hidden", "true");
  EXPECT_EQ(c->hoverCalls, 2);
  CViewTree::set(c, "is-hidden", "true");  // no change, nothing runs
  EXPECT_EQ(t.main->shownCalls, 2);

  // compact-width: a number stays when "auto" comes later.
  CViewTree::set(p, "compact-width", "30");
  CViewTree::set(p, "compact-width", "auto");
  EXPECT_EQ(v(p, A::kCompactWidth), 30);
  EXPECT_FALSE(p->getArea()->autoCompactWidth);
}

TEST(PlacementAttrs, Invalidation) {
  CViewTree t;
  CTestView* c = t.add(t.main, "c", {{"placement", "top"}, {"width", "50"}, {"height", "20"},
                                     {"alignment-h", "left"}, {"outer-border", "T10"}});
  t.layout();
  CViewAreaExprStore& s = *c->getArea()->getStore();
  CViewAreaExprStore::freeList(s.takeList(CViewAreaExprStore::kRedraw));
  c->invalidateRect(1, 2, 0, 5);
  EXPECT_TRUE(c->dirtyRects.isEmpty());
  EXPECT_EQ(s.list(CViewAreaExprStore::kRedraw), nullptr);
  c->invalidateRect(1, 2, 3, 4);
  ASSERT_EQ(c->dirtyRects.count(), 1);
  EXPECT_EQ(c->dirtyRects[0].y, 12);  // moved by the total rectangle's origin
  EXPECT_EQ(s.list(CViewAreaExprStore::kRedraw)->count(), 1);
  c->invalidate();
  EXPECT_TRUE(c->fullRedrawPending);
  c->invalidateRect(1, 2, 3, 4);
  EXPECT_EQ(c->dirtyRects.count(), 1);
  // Hidden: invalidate does nothing, invalidateRect still records.
  c->fullRedrawPending = false;
  c->dirtyRects.clear();
  CViewTree::set(c, "is-hidden", "true");
  CViewAreaExprStore::freeList(s.takeList(CViewAreaExprStore::kRedraw));
  c->invalidate();
  EXPECT_FALSE(c->fullRedrawPending);
  c->invalidateRect(0, 0, 1, 1);
  EXPECT_EQ(c->dirtyRects.count(), 1);
  // A preparation running: nothing.
  c->preparationMarker = -1;
  c->invalidateRect(0, 0, 1, 1);
  EXPECT_EQ(c->dirtyRects.count(), 1);
}

TEST(PlacementAttrs, InitErrors) {
  CViewTree t;
  ensureViewTypes();
  // Under an object that is no view.
  CObject* plain = nullptr;
  CError::free(t.main->addChild(&plain, CString("core:object"), CString("plain"), false));
  CObject* orphan = nullptr;
  CError::free(plain->addChild(&orphan, CString("test:view"), CString("orphan"), false));
  EXPECT_EQ(takeMessage(orphan->init()), "Unable to locate parent view.");
  // Under a view that was never initialised.
  CObject* raw = nullptr;
  CError::free(t.main->addChild(&raw, CString("test:view"), CString("raw"), false));
  CObject* under = nullptr;
  CError::free(raw->addChild(&under, CString("test:view"), CString("under"), false));
  EXPECT_EQ(takeMessage(under->init()), "Unable to locate root view.");
  // Without the window shared data.
  t.root->findObject(CString("ui.window-shared-data"))->destroy();
  CObject* late = nullptr;
  CError::free(t.main->addChild(&late, CString("test:view"), CString("late"), false));
  EXPECT_EQ(takeMessage(late->init()),
            "Unable to find object 'ui.window-shared-data' ('ui.window-shared-data') at main.late.");
}

TEST(PlacementAttrs, WindowSharedDataType) {
  ensureViewTypes();
  const CTypeRegistry::CCreator* creator = CTypeRegistry::find(CString("ui:window-shared-data"));
  ASSERT_NE(creator, nullptr);
  CObject* made = creator->create();
  auto* data = dynamic_cast<CWindowSharedData*>(made);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->windows.count(), 0);
  poolDelete(made);
}

}  // namespace placement_attr_test
