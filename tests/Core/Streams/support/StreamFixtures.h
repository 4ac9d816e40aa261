#pragma once

// Streams and helpers shared by the stream tests.

#include <cstdint>
#include <string>
#include <vector>

#include "CArray.h"
#include "CError.h"
#include "CStream.h"
#include "ScratchFolder.h"
#include "TestText.h"

namespace zun::test {

// Output stream that keeps every byte and the size of every write call; it can be told
// to fail from a given call on.
class CRecordingOutput : public COutputStream {
public:
  CError* write(const void* data, int32_t count) override;

  std::vector<uint8_t> bytes;
  std::vector<int32_t> calls;
  int failFromCall = -1;
};

// Input stream over bytes without a position or a memory pointer; it records the size
// of every exact read.
class CPlainInput : public CInputStream {
public:
  explicit CPlainInput(std::vector<uint8_t> data) : bytes(std::move(data)) {}
  using CInputStream::read;
  CError* read(void* buffer, int32_t count) override;
  CError* read(void* buffer, uint32_t& count) override;

  std::vector<uint8_t> bytes;
  size_t position = 0;
  std::vector<int32_t> calls;
};


std::vector<uint8_t> toVector(const CByteBuffer& buffer);
void fill(CByteBuffer& buffer, const std::vector<uint8_t>& bytes);

// Indexes the product's resource table and the tests' fixture table (once).
void indexTestResources();

}  // namespace zun::test
