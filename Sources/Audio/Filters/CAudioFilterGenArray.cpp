#include "CAudioFilterGenArray.h"

namespace zun {

void CAudioFilterGenArray::setItem(int32_t index, const CAudioFilterGen* gen) {
  if (index < 0) return;
  while (m_items.count() <= index) m_items.add(nullptr);
  m_items[index] = gen;
}

const CAudioFilterGen* CAudioFilterGenArray::getGen(int32_t index) const {
  if (index < 0 || index >= m_items.count()) return nullptr;
  return m_items[index];
}

}  // namespace zun
