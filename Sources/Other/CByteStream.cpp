#include "CByteStream.h"

#include <cstring>

namespace zun {

namespace {
const char* const kPath = "Sources/Other/CByteStream";
}

CError* CByteSource::skip(uint32_t n) {
  uint8_t scratch[4096];
  while (n > 0) {
    uint32_t chunk = n < sizeof scratch ? n : uint32_t(sizeof scratch);
    if (CError* e = read(scratch, chunk)) return CError::make(e, kPath, __LINE__, "", "");
    n -= chunk;
  }
  return nullptr;
}

CError* CByteSource::readU8(uint8_t& value) {
  if (CError* e = read(&value, 1)) return CError::make(e, kPath, __LINE__, "", "");
  return nullptr;
}

CError* CByteSource::readI16(int16_t& value) {
  uint8_t b[2];
  if (CError* e = read(b, 2)) return CError::make(e, kPath, __LINE__, "", "");
  value = int16_t(uint16_t(b[0] | b[1] << 8));
  return nullptr;
}

CError* CByteSource::readU32(uint32_t& value) {
  uint8_t b[4];
  if (CError* e = read(b, 4)) return CError::make(e, kPath, __LINE__, "", "");
  value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return nullptr;
}

CError* CByteSource::readF64(double& value) {
  uint8_t b[8];
  if (CError* e = read(b, 8)) return CError::make(e, kPath, __LINE__, "", "");
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  std::memcpy(&value, &bits, 8);
  return nullptr;
}

CError* CByteSource::readByteBuffer(CByteBuffer& buffer) {
  uint32_t size = 0;
  if (CError* e = readU32(size)) return CError::make(e, kPath, __LINE__, "", "");
  int64_t left = available();
  if (left >= 0 && size > left)
    return CError::make(nullptr, kPath, __LINE__, "",
                        "@zunstr_CByteSource_readByteBuffer_TooLong Byte block of %1 bytes is "
                        "longer than the %2 bytes left.",
                        CString::fromInt64(size), CString::fromInt64(left));
  buffer.resize(size);
  if (size == 0) return nullptr;
  if (CError* e = read(buffer.data(), size)) {
    buffer.clear();
    return CError::make(e, kPath, __LINE__, "", "");
  }
  return nullptr;
}

CError* CByteSink::writeU8(uint8_t value) {
  return write(&value, 1);
}

CError* CByteSink::writeI16(int16_t value) {
  uint16_t v = uint16_t(value);
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return write(b, 2);
}

CError* CByteSink::writeU32(uint32_t value) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return write(b, 4);
}

CError* CByteSink::writeF64(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(bits >> (8 * i));
  return write(b, 8);
}

CError* CByteSink::writeByteBuffer(const uint8_t* data, uint32_t size) {
  if (CError* e = writeU32(size)) return e;
  return size ? write(data, size) : nullptr;
}

CError* CMemoryByteSource::read(void* buffer, uint32_t n) {
  if (n > m_size - m_pos)
    return CError::make(nullptr, kPath, __LINE__, "",
                        "@zunstr_CMemoryReader_read_EOF Premature end of memory resource while "
                        "reading (pos %1, count %2, size %3).",
                        CString::fromInt64(m_pos), CString::fromInt64(n),
                        CString::fromInt64(m_size));
  if (n) std::memcpy(buffer, m_data + m_pos, n);
  m_pos += n;
  return nullptr;
}

CError* CMemoryByteSource::skip(uint32_t n) {
  if (n > m_size - m_pos)
    return CError::make(nullptr, kPath, __LINE__, "",
                        "@zunstr_CMemoryReader_read_EOF Premature end of memory resource while "
                        "reading (pos %1, count %2, size %3).",
                        CString::fromInt64(m_pos), CString::fromInt64(n),
                        CString::fromInt64(m_size));
  m_pos += n;
  return nullptr;
}

CError* CBufferByteSink::write(const void* buffer, uint32_t n) {
  if (n == 0) return nullptr;
  if (uint64_t{m_size} + n > UINT32_MAX)
    return CError::make(nullptr, kPath, __LINE__, "",
                        "@zunstr_CBufferByteSink_write_TooLong Output exceeds 4 GB.");
  if (m_size + n > m_buffer.size()) {
    uint64_t capacity = m_buffer.size() ? m_buffer.size() : 64;
    while (capacity < uint64_t{m_size} + n) capacity += capacity * 10 / 16 + 1;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    m_buffer.setCapacity(uint32_t(capacity));
  }
  std::memcpy(m_buffer.data() + m_size, buffer, n);
  m_size += n;
  return nullptr;
}

}  // namespace zun
