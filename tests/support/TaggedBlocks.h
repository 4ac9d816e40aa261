// Test helpers for the tagged zlib blocks that state blobs, presets and banks are stored in:
// unpack a block, pack a payload back (as zlib makes it) and find the data-set versions of
// a preset's or bank's entries, so tests can damage one entry and repack the blob.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tagged_blocks {

inline uint32_t loadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The payload of a tagged block and a tagged block around a payload, as zlib makes them.
inline std::vector<uint8_t> unpackBlob(const std::vector<uint8_t>& blob) {
  if (blob.size() < 12) return {};
  std::vector<uint8_t> payload(loadU32(blob.data() + 4));
  uLongf length = uLongf(payload.size());
  EXPECT_EQ(uncompress(payload.data(), &length, blob.data() + 12, uLong(blob.size() - 12)), Z_OK);
  return payload;
}

inline std::vector<uint8_t> packBlob(const char* tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> blob(tag, tag + 4);
  for (int i = 0; i < 4; ++i) blob.push_back(uint8_t(payload.size() >> (8 * i)));
  const uLong check = adler32(1, blob.data() + 4, 4);
  for (int i = 0; i < 4; ++i) blob.push_back(uint8_t(check >> (8 * i)));
  std::vector<uint8_t> packed(compressBound(uLong(payload.size())));
  uLongf length = uLongf(packed.size());
  EXPECT_EQ(compress(packed.data(), &length, payload.data(), uLong(payload.size())), Z_OK);
  blob.insert(blob.end(), packed.begin(), packed.begin() + long(length));
  return blob;
}

// Offsets of the data-set versions of every entry of a preset payload (of every preset of
// a bank payload): a string is a u32 byte count and its bytes, an entry its key and its
// value bytes (a u32 count, the definition's name, then the data set).
inline std::vector<size_t> dataSetVersions(const std::vector<uint8_t>& payload, bool bank) {
  std::vector<size_t> at;
  size_t p = 0;
  auto u32 = [&]() {
    const uint32_t v = p + 4 <= payload.size() ? loadU32(payload.data() + p) : 0;
    p += 4;
    return v;
  };
  auto skipString = [&]() { p += u32(); };
  skipString();
  const uint32_t presets = bank ? u32() : 1;
  for (uint32_t k = 0; k < presets && p < payload.size(); ++k) {
    if (bank) skipString();
    const uint32_t entries = u32();
    for (uint32_t i = 0; i < entries && p < payload.size(); ++i) {
      skipString();
      const uint32_t length = u32();
      const size_t end = p + length;
      skipString();
      if (p + 4 <= end && end <= payload.size()) at.push_back(p);
      p = end;
    }
  }
  return at;
}

}  // namespace tagged_blocks
