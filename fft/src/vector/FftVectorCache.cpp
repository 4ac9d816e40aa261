// Cache lookups of the 128-bit zero and copy kernels: the same in every variant.

#include "vector/FftVectorCache.h"

#include "FftCpu.h"

namespace zun {

namespace {

// Rows of 512 KB and more of the leaf-2 descriptor table: {descriptor, size code}, the
// size being (code >> 4) * 2^((code & 15) + 18) bytes. Same order: the first match wins.
const std::uint8_t compactCacheTable[][2] = {
    {0xEC, 0xC3},                                                                        // 24 MB
    {0xEB, 0x93},                                                                        // 18 MB
    {0x4D, 0x16},                                                                        // 16 MB
    {0xEA, 0x34}, {0x4C, 0x34},                                                          // 12 MB
    {0xE4, 0x15}, {0xDE, 0x15}, {0x4B, 0x15}, {0x47, 0x15},                              // 8 MB
    {0x4E, 0x33}, {0x4A, 0x33},                                                          // 6 MB
    {0xE3, 0x14}, {0xDD, 0x14}, {0xD8, 0x14}, {0x49, 0x14}, {0x29, 0x14}, {0x46, 0x14},  // 4 MB
    {0x48, 0x32},                                                                        // 3 MB
    {0xE2, 0x13}, {0xDC, 0x13}, {0xD7, 0x13}, {0xD2, 0x13}, {0x25, 0x13}, {0x7D, 0x13},
    {0x85, 0x13}, {0x45, 0x13},  // 2 MB
    {0xD6, 0x12}, {0xD1, 0x12}, {0x23, 0x12}, {0x87, 0x12}, {0x7C, 0x12}, {0x78, 0x12},
    {0x84, 0x12}, {0x44, 0x12},  // 1 MB
    {0xD0, 0x11}, {0x22, 0x11}, {0x7B, 0x11}, {0x80, 0x11}, {0x86, 0x11}, {0x3E, 0x11},
    {0x7F, 0x11}, {0x83, 0x11}, {0x43, 0x11},  // 512 KB
    {0x00, 0x00},
};
static_assert(sizeof(compactCacheTable) / sizeof(compactCacheTable[0]) == 44);

}  // namespace

std::int64_t vecSseCacheBytes() {
  if (!cpuIsGenuineIntel()) return 0;
  std::uint32_t r[4];
  cpuId(r, 2, 0);
  if ((r[0] & 0xFF) != 1) return 0;
  std::uint8_t bytes[15];
  int count = 0;
  for (int reg = 0; reg < 4; ++reg) {
    if (r[reg] & 0x80000000u) continue;
    for (int b = reg == 0 ? 1 : 0; b < 4; ++b)
      bytes[count++] = static_cast<std::uint8_t>(r[reg] >> (8 * b));
  }
  for (const auto& row : compactCacheTable) {
    if (row[0] == 0) break;
    for (int i = 0; i < count; ++i)
      if (bytes[i] == row[0]) return static_cast<std::int64_t>(row[1] >> 4) << ((row[1] & 15) + 18);
  }
  return 0;
}

std::int32_t vecSseCoreCount() {
  if (cpuMaxLeaf() < 4) return 1;
  std::uint32_t r[4];
  cpuId(r, 4, 0);
  return static_cast<std::int32_t>(r[0] >> 26) + 1;
}

}  // namespace zun
