#include "CViewAreaExprStore.h"

#include <cmath>
#include <new>

#include "CLog.h"
#include "CViewArea.h"
#include "LayoutFormula.h"

namespace zun {

namespace {

void removeFirst(CArray<uint32_t, 3>& list, uint32_t id) {
  for (int32_t i = 0; i < list.count(); ++i) {
    if (list[i] == id) {
      list.removeAt(i);
      return;
    }
  }
}

// Entries a formula pushes (an upper bound of the stack it needs).
int32_t pushCount(const uint32_t* words, int32_t count) {
  int32_t pushes = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (words[i] == CViewAreaExprStore::kPushConstant ||
        words[i] == CViewAreaExprStore::kPushVariable) {
      ++pushes;
      ++i;
    }
  }
  return pushes;
}

}  // namespace

CViewAreaExprStore::~CViewAreaExprStore() {
  for (CVariable* page : m_pages) {
    for (uint32_t i = 0; i < kPageSize; ++i) page[i].~CVariable();
    CZunMemAllocator::free(page);
  }
  for (CViewAreaList*& l : m_lists) {
    freeList(l);
    l = nullptr;
  }
}

void CViewAreaExprStore::reserveVariables(uint32_t count) {
  const int32_t pages = int32_t((uint64_t(count) + kPageSize - 1) / kPageSize);
  while (m_pages.count() > pages) {
    CVariable* page = m_pages[m_pages.count() - 1];
    for (uint32_t i = 0; i < kPageSize; ++i) page[i].~CVariable();
    CZunMemAllocator::free(page);
    m_pages.setCount(m_pages.count() - 1);
  }
  while (m_pages.count() < pages) {
    auto* page = static_cast<CVariable*>(CZunMemAllocator::alloc(sizeof(CVariable) * kPageSize));
    for (uint32_t i = 0; i < kPageSize; ++i) {
      CVariable* v = new (page + i) CVariable;
      v->value = 0.0;
      v->owner = nullptr;
      v->nextFree = kNone;
    }
    m_pages.add(page);
  }
  m_slotCount = uint32_t(m_pages.count()) * kPageSize;
}

uint32_t CViewAreaExprStore::allocVariable(CViewArea* owner, CVariable** out) {
  if (m_freeHead == kNone) {
    const uint32_t first = m_slotCount;
    reserveVariables(m_slotCount + 1);
    for (uint32_t id = first; id < m_slotCount; ++id)
      variable(id)->nextFree = id + 1 < m_slotCount ? id + 1 : kNone;
    m_freeHead = first;
  }
  const uint32_t id = m_freeHead;
  CVariable* v = variable(id);
  m_freeHead = v->nextFree;
  v->value = 0.0;
  v->owner = owner;
  v->formula.clear();
  v->dependants.clear();
  v->nextFree = kNone;
  if (out) *out = v;
  return id;
}

void CViewAreaExprStore::freeVariable(uint32_t id) {
  CVariable* v = variable(id);
  if (!v) return;
  // Readers keep their values and follow nothing any more. Each reader appears once, and
  // dropping its formula removes at most its own entry, so walking down stays in step.
  for (int32_t i = v->dependants.count() - 1; i >= 0; --i) {
    if (i >= v->dependants.count()) continue;
    const uint32_t reader = v->dependants[i];
    if (reader < m_slotCount) clearFormula(reader);
  }
  unhook(id);
  v->~CVariable();
  new (v) CVariable;
  v->value = 0.0;
  v->owner = nullptr;
  v->nextFree = m_freeHead;
  m_freeHead = id;
}

void CViewAreaExprStore::unhook(uint32_t id) {
  CVariable* v = variable(id);
  const CLayoutFormula& f = v->formula;
  for (int32_t i = 0; i < f.count(); ++i) {
    if (f[i] == kPushConstant) {
      ++i;
    } else if (f[i] == kPushVariable) {
      if (i + 1 < f.count()) {
        if (CVariable* read = variable(f[i + 1])) removeFirst(read->dependants, id);
      }
      ++i;
    }
  }
  v->formula.clear();
}

void CViewAreaExprStore::setFormula(uint32_t id, const uint32_t* words, int32_t count) {
  CVariable* v = variable(id);
  if (!v) return;
  if (count > 0 && v->formula.count() == count &&
      std::memcmp(v->formula.data(), words, size_t(count) * sizeof(uint32_t)) == 0)
    return;
  unhook(id);
  v->formula.ensureCapacity(count);
  v->formula.setCount(count);
  if (count > 0) std::memcpy(v->formula.data(), words, size_t(count) * sizeof(uint32_t));
  m_stack.ensureCapacity(pushCount(words, count));
  updateDependants(id);
  evaluate(id, 0);
}

void CViewAreaExprStore::updateDependants(uint32_t id) {
  const CLayoutFormula& f = variable(id)->formula;
  for (int32_t i = 0; i < f.count(); ++i) {
    if (f[i] == kPushConstant) {
      ++i;
    } else if (f[i] == kPushVariable) {
      if (i + 1 < f.count()) {
        if (CVariable* read = variable(f[i + 1])) {
          bool present = false;
          for (uint32_t d : read->dependants) present = present || d == id;
          if (!present) read->dependants.add(id);
        }
      }
      ++i;
    }
  }
}

bool CViewAreaExprStore::run(const CVariable& v, double& result) {
  const uint32_t* w = v.formula.data();
  const int32_t n = v.formula.count();
  double* s = m_stack.data();
  const int32_t room = m_stack.capacity();
  int32_t sp = 0;  // entries on the stack
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t op = w[i];
    if (op == kPushConstant || op == kPushVariable) {
      if (i + 1 >= n || sp >= room) return false;
      const uint32_t operand = w[++i];
      if (op == kPushConstant) {
        if (operand >= uint32_t(m_constants.count())) return false;
        s[sp++] = m_constants[int32_t(operand)];
      } else {
        const CVariable* read = variable(operand);
        if (!read) return false;
        s[sp++] = read->value;
      }
      continue;
    }
    if (op > kPushVariable) continue;  // unknown words are skipped
    // Operands needed by each one-word operation (max-of-n checks its count itself).
    static constexpr int32_t kArity[14] = {0, 2, 3, 1, 1, 2, 1, 2, 3, 2, 2, 2, 1, 0};
    if (sp < kArity[op]) return false;
    double* top = s + sp - 1;
    switch (op) {
      case kDivide:
        top[-1] = top[-1] / top[0];
        --sp;
        break;
      case kGuardedDivide: {
        const double a = top[-2], b = top[-1], c = top[0];
        top[-2] = std::fabs(b) > std::fabs(b) * 0.0001 ? a / b : c;
        sp -= 2;
        break;
      }
      case kHalve:
        top[0] *= 0.5;
        break;
      case kFloor:
        top[0] = std::floor(top[0]);
        break;
      case kMax:
        top[-1] = top[-1] > top[0] ? top[-1] : top[0];
        --sp;
        break;
      case kMaxOfN: {
        const double c = layout::roundAway(top[0]);
        if (!(c >= 0) || c > double(sp - 1)) return false;  // malformed: abandon
        const int32_t count = int32_t(c);
        double best = -1e20;
        for (int32_t k = 0; k < count; ++k) {
          const double x = s[sp - 1 - count + k];
          best = x > best ? x : best;
        }
        if (count == 0) best = 0.0;
        sp -= count;
        s[sp - 1] = best;
        break;
      }
      case kMin:
        top[-1] = top[-1] < top[0] ? top[-1] : top[0];
        --sp;
        break;
      case kClamp: {
        const double x = top[-2], lo = top[-1], hi = top[0];
        const double m = lo > x ? lo : x;
        top[-2] = m < hi ? m : hi;
        sp -= 2;
        break;
      }
      case kSubtract:
        top[-1] = top[-1] - top[0];
        --sp;
        break;
      case kMultiply:
        top[-1] = top[-1] * top[0];
        --sp;
        break;
      case kAdd:
        top[-1] = top[-1] + top[0];
        --sp;
        break;
      case kRound:
        top[0] = layout::roundAway(top[0]);
        break;
      default:
        break;
    }
  }
  if (sp != 1) return false;
  result = s[0];
  return true;
}

void CViewAreaExprStore::evaluate(uint32_t id, int32_t depth) {
  CVariable* v = variable(id);
  if (!v || v->formula.isEmpty()) return;
  double result = 0.0;
  if (run(*v, result)) propagateChange(id, depth + 1, result);
}

void CViewAreaExprStore::propagateChange(uint32_t id, int32_t depth, double value) {
  CVariable* v = variable(id);
  if (!changes(v->value, value)) return;
  if (depth > kMaxDepth) {
    CConsole::printLine("Too many recursions (level %i)", int(depth));
    return;
  }
  v->value = value;
  // The list may grow while its readers run (a reader's formula can be replaced by a
  // queue callback); index it afresh each time.
  for (int32_t i = 0; i < v->dependants.count(); ++i) evaluate(v->dependants[i], depth);
  queueUpdate(v->owner);
}

void CViewAreaExprStore::setValue(uint32_t id, double value) {
  CVariable* v = variable(id);
  if (!v) return;
  unhook(id);
  if (!changes(v->value, value)) return;
  v->value = value;
  for (int32_t i = 0; i < v->dependants.count(); ++i) evaluate(v->dependants[i], 0);
  queueUpdate(v->owner);
}

void CViewAreaExprStore::clearFormula(uint32_t id) {
  if (variable(id)) unhook(id);
}

uint32_t CViewAreaExprStore::addConstant(double value) {
  for (int32_t i = 0; i < m_constants.count(); ++i) {
    const double c = m_constants[i];
    if (std::fabs(c - value) <= (std::fabs(c) + std::fabs(value)) * 0.0001) return uint32_t(i);
  }
  m_constants.add(value);
  return uint32_t(m_constants.count() - 1);
}

void CViewAreaExprStore::queue(EList which, CViewArea* area) {
  if (!area) return;
  const uint8_t bit = uint8_t(1u << which);
  if (area->storeListMask & bit) return;
  if (!m_lists[which]) m_lists[which] = poolNew<CViewAreaList>();
  m_lists[which]->add(area);
  area->storeListMask |= bit;
}

void CViewAreaExprStore::removeArea(CViewArea* area) {
  for (int which = 0; which < kListCount; ++which) {
    const uint8_t bit = uint8_t(1u << which);
    if (!(area->storeListMask & bit)) continue;
    area->storeListMask &= uint8_t(~bit);
    CViewAreaList* l = m_lists[which];
    for (int32_t i = 0; l && i < l->count(); ++i) {
      if ((*l)[i] == area) {
        l->removeAt(i);
        break;
      }
    }
  }
}

CViewAreaList* CViewAreaExprStore::takeList(EList which) {
  CViewAreaList* l = m_lists[which];
  m_lists[which] = nullptr;
  const uint8_t bit = uint8_t(1u << which);
  if (l) {
    for (CViewArea* a : *l) a->storeListMask &= uint8_t(~bit);
  }
  return l;
}

void CViewAreaExprStore::freeList(CViewAreaList* list) {
  if (list) poolDelete(list);
}

}  // namespace zun
