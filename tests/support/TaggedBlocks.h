// Test helpers for the tagged zlib blocks that state blobs, presets and banks are stored in:
// unpack a block, pack a payload back (as zlib makes it) and find the data-set versions of
// a preset's or bank's entries, so tests can damage one entry and repack the blob; make a
// decompression bomb and watch the memory reading one costs.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tagged_blocks {

inline uint32_t loadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// n bytes that pack like ordinary data (to about a tenth, far from the expansion a reader
// refuses): a ramp with one varying byte in 32.
inline std::vector<uint8_t> packableBytes(size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; ++i) {
    if (i % 32 == 0) seed = seed * 1664525u + 1013904223u;
    out[i] = i % 32 == 0 ? uint8_t(seed >> 24) : uint8_t(i);
  }
  return out;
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

// A decompression bomb: a tagged block whose zlib stream really unpacks to `unpacked` zero
// bytes (one fixed-code deflate block: a literal 0, then copies of 258 bytes at distance 1,
// 13 bits each, so 1 GiB takes 6.5 MiB), made without running the compressor.
inline std::vector<uint8_t> zeroBomb(const char* tag, uint32_t unpacked) {
  std::vector<uint8_t> blob(tag, tag + 4);
  for (int i = 0; i < 4; ++i) blob.push_back(uint8_t(unpacked >> (8 * i)));
  const uLong check = adler32(1, blob.data() + 4, 4);
  for (int i = 0; i < 4; ++i) blob.push_back(uint8_t(check >> (8 * i)));
  blob.push_back(0x78);
  blob.push_back(0x01);
  uint64_t acc = 0;
  int count = 0;
  auto bits = [&](uint32_t v, int n) {  // least significant bit first
    acc |= uint64_t(v) << count;
    count += n;
    while (count >= 8) {
      blob.push_back(uint8_t(acc));
      acc >>= 8;
      count -= 8;
    }
  };
  auto code = [](uint32_t c, int n) {  // a Huffman code goes most significant bit first
    uint32_t r = 0;
    for (int i = 0; i < n; ++i) r |= ((c >> (n - 1 - i)) & 1u) << i;
    return r;
  };
  const uint32_t zero = code(0x30, 8);                 // literal 0
  const uint32_t copy = code(0xC5, 8) | code(0, 5) << 8;  // length 258, distance 1
  bits(1, 1);  // final block
  bits(1, 2);  // fixed codes
  uint32_t left = unpacked;
  if (left > 0) {
    bits(zero, 8);
    --left;
  }
  for (; left >= 258; left -= 258) bits(copy, 13);
  for (; left > 0; --left) bits(zero, 8);
  bits(code(0, 7), 7);  // end of block
  if (count > 0) blob.push_back(uint8_t(acc));
  const uint32_t adler = ((unpacked % 65521u) << 16) | 1u;
  for (int i = 3; i >= 0; --i) blob.push_back(uint8_t(adler >> (8 * i)));
  return blob;
}

// Peak resident memory of the process so far, in bytes: what reading a bomb may add to it
// is bounded by comparing the figure before and after.
inline long peakResidentBytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

}  // namespace tagged_blocks
