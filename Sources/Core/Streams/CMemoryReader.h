#pragma once

// Positioned readers over a block of memory. CMemoryReaderStatic is for memory that
// lives as long as the program (the embedded resources) and also hands out a direct
// pointer to the unread bytes.

#include <cstdint>

#include "CCheckedObject.h"
#include "CStream.h"

namespace zun {

class CMemoryReader : public CCheckedObject, public CPosInputStream {
public:
  // The memory is not owned; a negative size counts as 0.
  CMemoryReader(const void* data, int32_t size);
  ~CMemoryReader() override = default;

  using CInputStream::read;
  CError* skip(int32_t count) override;
  CError* read(void* buffer, int32_t count) override;
  CError* read(void* buffer, uint32_t& count) override;
  CError* getPosition(int64_t& position) override;
  CError* setPosition(int64_t position) override;
  CError* getSize(int64_t& size) override;

protected:
  const uint8_t* m_data;
  int32_t m_size;
  int32_t m_position = 0;
};

class CMemoryReaderStatic : public CMemoryReader {
public:
  using CMemoryReader::CMemoryReader;
  const uint8_t* getMemoryPointer() override;
};

}  // namespace zun
