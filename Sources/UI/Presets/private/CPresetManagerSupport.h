#pragma once

// What the preset manager's parts share: edits of the owning lists of banks and presets,
// serialising one of them, a list row's text, and dropping an error that only needs logging.

#include <cstdint>

#include "CArray.h"
#include "CError.h"
#include "CString.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"

namespace zun {

// Puts item at index (clamped to the array), moving the later ones down.
template <typename T>
void insertAt(CArray<T>& list, int32_t index, T item) {
  if (index < 0) index = 0;
  if (index > list.count()) index = list.count();
  list.add(item);
  for (int32_t i = list.count() - 1; i > index; --i) list[i] = list[i - 1];
  list[index] = item;
}

// The same in an owning list, which then owns item.
template <typename T>
void insertOwned(CPtrList<T>& list, int32_t index, T* item) {
  insertAt<T*>(list, index, item);
}

// Destroys the item at index and closes the gap.
template <typename T>
void removeOwned(CPtrList<T>& list, int32_t index) {
  if (index < 0 || index >= list.count()) return;
  poolDelete(list[index]);
  list.removeAt(index);
}

// A preset's or bank's bytes as its save writes them.
template <typename T>
CError* serialise(const T& item, CByteBuffer& out) {
  CWriteSeqBuffer buffer;
  if (CError* e = item.save(buffer)) return e;
  buffer.copyTo(out);
  return nullptr;
}

// A list's row as it shows it (empty without a list or such a row).
inline CString rowText(CTextView* list, int32_t row) {
  if (!list || !list->getWrapper()) return CString();
  return list->getWrapper()->paragraph(row).rawText;
}

inline void logAndFree(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace zun
