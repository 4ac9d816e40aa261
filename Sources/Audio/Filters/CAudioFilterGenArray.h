#pragma once

// The generators a filter module chooses from by its "index" parameter.

#include "CAudioFilterGen.h"

namespace zun {

class CAudioFilterGenArray {
public:
  // Puts gen at index; a later generator at the same index replaces the earlier one,
  // a negative index is ignored.
  void setItem(int32_t index, const CAudioFilterGen* gen);
  // The generator at index; null outside the array or where no item is.
  const CAudioFilterGen* getGen(int32_t index) const;
  int32_t itemCount() const { return m_items.count(); }

private:
  CArray<const CAudioFilterGen*> m_items;
};

}  // namespace zun
