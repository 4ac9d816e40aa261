#include "CStreamFields.h"

#include <cstring>

#include "CArray.h"
#include "CString.h"

namespace zun {

namespace {
// The typed reads sit in the stream's header, so their location lines name it.
const char* const kInPath = "Sources/Other/../Core/CInputStream";
const char* const kOutPath = "Sources/Other/../Core/COutputStream";
constexpr int kLine16 = 194;
constexpr int kLine32 = 271;
constexpr int kLine64 = 348;
constexpr int kLineBlock = 402;
// Largest step by which a block of unknown backing grows while it is read.
constexpr uint32_t kGrowStep = 65536;

CError* pass(CError* e, int line) {
  return CError::make(e, kInPath, line, CString(), CString());
}

CError* tooLong(uint32_t size, int64_t left) {
  return CError::make(nullptr, kInPath, kLineBlock, CString(),
                      "@zunstr_CInputStream_readBytes_TooLong Byte block of %1 bytes is "
                      "longer than the %2 bytes left.",
                      CString::fromInt64(size), CString::fromInt64(left));
}
}  // namespace

CError* CStreamFields::readU8(CInputStream& in, uint8_t& value) {
  return in.read(&value, int32_t{1});
}

CError* CStreamFields::readI16(CInputStream& in, int16_t& value) {
  uint8_t b[2];
  if (CError* e = in.read(b, int32_t{2})) return pass(e, kLine16);
  value = int16_t(uint16_t(b[0] | b[1] << 8));
  return nullptr;
}

CError* CStreamFields::readU32(CInputStream& in, uint32_t& value) {
  uint8_t b[4];
  if (CError* e = in.read(b, int32_t{4})) return pass(e, kLine32);
  value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return nullptr;
}

CError* CStreamFields::readF64(CInputStream& in, double& value) {
  uint8_t b[8];
  if (CError* e = in.read(b, int32_t{8})) return pass(e, kLine64);
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  std::memcpy(&value, &bits, 8);
  return nullptr;
}

int64_t CStreamFields::remaining(CInputStream& in) {
  auto* positioned = dynamic_cast<CPosStream*>(&in);
  if (!positioned) return -1;
  int64_t position = 0, size = 0;
  if (CError* e = positioned->getPosition(position)) {
    CError::free(e);
    return -1;
  }
  if (CError* e = positioned->getSize(size)) {
    CError::free(e);
    return -1;
  }
  return size > position ? size - position : 0;
}

CError* CStreamFields::skip(CInputStream& in, uint32_t n) {
  if (n > uint32_t{INT32_MAX}) return tooLong(n, remaining(in));
  if (CError* e = in.skip(int32_t(n))) return pass(e, kLineBlock);
  return nullptr;
}

CError* CStreamFields::readBytes(CInputStream& in, uint32_t size, CByteBuffer& buffer) {
  buffer.clear();
  if (size == 0) return nullptr;
  const int64_t left = remaining(in);
  if (size > uint32_t{INT32_MAX} || (left >= 0 && size > left)) return tooLong(size, left);
  // Where the stream cannot tell its length, grow in bounded steps, so that a forged
  // size meets the end of the stream before it meets the allocator.
  uint32_t have = 0;
  while (have < size) {
    uint32_t target = left >= 0 || have > size / 2 ? size : (have == 0 ? kGrowStep : have * 2);
    if (target > size) target = size;
    buffer.setCapacity(target);
    if (CError* e = in.read(buffer.data() + have, int32_t(target - have))) {
      buffer.clear();
      return pass(e, kLineBlock);
    }
    have = target;
  }
  return nullptr;
}

CError* CStreamFields::writeU8(COutputStream& out, uint8_t value) {
  return out.write(&value, int32_t{1});
}

CError* CStreamFields::writeI16(COutputStream& out, int16_t value) {
  const uint16_t v = uint16_t(value);
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return out.write(b, int32_t{2});
}

CError* CStreamFields::writeU32(COutputStream& out, uint32_t value) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
  return out.write(b, int32_t{4});
}

CError* CStreamFields::writeF64(COutputStream& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(bits >> (8 * i));
  return out.write(b, int32_t{8});
}

CError* CStreamFields::writeByteBuffer(COutputStream& out, const uint8_t* data, uint32_t size) {
  if (size > uint32_t{INT32_MAX})
    return CError::make(nullptr, kOutPath, kLineBlock, CString(),
                        "@zunstr_COutputStream_writeByteBuffer_TooLong Byte block of %1 bytes "
                        "too large.",
                        CString::fromInt64(size));
  if (CError* e = writeU32(out, size)) return e;
  return size ? out.write(data, int32_t(size)) : nullptr;
}

}  // namespace zun
