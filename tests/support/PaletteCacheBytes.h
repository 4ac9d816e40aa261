// Test helper for the palette's stored cache: the cache with every ramp's shades replaced
// by random bytes, still well formed (every record of its size, the same names and
// settings), so only a check of the shades against the settings can tell it is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace palette_cache {

// 256 shades of 3 bytes and 8 bytes of ramp head per stored ramp.
constexpr size_t kRampBytes = 776;

// The cache's payload (a u32 version, a u32 record count, then each record's name, its
// eight doubles and three u32 settings, its ramps and an optional hover ramp) with its
// ramps' bytes randomised; the offset the walk ended at, for the caller to check.
inline std::vector<uint8_t> randomRamps(std::vector<uint8_t> cache, size_t* end = nullptr) {
  uint32_t seed = 12345;
  auto random = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return uint8_t(seed >> 24);
  };
  auto u32 = [&cache](size_t at) {
    return uint32_t(cache[at]) | uint32_t(cache[at + 1]) << 8 | uint32_t(cache[at + 2]) << 16 |
           uint32_t(cache[at + 3]) << 24;
  };
  size_t at = 4;
  const uint32_t records = u32(at);
  at += 4;
  for (uint32_t i = 0; i < records && at < cache.size(); ++i) {
    at += 4 + u32(at);  // name
    at += 4 * 8 + 3 * 4;  // inputs
    const uint32_t ramps = u32(at);
    at += 4;
    for (uint32_t r = 0; r < ramps; ++r, at += kRampBytes)
      for (size_t b = 0; b < kRampBytes; ++b) cache[at + b] = random();
    if (cache[at++])
      for (size_t b = 0; b < kRampBytes; ++b) cache[at++] = random();
  }
  if (end) *end = at;
  return cache;
}

}  // namespace palette_cache
