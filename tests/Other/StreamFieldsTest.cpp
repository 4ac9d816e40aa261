#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CArray.h"
#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "support/LayerFixtures.h"

namespace zun {
namespace {

using fixtures::CCopyingStream;
using fixtures::takeBytes;

std::vector<std::string> takeLines(CError* e) {
  std::vector<std::string> lines;
  for (int32_t i = 0; e && i < e->lines().count(); ++i) {
    const CByteBuffer utf8 = e->lines().at(i).toUTF8();
    lines.emplace_back(reinterpret_cast<const char*>(utf8.data()));
  }
  CError::free(e);
  return lines;
}

TEST(StreamFields, LittleEndianRoundTrip) {
  CWriteSeqBuffer out;
  ASSERT_EQ(CStreamFields::writeI16(out, -2), nullptr);
  ASSERT_EQ(CStreamFields::writeU32(out, 0x01020304u), nullptr);
  ASSERT_EQ(CStreamFields::writeF64(out, -0.0), nullptr);
  ASSERT_EQ(CStreamFields::writeU8(out, 0xAB), nullptr);
  const uint8_t block[3] = {7, 8, 9};
  ASSERT_EQ(CStreamFields::writeByteBuffer(out, block, 3), nullptr);
  const std::vector<uint8_t> bytes = takeBytes(out);
  const std::vector<uint8_t> expected = {0xFE, 0xFF, 4,    3,    2, 1, 0, 0, 0, 0, 0,
                                         0,    0,    0x80, 0xAB, 3, 0, 0, 0, 7, 8, 9};
  EXPECT_EQ(bytes, expected);

  CMemoryReaderStatic in(bytes.data(), int32_t(bytes.size()));
  int16_t i16;
  uint32_t u32;
  double f64;
  uint8_t u8;
  CByteBuffer buffer;
  ASSERT_EQ(CStreamFields::readI16(in, i16), nullptr);
  ASSERT_EQ(CStreamFields::readU32(in, u32), nullptr);
  ASSERT_EQ(CStreamFields::readF64(in, f64), nullptr);
  ASSERT_EQ(CStreamFields::readU8(in, u8), nullptr);
  ASSERT_EQ(in.readByteBuffer(buffer), nullptr);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u32, 0x01020304u);
  EXPECT_TRUE(std::signbit(f64) && f64 == 0.0);
  EXPECT_EQ(u8, 0xAB);
  ASSERT_EQ(buffer.size(), 3u);
  EXPECT_EQ(std::memcmp(buffer.data(), block, 3), 0);
}

TEST(StreamFields, TypedReadsAddTheirLocationLine) {
  const uint8_t one[1] = {0};
  struct Case {
    const char* what;
    CError* (*read)(CInputStream&);
    const char* location;
  } cases[] = {
      {"16 bits",
       [](CInputStream& in) {
         int16_t v;
         return CStreamFields::readI16(in, v);
       },
       "Sources/Other/../Core/CInputStream( 194 )"},
      {"64 bits",
       [](CInputStream& in) {
         double v;
         return CStreamFields::readF64(in, v);
       },
       "Sources/Other/../Core/CInputStream( 348 )"},
  };
  for (const Case& c : cases) {
    CMemoryReaderStatic in(one, 1);
    const std::vector<std::string> lines = takeLines(c.read(in));
    ASSERT_EQ(lines.size(), 3u) << c.what;
    EXPECT_EQ(lines[0].rfind("Premature end of memory resource", 0), 0u) << c.what;
    EXPECT_EQ(lines[2], c.location) << c.what;
  }
}

TEST(StreamFields, ForgedBlockSizesMeetTheEndBeforeTheAllocator) {
  // A size far beyond the bytes: refused at once where the stream knows its length,
  // met by the end of the stream otherwise; the buffer is empty either way.
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  const uint32_t forged = 0x7FFFFFF0;
  CByteBuffer buffer;
  buffer.resize(5);
  CMemoryReaderStatic known(bytes.data(), int32_t(bytes.size()));
  const std::vector<std::string> lines = takeLines(CStreamFields::readBytes(known, forged, buffer));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Byte block of 2147483632 bytes is longer than the 5 bytes left.");
  EXPECT_EQ(buffer.size(), 0u);

  buffer.resize(5);
  CCopyingStream unknown(bytes.data(), bytes.size());
  EXPECT_FALSE(takeLines(CStreamFields::readBytes(unknown, forged, buffer)).empty());
  EXPECT_EQ(buffer.size(), 0u);

  // Larger than one step, read whole from a stream of unknown length.
  const uint32_t n = 200000;
  std::vector<uint8_t> big(n);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31);
  CCopyingStream stream(big.data(), big.size());
  ASSERT_EQ(takeLines(CStreamFields::readBytes(stream, n, buffer)), std::vector<std::string>{});
  ASSERT_EQ(buffer.size(), n);
  EXPECT_EQ(std::memcmp(buffer.data(), big.data(), n), 0);
}

}  // namespace
}  // namespace zun
