#pragma once

// Loads a data set from an embedded resource only: the names come from descriptions,
// and a name that is not built into the program must never reach the file system.

#include "CDataSet.h"
#include "CError.h"
#include "CResourceReader.h"
#include "CString.h"

namespace zun::resources_detail {

inline CError* loadEmbedded(CDataSet& set, const CString& name) {
  constexpr const char* kPath = "Sources/Core/CDataSet";
  CResourceReader reader;
  if (CError* e = reader.open(name, CResourceReader::EOpen::kResourceOnly))
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  if (CError* e = set.read(reader))
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  return nullptr;
}

}  // namespace zun::resources_detail
