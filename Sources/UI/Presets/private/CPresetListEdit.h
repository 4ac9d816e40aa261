#pragma once

// Insertion and removal in the owning lists of banks and presets.

#include <cstdint>

#include "CArray.h"
#include "CZunMemAllocator.h"

namespace zun {

// Puts item at index (clamped to the list), moving the later ones down.
template <typename T>
void insertOwned(CPtrList<T>& list, int32_t index, T* item) {
  if (index < 0) index = 0;
  if (index > list.count()) index = list.count();
  list.add(item);
  for (int32_t i = list.count() - 1; i > index; --i) list[i] = list[i - 1];
  list[index] = item;
}

// Destroys the item at index and closes the gap.
template <typename T>
void removeOwned(CPtrList<T>& list, int32_t index) {
  if (index < 0 || index >= list.count()) return;
  poolDelete(list[index]);
  list.removeAt(index);
}

}  // namespace zun
