#include "NoiseFloor.h"

namespace zun {

namespace {

constexpr std::uint64_t kA = 0xAAAAAAAAAAAAAAAAull;
constexpr std::uint64_t kF = 0x5555555555555555ull;

inline std::uint64_t rotl32(std::uint64_t v) {
  return (v << 32) | (v >> 32);
}

// One step; returns the output word.
inline std::uint64_t step(CNoiseState& s) {
  const std::uint64_t t = (2 * s.w + 1) * s.x;
  s.u = s.u + kA + rotl32(t);
  s.w = s.w + kF + t;
  s.x = t ^ s.u;
  return rotl32(t) ^ s.w;
}

}  // namespace

CNoiseState noiseSeed(std::uint64_t n) {
  CNoiseState s;
  s.u = rotl32(n) + kA;
  s.w = n + kF;
  s.x = s.u ^ n;
  for (int i = 0; i < 4; ++i) step(s);
  return s;
}

void fillNoiseFloor(CNoiseState& state, double* out, int count) {
  constexpr double kScale = 6.938893903907228e-18;    // 2^-57
  constexpr double kOffset = 2.2737367544323206e-13;  // 2^-42
  for (int i = 0; i < count;) {
    std::uint64_t r = step(state);
    for (int lane = 0; lane < 4 && i < count; ++lane, ++i, r >>= 16)
      out[i] = double(r & 0xFFFFu) * kScale - kOffset;
  }
}

}  // namespace zun
