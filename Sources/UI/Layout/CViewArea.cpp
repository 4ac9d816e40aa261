#include "CViewArea.h"

#include <cmath>
#include <cstdio>

#include "CLog.h"
#include "CViewAreaUpdateHandler.h"
#include "LayoutFormula.h"

namespace zun {

using namespace layout;
using S = CViewAreaExprStore;

namespace layout {
double roundAway(double v) {
  return v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
}
}  // namespace layout

namespace {
constexpr double kEps = 2.2204461e-16;

bool countsAsOne(double f) {
  return std::fabs(f - 1.0) <= std::fabs(f) * kEps + kEps;
}
double clamp01(double f) {
  f = f > 1.0 ? 1.0 : f;
  return f > 0.0 ? f : 0.0;  // NaN counts as 0
}
}  // namespace

// --- Construction and destruction ------------------------------------------------------

CViewArea::CViewArea(CViewAreaUpdateHandler* ownerHandler, CViewArea* parentArea, bool scrollable)
    : owner(ownerHandler), parent(parentArea), isScrollable(scrollable) {
  if (!parent) {
    placementKind = kFull;
    root = this;
    scaleRecord = poolNew<CViewAreaScale>();
    store = poolNew<CViewAreaExprStore>();
    CViewAreaExprStore::CVariable* v = nullptr;
    scaleId = store->allocVariable(this, &v);
    scaleValue = &v->value;
    pixelRatioId = store->allocVariable(this, &v);
    pixelRatioValue = &v->value;
    store->setValue(scaleId, 1.0);
    store->setValue(pixelRatioId, 1.0);
  } else {
    root = parent->root;
    scaleRecord = parent->scaleRecord;
    store = parent->store;
    scaleId = root->scaleId;
    scaleValue = root->scaleValue;
    pixelRatioId = root->pixelRatioId;
    pixelRatioValue = root->pixelRatioValue;
    parent->children.add(this);
    queueParentRebuild();
    inScroller = parent->inScroller;
    isEffectivelyVisible = parent->isEffectivelyVisible;
  }
  const int count = isScrollable ? kVarCount : kPlainVarCount;
  for (int i = 0; i < count; ++i) {
    CViewAreaExprStore::CVariable* v = nullptr;
    ids[i] = store->allocVariable(this, &v);
    values[i] = &v->value;
  }
  setMaxWidth(999999);
  setMaxHeight(999999);
  if (isScrollable) {
    store->setValue(ids[kRatioX], minRatioX > 1.0 ? minRatioX : 1.0);
    store->setValue(ids[kRatioY], minRatioY > 1.0 ? minRatioY : 1.0);
  }
}

CViewArea::~CViewArea() {
  for (CViewAreaList** l : {&runningRebuildList, &runningResizeList, &runningUpdateList}) {
    if (!*l) continue;
    for (int32_t i = 0; i < (*l)->count(); ++i) {
      if ((**l)[i] == this) {
        (*l)->removeAt(i);
        break;
      }
    }
    *l = nullptr;
  }
  store->removeArea(this);
  if (parent) {
    for (int32_t i = 0; i < parent->children.count(); ++i) {
      if (parent->children[i] == this) {
        parent->children.removeAt(i);
        break;
      }
    }
    queueParentRebuild();
    // A view that matched this one's box must not keep pointing at it.
    root->forgetMatches(this);
  }
  releaseInlineRows();
  const int count = isScrollable ? kVarCount : kPlainVarCount;
  for (int i = 0; i < count; ++i) store->freeVariable(ids[i]);
  if (root == this) {
    poolDelete(store);
    poolDelete(scaleRecord);
  }
}

void CViewArea::forgetMatches(CViewArea* gone) {
  if (matchedArea == gone) matchedArea = nullptr;
  for (CViewArea* c : children) c->forgetMatches(gone);
}

// --- Queuing -------------------------------------------------------------------------------

void CViewArea::queueParentRebuild() {
  if (parent && !parent->runningRebuildList) store->queueRebuild(parent);
}

void CViewArea::queueOwnRebuild() {
  if (!runningRebuildList) store->queueRebuild(this);
}

// --- Structure and flags ---------------------------------------------------------------

void CViewArea::setPlacement(uint32_t kind) {
  if (!parent) return;
  placementKind = kind;
  if (kind >= kScrollerH && kind <= kScrollerP) {
    inScroller = true;
    if (!parent->isScrollable) {
      CConsole::printLine("Invalid placement %i, parent view does not support scrolling",
                          int(kind));
      placementKind = kInline;
    }
  }
  if (kind == kFull) autoCompactWidth = false;
  queueParentRebuild();
}

void CViewArea::setAlignmentH(int32_t a) {
  if (a == alignmentH) return;
  alignmentH = a;
  queueParentRebuild();
}

void CViewArea::setAlignmentV(int32_t a) {
  if (a == alignmentV) return;
  alignmentV = a;
  queueParentRebuild();
}

void CViewArea::setInlineAlignmentH(int32_t a) {
  inlineAlignmentH = a;
  queueOwnRebuild();
}

void CViewArea::setInlineAlignmentV(int32_t a) {
  inlineAlignmentV = a;
  queueOwnRebuild();
}

void CViewArea::setInlineVertical(bool on) {
  isInlineVertical = on;
  queueOwnRebuild();
}

void CViewArea::setNewInlineRow(bool on) {
  isNewInlineRow = on;
  queueParentRebuild();
}

void CViewArea::setVisible(bool visible) {
  if (!parent) return;
  isVisible = visible;
  updateVisibility();
}

void CViewArea::updateVisibility() {
  const bool effective = (parent ? parent->isEffectivelyVisible : true) && isVisible;
  if (effective == isEffectivelyVisible) return;
  isEffectivelyVisible = effective;
  for (CViewArea* c : children) c->updateVisibility();
  queueParentRebuild();
}

void CViewArea::setUnclipLevel(int32_t level) {
  unclipLevel = level;
  requestReport();
}

void CViewArea::requestReport() {
  forceReport = true;
  store->queueUpdate(this);
}

void CViewArea::setOpaqueBorder(bool has, double left, double top, double right, double bottom) {
  hasOpaqueBorder = has;
  opaqueBorder[0] = bottom;
  opaqueBorder[1] = left;
  opaqueBorder[2] = right;
  opaqueBorder[3] = top;
}

void CViewArea::setSpread(double& side, double pixels) {
  side = pixels / *scaleValue;
  store->queueUpdate(this);
}

void CViewArea::setScale(double scale, double pixelRatio) {
  // A scale that is not a positive finite number would divide by zero in the formulas
  // and the spread; such a value is ignored.
  if (std::isfinite(scale) && scale > 0) store->setValue(scaleId, scale);
  if (std::isfinite(pixelRatio) && pixelRatio > 0) store->setValue(pixelRatioId, pixelRatio);
}

double CViewArea::boundRatio(double v) {
  v = clamp01(v);
  return v > 0.0001 ? v : 0.0001;
}

// --- Numbers -------------------------------------------------------------------------------

// The whole pixels a length of whole units takes at the window's scale: rounded down, so that
// a column or row of such lengths never outgrows the same units scaled whole, which the
// window's own size follows (rounded up, 14 units at scale 0.9 would take 13 pixels of 12.6,
// and a settings column of them several pixels more than the window has). At whole scales
// such lengths are whole already, so nothing changes there. A length of fractional units (a
// list's height made to fit its text) rounds to the nearest pixel as ever: rounding it down
// could cut what it was made to fit. The guard keeps 3 x 0.1 x 10 from falling to 2.
void CViewArea::appendWholeDown(CLayoutFormula& f, CViewAreaExprStore* store, double units) {
  if (std::fabs(units - std::round(units)) > 1e-9) {
    op(f, S::kRound);
    return;
  }
  pushConst(f, store, 1e-6);
  op(f, S::kAdd);
  op(f, S::kFloor);
}

void CViewArea::setVarScaled(int index, bool wholePixels, bool divideByScale, double value, bool down) {
  if (!(std::fabs(value) > std::fabs(value) * kEps)) {
    store->setValue(ids[index], 0.0);
    return;
  }
  const double k = divideByScale ? value / *scaleValue : value;
  CLayoutFormula f;
  pushConst(f, store, k);
  pushVar(f, scaleId);
  op(f, S::kMultiply);
  if (wholePixels && down)
    appendWholeDown(f, store, k);
  else if (wholePixels)
    op(f, S::kRound);
  store->setFormula(ids[index], f);
}

void CViewArea::setCompactWidth(double px) {
  autoCompactWidth = false;
  setVarScaled(kCompactWidth, true, true, px > 0 ? px : 0);
}

void CViewArea::setCompactHeight(double px) {
  autoCompactHeight = false;
  setVarScaled(kCompactHeight, true, true, px > 0 ? px : 0);
}

void CViewArea::setMinWidth(double px) {
  setVarScaled(kMinWidth, true, true, px > 0 ? px : 0);
  minWidthMode = kNumber;
}

void CViewArea::setMinHeight(double px) {
  setVarScaled(kMinHeight, true, true, px > 0 ? px : 0);
  minHeightMode = kNumber;
}

void CViewArea::setMaxWidth(double px) {
  setVarScaled(kMaxWidth, true, true, px > 0 ? px : 0);
  maxWidthMode = kNumber;
}

void CViewArea::setMaxHeight(double px) {
  setVarScaled(kMaxHeight, true, true, px > 0 ? px : 0);
  maxHeightMode = kNumber;
}

void CViewArea::setScrollerWidth(double px) {
  if (isScrollable) setVarScaled(kScrollerWidth, true, true, px, true);
}

void CViewArea::setScrollerHeight(double px) {
  if (isScrollable) setVarScaled(kScrollerHeight, true, true, px, true);
}

void CViewArea::setOffsetX(double v) {
  if (isScrollable) store->setValue(ids[kOffsetX], v);
}

void CViewArea::setOffsetY(double v) {
  if (isScrollable) store->setValue(ids[kOffsetY], v);
}

void CViewArea::setRatioX(double v) {
  if (isScrollable) store->setValue(ids[kRatioX], v > minRatioX ? v : minRatioX);
}

void CViewArea::setRatioY(double v) {
  if (isScrollable) store->setValue(ids[kRatioY], v > minRatioY ? v : minRatioY);
}

// --- Size modes ------------------------------------------------------------------------------

namespace {

// clamp(v) = min(max(v, min), max) for the value on the stack.
void appendClamp(CLayoutFormula& f, const CViewArea* a, const Axis& ax) {
  pushVar(f, a, ax.minSize);
  op(f, S::kMax);
  pushVar(f, a, ax.maxSize);
  op(f, S::kMin);
}

// R(v): whole window points on the root area, whole pixels elsewhere.
void appendWhole(CLayoutFormula& f, const CViewArea* a) {
  if (!a->parent) {
    pushVar(f, a->pixelRatioId);
    op(f, S::kDivide);
    op(f, S::kRound);
    pushVar(f, a->pixelRatioId);
    op(f, S::kMultiply);
  }
  op(f, S::kRound);
}

// available − outer border A − outer border B.
void pushAvailableInner(CLayoutFormula& f, const CViewArea* a, const Axis& ax) {
  pushVar(f, a, ax.available);
  subVar(f, a, ax.outerA);
  subVar(f, a, ax.outerB);
}

// share − both outer borders; share = available ÷ parent's flow count, or available.
void pushShareInner(CLayoutFormula& f, const CViewArea* a, const Axis& ax) {
  pushVar(f, a, ax.available);
  pushVar(f, a->parent, CViewArea::kFlowChildCount);
  pushVar(f, a, ax.available);
  op(f, S::kGuardedDivide);
  subVar(f, a, ax.outerA);
  subVar(f, a, ax.outerB);
}

// compact + both inner borders (+ the scroller strip of a scrollable area).
void pushCompactOuter(CLayoutFormula& f, const CViewArea* a, const Axis& ax, bool scroller) {
  pushVar(f, a, ax.compact);
  addVar(f, a, ax.innerA);
  addVar(f, a, ax.innerB);
  if (scroller && a->isScrollable) addVar(f, a, ax.scroller);
}

}  // namespace

// The parent's builders read the size modes of its children (the docking runs, the row
// extents and the compact sizes), so a changed mode rebuilds the parent.
void CViewArea::setSizeMode(bool height, uint32_t mode) {
  uint32_t& current = height ? heightMode : widthMode;
  if (current == mode) return;
  current = mode;
  queueParentRebuild();
}

void CViewArea::setSizeBalanced(bool height) {
  const Axis& ax = axis(height);
  CLayoutFormula f;
  if (parent)
    pushShareInner(f, this, ax);
  else
    pushConst(f, store, 0.0);
  appendClamp(f, this, ax);
  op(f, S::kRound);
  setSizeMode(height, kBalanced);
  store->setFormula(ids[ax.size], f);
}

void CViewArea::setSizeCompact(bool height) {
  const Axis& ax = axis(height);
  CLayoutFormula f;
  pushCompactOuter(f, this, ax, true);
  appendClamp(f, this, ax);
  appendWhole(f, this);
  setSizeMode(height, kCompact);
  store->setFormula(ids[ax.size], f);
}

void CViewArea::setSizeCompactPercent(bool height, double factor) {
  const Axis& ax = axis(height);
  CLayoutFormula f;
  // The root area has no parent compact size; it counts as 0.
  if (parent)
    pushVar(f, parent, ax.compact);
  else
    pushConst(f, store, 0.0);
  pushAvailableInner(f, this, ax);
  op(f, S::kMax);
  const bool one = countsAsOne(factor);
  if (!one) {
    pushConst(f, store, factor);
    op(f, S::kMultiply);
  }
  appendClamp(f, this, ax);
  if (one) op(f, S::kRound);
  setSizeMode(height, kCompactPercent);
  store->setFormula(ids[ax.size], f);
}

void CViewArea::setSizeFullSimple(bool height) {
  const Axis& ax = axis(height);
  CLayoutFormula f;
  pushAvailableInner(f, this, ax);
  if (isScrollable) addVar(f, this, ax.scroller);
  appendClamp(f, this, ax);
  op(f, S::kRound);
  setSizeMode(height, kFullSimple);
  store->setFormula(ids[ax.size], f);
}

void CViewArea::setFixedSize(bool height, double px) {
  const Axis& ax = axis(height);
  const double k = (px > 0 ? px : 0.0) / *scaleValue;
  CLayoutFormula f;
  pushConst(f, store, k);
  pushVar(f, scaleId);
  op(f, S::kMultiply);
  appendClamp(f, this, ax);
  if (parent)
    appendWholeDown(f, store, k);
  else
    appendWhole(f, this);
  setSizeMode(height, kNumber);
  // The window size the renderer reads before the next layout pass.
  if (!parent) (height ? clipRect.height : clipRect.width) = px;
  store->setFormula(ids[ax.size], f);
}

void CViewArea::setSizePercent(bool height, double factor) {
  const Axis& ax = axis(height);
  factor = clamp01(factor);
  CLayoutFormula f;
  pushVar(f, this, ax.available);
  if (!countsAsOne(factor)) {
    pushConst(f, store, factor);
    op(f, S::kMultiply);
  }
  subVar(f, this, ax.outerA);
  subVar(f, this, ax.outerB);
  appendClamp(f, this, ax);
  op(f, S::kRound);
  setSizeMode(height, kPercent);
  store->setFormula(ids[ax.size], f);
}

void CViewArea::setMinBalanced(bool height) {
  const Axis& ax = axis(height);
  (height ? minHeightMode : minWidthMode) = kBalanced;
  if (!parent) {
    store->clearFormula(ids[ax.minSize]);
    return;
  }
  CLayoutFormula f;
  pushShareInner(f, this, ax);
  store->setFormula(ids[ax.minSize], f);
}

void CViewArea::setMinCompact(bool height) {
  const Axis& ax = axis(height);
  CLayoutFormula f;
  pushCompactOuter(f, this, ax, true);
  (height ? minHeightMode : minWidthMode) = kCompact;
  store->setFormula(ids[ax.minSize], f);
}

void CViewArea::setBoundPercent(bool height, bool max, double factor) {
  const Axis& ax = axis(height);
  CLayoutFormula f;
  pushVar(f, this, ax.available);
  pushConst(f, store, clamp01(factor));
  op(f, S::kMultiply);
  subVar(f, this, ax.outerA);
  subVar(f, this, ax.outerB);
  if (max)
    (height ? maxHeightMode : maxWidthMode) = kPercent;
  else
    (height ? minHeightMode : minWidthMode) = kPercent;
  store->setFormula(ids[max ? ax.maxSize : ax.minSize], f);
}

// --- Queries and dump --------------------------------------------------------------------

void CViewArea::applyOpaqueBorder(CViewRect& rect) const {
  const double s = *scaleValue;
  rect.x += opaqueBorder[1] * s;
  rect.y += opaqueBorder[3] * s;
  rect.width -= (opaqueBorder[1] + opaqueBorder[2]) * s;
  rect.height -= (opaqueBorder[3] + opaqueBorder[0]) * s;
}

void CViewArea::dumpArea(const CString& indent) const {
  const CString narrow = CString::copyAsNarrow(indent);
  const char* in = narrow.narrowData();
  char line[CConsole::kLineBytes];
  std::snprintf(line, sizeof line, "%s* COMPACT-SIZE: %.1f %.1f (AUTO %i %i)", in,
                var(kCompactWidth), var(kCompactHeight), int(autoCompactWidth),
                int(autoCompactHeight));
  CConsole::print(line, true);
  std::snprintf(line, sizeof line, "%s* CLIP-AREA: %.1f %.1f %.1f %.1f", in, clipRect.x,
                clipRect.y, clipRect.width, clipRect.height);
  CConsole::print(line, true);
  std::snprintf(line, sizeof line, "%s* INNER-BORDER: %.1f %.1f %.1f %.1f", in,
                var(kInnerBorderTop), var(kInnerBorderRight), var(kInnerBorderBottom),
                var(kInnerBorderLeft));
  CConsole::print(line, true);
  std::snprintf(line, sizeof line, "%s* OUTER-BORDER: %.1f %.1f %.1f %.1f", in,
                var(kOuterBorderTop), var(kOuterBorderRight), var(kOuterBorderBottom),
                var(kOuterBorderLeft));
  CConsole::print(line, true);
  std::snprintf(line, sizeof line, "%s* PLACEMENT: %.1f %.1f %.1f %.1f | %.1f %.1f", in,
                var(kPlacementX), var(kPlacementY), var(kPlacementWidth), var(kPlacementHeight),
                var(kAvailableWidth), var(kAvailableHeight));
  CConsole::print(line, true);
}

void CViewArea::releaseInlineRows() {
  for (const CInlineRow& r : inlineRows) {
    store->freeVariable(r.mainExtent);
    store->freeVariable(r.crossExtent);
    store->freeVariable(r.naturalMainExtent);
    store->freeVariable(r.naturalCrossExtent);
  }
  inlineRows.clear();
}

void CViewArea::leaveUpdateList() {
  if (CViewAreaList* l = runningUpdateList) {
    for (int32_t i = 0; i < l->count(); ++i) {
      if ((*l)[i] == this) {
        l->removeAt(i);
        break;
      }
    }
  }
  runningUpdateList = nullptr;
}

}  // namespace zun

namespace zun {

// --- Pending work ----------------------------------------------------------------------------

void CViewArea::queueRedraw() {
  store->queueRedraw(this);
}

void CViewArea::queueResize() {
  store->queueResize(this);
}

void CViewArea::queueUpdate() {
  store->queueUpdate(this);
}

CViewAreaList* CViewArea::takeRedrawList() {
  return store ? store->takeList(S::kRedraw) : nullptr;
}

void CViewArea::freeList(CViewAreaList* list) {
  S::freeList(list);
}

}  // namespace zun
