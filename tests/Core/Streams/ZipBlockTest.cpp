// Tagged zlib blocks: header checks, round trips and damaged streams.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CString.h"
#include "CWriteSeqBuffer.h"
#include "CZipStream.h"
#include "support/StreamFixtures.h"
#include "../../support/TaggedBlocks.h"

namespace zun {
namespace zip_block_test {

using test::CPlainInput;
using test::CRecordingOutput;
using test::fill;
using test::takeLines;
using test::takeMessage;
using test::toVector;

constexpr uint32_t kDstr = 0x72747364;
constexpr uint32_t kAdat = 0x74616461;
constexpr uint32_t kAbnk = 0x6B6E6261;

std::vector<uint8_t> writeBlock(const std::vector<uint8_t>& payload, uint32_t id) {
  CByteBuffer data;
  fill(data, payload);
  CRecordingOutput out;
  EXPECT_EQ(out.writeCompressedData(data, id), nullptr);
  return out.bytes;
}

TEST(TaggedBlock, EmbeddedStringItemHoldsGray) {
  test::indexTestResources();
  CResourceReader reader;
  ASSERT_EQ(reader.open(CString("AppDataLocal_uicolor-name")), nullptr);
  CByteBuffer data;
  ASSERT_EQ(reader.readCompressedData(data, kDstr), nullptr);
  EXPECT_EQ(toVector(data), (std::vector<uint8_t>{4, 0, 0, 0, 'G', 'r', 'a', 'y'}));

  ASSERT_EQ(reader.open(CString("AppDataLocal_uicolor-name")), nullptr);
  EXPECT_EQ(takeMessage(reader.readCompressedData(data, kAdat)),
            "Invalid ID encountered when reading compressed data (expected 1952539745, read "
            "1920234340).");
}

TEST(TaggedBlock, RoundTripsPayloadsOfManySizes) {
  std::mt19937 random(7);
  for (size_t n : {size_t(0), size_t(1), size_t(64), size_t(65), size_t(32768), size_t(300000)}) {
    std::vector<uint8_t> payload(n);
    for (size_t i = 0; i < n; ++i) payload[i] = uint8_t(i % 3 == 0 ? random() : i);
    const auto block = writeBlock(payload, kAbnk);
    ASSERT_GE(block.size(), 14u);
    EXPECT_EQ(block[12], 0x78);
    EXPECT_EQ(block[13], 0x5E);  // level 5
    // The plain reader hands over bytes in up-to reads; the memory reader in place.
    CPlainInput plain(block);
    CByteBuffer data;
    ASSERT_EQ(plain.readCompressedData(data, kAbnk), nullptr) << n;
    EXPECT_EQ(toVector(data), payload) << n;
  }
}

TEST(TaggedBlock, ReadsDefaultLevelStreams) {
  const std::vector<uint8_t> payload = {'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l', 'l', 'o'};
  std::vector<uint8_t> block = {'a', 'd', 'a', 't', 10, 0, 0, 0};
  const uint32_t check = adler32(1, block.data() + 4, 4);
  for (int i = 0; i < 4; ++i) block.push_back(uint8_t(check >> (8 * i)));
  uLongf packedSize = compressBound(payload.size());
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, payload.data(), payload.size()), Z_OK);
  EXPECT_EQ(packed[1], 0x9C);
  block.insert(block.end(), packed.begin(), packed.begin() + long(packedSize));
  CMemoryReader reader(block.data(), int32_t(block.size()));
  CByteBuffer data;
  ASSERT_EQ(reader.readCompressedData(data, kAdat), nullptr);
  EXPECT_EQ(toVector(data), payload);
}

TEST(TaggedBlock, DamagedHeadersAndStreams) {
  std::vector<uint8_t> payload(5000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 31 % 251);
  const auto good = writeBlock(payload, kAdat);

  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    std::string message;
  };
  std::vector<Case> cases;
  {
    auto b = good;
    b[5] ^= 1;  // size changed, checksum not
    const uint32_t stored = uint32_t(b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24);
    const uint32_t computed = adler32(1, b.data() + 4, 4);
    cases.push_back({"size", b,
                     "Invalid CRC encountered when reading compressed data (expected " +
                         std::to_string(int32_t(stored)) + ", read " +
                         std::to_string(int32_t(computed)) + ")."});
  }
  cases.push_back({"cut in stream", std::vector<uint8_t>(good.begin(), good.end() - 40),
                   "Premature end of file."});
  {
    // A size larger than the stream inflates to: the stream ends first.
    auto b = good;
    const uint32_t size = 5001;
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(size >> (8 * i));
    const uint32_t check = adler32(1, b.data() + 4, 4);
    for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(check >> (8 * i));
    cases.push_back({"size too large", b, "Premature end of file."});
  }
  {
    // A forged size within the limit: refused by the data, not the allocator.
    auto b = good;
    const uint32_t size = (16u << 20) - 16;
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(size >> (8 * i));
    const uint32_t check = adler32(1, b.data() + 4, 4);
    for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(check >> (8 * i));
    cases.push_back({"forged size", b, "Premature end of file."});
  }
  {
    // A forged size of nearly 4 GB: refused by the limit, from the head.
    auto b = good;
    const uint32_t size = 0xFFFFFFF0u;
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(size >> (8 * i));
    const uint32_t check = adler32(1, b.data() + 4, 4);
    for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(check >> (8 * i));
    cases.push_back({"forged size past the limit", b,
                     "Compressed data too large (4294967280 bytes unpacked, at most 16777216)."});
  }
  {
    auto b = good;
    b[30] ^= 0xFF;
    cases.push_back({"corrupt deflate data", b, ""});
  }
  for (const Case& c : cases) {
    CMemoryReader reader(c.block.data(), int32_t(c.block.size()));
    CByteBuffer data;
    const auto lines = takeLines(reader.readCompressedData(data, kAdat));
    ASSERT_FALSE(lines.empty()) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(lines[0], c.message) << c.what;
    }
  }
}

// Real bombs (the zlib stream does unpack to the size the head gives) past the limit of
// their kind are refused from the 12 bytes of the head: nothing is inflated or allocated.
// At the limit the block reads whole.
TEST(TaggedBlock, BombsPastTheLimitOfTheirKindAreRefusedFromTheHead) {
  const struct {
    const char* tag;
    uint32_t id;
    uint32_t limit;
  } kinds[] = {{"dstr", kDstr, 1u << 20},
               {"adat", kAdat, 16u << 20},
               {"alst", 0x74736C61, 128u << 20},
               {"aprs", 0x73727061, 16u << 20},
               {"abnk", kAbnk, 32u << 20}};
  for (const auto& k : kinds) {
    EXPECT_EQ(CInputStream::maxUnpackedBytes(k.id), k.limit) << k.tag;
    for (uint32_t size : {k.limit + 1, 1u << 30}) {
      CPlainInput in(tagged_blocks::zeroBomb(k.tag, size));
      CByteBuffer data;
      fill(data, {1, 2, 3});
      EXPECT_EQ(takeMessage(in.readCompressedData(data, k.id)),
                "Compressed data too large (" + std::to_string(size) +
                    " bytes unpacked, at most " + std::to_string(k.limit) + ").")
          << k.tag << " " << size;
      EXPECT_EQ(in.position, 12u) << k.tag << " " << size;
      EXPECT_EQ(toVector(data), (std::vector<uint8_t>{1, 2, 3})) << k.tag << " " << size;
    }
  }
  // The largest string item there may be.
  CPlainInput in(tagged_blocks::zeroBomb("dstr", 1u << 20));
  CByteBuffer data;
  ASSERT_EQ(in.readCompressedData(data, kDstr), nullptr);
  EXPECT_EQ(data.size(), 1u << 20);
  EXPECT_EQ(data.data()[(1u << 20) - 1], 0);
}

// What a reader would refuse is never written: a block one byte past the limit of its
// kind fails before its head is written; one at the limit is written.
TEST(TaggedBlock, BlocksPastTheLimitOfTheirKindAreNeverWritten) {
  for (uint32_t size : {(1u << 20) + 1, 1u << 20}) {
    CByteBuffer data;
    data.resize(size);
    std::memset(data.data(), 0, size);
    CWriteSeqBuffer out;
    const std::string message = takeMessage(out.writeCompressedData(data, kDstr));
    if (size > (1u << 20)) {
      EXPECT_EQ(message, "Data too large for a block of this kind (1048577 bytes, at most 1048576).");
      EXPECT_EQ(out.getSize(), 0u);
    } else {
      EXPECT_EQ(message, "");
      EXPECT_GT(out.getSize(), 12u);
    }
  }
}

// A source of the given bytes followed by a pattern repeated without end: stands for a
// block with any amount of data behind its claim, and counts what was taken from it.
class CEndlessInput : public CInputStream {
public:
  CEndlessInput(std::vector<uint8_t> head, std::vector<uint8_t> pattern)
      : m_head(std::move(head)), m_pattern(std::move(pattern)) {}
  using CInputStream::read;
  CError* read(void* buffer, int32_t count) override {
    uint32_t n = uint32_t(count);
    return read(buffer, n);
  }
  CError* read(void* buffer, uint32_t& count) override {
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, ++taken)
      out[i] = taken < m_head.size() ? m_head[taken]
                                     : m_pattern[(taken - m_head.size()) % m_pattern.size()];
    return nullptr;
  }
  uint64_t taken = 0;

private:
  std::vector<uint8_t> m_head, m_pattern;
};

std::vector<uint8_t> withSize(std::vector<uint8_t> block, uint32_t size) {
  for (int i = 0; i < 4; ++i) block[size_t(4 + i)] = uint8_t(size >> (8 * i));
  const uint32_t check = adler32(1, block.data() + 4, 4);
  for (int i = 0; i < 4; ++i) block[size_t(8 + i)] = uint8_t(check >> (8 * i));
  return block;
}

// The zlib stream of a block must end, its checksum checked, exactly after the claimed size
// and exactly where the block's bytes end. A block cut anywhere in its last 16 bytes (the
// checksum and the end of the deflate data), one that would unpack to more than it claims,
// and one with anything behind its stream are refused; data past the claim is not read
// through, however much there is.
TEST(TaggedBlock, TheStreamMustEndWhereTheBlockEnds) {
  std::vector<uint8_t> payload(2740);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7 % 253 + (i >> 5));
  const auto good = writeBlock(payload, kAdat);
  {
    CMemoryReader reader(good.data(), int32_t(good.size()));
    CByteBuffer data;
    ASSERT_EQ(reader.readCompressedData(data, kAdat), nullptr);
    ASSERT_EQ(toVector(data), payload);
  }
  struct Case {
    std::string what;
    std::vector<uint8_t> block;
    std::string message;  // empty: any error
  };
  std::vector<Case> cases;
  for (size_t cut = 1; cut <= 16; ++cut)
    cases.push_back({"cut by " + std::to_string(cut),
                     std::vector<uint8_t>(good.begin(), good.end() - long(cut)),
                     cut <= 4 ? "Premature end of file." : ""});
  {
    auto b = good;
    b[b.size() - 1] ^= 0x40;
    cases.push_back({"checksum", b, "zlib inflate error -3 (incorrect data check)."});
  }
  cases.push_back({"claims one byte less", withSize(good, 2739),
                   "Compressed data longer than expected."});
  cases.push_back({"claims nothing", withSize(good, 0), "Compressed data longer than expected."});
  for (size_t extra : {size_t(1), size_t(5), size_t(100000)}) {
    auto b = good;
    b.insert(b.end(), extra, 0);
    cases.push_back({std::to_string(extra) + " bytes behind the stream", b,
                     "Data found after the compressed data."});
  }
  {
    // A block's two streams: the second is not part of the block.
    auto b = good;
    b.insert(b.end(), good.begin() + 12, good.end());
    cases.push_back({"a second stream behind", b, "Data found after the compressed data."});
  }
  for (const Case& c : cases) {
    CPlainInput in(c.block);
    CByteBuffer data;
    const auto lines = takeLines(in.readCompressedData(data, kAdat));
    ASSERT_FALSE(lines.empty()) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(lines[0], c.message) << c.what;
    }
  }

  // 2,740 bytes claimed, 1 GiB of zeros behind them (6.5 MiB of zlib): refused at the first
  // byte past the claim, after one buffer of compressed input.
  {
    CPlainInput in(withSize(tagged_blocks::zeroBomb("adat", 1u << 30), 2740));
    CByteBuffer data;
    EXPECT_EQ(takeMessage(in.readCompressedData(data, kAdat)),
              "Compressed data longer than expected.");
    EXPECT_LE(in.position, 12u + CZipStream::kBufferBytes);
  }
  // The block's own deflate data, then empty stored blocks without end, which unpack to
  // nothing: refused once the compressed bytes pass what the claimed size can take.
  {
    std::vector<uint8_t> head(good.begin(), good.begin() + 14);  // header and zlib header
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> raw(8192);
    z.next_in = payload.data();
    z.avail_in = uInt(payload.size());
    z.next_out = raw.data();
    z.avail_out = uInt(raw.size());
    ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);  // not final, ends on a byte boundary
    raw.resize(raw.size() - z.avail_out);
    deflateEnd(&z);
    head.insert(head.end(), raw.begin(), raw.end());
    CEndlessInput in(head, {0x00, 0x00, 0x00, 0xFF, 0xFF});
    CByteBuffer data;
    const uint64_t most = CInputStream::maxPackedBytes(2740);
    EXPECT_EQ(takeMessage(in.readCompressedData(data, kAdat)),
              "Compressed data longer than " + std::to_string(most) + " bytes.");
    EXPECT_LE(in.taken, 12 + most + CZipStream::kBufferBytes);
  }
}

// Past its first MiB a block may unpack to at most 256 times the compressed bytes it took.
// A list of thousands of copies of one real-sized preset (about 75 to 1) reads whole; a
// 16 KB item claiming 16 MiB of zeros (about 1000 to 1) is refused after a few MiB of it.
TEST(TaggedBlock, BlocksFarDenserThanRealDataAreRefused) {
  std::mt19937 random(11);
  std::vector<uint8_t> preset(5508);
  for (uint8_t& b : preset) b = uint8_t(random() % 7);
  std::vector<uint8_t> list;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "routing:P" + std::to_string(i);
    list.insert(list.end(), name.begin(), name.end());
    list.insert(list.end(), preset.begin(), preset.end());
  }
  const auto dense = writeBlock(list, 0x74736C61);
  EXPECT_GT(list.size() / (dense.size() - 12), 40u);
  {
    CMemoryReader reader(dense.data(), int32_t(dense.size()));
    CByteBuffer data;
    ASSERT_EQ(reader.readCompressedData(data, 0x74736C61), nullptr);
    EXPECT_EQ(toVector(data), list);
  }
  // One bank of 2,097,142 empty presets, as zlib packs it: 16 MiB in 16 KB.
  std::vector<uint8_t> schemes(12 + size_t(2097142) * 8, 0);
  schemes[0] = 1;
  for (int i = 0; i < 4; ++i) schemes[size_t(8 + i)] = uint8_t(2097142u >> (8 * i));
  CPlainInput in(tagged_blocks::packBlob("alst", schemes));
  ASSERT_LT(in.bytes.size(), 20000u);
  CByteBuffer data;
  EXPECT_EQ(takeMessage(in.readCompressedData(data, 0x74736C61)),
            "Compressed data unpack to more than 256 times their size.");
  EXPECT_LE(in.position, 12u + 3 * CZipStream::kBufferBytes);
}

TEST(TaggedBlock, FailingTargetIsReported) {
  CByteBuffer data;
  fill(data, std::vector<uint8_t>(100000, 1));
  for (int failAt : {0, 1}) {
    CRecordingOutput out;
    out.failFromCall = failAt;
    EXPECT_EQ(takeMessage(out.writeCompressedData(data, kAdat)), "Refused write.");
  }
}

TEST(ZipStreams, UnopenedStreamsRefuseWork) {
  CInputZipStream in;
  uint8_t byte;
  EXPECT_EQ(takeMessage(in.read(&byte, int32_t{1})), "Input stream not specified.");
  COutputZipStream out;
  EXPECT_EQ(takeMessage(out.write(&byte, 1)), "Output stream not specified.");
  EXPECT_EQ(out.close(), nullptr);
}

TEST(ZipStreams, ReadAfterTheEndFailsInsteadOfLooping) {
  const auto block = writeBlock({1, 2, 3}, kAdat);
  CMemoryReader reader(block.data() + 12, int32_t(block.size() - 12));
  CInputZipStream zip;
  ASSERT_EQ(zip.open(&reader), nullptr);
  uint8_t out[4];
  ASSERT_EQ(zip.read(out, int32_t{3}), nullptr);
  EXPECT_EQ(takeMessage(zip.read(out, int32_t{1})), "Premature end of file.");
}

}  // namespace zip_block_test
}  // namespace zun
