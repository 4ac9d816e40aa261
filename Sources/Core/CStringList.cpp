#include "CStringList.h"

namespace zun {

CStringList::CStringList(const CStringList& other) : CPtrList<CString>() {
  copyFrom(other);
}

CStringList& CStringList::operator=(const CStringList& other) {
  // Clearing first would also empty other when it is this list.
  if (this == &other) return *this;
  clear();
  copyFrom(other);
  return *this;
}

void CStringList::copyFrom(const CStringList& other) {
  ensureCapacity(other.count());
  for (int32_t i = 0; i < other.count(); ++i) {
    const CString* s = other.data()[i];
    // A null entry of other stays null in the copy.
    *CArray<CString*>::add() = s ? poolNew<CString>(*s) : nullptr;
  }
}

void CStringList::clear() {
  deleteRange(data(), count(), 0);
  CArray<CString*>::clear();
}

CString* CStringList::add(const CString& s) {
  // The string is copied before the list grows; growing moves only the pointers, so s
  // stays valid even when it is one of this list's strings.
  CString* copy = poolNew<CString>(s);
  *CArray<CString*>::add() = copy;
  return copy;
}

CString* CStringList::addEmpty() {
  CString* s = poolNew<CString>();
  *CArray<CString*>::add() = s;
  return s;
}

void CStringList::setCount(int32_t n) {
  if (n < 0) n = 0;
  int32_t old = count();
  if (old < n) {
    ensureCapacity(n);
    CArray<CString*>::setCount(n);
    for (int32_t i = old; i < n; ++i) data()[i] = poolNew<CString>();
  } else {
    deleteRange(data(), old, n);
    CArray<CString*>::setCount(n);
  }
}

void CStringList::remove(int32_t i) {
  if (i < 0 || i >= count()) return;
  poolDelete(data()[i]);
  removeAt(i);
}

int32_t CStringList::indexOf(const CString& s) const {
  for (int32_t i = 0; i < count(); ++i) {
    const CString* entry = data()[i];
    if (entry && CString::compare(*entry, s) == 0) return i;
  }
  return -1;
}

}  // namespace zun
