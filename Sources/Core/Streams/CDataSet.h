#pragma once

// Base of self-contained serialisable data (image sets, fonts): the derived class reads
// and writes its format, the base loads it by resource name or file path and saves it.

#include <cstdint>

#include "CCheckedObject.h"
#include "CStream.h"

namespace zun {

class CByteBuffer;
class CString;

class CDataSet : public CCheckedObject {
public:
  virtual ~CDataSet() = default;

  // Four-character type code of the data.
  virtual uint32_t getTypeId() const = 0;
  // Replaces the contents with what stream holds.
  virtual CError* read(CInputStream& stream) = 0;
  virtual CError* write(COutputStream& stream) = 0;

  // From the embedded resource name, or the file of that path.
  CError* load(const CString& name);
  CError* loadFromBuffer(const CByteBuffer& data);
  // To a file, created or emptied.
  CError* save(const CString& path);
  // Into data; data is unchanged when writing fails.
  CError* saveToBuffer(CByteBuffer& data);
};

}  // namespace zun
