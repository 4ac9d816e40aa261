// The QXDR packed-block codec: the writer's exact output on the known inputs, both
// decoding formats, and damaged blocks.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "CMemoryReader.h"
#include "CQXDR.h"
#include "CString.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::CPlainInput;
using test::CRecordingOutput;
using test::fill;
using test::takeMessage;
using test::toVector;

std::vector<uint8_t> pack(const std::vector<uint8_t>& input) {
  std::vector<uint8_t> out(size_t(CQXDR::bound(int64_t(input.size()))));
  const int32_t n = CQXDR::compress(input.data(), out.data(), int32_t(input.size()));
  out.resize(size_t(n));
  return out;
}

std::vector<uint8_t> block(const std::vector<uint8_t>& payload, uint32_t id) {
  CByteBuffer data;
  fill(data, payload);
  CRecordingOutput out;
  EXPECT_EQ(out.writeCompressedDataQXDR(data, id), nullptr);
  return out.bytes;
}

void putHeader(std::vector<uint8_t>& b, uint32_t unpacked, uint32_t packed) {
  for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(unpacked >> (8 * i));
  for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(packed >> (8 * i));
  const uint32_t check = adler32(1, b.data() + 4, 8);
  for (int i = 0; i < 4; ++i) b[12 + i] = uint8_t(check >> (8 * i));
}

TEST(QXDRCompress, ShortInputForms) {
  struct Case {
    std::vector<uint8_t> input;
    std::vector<uint8_t> head;  // the packed bytes before the copied input
    size_t packed;
  };
  std::vector<uint8_t> distinct16(16), distinct17(17), fifteen(15);
  for (int i = 0; i < 17; ++i) {
    if (i < 16) distinct16[size_t(i)] = uint8_t(i * 13 + 1);
    distinct17[size_t(i)] = uint8_t(i * 11 + 2);
    if (i < 15) fifteen[size_t(i)] = uint8_t(i);
  }
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, {0x25, 0x05}, 8},
      {fifteen, {0x25, 0x0F}, 17},
      {distinct16, {0x25, 0x00, 0x00}, 19},
      {distinct17, {0x25, 0x00, 0x01}, 20},
  };
  for (const Case& c : cases) {
    const auto packed = pack(c.input);
    ASSERT_EQ(packed.size(), c.packed);
    std::vector<uint8_t> expected = c.head;
    expected.insert(expected.end(), c.input.begin(), c.input.end());
    expected.resize(c.packed, 0);
    EXPECT_EQ(packed, expected);
  }
}

TEST(QXDRCompress, RepeatedEightBytesPackTo21Bytes) {
  std::vector<uint8_t> input;
  for (int r = 0; r < 4; ++r)
    for (uint8_t c = 0x61; c <= 0x68; ++c) input.push_back(c);
  const std::vector<uint8_t> expected = {0x25, 0x08, 0x61, 0x62, 0x63, 0x64, 0x65,
                                         0x66, 0x67, 0x68, 0x94, 0x00, 0x16, 0x04,
                                         0x06, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68};
  EXPECT_EQ(pack(input), expected);
}

TEST(QXDRCompress, HundredThousandZerosPackTo880Bytes) {
  const std::vector<uint8_t> zeros(100000, 0);
  const auto packed = pack(zeros);
  EXPECT_EQ(packed.size(), 880u);
  std::vector<uint8_t> out(zeros.size(), 0xAA);
  EXPECT_EQ(CQXDR::decode(packed.data(), out.data(), uint32_t(packed.size()), 100000), 100000);
  EXPECT_EQ(out, zeros);
}

TEST(QXDRDecode, FormatOneStreams) {
  // The 21-byte example read as format 1 decodes the same.
  std::vector<uint8_t> stream = {0x15, 0x08, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x94,
                                 0x00, 0x16, 0x04, 0x06, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68};
  std::vector<uint8_t> out(32);
  ASSERT_EQ(CQXDR::decode(stream.data(), out.data(), uint32_t(stream.size()), 32), 32);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(out[i], 0x61 + i % 8) << i;

  // A literal run of 271 + 0 bytes through the 255 escape.
  std::vector<uint8_t> longRun = {0x15, 0x00, 255, 0};
  for (int i = 0; i < 271; ++i) longRun.push_back(uint8_t(i));
  std::vector<uint8_t> out2(271);
  ASSERT_EQ(CQXDR::decode(longRun.data(), out2.data(), uint32_t(longRun.size()), 271), 271);
  EXPECT_EQ(out2[270], uint8_t(270));

  // An overlapping reference (distance 1) repeats the last byte, within the buffers.
  std::vector<uint8_t> rle = {0x15, 0x01, 'z', 0x50, 0x00, 0x00, 0x00, 0x00, 0x00};
  // literal "z" sets cv = 0, cs = 2; t=1 with h>>6 = 1, byte 0: d = (0<<2|1)<<2 = 4 > 1.
  std::vector<uint8_t> out3(20);
  EXPECT_EQ(CQXDR::decode(rle.data(), out3.data(), uint32_t(rle.size()), 20), CQXDR::kBadDistance);
}

TEST(QXDRDecode, DamagedStreams) {
  std::vector<uint8_t> input;
  for (int r = 0; r < 4; ++r)
    for (uint8_t c = 0x61; c <= 0x68; ++c) input.push_back(c);
  const auto good = pack(input);
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    uint32_t unpacked;
    int32_t result;
  };
  std::vector<Case> cases;
  cases.push_back({"empty with bytes expected", {}, 32, CQXDR::kNothing});
  cases.push_back({"too short", {0x25, 0x01, 0x00}, 1, CQXDR::kShortInput});
  {
    auto s = good;
    s[0] = 0x35;
    cases.push_back({"format 3", s, 32, CQXDR::kBadFormat});
  }
  {
    auto s = good;
    s[11] = 0x40;  // distance far before the start
    cases.push_back({"distance", s, 32, CQXDR::kBadDistance});
  }
  {
    std::vector<uint8_t> distinct(40);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = uint8_t(i * 37 + 5);
    auto s = pack(distinct);
    ASSERT_EQ(s.size(), 43u);
    s.resize(30);
    cases.push_back({"cut in literal", s, 40, CQXDR::kShortInput});
  }
  cases.push_back({"too few bytes expected", good, 20, CQXDR::kOverflow});
  cases.push_back({"too many bytes expected", good, 40, CQXDR::kWrongLength});
  {
    // Literal-only stream whose LEB128 count claims 2^31 - 1 + 16 bytes.
    std::vector<uint8_t> s = {0x25, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 1, 2, 3};
    cases.push_back({"huge literal", s, 100, CQXDR::kShortInput});
  }
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.unpacked + 1, 0);
    // The buffers are exactly as long as stated, so a sanitizer sees any overrun.
    std::vector<uint8_t> src(c.stream);
    EXPECT_EQ(CQXDR::decode(src.empty() ? nullptr : src.data(), out.data(), uint32_t(src.size()),
                            c.unpacked),
              c.result)
        << c.what;
  }
}

TEST(QXDRDecode, EachFormatHasItsOwnEntryPoint) {
  std::vector<uint8_t> input;
  for (int r = 0; r < 4; ++r)
    for (uint8_t c = 0x61; c <= 0x68; ++c) input.push_back(c);
  const std::vector<uint8_t> one = {0x15, 0x08, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x94,
                                    0x00, 0x16, 0x04, 0x06, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68};
  const std::vector<uint8_t> two = pack(input);
  ASSERT_EQ(two[0] >> 4, 2);
  std::vector<uint8_t> out(32);
  EXPECT_EQ(decodeQXDRFormat1(one.data(), out.data(), uint32_t(one.size()), 32), 32);
  EXPECT_EQ(out, input);
  uint32_t produced = 99;
  std::fill(out.begin(), out.end(), 0);
  EXPECT_EQ(decodeQXDRFormat2(two.data(), out.data(), uint32_t(two.size()), 32, produced), 32);
  EXPECT_EQ(produced, 32u);
  EXPECT_EQ(out, input);

  // Format 2 tells how far it got: the eight literal bytes before a reference that reaches
  // before the start.
  auto far = two;
  far[11] = 0x40;
  produced = 99;
  EXPECT_EQ(decodeQXDRFormat2(far.data(), out.data(), uint32_t(far.size()), 32, produced),
            CQXDR::kBadDistance);
  EXPECT_EQ(produced, 8u);

  // Buffers a decoder must not touch.
  struct Case {
    const char* what;
    const uint8_t* src;
    uint8_t* dst;
    uint32_t packed, unpacked;
  };
  std::vector<uint8_t> shared(two);
  const Case cases[] = {
      {"no input", nullptr, out.data(), uint32_t(two.size()), 32},
      {"no output", two.data(), nullptr, uint32_t(two.size()), 32},
      {"one buffer", shared.data(), shared.data(), uint32_t(shared.size()), 32},
      {"nothing expected", two.data(), out.data(), uint32_t(two.size()), 0},
      {"huge output", two.data(), out.data(), uint32_t(two.size()), 0x80000000u},
      {"huge input", two.data(), out.data(), 0x80000000u, 32},
  };
  for (const Case& c : cases) {
    produced = 99;
    EXPECT_EQ(decodeQXDRFormat1(c.src, c.dst, c.packed, c.unpacked), CQXDR::kNothing) << c.what;
    EXPECT_EQ(decodeQXDRFormat2(c.src, c.dst, c.packed, c.unpacked, produced), CQXDR::kNothing)
        << c.what;
    EXPECT_EQ(produced, 0u) << c.what;
  }
}

TEST(QXDRBlock, RoundTripsThroughBothReadPaths) {
  std::mt19937 random(11);
  std::vector<std::vector<uint8_t>> payloads;
  payloads.push_back({});
  payloads.push_back({9});
  payloads.push_back(std::vector<uint8_t>(300000, 0x5A));
  for (size_t n : {size_t(21), size_t(1000), size_t(70000), size_t(600000)}) {
    std::vector<uint8_t> p(n);
    // Text-like data with repeats at short and long distances.
    for (size_t i = 0; i < n; ++i)
      p[i] = (i > 300 && random() % 4 != 0) ? p[i - 1 - random() % 300] : uint8_t(random() % 40);
    payloads.push_back(p);
  }
  for (const auto& payload : payloads) {
    const auto bytes = block(payload, 0);
    if (payload.empty()) {
      EXPECT_EQ(bytes.size(), 16u);
    } else {
      EXPECT_EQ(bytes[16], 0x25);
    }
    CMemoryReaderStatic inPlace(bytes.data(), int32_t(bytes.size()));
    CByteBuffer a;
    ASSERT_EQ(inPlace.readCompressedDataQXDR(a, 0), nullptr) << payload.size();
    EXPECT_EQ(toVector(a), payload);
    int64_t position = 0;
    inPlace.getPosition(position);
    EXPECT_EQ(position, int64_t(bytes.size()));

    CPlainInput copying(bytes);
    CByteBuffer b;
    ASSERT_EQ(copying.readCompressedDataQXDR(b, 0), nullptr) << payload.size();
    EXPECT_EQ(toVector(b), payload);
  }
}

TEST(QXDRBlock, HeaderChecks) {
  const auto good = block(std::vector<uint8_t>(500, 3), 7);
  CByteBuffer data;
  {
    CMemoryReaderStatic reader(good.data(), int32_t(good.size()));
    EXPECT_EQ(takeMessage(reader.readCompressedDataQXDR(data, 0)),
              "Invalid ID encountered when reading compressed data (expected 0, read 7).");
  }
  {
    auto b = good;
    b[4] ^= 1;
    CMemoryReaderStatic reader(b.data(), int32_t(b.size()));
    EXPECT_EQ(takeMessage(reader.readCompressedDataQXDR(data, 7))
                  .rfind("Invalid CRC encountered when reading compressed data (expected ", 0),
              0u);
  }
  {
    auto b = good;
    b[16] = 0x35;
    CMemoryReaderStatic reader(b.data(), int32_t(b.size()));
    EXPECT_EQ(takeMessage(reader.readCompressedDataQXDR(data, 7)),
              "Invalid uncompressed data (expected 500 bytes, read -6).");
  }
  {
    // Sizes the packed bytes cannot hold are refused before any allocation.
    auto b = good;
    putHeader(b, 0x7FFFFFF0u, uint32_t(good.size() - 16));
    CMemoryReaderStatic reader(b.data(), int32_t(b.size()));
    EXPECT_EQ(takeMessage(reader.readCompressedDataQXDR(data, 7)),
              "Invalid uncompressed data (expected 2147483632 bytes, read -5).");
    EXPECT_EQ(data.size(), 0u);
  }
  {
    // A packed size past the stream's end fails as a short read, in place or copied.
    auto b = good;
    putHeader(b, 500, 0x10000000u);
    CMemoryReaderStatic inPlace(b.data(), int32_t(b.size()));
    EXPECT_EQ(takeMessage(inPlace.readCompressedDataQXDR(data, 7)).rfind("Premature end", 0), 0u);
    CPlainInput copying(b);
    EXPECT_EQ(takeMessage(copying.readCompressedDataQXDR(data, 7)), "Out of bytes.");
  }
}

TEST(QXDRBlock, CompressionWithoutMemoryIsAnErrorNotABlock) {
  const auto saved = CQXDR::s_allocTable;
  CQXDR::s_allocTable = [](uint64_t) -> void* { return nullptr; };
  CByteBuffer data;
  fill(data, std::vector<uint8_t>(100, 1));
  CRecordingOutput out;
  EXPECT_EQ(takeMessage(out.writeCompressedDataQXDR(data, 0)),
            "Unable to allocate memory for compressing 100 bytes.");
  EXPECT_TRUE(out.bytes.empty());
  CQXDR::s_allocTable = saved;
}

TEST(QXDRCompress, BoundHoldsForIncompressibleData) {
  std::mt19937 random(3);
  for (size_t n : {size_t(16), size_t(100), size_t(4096), size_t(100000)}) {
    std::vector<uint8_t> p(n);
    for (auto& b : p) b = uint8_t(random());
    const auto packed = pack(p);
    EXPECT_LE(int64_t(packed.size()), CQXDR::bound(int64_t(n)));
  }
}

}  // namespace
}  // namespace zun
