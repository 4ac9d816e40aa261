#pragma once

// Growable in-memory sink made of a chain of blocks: the first 1024 bytes live in the
// object, later blocks of 2048 bytes (while the chain is short) and 32768 bytes come
// from the pool, so growing never copies what was written.

#include <cstdint>

#include "CArray.h"
#include "CStream.h"
#include "CZunMemAllocator.h"

namespace zun {

class CWriteSeqBuffer : public CZunMemAllocator, public COutputStream {
public:
  static constexpr uint32_t kFirstBlockBytes = 1024;

  CWriteSeqBuffer();
  ~CWriteSeqBuffer() override;
  CWriteSeqBuffer(const CWriteSeqBuffer&) = delete;
  CWriteSeqBuffer& operator=(const CWriteSeqBuffer&) = delete;

  // Appends; never fails.
  CError* write(const void* data, int32_t count) override;
  CError* writeText8(const uint8_t* text, bool withNul) override;
  CError* writeText32(const uint32_t* text, bool withNul) override;

  // Bytes written since construction or the last reset.
  uint32_t getSize() const;
  // Drops everything written.
  void reset();
  // Moves the contents into out (sized exactly) and resets.
  void copyTo(CByteBuffer& out);
  // Writes the contents to target, one write per block; the contents stay.
  CError* writeTo(COutputStream& target) const;
  // Copies the contents to dst, which holds at least getSize() bytes.
  void copyToMemory(uint8_t* dst) const;
  // Writes the contents to the process's standard output.
  void printToStdout() const;

  // Blocks in the chain (the first one included).
  int32_t blockCount() const { return m_blocks.count(); }
  // Size of the current block.
  uint32_t currentCapacity() const { return m_capacity; }

private:
  struct CBlock {
    uint8_t* data;
    uint32_t used;  // set when the block is left
  };

  // Closes the current block with used bytes and opens one of size bytes.
  void openBlock(uint32_t used, uint32_t size);
  uint32_t nextBlockSize() const { return m_blocks.count() < 6 ? 2048 : 32768; }
  void freeBlocks();

  uint32_t m_capacity;
  uint32_t m_free;
  uint8_t* m_write;
  CArray<CBlock> m_blocks;
  uint8_t m_first[kFirstBlockBytes];
};

}  // namespace zun
