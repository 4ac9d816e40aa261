#include "CMemoryReader.h"

#include <cstring>

#include "private/CStreamErrors.h"

namespace zun {

using streams_detail::num;

namespace {
constexpr const char* kPath = "Sources/Core/CMemoryReader";
}

CMemoryReader::CMemoryReader(const void* data, int32_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(size < 0 || !data ? 0 : size) {}

// Counts are compared in 64 bits so that no sum wraps; negative counts are refused the
// same way as counts past the end.
CError* CMemoryReader::skip(int32_t count) {
  const int64_t end = int64_t{m_position} + count;
  if (count < 0 || end > m_size)
    return ZUN_STREAM_ERROR(nullptr, kPath,
                            CString("@zunstr_CMemoryReader_skip_EOF Premature end of memory "
                                    "resource while skipping (pos %1, count %2, size %3)."),
                            num(m_position), num(count), num(m_size));
  m_position = static_cast<int32_t>(end);
  return nullptr;
}

CError* CMemoryReader::read(void* buffer, int32_t count) {
  const int64_t end = int64_t{m_position} + count;
  if (count < 0 || end > m_size)
    return ZUN_STREAM_ERROR(nullptr, kPath,
                            CString("@zunstr_CMemoryReader_read_EOF Premature end of memory "
                                    "resource while reading (pos %1, count %2, size %3)."),
                            num(m_position), num(count), num(m_size));
  if (count > 0) std::memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
  m_position = static_cast<int32_t>(end);
  return nullptr;
}

CError* CMemoryReader::read(void* buffer, uint32_t& count) {
  const uint32_t left = static_cast<uint32_t>(m_size - m_position);
  if (count > left) count = left;
  if (count > 0) std::memcpy(buffer, m_data + m_position, count);
  m_position += static_cast<int32_t>(count);
  return nullptr;
}

CError* CMemoryReader::getPosition(int64_t& position) {
  position = m_position;
  return nullptr;
}

CError* CMemoryReader::setPosition(int64_t position) {
  const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(position));
  if (p > m_size || p < 0)
    return ZUN_STREAM_ERROR(nullptr, kPath,
                            CString("@zunstr_CMemoryReader_setPosition_seek Positioning beyond "
                                    "memory resource end (newpos %1, size %2)."),
                            num(position), num(m_size));
  m_position = p;
  return nullptr;
}

CError* CMemoryReader::getSize(int64_t& size) {
  size = m_size;
  return nullptr;
}

const uint8_t* CMemoryReaderStatic::getMemoryPointer() {
  return m_position < m_size ? m_data + m_position : nullptr;
}

}  // namespace zun
