#include "CAudioWrapperNoise.h"

namespace zun {

namespace {

constexpr double kScale = 1.0 / 144115188075855872.0;  // 2^-57
constexpr double kOffset = 1.0 / 4398046511104.0;      // 2^-42

inline uint64_t rotl32(uint64_t v) {
  return (v << 32) | (v >> 32);
}

inline uint64_t step(CAudioNoiseState* s) {
  const uint64_t t = (2 * s->w + 1) * s->x;
  s->u += 0xAAAAAAAAAAAAAAAAull + rotl32(t);
  s->w += 0x5555555555555555ull + t;
  s->x = t ^ s->u;
  return rotl32(t) ^ s->w;
}

inline double lane(uint64_t r, int part) {
  return double((r >> (16 * part)) & 0xFFFF) * kScale - kOffset;
}

// Eight samples per pass (two steps), then the rest.
template <typename T>
void addNoise(CAudioNoiseState* s, const T* src, double* dst, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t a = step(s);
    const uint64_t b = step(s);
    dst[i + 0] = double(src[i + 0]) + lane(a, 0);
    dst[i + 1] = double(src[i + 1]) + lane(a, 1);
    dst[i + 2] = double(src[i + 2]) + lane(a, 2);
    dst[i + 3] = double(src[i + 3]) + lane(a, 3);
    dst[i + 4] = double(src[i + 4]) + lane(b, 0);
    dst[i + 5] = double(src[i + 5]) + lane(b, 1);
    dst[i + 6] = double(src[i + 6]) + lane(b, 2);
    dst[i + 7] = double(src[i + 7]) + lane(b, 3);
  }
  while (i < count) {
    const uint64_t r = step(s);
    for (int part = 0; part < 4 && i < count; ++part, ++i) dst[i] = double(src[i]) + lane(r, part);
  }
}

}  // namespace

void addNoiseFloor(CAudioNoiseState* state, const double* src, double* dst, int32_t count) {
  addNoise(state, src, dst, count);
}

void addNoiseFloorFloat(CAudioNoiseState* state, const float* src, double* dst, int32_t count) {
  addNoise(state, src, dst, count);
}

}  // namespace zun
