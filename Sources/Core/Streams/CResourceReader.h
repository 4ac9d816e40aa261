#pragma once

// The embedded-resource table, its process-wide name index, and the reader that opens
// a name as an embedded resource (read in place) or, where the caller means a file,
// as a file.

#include <cstdint>

#include "CCheckedObject.h"
#include "CStream.h"

namespace zun {

class CString;

// One row of a resource table built into the program; a null data pointer ends it.
struct CEmbeddedResource {
  const uint8_t* data;  // u32 byte size N, little-endian, then N bytes
  const char* name;
};

// Name -> bytes index of the embedded resources. It is filled at start-up, before any
// reader exists, and only read afterwards.
class CEmbeddedResources {
public:
  // Enters every row of table in order; a later row with a name replaces an earlier one.
  static void index(const CEmbeddedResource* table);
  // Forgets every entry.
  static void clear();
  // The bytes (past the size field) and size of the resource name; false when absent.
  static bool find(const CString& name, const uint8_t*& bytes, uint32_t& size);
};

class CResourceReader : public CCheckedObject, public CPosInputStream {
public:
  enum class EOpen { kResourceOrFile, kResourceOnly };

  CResourceReader() = default;
  // Deletes the inner stream.
  ~CResourceReader() override;
  CResourceReader(const CResourceReader&) = delete;
  CResourceReader& operator=(const CResourceReader&) = delete;

  // The embedded resource name; when there is none, the file of that path, unless mode
  // is kResourceOnly (names that must never reach the file system).
  CError* open(const CString& name, EOpen mode = EOpen::kResourceOrFile);

  using CInputStream::read;
  const uint8_t* getMemoryPointer() override;
  CError* skip(int32_t count) override;
  CError* read(void* buffer, int32_t count) override;
  CError* read(void* buffer, uint32_t& count) override;
  CError* getPosition(int64_t& position) override;
  CError* setPosition(int64_t position) override;
  CError* getSize(int64_t& size) override;

  CPosInputStream* inner() const { return m_inner; }

private:
  CError* noStream() const;

  CPosInputStream* m_inner = nullptr;
};

}  // namespace zun
