#include "LayoutRule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "CCaption.h"
#include "CReadOutAlt.h"
#include "CScrollerBar.h"
#include "CSectorMap.h"
#include "CSimpleSlider.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CView.h"
#include "CViewArea.h"
#include "CViewAreaScale.h"
#include "CWindowPlacement.h"
#include "CWindowSharedData.h"
#include "support/ViewPaintSupport.h"
#include "support/ViewTestSupport.h"
#include "TestText.h"

namespace zun::test {
namespace {

// Half a pixel: rectangles computed in doubles meet edges rounded to whole pixels.
constexpr double kSlack = 0.5;

bool empty(const CViewRect& r) {
  return !(r.width >= 1e-5 && r.height >= 1e-5);
}

CViewRect intersection(const CViewRect& a, const CViewRect& b) {
  const double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const double r = std::min(a.x + a.width, b.x + b.width), d = std::min(a.y + a.height, b.y + b.height);
  return r > x && d > y ? CViewRect{x, y, r - x, d - y} : CViewRect{x, y, 0, 0};
}

// Whether outer holds inner, within the slack on every side.
bool holds(const CViewRect& outer, const CViewRect& inner) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack &&
         inner.y + inner.height <= outer.y + outer.height + kSlack;
}

std::string rect(const CViewRect& r) {
  char out[96];
  std::snprintf(out, sizeof out, "(%g,%g %gx%g)", r.x, r.y, r.width, r.height);
  return out;
}

std::string name(CView* v) {
  return str(v->getFullName());
}

// The area's own box in window pixels, without its scroller strips.
CViewRect box(const CViewArea* a) {
  CViewRect b{a->var(CViewArea::kX), a->var(CViewArea::kY), a->var(CViewArea::kWidth), a->var(CViewArea::kHeight)};
  if (a->isScrollable) {
    b.width -= a->var(CViewArea::kScrollerWidth);
    b.height -= a->var(CViewArea::kScrollerHeight);
  }
  return b;
}

// The box inside the area's inner border.
CViewRect inner(const CViewArea* a) {
  CViewRect b = box(a);
  const double l = a->var(CViewArea::kInnerBorderLeft), r = a->var(CViewArea::kInnerBorderRight);
  const double t = a->var(CViewArea::kInnerBorderTop), d = a->var(CViewArea::kInnerBorderBottom);
  return {b.x + l, b.y + t, b.width - l - r, b.height - t - d};
}

// Visible in root's window, whether its parents show any of it or not.
bool shown(CView* v, CView* root) {
  const CViewArea* a = v->getArea();
  return a && a->isEffectivelyVisible && (v == root || v->rootCView == root);
}

// Placements that lie over other content by their description: overlays, window overlays,
// matched areas and scroller strips.
bool declaredOverlay(const CViewArea* a) {
  return a->placementKind >= CViewArea::kOverlay;
}

struct Walk {
  CView* root;
  std::vector<std::string> faults;

  void fault(CView* v, const std::string& what) { faults.push_back(name(v) + ": " + what); }

  // The part of the box its window may show: the box, cut only where a scrolled content
  // leaves a scrollable ancestor's view (a list's rows, what a scrolled text holds).
  CViewRect mayShow(CView* v) {
    CViewRect b = box(v->getArea());
    bool strip = v->getArea()->inScroller;
    for (CView* p = v->parentCView; p && p != root->parentCView; p = p->parentCView) {
      const CViewArea* pa = p->getArea();
      if (pa && pa->isScrollable && !strip) b = intersection(b, p->lastClip);
      strip = pa && pa->inScroller;
    }
    return b;
  }


  void checkCut(CView* v) {
    const CViewRect want = mayShow(v);
    if (empty(want) || holds(v->lastClip, want)) return;
    if (empty(v->lastClip))
      fault(v, "pushed wholly out: shows nothing of " + rect(want));
    else if (dynamic_cast<CScrollerBar*>(v))
      fault(v, "scroll bar shown " + rect(v->lastClip) + " of its " + rect(want));
    else
      fault(v, "cut: shows " + rect(v->lastClip) + " of " + rect(want));
  }

  void checkText(CView* v) {
    const CViewArea* a = v->getArea();
    if (auto* caption = dynamic_cast<CCaption*>(v)) {
      if (caption->getAttrString("title").isEmpty()) return;
      double w = 0, h = 0;
      caption->measure(w, h, true);
      const CViewRect room = inner(a);
      if (w > room.width + kSlack)
        fault(v, "text \"" + str(caption->getAttrString("title")) + "\" " + std::to_string(w) + " wide in " +
                     std::to_string(room.width));
    } else if (auto* alt = dynamic_cast<CReadOutAlt*>(v)) {
      const CViewRect room = inner(a);
      if (alt->textWidth > room.width + kSlack)
        fault(v, "text \"" + str(alt->text) + "\" " + std::to_string(alt->textWidth) + " wide in " +
                     std::to_string(room.width));
    } else if (auto* text = dynamic_cast<CTextView*>(v)) {
      CTextWrapper* w = text->getWrapper();
      if (!w) return;
      // A row is as wide as its wrapper says, and the wrapper as wide as the list shows,
      // unless a scroll bar brings the rest across (without one the rest is never seen).
      const bool across = a->isScrollable && v->findObject(CString(".scroller-h.bar")) != nullptr;
      // Rows start at the box's left edge (their inset is the inner border) and end before
      // the right inner border.
      const double shows = box(a).width - a->var(CViewArea::kInnerBorderRight);
      const double room = across ? w->width : std::min(w->width, shows);
      for (int32_t i = 0; i < w->paragraphCount(); ++i)
        for (const CTextWrapper::CLine* line : w->paragraph(i).lines)
          // A line a wrap ended counts a pixel after its last glyph, where the break was.
          if (const double ink = line->width - (line != w->paragraph(i).lines[w->paragraph(i).lines.count() - 1] ? 1.0 : 0.0);
              line->x < -kSlack || line->x + ink > room + kSlack) {
            fault(v, "text \"" + str(w->paragraph(i).text) + "\" runs " + std::to_string(line->x) + ".." +
                         std::to_string(line->x + line->width) + " in " + std::to_string(room));
            break;
          }
    }
  }

  // The thumb as the slider draws it (placed for its value, every layer) within what the
  // slider shows.
  void checkThumb(CView* v) {
    auto* slider = dynamic_cast<CSimpleSlider*>(v);
    if (!slider) return;
    slider->prepareForPaint();
    // A layer not yet copied at this window scale gets its place when the copy is made.
    if (slider->sharedData) slider->sharedData->runPrepareJobs(0);
    const CImageDrawList& thumb = slider->thumbImage;
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int32_t i = 0; i < thumb.count && i < thumb.items.count(); ++i) {
      const CImageDrawItem* item = thumb.items[i];
      if (!item || item->width <= 0 || item->height <= 0) continue;
      const double l = slider->thumbPos[0] + item->x, t = slider->thumbPos[1] + item->y;
      x0 = any ? std::min(x0, l) : l;
      y0 = any ? std::min(y0, t) : t;
      x1 = any ? std::max(x1, l + item->width) : l + item->width;
      y1 = any ? std::max(y1, t + item->height) : t + item->height;
      any = true;
    }
    if (!any) return;
    const CViewRect drawn{x0, y0, x1 - x0, y1 - y0};
    if (!holds(slider->lastClip, drawn))
      fault(v, "thumb at " + std::to_string(slider->value) + " drawn " + rect(drawn) + ", shown " +
                   rect(slider->lastClip));
  }

  void checkSiblings(const std::vector<CView*>& views) {
    for (size_t i = 0; i < views.size(); ++i)
      for (size_t j = i + 1; j < views.size(); ++j) {
        const CViewArea *a = views[i]->getArea(), *b = views[j]->getArea();
        if (declaredOverlay(a) || declaredOverlay(b)) continue;
        const CViewRect common = intersection(box(a), box(b));
        if (common.width > kSlack && common.height > kSlack)
          fault(views[i], "lies over " + name(views[j]) + " in " + rect(common));
      }
  }

  void visit(CView* v) {
    checkCut(v);
    // What lies inside a view shown nowhere is not seen either: the view's fault says so.
    if (empty(v->lastClip)) return;
    checkText(v);
    checkThumb(v);
    std::vector<CView*> children;
    for (CObject* c : v->getChildren())
      if (auto* child = dynamic_cast<CView*>(c); child && shown(child, root)) children.push_back(child);
    checkSiblings(children);
    for (CView* child : children) visit(child);
  }
};

}  // namespace

void layoutAt(CView* root, int backing) {
  CObject* editorRoot = root->getRoot();
  CAttrMap::CNode* visual = editorRoot ? editorRoot->attributes().find("VisualScale") : nullptr;
  const double v = CWindowPlacement::visualScale(visual ? visual->value.getDouble() : 0.0);
  const double b = backing, s = v * b;
  CViewArea* area = root->getArea();
  area->setScale(s, b);
  *area->scaleRecord = CViewAreaScale{b, 1.0 / b, s, 1.0 / s};
  if (CError* e = root->ensureLayout()) ADD_FAILURE() << takeMessage(e);
  root->sectorMap->resize(root, area->totalRect.width, area->totalRect.height, b);
}

std::vector<std::string> layoutFaults(CView* root, int backing) {
  layoutAt(root, backing);
  Walk walk{root, {}};
  if (root->getArea()) walk.visit(root);
  return walk.faults;
}

}  // namespace zun::test
