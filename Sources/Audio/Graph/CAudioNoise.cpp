#include "CAudioNoise.h"

namespace zun {

namespace {
inline uint64_t rotl32(uint64_t v) {
  return (v << 32) | (v >> 32);
}
}  // namespace

void fillNoiseFloor(CAudioNoiseState* s, double* buffer, int32_t count) {
  constexpr double kScale = 1.0 / 144115188075855872.0;  // 2^-57
  constexpr double kOffset = 1.0 / 4398046511104.0;      // 2^-42
  for (int32_t i = 0; i < count;) {
    const uint64_t t = (2 * s->w + 1) * s->x;
    s->u += 0xAAAAAAAAAAAAAAAAull + rotl32(t);
    s->w += 0x5555555555555555ull + t;
    s->x = t ^ s->u;
    const uint64_t r = rotl32(t) ^ s->w;
    for (int part = 0; part < 4 && i < count; ++part, ++i)
      buffer[i] = double((r >> (16 * part)) & 0xFFFF) * kScale - kOffset;
  }
}

}  // namespace zun
