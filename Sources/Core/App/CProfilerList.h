#pragma once

// Stable small numbers for profiler counter names across runs: a text file of lines
// "id;name", read and written back under a whole-file lock held from load to save.

#include <cstdint>

#include "CError.h"
#include "CFileStream.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CProfilerList {
public:
  // The framework's list file.
  static constexpr const char* kDefaultPath = "d:/durivo/Obj/profiler.lst";

  explicit CProfilerList(const CString& path = CString(kDefaultPath));
  ~CProfilerList();
  CProfilerList(const CProfilerList&) = delete;
  CProfilerList& operator=(const CProfilerList&) = delete;

  // Reads the list; with a timeout of 0 or more the file stays open and locked for save.
  CError* load(int32_t lockTimeoutMsec);
  // The name's id; a new name gets the highest id + 1.
  int32_t getId(const CString& name);
  // Writes every entry in id order, cuts the rest of the file and releases it.
  CError* save();

  int32_t highestId() const { return m_highestId; }
  int32_t count() const { return m_idsByName.count(); }

private:
  CString m_path;
  int32_t m_highestId = -1;
  CFileReader* m_file = nullptr;
  CMap<int32_t, CString> m_namesById;
  CMap<CString, int32_t> m_idsByName;
};

}  // namespace zun
