// Byte buffers in streams (u32 size, then the bytes) and the bytes of string items.

#include <gtest/gtest.h>

#include <algorithm>

#include "CResourceReader.h"
#include "CString.h"
#include "CStringItem.h"
#include "support/StreamFixtures.h"

using namespace zun;
using namespace zun::test;

namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

std::vector<uint8_t> sizeField(uint32_t n) {
  return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

}  // namespace

TEST(ByteBufferStream, RoundTripsEverySize) {
  // Inline, pool block, large block, and a size read in growing steps.
  for (size_t n : {size_t{0}, size_t{1}, size_t{64}, size_t{65}, size_t{5000},
                   size_t{(1u << 20) + (3u << 19) + 3}}) {
    CByteBuffer in;
    fill(in, pattern(n));
    CRecordingOutput out;
    ASSERT_EQ(out.writeByteBuffer(in), nullptr) << n;
    std::vector<uint8_t> expected = sizeField(static_cast<uint32_t>(n));
    const std::vector<uint8_t> body = pattern(n);
    expected.insert(expected.end(), body.begin(), body.end());
    ASSERT_EQ(out.bytes, expected) << n;

    CPlainInput input(out.bytes);
    CByteBuffer back;
    ASSERT_EQ(input.readByteBuffer(back), nullptr) << n;
    EXPECT_EQ(back.size(), n);
    EXPECT_EQ(toVector(back), body) << n;
    EXPECT_EQ(back.usesInlineStorage(), n <= CByteBuffer::kInlineBytes) << n;
    EXPECT_EQ(input.position, input.bytes.size()) << n;
  }
}

TEST(ByteBufferStream, EmptyBufferIsFourZeroBytes) {
  CRecordingOutput out;
  ASSERT_EQ(out.writeByteBuffer(CByteBuffer()), nullptr);
  EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ByteBufferStream, WriteFailuresAreReported) {
  CByteBuffer data;
  fill(data, pattern(10));
  for (int failAt : {0, 1}) {
    CRecordingOutput out;
    out.failFromCall = failAt;
    const std::vector<std::string> lines = takeLines(out.writeByteBuffer(data));
    ASSERT_GE(lines.size(), 2u) << failAt;
    EXPECT_EQ(lines.front(), "Refused write.");
  }
}

TEST(ByteBufferStream, ShortOrDamagedInput) {
  // A cut size field leaves the buffer as it was.
  CByteBuffer kept;
  fill(kept, {1, 2, 3});
  CPlainInput cut({5, 0});
  EXPECT_EQ(takeMessage(cut.readByteBuffer(kept)), "Out of bytes.");
  EXPECT_EQ(toVector(kept), (std::vector<uint8_t>{1, 2, 3}));

  // Fewer bytes than the size field claims, small and huge: an error; a huge claim is
  // never allocated or read at once.
  for (uint32_t claimed : {uint32_t{20}, uint32_t{0xFFFFFFF0}}) {
    std::vector<uint8_t> bytes = sizeField(claimed);
    const std::vector<uint8_t> body = pattern(10);
    bytes.insert(bytes.end(), body.begin(), body.end());
    CPlainInput input(bytes);
    CByteBuffer buffer;
    EXPECT_EQ(takeMessage(input.readByteBuffer(buffer)), "Out of bytes.") << claimed;
    EXPECT_LE(*std::max_element(input.calls.begin(), input.calls.end()), 1 << 20) << claimed;
    EXPECT_LE(buffer.size(), 1u << 20) << claimed;
  }
}

TEST(StringItem, EncodesAsOneStreamString) {
  CByteBuffer item;
  ASSERT_TRUE(CStringItem::encode(CString("Gray"), item));
  EXPECT_EQ(toVector(item), (std::vector<uint8_t>{4, 0, 0, 0, 'G', 'r', 'a', 'y'}));
  ASSERT_TRUE(CStringItem::encode(CString(), item));
  EXPECT_EQ(toVector(item), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(kStringItemTag, 0x72747364u);
}

TEST(StringItem, DecodeCases) {
  const char euro[] = "\xE2\x82\xAC 1";
  CString wide;
  wide.setUTF8(euro);
  CByteBuffer wideItem;
  ASSERT_TRUE(CStringItem::encode(wide, wideItem));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    CString expected;
  };
  const std::vector<Case> cases = {
      {"absent item gives the default", {}, CString("dflt")},
      {"stored empty text", {0, 0, 0, 0}, CString()},
      {"text", {3, 0, 0, 0, 'a', 'b', 'c'}, CString("abc")},
      {"wide text", toVector(wideItem), wide},
      {"cut record", {5, 0, 0, 0, 'a'}, CString()},
      {"cut length", {5, 0}, CString()},
      {"length above the limit", sizeField(61441), CString()},
  };
  for (const Case& c : cases) {
    CByteBuffer item;
    fill(item, c.bytes);
    EXPECT_TRUE(CStringItem::decode(item, CString("dflt")) == c.expected) << c.what;
  }
}

TEST(StringItem, EmbeddedDefaultItem) {
  // The product's default item block holds one string item under the item tag.
  indexTestResources();
  CResourceReader reader;
  ASSERT_EQ(reader.open(CString("AppDataLocal_uicolor-name")), nullptr);
  CByteBuffer item;
  ASSERT_EQ(reader.readCompressedData(item, kStringItemTag), nullptr);
  EXPECT_TRUE(CStringItem::decode(item, CString()) == CString("Gray"));
}
