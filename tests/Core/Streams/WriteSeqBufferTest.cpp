// The growable write buffer and the buffered output stream.

#include <gtest/gtest.h>

#include <numeric>

#include "COutputBufStream.h"
#include "CWriteSeqBuffer.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::CRecordingOutput;
using test::takeMessage;
using test::toVector;

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
  return v;
}

TEST(WriteSeqBuffer, BlockGrowth) {
  CWriteSeqBuffer buffer;
  const auto bytes = pattern(1025);
  buffer.write(bytes.data(), 1024);
  EXPECT_EQ(buffer.blockCount(), 1);
  buffer.write(bytes.data() + 1024, 1);
  EXPECT_EQ(buffer.blockCount(), 2);
  EXPECT_EQ(buffer.currentCapacity(), 2048u);
  EXPECT_EQ(buffer.getSize(), 1025u);

  CWriteSeqBuffer big;
  const auto five = pattern(5000);
  big.write(five.data(), 5000);
  EXPECT_EQ(big.blockCount(), 2);
  EXPECT_EQ(big.currentCapacity(), 3976u);

  // Five 2048-byte blocks after the first, then 32768-byte blocks.
  CWriteSeqBuffer chain;
  const auto chunk = pattern(1024 + 5 * 2048 + 1);
  chain.write(chunk.data(), 1024);
  for (int i = 0; i < 5; ++i) chain.write(chunk.data() + 1024 + 2048 * i, 2048);
  EXPECT_EQ(chain.blockCount(), 6);
  chain.write(chunk.data(), 1);
  EXPECT_EQ(chain.blockCount(), 7);
  EXPECT_EQ(chain.currentCapacity(), 32768u);
}

TEST(WriteSeqBuffer, CopyToAndWriteToKeepEveryByteInOrder) {
  // Writes of mixed sizes across many blocks against a plain vector.
  CWriteSeqBuffer buffer;
  std::vector<uint8_t> expected;
  const auto source = pattern(200000);
  size_t at = 0;
  for (int32_t n : {3, 1021, 1, 4000, 70000, 17, 0, 33000, 2048}) {
    buffer.write(source.data() + at, n);
    expected.insert(expected.end(), source.begin() + long(at), source.begin() + long(at + n));
    at += size_t(n);
  }
  ASSERT_EQ(buffer.getSize(), expected.size());

  CRecordingOutput out;
  ASSERT_EQ(buffer.writeTo(out), nullptr);
  EXPECT_EQ(out.bytes, expected);
  EXPECT_EQ(int32_t(out.calls.size()), buffer.blockCount());

  CByteBuffer copy;
  buffer.copyTo(copy);
  EXPECT_EQ(toVector(copy), expected);
  EXPECT_EQ(buffer.getSize(), 0u);
  EXPECT_EQ(buffer.blockCount(), 1);
  buffer.write("ab", 2);
  buffer.copyTo(copy);
  EXPECT_EQ(toVector(copy), (std::vector<uint8_t>{'a', 'b'}));
  buffer.copyTo(copy);
  EXPECT_EQ(copy.size(), 0u);
}

TEST(WriteSeqBuffer, TextNeverSplitsAFormAcrossBlocks) {
  CWriteSeqBuffer buffer;
  std::vector<uint8_t> plain(1023, 'x');
  buffer.write(plain.data(), 1023);
  const uint8_t text[] = {0xE9, 0};
  buffer.writeText8(text, true);
  // The 1024th byte stays empty; the pair and the NUL go to the next block.
  EXPECT_EQ(buffer.getSize(), 1023u + 3u);
  CByteBuffer out;
  buffer.copyTo(out);
  EXPECT_EQ(out.data()[1023], 0xC3);
  EXPECT_EQ(out.data()[1024], 0xA9);
  EXPECT_EQ(out.data()[1025], 0);

  const uint32_t wide[] = {0x1F600, 0};
  buffer.write(plain.data(), 1021);
  buffer.writeText32(wide, false);
  EXPECT_EQ(buffer.getSize(), 1021u + 4u);
  EXPECT_EQ(buffer.blockCount(), 2);
}

TEST(WriteSeqBuffer, WriteToPassesUpTheFirstFailure) {
  CWriteSeqBuffer buffer;
  const auto bytes = pattern(3000);
  buffer.write(bytes.data(), 3000);
  CRecordingOutput out;
  out.failFromCall = 0;
  EXPECT_EQ(takeMessage(buffer.writeTo(out)), "Refused write.");
  EXPECT_EQ(out.calls.size(), 1u);
}

TEST(OutputBufStream, LargeWriteGoesThroughDirectly) {
  CRecordingOutput out;
  COutputBufStream stream;
  ASSERT_EQ(stream.open(&out), nullptr);
  const auto bytes = pattern(100000);
  ASSERT_EQ(stream.write(bytes.data(), 100000), nullptr);
  EXPECT_EQ(out.calls, (std::vector<int32_t>{32768, 67232}));
  ASSERT_EQ(stream.write(bytes.data(), 10), nullptr);
  ASSERT_EQ(stream.write(bytes.data() + 10, 32760), nullptr);
  EXPECT_EQ(out.calls.size(), 3u);  // 10 + 32758 filled the buffer, 2 wait
  EXPECT_EQ(stream.waiting(), 2u);
  ASSERT_EQ(stream.flush(), nullptr);
  std::vector<uint8_t> expected = bytes;
  expected.insert(expected.end(), bytes.begin(), bytes.begin() + 32770);
  EXPECT_EQ(out.bytes, expected);
}

TEST(OutputBufStream, OpenIsRefusedWhileBytesWait) {
  CRecordingOutput first, second;
  COutputBufStream stream;
  ASSERT_EQ(stream.open(&first), nullptr);
  stream.write("0123456789", 10);
  EXPECT_EQ(takeMessage(stream.open(&second)), "A previously opened stream was not flushed.");
  ASSERT_EQ(stream.flush(), nullptr);
  ASSERT_EQ(stream.open(&second), nullptr);
  stream.write("z", 1);
  ASSERT_EQ(stream.flush(), nullptr);
  EXPECT_EQ(first.bytes.size(), 10u);
  EXPECT_EQ(second.bytes, (std::vector<uint8_t>{'z'}));
}

TEST(OutputBufStream, TextsAndDestructorFlush) {
  CRecordingOutput out;
  {
    COutputBufStream stream;
    ASSERT_EQ(stream.open(&out), nullptr);
    std::vector<uint8_t> text(40000, 0xE4);
    text.push_back(0);
    ASSERT_EQ(stream.writeText8(text.data(), true), nullptr);
    const uint32_t wide[] = {0x20AC, 0};
    ASSERT_EQ(stream.writeText32(wide, false), nullptr);
  }
  ASSERT_EQ(out.bytes.size(), 80000u + 1u + 3u);
  for (size_t i = 0; i < 80000; i += 2) {
    ASSERT_EQ(out.bytes[i], 0xC3) << i;
    ASSERT_EQ(out.bytes[i + 1], 0xA4) << i;
  }
  EXPECT_EQ(out.bytes[80000], 0);
  EXPECT_EQ(out.bytes[80001], 0xE2);
}

TEST(OutputBufStream, WithoutTargetWritesFail) {
  COutputBufStream stream;
  EXPECT_EQ(takeMessage(stream.write("a", 1)), "Output stream not specified.");
}

}  // namespace
}  // namespace zun
