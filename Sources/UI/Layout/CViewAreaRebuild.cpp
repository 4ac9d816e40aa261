// The rebuild of an area's child formulas: the working rectangle, the docked kinds (full,
// top, bottom, left, right) and the kinds that sit on top of other content (overlay,
// window-overlay, match and the scroller strips). Inline rows are CViewAreaInline.cpp.
//
// The builders compute no numbers: each child's slot is written in terms of the previous
// docked child's slot and outer size, so a later size change moves the siblings after it
// through the store without another rebuild.

#include "CViewArea.h"
#include "LayoutFormula.h"

namespace zun {

using namespace layout;
using S = CViewAreaExprStore;

namespace {

bool isDocked(uint32_t kind) {
  return kind >= CViewArea::kFull && kind <= CViewArea::kRight;
}

// + d, where d places an outer size inside the slot by alignment a (−1 start, 0 centre,
// 1 end): nothing, (slot − outer) / 2, or slot − outer.
void appendAlign(CLayoutFormula& f, const CViewArea* k, const Axis& ax, int32_t a) {
  if (a < 0) return;
  pushVar(f, k, ax.placementSize);
  pushOuter(f, k, ax);
  op(f, S::kSubtract);
  if (a == 0) op(f, S::kHalve);
  op(f, S::kAdd);
}

// + slot − round(outer): the far edge of the slot.
void appendFarEdge(CLayoutFormula& f, const CViewArea* k, const Axis& ax) {
  pushVar(f, k, ax.placementSize);
  pushOuter(f, k, ax);
  op(f, S::kRound);
  op(f, S::kSubtract);
  op(f, S::kAdd);
}

}  // namespace

void CViewArea::rebuildChildFormulas() {
  buildInlineRows();
  if (autoCompactWidth) buildCompactWidth();
  if (autoCompactHeight) buildCompactHeight();
  int32_t flow = 0;
  for (const CViewArea* c : children)
    flow += c->isEffectivelyVisible && c->placementKind >= kInline && c->placementKind <= kRight;
  store->setValue(ids[kFlowChildCount], double(flow));
  buildContentRect(true);
  clearChildPlacements();
  placeDockedChilds();
  placeInlineChilds();
  buildContentRect(false);
  placeOverlayChilds();
}

void CViewArea::buildContentRect(bool inner) {
  for (int vertical = 0; vertical < 2; ++vertical) {
    const Axis& ax = axis(vertical);
    CLayoutFormula& pos = work[vertical];
    CLayoutFormula& size = work[2 + vertical];
    pos.clear();
    size.clear();
    if (!isScrollable) {
      pushVar(pos, this, ax.pos);
      if (inner) addVar(pos, this, ax.innerA);
      op(pos, S::kRound);
      pushVar(size, this, ax.size);
      if (inner) {
        subVar(size, this, ax.innerA);
        subVar(size, this, ax.innerB);
      }
      op(size, S::kRound);
      continue;
    }
    // The scrolled content is 1 / ratio times the visible part and starts offset times
    // the content size before the area's own corner.
    pushVar(pos, this, ax.pos);
    pushVar(pos, this, ax.offset);
    pushVar(pos, this, ax.size);
    subVar(pos, this, ax.scroller);
    op(pos, S::kMultiply);
    pushVar(pos, this, ax.ratio);
    op(pos, S::kDivide);
    op(pos, S::kSubtract);
    if (inner) addVar(pos, this, ax.innerA);
    pushVar(size, this, ax.size);
    subVar(size, this, ax.scroller);
    pushVar(size, this, ax.ratio);
    op(size, S::kDivide);
    if (inner) {
      subVar(size, this, ax.innerA);
      subVar(size, this, ax.innerB);
    }
  }
}

void CViewArea::clearChildPlacements() {
  static constexpr int kCleared[] = {kX, kY, kPlacementX, kPlacementY, kPlacementWidth,
                                     kPlacementHeight, kAvailableWidth, kAvailableHeight};
  for (CViewArea* c : children) {
    for (int index : kCleared) store->clearFormula(c->ids[index]);
    store->queueUpdate(c);
  }
}

void CViewArea::setChildSlot(CViewArea* k, const CLayoutFormula& bw, const CLayoutFormula& bh) {
  store->setFormula(k->ids[kPlacementX], work[0]);
  store->setFormula(k->ids[kPlacementY], work[1]);
  store->setFormula(k->ids[kPlacementWidth], work[2]);
  store->setFormula(k->ids[kPlacementHeight], work[3]);
  store->setFormula(k->ids[kAvailableWidth], bw);
  store->setFormula(k->ids[kAvailableHeight], bh);
}

void CViewArea::placeDockedChilds() {
  CLayoutFormula bw, bh, f;
  assign(bw, work[2]);
  assign(bh, work[3]);
  // The run key: consecutive children with the same key share the basis bw, bh.
  bool keyLR = false, keyTB = false;
  uint32_t keyW = 0, keyH = 0;
  for (CViewArea* k : children) {
    const uint32_t kind = k->placementKind;
    if (!k->isEffectivelyVisible || !isDocked(kind)) continue;
    const bool lr = kind == kLeft || kind == kRight;
    const bool tb = kind == kTop || kind == kBottom;
    if (kind == kFull || lr != keyLR || tb != keyTB || k->widthMode != keyW ||
        k->heightMode != keyH) {
      if (kind != kFull) {
        keyLR = lr;
        keyTB = tb;
        keyW = k->widthMode;
        keyH = k->heightMode;
      }
      assign(bw, work[2]);
      assign(bh, work[3]);
    }
    setChildSlot(k, bw, bh);
    // Consume: the working rectangle continues from this child's slot.
    for (int vertical = 0; vertical < 2; ++vertical) {
      const Axis& ax = axis(vertical);
      const bool start = vertical ? kind == kTop : kind == kLeft;
      const bool end = vertical ? kind == kBottom : kind == kRight;
      CLayoutFormula& pos = work[vertical];
      CLayoutFormula& size = work[2 + vertical];
      pos.clear();
      pushVar(pos, k, ax.placementPos);
      if (start) {
        pushOuter(pos, k, ax);
        op(pos, S::kAdd);
      }
      size.clear();
      pushVar(size, k, ax.placementSize);
      if (start || end) {
        pushOuter(size, k, ax);
        op(size, S::kSubtract);
      }
    }
    // Position.
    for (int vertical = 0; vertical < 2; ++vertical) {
      const Axis& ax = axis(vertical);
      f.clear();
      pushVar(f, k, ax.placementPos);
      addVar(f, k, ax.outerA);
      const bool alongAxis = vertical ? (kind == kTop || kind == kBottom)
                                      : (kind == kLeft || kind == kRight);
      const bool farEnd = vertical ? kind == kBottom : kind == kRight;
      if (farEnd)
        appendFarEdge(f, k, ax);
      else if (!alongAxis)
        appendAlign(f, k, ax, vertical ? k->alignmentV : k->alignmentH);
      op(f, S::kRound);
      store->setFormula(k->ids[ax.pos], f);
    }
  }
}

void CViewArea::placeOverlayChilds() {
  CLayoutFormula f;
  for (CViewArea* k : children) {
    const uint32_t kind = k->placementKind;
    if (!k->isEffectivelyVisible || kind < kOverlay || kind > kScrollerP) continue;
    // The scroller strips sit on the frame of a scrollable area only.
    if (kind >= kScrollerH && !isScrollable) continue;
    for (int vertical = 0; vertical < 2; ++vertical) {
      const Axis& ax = axis(vertical);
      CLayoutFormula pos, size;
      if (kind == kOverlay) {
        assign(pos, work[vertical]);
        assign(size, work[2 + vertical]);
      } else if (kind == kWindowOverlay || kind == kMatch) {
        pushVar(pos, root, ax.pos);
        pushVar(size, root, ax.size);
      } else {
        pushVar(pos, this, ax.pos);
        pushVar(size, this, ax.size);
        // scroller-h leaves the vertical strip's width free, scroller-v the horizontal
        // strip's height.
        if ((kind == kScrollerH && !vertical) || (kind == kScrollerV && vertical))
          subVar(size, this, vertical ? kScrollerHeight : kScrollerWidth);
      }
      store->setFormula(k->ids[ax.placementPos], pos);
      store->setFormula(k->ids[ax.placementSize], size);
      store->setFormula(k->ids[ax.available], size);
    }
    if (kind == kMatch) {
      CViewArea* m = k->matchedArea;
      if (!m || m->store != store) continue;
      for (int index : {kX, kY, kWidth, kHeight}) {
        f.clear();
        pushVar(f, m, index);
        store->setFormula(k->ids[index], f);
      }
      continue;
    }
    for (int vertical = 0; vertical < 2; ++vertical) {
      const Axis& ax = axis(vertical);
      f.clear();
      pushVar(f, k, ax.placementPos);
      const bool scrollerEnd = vertical ? (kind == kScrollerH || kind == kScrollerP)
                                        : (kind == kScrollerV || kind == kScrollerP);
      if (kind <= kWindowOverlay) {
        addVar(f, k, ax.outerA);
      } else if (scrollerEnd) {
        addVar(f, k, ax.placementSize);
        subVar(f, k, ax.size);
      }
      store->setFormula(k->ids[ax.pos], f);
    }
  }
}

}  // namespace zun
