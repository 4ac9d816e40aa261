// The stream interfaces: the length-prefixed string format, the default skip and text
// encoders, and the 32-bit position checks.

#include <gtest/gtest.h>

#include <cstring>

#include "CMemoryReader.h"
#include "CString.h"
#include "CWriteSeqBuffer.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::CPlainInput;
using test::CRecordingOutput;
using test::takeMessage;

std::vector<uint8_t> le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST(ReadString, LengthFieldCases) {
  struct Case {
    uint32_t length;
    bool ok;
    size_t consumed;
  };
  const Case cases[] = {
      {0, true, 4},              // empty text
      {0x80000005u, true, 4},    // negative as a signed value: empty
      {61440, true, 4 + 61440},  // the longest accepted text
      {61441, false, 4},         // one byte too long
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = le32(c.length);
    if (c.length <= 61441) bytes.resize(4 + c.length + 3, 'a');
    CPlainInput in(bytes);
    CString text("old");
    CError* e = in.readString(text);
    EXPECT_EQ(e == nullptr, c.ok) << c.length;
    if (!c.ok) {
      EXPECT_EQ(takeMessage(e), "String length 61441 too long in readString().");
    }
    EXPECT_EQ(in.position, c.consumed) << c.length;
    EXPECT_EQ(text.length(), c.ok && c.length <= 61440 ? int32_t(c.length) : 0);
  }
}

TEST(ReadString, ShortDataFailsAndLeavesTextEmpty) {
  std::vector<uint8_t> bytes = le32(10);
  bytes.insert(bytes.end(), {'a', 'b', 'c'});
  CPlainInput in(bytes);
  CString text("keep?");
  EXPECT_EQ(takeMessage(in.readString(text)), "Out of bytes.");
  EXPECT_TRUE(text.isEmpty());
}

TEST(WriteString, RoundTripsNarrowAndWideTexts) {
  // U+00C4 as one 8-bit unit is written as two UTF-8 bytes and stays 8-bit when read.
  CRecordingOutput out;
  ASSERT_EQ(out.writeString(CString("\xC4")), nullptr);
  EXPECT_EQ(out.bytes, (std::vector<uint8_t>{2, 0, 0, 0, 0xC3, 0x84}));

  const uint32_t wideText[] = {'p', 0x20AC, 0x1F600, 0};
  ASSERT_EQ(out.writeString(CString(wideText)), nullptr);

  CMemoryReader in(out.bytes.data(), int32_t(out.bytes.size()));
  CString a, b;
  ASSERT_EQ(in.readString(a), nullptr);
  ASSERT_EQ(in.readString(b), nullptr);
  EXPECT_FALSE(a.isWide());
  ASSERT_EQ(a.length(), 1);
  EXPECT_EQ(a.at(0), 0xC4u);
  EXPECT_TRUE(b.isWide());
  ASSERT_EQ(b.length(), 3);
  EXPECT_EQ(b.at(1), 0x20ACu);
  EXPECT_EQ(b.at(2), 0x1F600u);
}

// Bytes that are not well-formed UTF-8 are kept through a read and a write, whichever
// writer encodes them; the text shows each as U+FFFD and compares by what it holds.
TEST(ReadString, MalformedBytesComeBackAsTheyWere) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> points;  // what the text holds
  };
  const Case cases[] = {
      {{'a', 0xFF, 'b'}, {'a', 0xDCFF, 'b'}},
      {{0xC3, '('}, {0xDCC3, '('}},
      {{0xE2, 0x82}, {0xDCE2, 0xDC82}},
      {{0xF0, 0x9F, 0x98}, {0xDCF0, 0xDC9F, 0xDC98}},
      {{0xED, 0xA0, 0x80}, {0xDCED, 0xDCA0, 0xDC80}},
      {{0xEF, 0xBF, 0xBD, 0x80}, {0xFFFD, 0xDC80}},
      {{0xC3, 0xA9}, {0xE9}},  // well-formed: decoded as always
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stored = le32(uint32_t(c.bytes.size()));
    stored.insert(stored.end(), c.bytes.begin(), c.bytes.end());
    CMemoryReader in(stored.data(), int32_t(stored.size()));
    CString text;
    ASSERT_EQ(in.readString(text), nullptr);
    ASSERT_EQ(text.length(), int32_t(c.points.size()));
    for (size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(text.at(int32_t(i)), c.points[i]) << i;
    // The stream's own writer and the sequential buffer give the same bytes back.
    CRecordingOutput plain;
    ASSERT_EQ(plain.COutputStream::writeString(text), nullptr);
    EXPECT_EQ(plain.bytes, stored);
    CWriteSeqBuffer buffer;
    ASSERT_EQ(buffer.writeString(text), nullptr);
    std::vector<uint8_t> buffered(buffer.getSize());
    buffer.copyToMemory(buffered.data());
    EXPECT_EQ(buffered, stored);
  }
}

TEST(WriteString, FailingTargetIsReported) {
  CRecordingOutput out;
  out.failFromCall = 1;  // the length goes through, the text does not
  EXPECT_EQ(takeMessage(out.writeString(CString("abc"))), "Refused write.");
}

TEST(Skip, ReadsInChunksOf32768) {
  CPlainInput in(std::vector<uint8_t>(70010, 7));
  ASSERT_EQ(in.skip(70000), nullptr);
  EXPECT_EQ(in.calls, (std::vector<int32_t>{32768, 32768, 4464}));
  EXPECT_EQ(in.position, 70000u);
  EXPECT_EQ(in.skip(0), nullptr);
  EXPECT_EQ(in.skip(-3), nullptr);
  EXPECT_EQ(in.calls.size(), 3u);
  EXPECT_NE(takeMessage(in.skip(11)), "");
}

TEST(WriteText8, StagesIn512ByteWritesWithoutSplittingPairs) {
  {
    CRecordingOutput out;
    std::vector<uint8_t> text(600, 'a');
    text.push_back(0);
    ASSERT_EQ(out.COutputStream::writeText8(text.data(), false), nullptr);
    EXPECT_EQ(out.calls, (std::vector<int32_t>{512, 88}));
  }
  {
    CRecordingOutput out;
    std::vector<uint8_t> text(511, 'a');
    text.push_back(0xE9);
    text.push_back(0);
    ASSERT_EQ(out.COutputStream::writeText8(text.data(), true), nullptr);
    EXPECT_EQ(out.calls, (std::vector<int32_t>{511, 3}));
    EXPECT_EQ(out.bytes[511], 0xC3);
    EXPECT_EQ(out.bytes[512], 0xA9);
    EXPECT_EQ(out.bytes[513], 0);
  }
  {
    CRecordingOutput out;
    const uint8_t empty[] = {0};
    ASSERT_EQ(out.COutputStream::writeText8(empty, false), nullptr);
    EXPECT_TRUE(out.calls.empty());
  }
}

TEST(WriteText32, EncodesEveryRangeAndDropsInvalidCodePoints) {
  const uint32_t text[] = {0x41, 0x7FF, 0xD800, 0xFFFF, 0x10FFFF, 0x110000, 0x7FFFFFFF, 0};
  CRecordingOutput out;
  ASSERT_EQ(out.COutputStream::writeText32(text, true), nullptr);
  EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0x41, 0xDF, 0xBF, 0xEF, 0xBF, 0xBF, 0xF4, 0x8F, 0xBF,
                                             0xBF, 0x00}));
}

TEST(WriteText32, NeverSplitsASequenceAcrossWrites) {
  std::vector<uint32_t> text(508, 'a');
  text.push_back(0x20AC);
  text.push_back(0x20AC);
  text.push_back(0);
  CRecordingOutput out;
  ASSERT_EQ(out.COutputStream::writeText32(text.data(), false), nullptr);
  // 508 + 3 = 511 staged; the next three-byte form needs the area emptied first.
  EXPECT_EQ(out.calls, (std::vector<int32_t>{511, 3}));
}

TEST(PositionInt, RefusesTwoGigabytesAndMore) {
  struct CFakePos : CPosStream {
    int64_t value = 0;
    CError* getPosition(int64_t& p) override { return p = value, nullptr; }
    CError* setPosition(int64_t) override { return nullptr; }
    CError* getSize(int64_t& s) override { return s = value, nullptr; }
  } pos;
  uint32_t out = 0;
  pos.value = (int64_t{1} << 31) - 1;
  EXPECT_EQ(pos.getPositionInt(out), nullptr);
  EXPECT_EQ(out, 0x7FFFFFFFu);
  pos.value = int64_t{1} << 31;
  EXPECT_EQ(takeMessage(pos.getPositionInt(out)), "The size of the stream is above allowed 2 GB.");
  pos.value = -1;
  EXPECT_NE(takeMessage(pos.getSizeInt(out)), "");
  EXPECT_EQ(out, 0x7FFFFFFFu);
}

TEST(ReadText8, CutsAtTheFirstNul) {
  CPlainInput in({'a', 'b', 0, 'c', 'd'});
  CString text;
  ASSERT_EQ(in.readText8(5, text), nullptr);
  EXPECT_EQ(text, CString("ab"));
  EXPECT_EQ(in.position, 5u);
}

}  // namespace
}  // namespace zun
