#include "CStream.h"

#include <cstring>

#include "CArray.h"
#include "CString.h"
#include "CStringBytes.h"
#include "CWriteSeqBuffer.h"
#include "private/CStreamErrors.h"
#include "private/CUtf8Stage.h"

namespace zun {

using streams_detail::num;

namespace {
constexpr const char* kInPath = "Sources/Core/CInputStream";
constexpr const char* kOutPath = "Sources/Core/COutputStream";
constexpr const char* kPosPath = "Sources/Core/CPosStream";
constexpr int32_t kSkipChunk = 32768;
constexpr int32_t kStageBytes = 512;
// Largest single read or write of a byte buffer (the stream calls take an int32 count).
constexpr uint32_t kMaxIoStep = uint32_t{1} << 30;
// A byte buffer up to this size is allocated at once; a larger one grows as it is read.
constexpr uint32_t kByteBufferFirstStep = uint32_t{1} << 20;
}  // namespace

const uint8_t* CInputStream::getMemoryPointer() {
  return nullptr;
}

CError* CInputStream::skip(int32_t count) {
  if (count < 1) return nullptr;
  const int32_t chunk = count < kSkipChunk ? count : kSkipChunk;
  CByteBuffer scratch;
  scratch.resize(static_cast<uint32_t>(chunk));
  while (count > 0) {
    const int32_t n = count < chunk ? count : chunk;
    if (CError* e = read(scratch.data(), n)) return ZUN_STREAM_PASS(e, kInPath);
    count -= n;
  }
  return nullptr;
}

CError* CInputStream::read(void* buffer, uint32_t& count) {
  return read(buffer, static_cast<int32_t>(count));
}

CError* CInputStream::readByteBuffer(CByteBuffer& buffer) {
  uint8_t head[4];
  if (CError* e = read(head, int32_t{4})) return ZUN_STREAM_PASS(e, kInPath);
  const uint32_t size = streams_detail::loadU32(head);
  if (size <= kByteBufferFirstStep) {
    buffer.resize(size);
    return size ? read(buffer.data(), static_cast<int32_t>(size)) : nullptr;
  }
  // The stored size is not trusted: the buffer grows only as the bytes arrive.
  buffer.resize(kByteBufferFirstStep);
  if (CError* e = read(buffer.data(), static_cast<int32_t>(kByteBufferFirstStep))) return e;
  uint32_t have = kByteBufferFirstStep;
  while (have < size) {
    uint32_t step = have < kMaxIoStep ? have : kMaxIoStep;
    if (step > size - have) step = size - have;
    buffer.setCapacity(have + step);
    if (CError* e = read(buffer.data() + have, static_cast<int32_t>(step))) return e;
    have += step;
  }
  return nullptr;
}

CError* CInputStream::readString(CString& text) {
  text = CString();
  uint8_t head[4];
  if (CError* e = read(head, int32_t{4})) return ZUN_STREAM_PASS(e, kInPath);
  const int32_t length = static_cast<int32_t>(streams_detail::loadU32(head));
  if (length > kMaxStreamStringBytes)
    return ZUN_STREAM_ERROR(
        nullptr, kInPath,
        CString("@zunstr_CInputStream_readString_StringDataTooLong String length %1 too long in "
                "readString()."),
        num(length));
  if (length <= 0) return nullptr;
  CByteBuffer scratch;
  scratch.resize(static_cast<uint32_t>(length));
  if (CError* e = read(scratch.data(), length)) return ZUN_STREAM_PASS(e, kInPath);
  // Malformed bytes are kept, so a name read from a file is written back as it was.
  setUTF8KeepingBytes(text, scratch.data(), length);
  return nullptr;
}

CError* CInputStream::readText8(uint32_t count, CString& text) {
  text = CString();
  if (count == 0) return nullptr;
  // A fixed field is bounded by the string's own length type.
  if (count > uint32_t{INT32_MAX} - 1)
    return ZUN_STREAM_ERROR(
        nullptr, kInPath,
        CString("@zunstr_CInputStream_readText8_TooLong Text field of %1 bytes too long."),
        num(count));
  CByteBuffer scratch;
  scratch.resize(count);
  if (CError* e = read(scratch.data(), static_cast<int32_t>(count)))
    return ZUN_STREAM_PASS(e, kInPath);
  const void* nul = std::memchr(scratch.data(), 0, count);
  const uint32_t n =
      nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - scratch.data()) : count;
  char* out = static_cast<char*>(text.resize(static_cast<int32_t>(n), false));
  std::memcpy(out, scratch.data(), n);
  return nullptr;
}

namespace {

// Bytes staged before one write call; a multi-byte form never straddles two calls.
class CStage {
public:
  explicit CStage(COutputStream& out) : m_out(out) {}
  // Writes the staged bytes when fewer than room bytes are free.
  CError* make(int room) {
    if (m_fill + room <= kStageBytes) return nullptr;
    return flush();
  }
  CError* flush() {
    if (m_fill == 0) return nullptr;
    const int32_t n = m_fill;
    m_fill = 0;
    return m_out.write(m_bytes, n);
  }
  uint8_t* tail() { return m_bytes + m_fill; }
  void advance(int n) { m_fill += n; }

private:
  COutputStream& m_out;
  uint8_t m_bytes[kStageBytes];
  int32_t m_fill = 0;
};

}  // namespace

CError* COutputStream::writeText8(const uint8_t* text, bool withNul) {
  CStage stage(*this);
  if (text) {
    for (; *text; ++text) {
      if (CError* e = stage.make(*text < 0x80 ? 1 : 2)) return ZUN_STREAM_PASS(e, kOutPath);
      stage.advance(streams_detail::encodeByte(*text, stage.tail()));
    }
  }
  if (withNul) {
    if (CError* e = stage.make(1)) return ZUN_STREAM_PASS(e, kOutPath);
    *stage.tail() = 0;
    stage.advance(1);
  }
  return stage.flush();
}

CError* COutputStream::writeText32(const uint32_t* text, bool withNul) {
  CStage stage(*this);
  if (text) {
    for (; *text; ++text) {
      if (CError* e = stage.make(*text < 0x80 ? 1 : 4)) return ZUN_STREAM_PASS(e, kOutPath);
      stage.advance(streams_detail::encodeCodePoint(*text, stage.tail()));
    }
  }
  if (withNul) {
    if (CError* e = stage.make(1)) return ZUN_STREAM_PASS(e, kOutPath);
    *stage.tail() = 0;
    stage.advance(1);
  }
  return stage.flush();
}

CError* COutputStream::writeString(const CString& text) {
  CWriteSeqBuffer buffer;
  CError* e = text.isWide()
                  ? buffer.writeText32(text.wideData(), false)
                  : buffer.writeText8(reinterpret_cast<const uint8_t*>(text.narrowData()), false);
  if (e) return ZUN_STREAM_PASS(e, kOutPath);
  uint8_t head[4];
  streams_detail::storeU32(head, buffer.getSize());
  if (CError* e2 = write(head, 4)) return ZUN_STREAM_PASS(e2, kOutPath);
  return buffer.writeTo(*this);
}

CError* COutputStream::writeByteBuffer(const CByteBuffer& buffer) {
  uint8_t head[4];
  streams_detail::storeU32(head, buffer.size());
  if (CError* e = write(head, 4)) return ZUN_STREAM_PASS(e, kOutPath);
  uint32_t done = 0;
  while (done < buffer.size()) {
    const uint32_t left = buffer.size() - done;
    const int32_t n = static_cast<int32_t>(left < kMaxIoStep ? left : kMaxIoStep);
    if (CError* e = write(buffer.data() + done, n)) return ZUN_STREAM_PASS(e, kOutPath);
    done += static_cast<uint32_t>(n);
  }
  return nullptr;
}

CError* CPosStream::getPositionInt(uint32_t& position) {
  int64_t value = 0;
  if (CError* e = getPosition(value)) return ZUN_STREAM_PASS(e, kPosPath);
  if (value < 0 || value >= (int64_t{1} << 31))
    return ZUN_STREAM_ERROR(nullptr, kPosPath,
                            CString("@zunstr_CPosStream_getPositionInt_Greater2GB The size of the "
                                    "stream is above allowed 2 GB."));
  position = static_cast<uint32_t>(value);
  return nullptr;
}

CError* CPosStream::getSizeInt(uint32_t& size) {
  int64_t value = 0;
  if (CError* e = getSize(value)) return ZUN_STREAM_PASS(e, kPosPath);
  if (value < 0 || value >= (int64_t{1} << 31))
    return ZUN_STREAM_ERROR(nullptr, kPosPath,
                            CString("@zunstr_CPosStream_getSizeInt_Greater2GB The size of the "
                                    "stream is above allowed 2 GB."));
  size = static_cast<uint32_t>(value);
  return nullptr;
}

}  // namespace zun
