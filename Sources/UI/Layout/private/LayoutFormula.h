#pragma once

// Small helpers that write formula words; the builders and setters of the areas use them.

#include "CViewArea.h"
#include "CViewAreaExprStore.h"

namespace zun::layout {

using Op = CViewAreaExprStore::EOp;

inline void op(CLayoutFormula& f, Op code) {
  f.add(uint32_t(code));
}
inline void pushVar(CLayoutFormula& f, uint32_t id) {
  f.add(uint32_t(CViewAreaExprStore::kPushVariable));
  f.add(id);
}
inline void pushVar(CLayoutFormula& f, const CViewArea* a, int index) {
  pushVar(f, a->varId(index));
}
inline void pushConst(CLayoutFormula& f, CViewAreaExprStore* store, double value) {
  f.add(uint32_t(CViewAreaExprStore::kPushConstant));
  f.add(store->addConstant(value));
}
inline void append(CLayoutFormula& f, const CLayoutFormula& other) {
  const int32_t start = f.count();
  f.setCount(start + other.count());
  for (int32_t i = 0; i < other.count(); ++i) f[start + i] = other[i];
}
inline void assign(CLayoutFormula& f, const CLayoutFormula& other) {
  f.clear();
  append(f, other);
}
// + a.first + a.second (a's two outer borders of one axis) after the value on the stack.
inline void addVar(CLayoutFormula& f, const CViewArea* a, int index) {
  pushVar(f, a, index);
  op(f, CViewAreaExprStore::kAdd);
}
inline void subVar(CLayoutFormula& f, const CViewArea* a, int index) {
  pushVar(f, a, index);
  op(f, CViewAreaExprStore::kSubtract);
}

// The variables of one axis; the height setters and the column layout use the second.
struct Axis {
  int pos, size, compact, minSize, maxSize, placementPos, placementSize, available;
  int outerA, outerB, innerA, innerB, scroller, offset, ratio;
};
inline constexpr Axis kAxisX = {CViewArea::kX,          CViewArea::kWidth,
                                CViewArea::kCompactWidth, CViewArea::kMinWidth,
                                CViewArea::kMaxWidth,    CViewArea::kPlacementX,
                                CViewArea::kPlacementWidth, CViewArea::kAvailableWidth,
                                CViewArea::kOuterBorderLeft, CViewArea::kOuterBorderRight,
                                CViewArea::kInnerBorderLeft, CViewArea::kInnerBorderRight,
                                CViewArea::kScrollerWidth, CViewArea::kOffsetX,
                                CViewArea::kRatioX};
inline constexpr Axis kAxisY = {CViewArea::kY,           CViewArea::kHeight,
                                CViewArea::kCompactHeight, CViewArea::kMinHeight,
                                CViewArea::kMaxHeight,    CViewArea::kPlacementY,
                                CViewArea::kPlacementHeight, CViewArea::kAvailableHeight,
                                CViewArea::kOuterBorderTop, CViewArea::kOuterBorderBottom,
                                CViewArea::kInnerBorderTop, CViewArea::kInnerBorderBottom,
                                CViewArea::kScrollerHeight, CViewArea::kOffsetY,
                                CViewArea::kRatioY};
inline const Axis& axis(bool vertical) {
  return vertical ? kAxisY : kAxisX;
}

// Outer size of a child on an axis: size + both outer borders.
inline void pushOuter(CLayoutFormula& f, const CViewArea* a, const Axis& ax) {
  pushVar(f, a, ax.size);
  addVar(f, a, ax.outerA);
  addVar(f, a, ax.outerB);
}

}  // namespace zun::layout
