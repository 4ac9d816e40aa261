#pragma once

// A 32768-byte buffer in front of another output stream, so that many small writes
// reach it as few large ones.

#include <cstdint>

#include "CArray.h"
#include "CStream.h"

namespace zun {

class COutputBufStream : public COutputStream {
public:
  static constexpr uint32_t kBufferBytes = 32768;

  COutputBufStream() = default;
  // Flushes; an error of that flush goes to the log.
  ~COutputBufStream() override;
  COutputBufStream(const COutputBufStream&) = delete;
  COutputBufStream& operator=(const COutputBufStream&) = delete;

  // Attaches target (not owned); refused while bytes for a previous target wait.
  CError* open(COutputStream* target);
  CError* write(const void* data, int32_t count) override;
  CError* writeText8(const uint8_t* text, bool withNul) override;
  CError* writeText32(const uint32_t* text, bool withNul) override;
  // Hands the waiting bytes to the target; they are dropped when it fails.
  CError* flush();

  uint32_t waiting() const { return m_fill; }

private:
  CError* writeBuffer();

  COutputStream* m_target = nullptr;
  CByteBuffer m_buffer;
  uint32_t m_fill = 0;
};

}  // namespace zun
