#pragma once

// The list of owned framework strings: error-record lines, split results, string
// tables. Each element is a CString in a pool block of its own, so the strings stay in
// place while the list grows or shrinks.

#include "CArray.h"
#include "CString.h"

namespace zun {

class CStringList : public CPtrList<CString> {
public:
  CStringList() = default;
  CStringList(const CStringList& other);
  // Replaces the strings by copies of other's; assigning a list to itself keeps it.
  CStringList& operator=(const CStringList& other);
  ~CStringList() = default;

  // Deletes every string, last to first; the pointer storage stays.
  void clear();
  // Appends a copy of s (same width and text) and returns it. s may be a string of
  // this list.
  CString* add(const CString& s);
  // Appends a new empty narrow string and returns it.
  CString* addEmpty();
  // Appends empty strings, or deletes the surplus from the last down to index n. A
  // negative n counts as 0.
  void setCount(int32_t n);
  // Deletes string i and moves the following ones down; an index outside the list does
  // nothing.
  void remove(int32_t i);
  // Index of the first string equal to s (by CString::compare), -1 when none.
  int32_t indexOf(const CString& s) const;

  CString& at(int32_t i) { return *data()[i]; }
  const CString& at(int32_t i) const { return *data()[i]; }

private:
  void copyFrom(const CStringList& other);
};

}  // namespace zun
