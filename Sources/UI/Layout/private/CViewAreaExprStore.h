#pragma once

// The layout variables of one view tree: values with optional formulas in a small
// bytecode, a shared table of constants, the reverse links (who reads whom), and the four
// lists of areas waiting for the layout driver. A changed value re-evaluates its readers
// at once, depth first, and queues the owning areas for update.

// Internal to the layout library: other libraries reach it through CViewArea.

#include <cstdint>

#include "CArray.h"
#include "CViewArea.h"

namespace zun {

class CViewAreaExprStore {
public:
  // Opcodes of the formula bytecode. kPushConstant and kPushVariable take the next word
  // as their operand.
  enum EOp : uint32_t {
    kPushConstant = 0,
    kDivide = 1,
    kGuardedDivide = 2,
    kHalve = 3,
    kFloor = 4,
    kMax = 5,
    kMaxOfN = 6,
    kMin = 7,
    kClamp = 8,
    kSubtract = 9,
    kMultiply = 10,
    kAdd = 11,
    kRound = 12,
    kPushVariable = 13,
  };
  enum EList : int { kRebuild = 0, kResize = 1, kRedraw = 2, kUpdate = 3, kListCount = 4 };

  static constexpr uint32_t kPageSize = 2048;
  static constexpr uint32_t kNone = 0xffffffffu;
  static constexpr int32_t kMaxDepth = 200;

  struct CVariable {
    double value;
    CViewArea* owner;
    CLayoutFormula formula;
    CArray<uint32_t, 3> dependants;
    uint32_t nextFree;
  };

  CViewAreaExprStore() = default;
  ~CViewAreaExprStore();
  CViewAreaExprStore(const CViewAreaExprStore&) = delete;
  CViewAreaExprStore& operator=(const CViewAreaExprStore&) = delete;

  uint32_t allocVariable(CViewArea* owner, CVariable** out);
  void reserveVariables(uint32_t count);
  void freeVariable(uint32_t id);
  void setFormula(uint32_t id, const uint32_t* words, int32_t count);
  void setFormula(uint32_t id, const CLayoutFormula& formula) {
    setFormula(id, formula.data(), formula.count());
  }
  void updateDependants(uint32_t id);
  void evaluate(uint32_t id, int32_t depth);
  void setValue(uint32_t id, double value);
  void propagateChange(uint32_t id, int32_t depth, double value);
  void clearFormula(uint32_t id);
  uint32_t addConstant(double value);

  void queueRebuild(CViewArea* area) { queue(kRebuild, area); }
  void queueResize(CViewArea* area) { queue(kResize, area); }
  void queueRedraw(CViewArea* area) { queue(kRedraw, area); }
  void queueUpdate(CViewArea* area) { queue(kUpdate, area); }
  void removeArea(CViewArea* area);

  // The pending list, or null before its first use.
  CViewAreaList* list(EList which) const { return m_lists[which]; }
  // Hands the whole list to the caller (who frees it with freeList); the next queue call
  // starts a new one.
  CViewAreaList* takeList(EList which);
  static void freeList(CViewAreaList* list);

  // The change test: whether v replaces o (never true for a value that is not finite).
  static bool changes(double o, double v) { return CViewArea::changes(o, v); }

  CVariable* variable(uint32_t id) const {
    return id < m_slotCount ? &m_pages[id >> 11][id & (kPageSize - 1)] : nullptr;
  }
  double value(uint32_t id) const { return variable(id)->value; }
  uint32_t slotCount() const { return m_slotCount; }
  int32_t pageCount() const { return m_pages.count(); }
  const CArray<double>& constants() const { return m_constants; }

private:
  void queue(EList which, CViewArea* area);
  void unhook(uint32_t id);
  // Runs a formula on the scratch stack; false when it does not leave exactly one value.
  bool run(const CVariable& v, double& result);

  CArray<CVariable*, 4> m_pages;
  uint32_t m_slotCount = 0;
  uint32_t m_freeHead = kNone;
  CArray<double> m_constants;
  // One evaluation stack for every level of a propagation: a formula is run to its end
  // before its result propagates, so the levels never use it at the same time. It is sized
  // when a formula is set (a formula never needs more entries than it pushes), so
  // evaluation allocates nothing.
  CArray<double> m_stack;
  CViewAreaList* m_lists[kListCount] = {};
};

}  // namespace zun
