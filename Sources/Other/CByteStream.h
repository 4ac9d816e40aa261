#pragma once

// Byte sources and sinks of the stored graphics records (ramps, brushes, layer records):
// fixed-width little-endian fields, a u32-counted byte block, and in-place access to the
// unread bytes of a source that reads from memory.

#include <cstdint>

#include "CArray.h"
#include "CError.h"

namespace zun {

class CByteSource {
public:
  virtual ~CByteSource() = default;
  // The unread bytes when the source reads from memory that stays valid, else null.
  virtual const uint8_t* getMemoryPointer() { return nullptr; }
  // Bytes still to come, or -1 when the source cannot tell.
  virtual int64_t available() const { return -1; }
  // Reads exactly n bytes.
  virtual CError* read(void* buffer, uint32_t n) = 0;
  // Skips n bytes (the default reads and discards them in chunks).
  virtual CError* skip(uint32_t n);

  CError* readU8(uint8_t& value);
  CError* readI16(int16_t& value);
  CError* readU32(uint32_t& value);
  CError* readF64(double& value);
  // A u32 size, then that many bytes. A size larger than what the source still holds
  // is refused before anything is allocated.
  CError* readByteBuffer(CByteBuffer& buffer);
};

class CByteSink {
public:
  virtual ~CByteSink() = default;
  virtual CError* write(const void* buffer, uint32_t n) = 0;

  CError* writeU8(uint8_t value);
  CError* writeI16(int16_t value);
  CError* writeU32(uint32_t value);
  CError* writeF64(double value);
  CError* writeByteBuffer(const uint8_t* data, uint32_t size);
};

// Source over bytes it does not own.
class CMemoryByteSource : public CByteSource {
public:
  CMemoryByteSource(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

  const uint8_t* getMemoryPointer() override { return m_data + m_pos; }
  int64_t available() const override { return int64_t{m_size} - m_pos; }
  CError* read(void* buffer, uint32_t n) override;
  CError* skip(uint32_t n) override;
  uint32_t position() const { return m_pos; }

private:
  const uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_pos = 0;
};

// Growable sink; the bytes stay in the sink.
class CBufferByteSink : public CByteSink {
public:
  CError* write(const void* buffer, uint32_t n) override;
  const uint8_t* data() const { return m_buffer.data(); }
  uint32_t size() const { return m_size; }

private:
  CByteBuffer m_buffer;
  uint32_t m_size = 0;
};

}  // namespace zun
