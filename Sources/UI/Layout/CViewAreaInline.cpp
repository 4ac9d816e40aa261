// Inline children: grouped into rows (columns when the area flows vertically) where a
// child asks for a new row, each row with four extent variables; the block of rows is
// aligned in the space the docked children left, and each child follows the one before
// it. The automatic compact sizes of an area are built here too, from the row extents
// and the docked children.

#include "CViewArea.h"
#include "LayoutFormula.h"

namespace zun {

using namespace layout;
using S = CViewAreaExprStore;

namespace {

bool isFlexible(uint32_t mode) {
  return mode == CViewArea::kBalanced || mode == CViewArea::kPercent;
}

bool isInlineShown(const CViewArea* c) {
  return c->isEffectivelyVisible && c->placementKind == CViewArea::kInline;
}

uint32_t modeOf(const CViewArea* c, bool vertical) {
  return vertical ? c->heightMode : c->widthMode;
}

// How many children of a row of n share one anchor (see placeInlineChilds): 1 up to 64
// children, where each reads the one before it; about sqrt(n) beyond, so a move travels
// about sqrt(n) hops down the row and no formula repeats more than about sqrt(n) steps.
int32_t anchorStep(int32_t n) {
  if (n <= 64) return 1;
  int32_t step = 1;
  while (step * step < n) ++step;
  return step;
}

}  // namespace

void CViewArea::buildInlineRows() {
  releaseInlineRows();
  bool pending = true;
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < children.count(); ++i) {
    const CViewArea* c = children[i];
    if (c->isNewInlineRow && c->placementKind == kInline) pending = true;
    if (!isInlineShown(c)) continue;
    if (pending) {
      if (first >= 0) buildInlineRow(first, last);
      first = last = i;
      pending = false;
    } else if (first < 0) {
      first = last = i;
    } else {
      last = i;
    }
  }
  if (first >= 0) buildInlineRow(first, last);
}

void CViewArea::buildInlineRow(int32_t first, int32_t last) {
  CInlineRow row{first, last, 0, 0, 0, 0};
  row.mainExtent = store->allocVariable(this, nullptr);
  row.crossExtent = store->allocVariable(this, nullptr);
  row.naturalMainExtent = store->allocVariable(this, nullptr);
  row.naturalCrossExtent = store->allocVariable(this, nullptr);
  const bool columns = isInlineVertical;
  const Axis& mainAx = axis(columns);
  const Axis& crossAx = axis(!columns);
  CLayoutFormula mainF, naturalMainF, crossF, naturalCrossF;
  int32_t mainTerms = 0, naturalMainTerms = 0, crossTerms = 0, naturalCrossTerms = 0;
  for (int32_t i = first; i <= last; ++i) {
    const CViewArea* c = children[i];
    if (!isInlineShown(c)) continue;
    pushOuter(mainF, c, mainAx);
    if (mainTerms++) op(mainF, S::kAdd);
    if (!isFlexible(modeOf(c, columns))) {
      pushOuter(naturalMainF, c, mainAx);
      if (naturalMainTerms++) op(naturalMainF, S::kAdd);
    }
    pushOuter(crossF, c, crossAx);
    ++crossTerms;
    if (!isFlexible(modeOf(c, !columns))) {
      pushOuter(naturalCrossF, c, crossAx);
      ++naturalCrossTerms;
    }
  }
  appendMaxOfN(crossF, store->addConstant(crossTerms));
  appendMaxOfN(naturalCrossF, store->addConstant(naturalCrossTerms));
  inlineRows.add(row);
  store->setFormula(row.mainExtent, mainF);
  store->setFormula(row.naturalMainExtent, naturalMainF);
  store->setFormula(row.crossExtent, crossF);
  store->setFormula(row.naturalCrossExtent, naturalCrossF);
}

void CViewArea::appendMaxOfN(CLayoutFormula& f, uint32_t k) {
  f.add(uint32_t(S::kPushConstant));
  f.add(k);
  op(f, S::kMaxOfN);
}

bool CViewArea::appendRowMax(CLayoutFormula& f) {
  if (inlineRows.isEmpty()) {
    pushConst(f, store, 0.0);
    return false;
  }
  for (const CInlineRow& r : inlineRows) pushVar(f, r.naturalMainExtent);
  appendMaxOfN(f, store->addConstant(inlineRows.count()));
  return true;
}

bool CViewArea::appendRowSum(CLayoutFormula& f) {
  if (inlineRows.isEmpty()) {
    pushConst(f, store, 0.0);
    return false;
  }
  for (int32_t i = 0; i < inlineRows.count(); ++i) {
    pushVar(f, inlineRows[i].naturalCrossExtent);
    if (i) op(f, S::kAdd);
  }
  return true;
}

void CViewArea::buildCompactSize(bool height) {
  const Axis& ax = axis(height);
  if (children.isEmpty()) {
    store->setValue(ids[ax.compact], 0.0);
    return;
  }
  CLayoutFormula f;
  // The rows' main extents run along the width unless the area flows vertically.
  const bool hasInline = height == isInlineVertical ? appendRowMax(f) : appendRowSum(f);
  const CViewArea* filler = nullptr;
  if (!hasInline) {
    for (const CViewArea* c : children) {
      if (c->isEffectivelyVisible && c->placementKind >= kFull && c->placementKind <= kRight)
        filler = c;
    }
  }
  // Children summed along this axis, and those that only bound it.
  const uint32_t sumA = height ? kTop : kLeft, sumB = height ? kBottom : kRight;
  const uint32_t candA = height ? kLeft : kTop, candB = height ? kRight : kBottom;
  auto pushTerm = [&](const CViewArea* c) {
    const uint32_t mode = modeOf(c, height);
    if (isFlexible(mode)) return false;
    if (mode == kCompactPercent || mode == kFullSimple) {
      pushVar(f, c, ax.compact);
      addVar(f, c, ax.innerA);
      addVar(f, c, ax.innerB);
    } else {
      pushVar(f, c, ax.size);
    }
    addVar(f, c, ax.outerA);
    addVar(f, c, ax.outerB);
    return true;
  };
  for (const CViewArea* c : children) {
    if (!c->isEffectivelyVisible) continue;
    const uint32_t k = c->placementKind;
    if ((k == kFull || k == sumA || k == sumB || c == filler) && pushTerm(c)) op(f, S::kAdd);
  }
  int32_t candidates = 0;
  for (const CViewArea* c : children) {
    if (!c->isEffectivelyVisible) continue;
    const uint32_t k = c->placementKind;
    if ((k == candA || k == candB) && pushTerm(c)) ++candidates;
  }
  appendMaxOfN(f, store->addConstant(1 + candidates));
  store->setFormula(ids[ax.compact], f);
}

void CViewArea::alignInlineBlock() {
  const bool columns = isInlineVertical;
  const int32_t a = columns ? inlineAlignmentH : inlineAlignmentV;
  if (a < 0) return;
  CLayoutFormula& pos = work[columns ? 0 : 1];
  const CLayoutFormula& size = work[columns ? 2 : 3];
  CLayoutFormula f;
  assign(f, pos);
  append(f, size);
  for (const CInlineRow& r : inlineRows) {
    pushVar(f, r.crossExtent);
    op(f, S::kSubtract);
  }
  if (a == 0) {
    op(f, S::kHalve);
    op(f, S::kRound);
  }
  op(f, S::kAdd);
  assign(pos, f);
}

void CViewArea::placeInlineChilds() {
  alignInlineBlock();
  const bool columns = isInlineVertical;
  const Axis& mainAx = axis(columns);
  const Axis& crossAx = axis(!columns);
  CLayoutFormula bw, bh, m, f, at;
  assign(bw, work[2]);
  assign(bh, work[3]);
  const int32_t a = columns ? inlineAlignmentV : inlineAlignmentH;
  for (const CInlineRow& r : inlineRows) {
    // Main start: the row's free space goes before it by the inline alignment.
    assign(m, work[columns ? 1 : 0]);
    if (a >= 0) {
      append(m, work[columns ? 3 : 2]);
      pushVar(m, r.mainExtent);
      op(m, S::kSubtract);
      if (a == 0) op(m, S::kHalve);
      op(m, S::kAdd);
    }
    // Each child starts where the one before it ends. Read one by one, a row longer than
    // the store's 200 hops of propagation would stop partway when it moves, so in a long
    // row every step-th child is an anchor: the children after it, up to and including
    // the next anchor, read it and repeat the steps in between in their own formulas,
    // which gives the same numbers as the one-by-one chain.
    int32_t shown = 0;
    for (int32_t i = r.first; i <= r.last; ++i) shown += isInlineShown(children[i]) ? 1 : 0;
    const int32_t step = anchorStep(shown);
    int32_t placed = 0;
    CViewArea* lastPlaced = nullptr;
    for (int32_t i = r.first; i <= r.last; ++i) {
      CViewArea* k = children[i];
      if (!isInlineShown(k)) continue;
      setChildSlot(k, bw, bh);
      // Main axis: after the previous child.
      assign(at, m);
      addVar(at, k, mainAx.outerA);
      op(at, S::kRound);
      store->setFormula(k->ids[mainAx.pos], at);
      // Cross axis: inside the row's cross extent by the child's own alignment.
      assign(f, work[columns ? 0 : 1]);
      addVar(f, k, crossAx.outerA);
      const int32_t ca = columns ? k->alignmentH : k->alignmentV;
      if (ca >= 0) {
        pushVar(f, r.crossExtent);
        pushOuter(f, k, crossAx);
        op(f, S::kSubtract);
        if (ca == 0) op(f, S::kHalve);
        op(f, S::kAdd);
      }
      op(f, S::kRound);
      store->setFormula(k->ids[crossAx.pos], f);
      if (placed++ % step == 0) {
        m.clear();
        pushVar(m, k, mainAx.pos);
      } else {
        assign(m, at);
      }
      addVar(m, k, mainAx.size);
      addVar(m, k, mainAx.outerB);
      lastPlaced = k;
    }
    if (lastPlaced) {
      CLayoutFormula& pos = work[columns ? 0 : 1];
      CLayoutFormula& size = work[columns ? 2 : 3];
      pos.clear();
      pushVar(pos, lastPlaced, crossAx.placementPos);
      pushVar(pos, r.crossExtent);
      op(pos, S::kAdd);
      size.clear();
      pushVar(size, lastPlaced, crossAx.placementSize);
      pushVar(size, r.crossExtent);
      op(size, S::kSubtract);
    }
  }
}

}  // namespace zun
