// The layout driver: brings a tree's layout up to date from the store's pending lists and
// reports each area whose rectangles changed to its view. A run has three passes (rebuild,
// update, resize); new updates or resizes start another run, until the tree is quiet.

#include <cmath>

#include "CLog.h"
#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "CViewAreaUpdateHandler.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CViewArea";

CError* driverLocated(CError* e, int line) {
  return CError::make(e, CString(kPath), line, CString::empty(), CString::empty());
}

bool notEmpty(const CViewRect& r) {
  return r.width >= 1e-5 && r.height >= 1e-5;
}

void intersect(CViewRect& clip, const CViewRect& r) {
  const double x = clip.x > r.x ? clip.x : r.x;
  const double y = clip.y > r.y ? clip.y : r.y;
  const double cr = clip.x + clip.width, rr = r.x + r.width;
  const double cb = clip.y + clip.height, rb = r.y + r.height;
  const double right = cr < rr ? cr : rr;
  const double bottom = cb < rb ? cb : rb;
  if (right - x > 0 && bottom - y > 0) {
    clip = {x, y, right - x, bottom - y};
  } else {
    clip.width = 0;
    clip.height = 0;
  }
}

double nearest(double v) {
  return v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
}

void applySpread(CViewRect& r, const CViewArea* a, double s) {
  if (!notEmpty(r)) return;
  const double left = nearest(a->spread[1] * s), top = nearest(a->spread[3] * s);
  r.x -= left;
  r.y -= top;
  r.width += left + nearest(a->spread[2] * s);
  r.height += top + nearest(a->spread[0] * s);
}

// Extreme sizes (a content 1 / ratio times a huge box) can overflow; a rectangle reported
// to a view is always finite.
void keepFinite(CViewRect& r) {
  for (double* v : {&r.x, &r.y, &r.width, &r.height})
    if (!std::isfinite(*v)) *v = 0.0;
}

bool rectDiffers(const CViewRect& a, const CViewRect& b) {
  return CViewAreaExprStore::changes(a.x, b.x) || CViewAreaExprStore::changes(a.y, b.y) ||
         CViewAreaExprStore::changes(a.width, b.width) ||
         CViewAreaExprStore::changes(a.height, b.height);
}

// The areas left in a list that a pass abandons are no longer held by it.
void dropList(CViewAreaList* l, CViewAreaList* CViewArea::*running) {
  for (CViewArea* a : *l) a->*running = nullptr;
  CViewAreaExprStore::freeList(l);
}

// How a parent clips a child: the strips of a scrollable parent stay visible; an overlay
// may cover the parent's inner border; everything else stays inside it.
void clipByParent(const CViewArea* a, const CViewArea* p, CViewRect& clip) {
  if (a->inScroller && p->isScrollable) {
    CViewRect r = p->clipRect;
    r.width += p->var(CViewArea::kScrollerWidth);
    r.height += p->var(CViewArea::kScrollerHeight);
    if (notEmpty(clip)) intersect(clip, r);
    return;
  }
  CViewRect r = p->totalRect;
  if (a->placementKind != CViewArea::kOverlay) {
    const double l = p->var(CViewArea::kInnerBorderLeft), t = p->var(CViewArea::kInnerBorderTop);
    r.x += l;
    r.y += t;
    r.width -= l + p->var(CViewArea::kInnerBorderRight);
    r.height -= t + p->var(CViewArea::kInnerBorderBottom);
  }
  if (notEmpty(clip)) intersect(clip, r);
  if (notEmpty(clip)) intersect(clip, p->clipRect);
}

// A descendant's clip is cut from its ancestors' rectangles, which it does not read through
// formulas: when an area's rectangles change, its visible descendants are computed again
// (those whose own rectangles stay the same are not reported).
void queueDescendants(CViewAreaExprStore* store, const CViewArea* area) {
  for (CViewArea* c : area->children) {
    if (!c->isEffectivelyVisible) continue;
    if (!c->runningUpdateList) store->queueUpdate(c);
    queueDescendants(store, c);
  }
}

}  // namespace

CError* CViewArea::updateLayout() {
  if (CError* e = runLayoutPasses()) return driverLocated(e, __LINE__);
  return nullptr;
}

CError* CViewArea::runLayoutPasses() {
  using S = CViewAreaExprStore;
  auto pending = [this](S::EList which) {
    const CViewAreaList* l = store->list(which);
    return l && !l->isEmpty();
  };
  for (int32_t run = 0;; ++run) {
    if (run == kMaxRuns) {
      // A view that keeps asking for work must not hang the editor: what is pending
      // stays queued for the next call.
      const CString narrow = CString::copyAsNarrow(owner ? owner->name : CString::empty());
      if (narrow.isEmpty())
        CConsole::printLine("Layout did not settle after %i runs.", int(kMaxRuns));
      else
        CConsole::printLine("Layout did not settle after %i runs. // %s", int(kMaxRuns),
                            narrow.narrowData());
      return nullptr;
    }
    // Rebuild pass, last queued first.
    if (pending(S::kRebuild)) {
      CViewAreaList* l = store->takeList(S::kRebuild);
      for (CViewArea* a : *l) a->runningRebuildList = l;
      while (!l->isEmpty()) {
        CViewArea* a = (*l)[l->count() - 1];
        l->setCount(l->count() - 1);
        a->runningRebuildList = nullptr;
        a->rebuildChildFormulas();
      }
      S::freeList(l);
    }
    // Update pass, first queued first.
    if (pending(S::kUpdate)) {
      CViewAreaList* l = store->takeList(S::kUpdate);
      for (CViewArea* a : *l) a->runningUpdateList = l;
      while (!l->isEmpty()) {
        CViewArea* a = (*l)[0];
        if (CError* e = updateArea(a)) {
          dropList(l, &CViewArea::runningUpdateList);
          return driverLocated(e, __LINE__);
        }
        if (!l->isEmpty() && (*l)[0] == a) {
          l->removeAt(0);
          a->runningUpdateList = nullptr;
        }
      }
      S::freeList(l);
      if (pending(S::kUpdate)) continue;
    }
    // Resize pass, last queued first.
    if (!pending(S::kResize)) return nullptr;
    CViewAreaList* l = store->takeList(S::kResize);
    for (CViewArea* a : *l) a->runningResizeList = l;
    while (!l->isEmpty()) {
      CViewArea* a = (*l)[l->count() - 1];
      l->setCount(l->count() - 1);
      a->runningResizeList = nullptr;
      if (CError* e = a->owner ? a->owner->updateCompactSize() : nullptr) {
        dropList(l, &CViewArea::runningResizeList);
        return driverLocated(e, __LINE__);
      }
    }
    S::freeList(l);
  }
}

CError* CViewArea::updateArea(CViewArea* target) {
  const double s = *scaleValue;
  target->leaveUpdateList();
  if (!target->isEffectivelyVisible) {
    target->totalRect = CViewRect{};
    const CViewRect none{};
    if (CError* e = target->owner ? target->owner->handleViewAreaUpdate(none, none) : nullptr)
      return driverLocated(e, __LINE__);
    return nullptr;
  }
  CViewRect clip, total;
  for (int pass = 0; pass < 2; ++pass) {
    const double x = target->var(kX), y = target->var(kY);
    const double w = target->var(kWidth), h = target->var(kHeight);
    CViewRect visible{x, y, w, h};
    total = visible;
    if (target->isScrollable) {
      visible.width = w - target->var(kScrollerWidth);
      visible.height = h - target->var(kScrollerHeight);
      total.width = visible.width / target->var(kRatioX);
      total.height = visible.height / target->var(kRatioY);
      total.x = x - target->var(kOffsetX) * total.width;
      total.y = y - target->var(kOffsetY) * total.height;
    }
    applySpread(visible, target, s);
    applySpread(total, target, s);
    keepFinite(visible);
    keepFinite(total);
    clip = visible;
    bool changed = false;
    CError* e = nullptr;
    if (target->unclipLevel == -1) {
      e = target->clipToScrollableAncestors(clip, changed);
    } else if (target->unclipLevel == -2) {
      if (notEmpty(clip)) intersect(clip, root->clipRect);
    } else {
      e = target->clipToAncestors(clip, target->unclipLevel, changed);
    }
    if (e) return driverLocated(e, __LINE__);
    // A pending ancestor brought up to date may have moved the target: once more.
    if (!changed) break;
  }
  if (!rectDiffers(clip, target->clipRect) && !rectDiffers(total, target->totalRect) &&
      !target->forceReport)
    return nullptr;
  target->clipRect = clip;
  target->totalRect = total;
  target->forceReport = false;
  if (CError* e = target->owner ? target->owner->handleViewAreaUpdate(total, clip) : nullptr)
    return driverLocated(e, __LINE__);
  store->queueRedraw(target);
  queueDescendants(store, target);
  return nullptr;
}

// The first steps of both clip walks: a window overlay is cut by the window only; an area
// without a parent is done; a parent still pending in the running update pass is brought up
// to date first. The parent to clip against, or null when the walk ends here.
CViewArea* CViewArea::clipWalkParent(CViewRect& clip, bool& changed, CError*& error) {
  error = nullptr;
  if (placementKind == kWindowOverlay) {
    if (notEmpty(clip)) intersect(clip, root->clipRect);
    return nullptr;
  }
  CViewArea* p = parent;
  if (p && p->runningUpdateList && !p->runningUpdateList->isEmpty()) {
    if (CError* e = updateArea(p)) {
      error = driverLocated(e, __LINE__);
      return nullptr;
    }
    changed = true;
  }
  return p;
}

CError* CViewArea::clipToAncestors(CViewRect& clip, int32_t level, bool& changed) {
  CError* error = nullptr;
  CViewArea* p = clipWalkParent(clip, changed, error);
  if (!p) return error;
  if (!p->isEffectivelyVisible) {
    if (level <= 0) clip = CViewRect{};
    return nullptr;
  }
  if (level <= 0) clipByParent(this, p, clip);
  if (CError* e = p->clipToAncestors(clip, level - 1, changed)) return driverLocated(e, __LINE__);
  return nullptr;
}

CError* CViewArea::clipToScrollableAncestors(CViewRect& clip, bool& changed) {
  CError* error = nullptr;
  CViewArea* p = clipWalkParent(clip, changed, error);
  if (!p) return error;
  if (!p->isEffectivelyVisible) return nullptr;
  if (p->isScrollable) clipByParent(this, p, clip);
  if (CError* e = p->clipToScrollableAncestors(clip, changed)) return driverLocated(e, __LINE__);
  return nullptr;
}

}  // namespace zun
