#include "COutputBufStream.h"

#include <cstring>

#include "private/CStreamErrors.h"
#include "private/CUtf8Stage.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Core/COutputBufStream";
}

COutputBufStream::~COutputBufStream() {
  if (CError* e = flush()) {
    CError::log(e);
    CError::free(e);
  }
}

CError* COutputBufStream::open(COutputStream* target) {
  if (m_fill >= 1)
    return ZUN_STREAM_ERROR(nullptr, kPath,
                            CString("@zunstr_COutputBufStream_open_NoPriorFlushCall A previously "
                                    "opened stream was not flushed."));
  m_target = target;
  if (m_buffer.size() < kBufferBytes) m_buffer.setCapacity(kBufferBytes);
  return nullptr;
}

CError* COutputBufStream::writeBuffer() {
  if (!m_target)
    return ZUN_STREAM_ERROR(
        nullptr, kPath,
        CString("@zunstr_COutputBufStream_write_NoStream Output stream not specified."));
  const uint32_t n = m_fill;
  m_fill = 0;
  if (CError* e = m_target->write(m_buffer.data(), static_cast<int32_t>(n)))
    return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* COutputBufStream::write(const void* data, int32_t count) {
  if (count <= 0) return nullptr;
  if (!m_target) return writeBuffer();  // reports the missing target
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t n = static_cast<uint32_t>(count);
  const uint32_t room = m_buffer.size() - m_fill;
  if (n <= room) {
    std::memcpy(m_buffer.data() + m_fill, bytes, n);
    m_fill += n;
    return nullptr;
  }
  std::memcpy(m_buffer.data() + m_fill, bytes, room);
  m_fill += room;
  bytes += room;
  n -= room;
  if (CError* e = writeBuffer()) return e;
  if (n >= m_buffer.size()) {
    if (CError* e = m_target->write(bytes, static_cast<int32_t>(n)))
      return ZUN_STREAM_PASS(e, kPath);
    return nullptr;
  }
  std::memcpy(m_buffer.data(), bytes, n);
  m_fill = n;
  return nullptr;
}

CError* COutputBufStream::writeText8(const uint8_t* text, bool withNul) {
  if (!m_target) return writeBuffer();
  if (text) {
    for (; *text; ++text) {
      if (m_fill + 1 >= m_buffer.size())
        if (CError* e = writeBuffer()) return e;
      m_fill += static_cast<uint32_t>(streams_detail::encodeByte(*text, m_buffer.data() + m_fill));
    }
  }
  if (withNul) {
    if (m_fill + 1 >= m_buffer.size())
      if (CError* e = writeBuffer()) return e;
    m_buffer.data()[m_fill++] = 0;
  }
  return nullptr;
}

CError* COutputBufStream::writeText32(const uint32_t* text, bool withNul) {
  if (!m_target) return writeBuffer();
  if (text) {
    for (; *text; ++text) {
      if (m_fill + 3 >= m_buffer.size())
        if (CError* e = writeBuffer()) return e;
      m_fill +=
          static_cast<uint32_t>(streams_detail::encodeCodePoint(*text, m_buffer.data() + m_fill));
    }
  }
  if (withNul) {
    if (m_fill + 1 >= m_buffer.size())
      if (CError* e = writeBuffer()) return e;
    m_buffer.data()[m_fill++] = 0;
  }
  return nullptr;
}

CError* COutputBufStream::flush() {
  if (m_fill == 0) return nullptr;
  return writeBuffer();
}

}  // namespace zun
