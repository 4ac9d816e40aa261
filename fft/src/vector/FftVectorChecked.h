#pragma once

// The argument checks and shortcuts of the checked vector operations (scale, zero, copy),
// the same in every variant: each variant passes its own kernels. Statuses as in
// FftVector.h: null pointer first, then a count below 1; nothing is written on an error.

#include "FftStatus.h"

#include <cstdint>
#include <cstring>

namespace zun {

// Scales one element through memcpy: x need not be 8-byte aligned.
inline void vecScaleOne(double* x, double s) {
  double v;
  std::memcpy(&v, x, 8);
  v *= s;
  std::memcpy(x, &v, 8);
}

// Zeroes n doubles with zeroBytes(p, bytes) in pieces of 2^27 doubles (1 GB): counts of
// 2^28 doubles and more do not fit a 32-bit byte count.
template <class ZeroBytes>
inline void vecZeroDoubles(double* x, std::int32_t n, ZeroBytes zeroBytes) {
  constexpr std::int32_t chunk = 1 << 27;
  while (n > 0) {
    const std::int32_t part = n < chunk ? n : chunk;
    zeroBytes(x, part * 8);
    x += part;
    n -= part;
  }
}

// Runs op() unless p is null or count is below 1; gives the status.
template <class Op>
inline FftStatus vecChecked(const void* p, std::int32_t count, Op op) {
  if (p == nullptr) return statusNullPointer;
  if (count < 1) return statusBadLength;
  op();
  return statusOk;
}

// x[i] *= s: s == 1 writes nothing, s == +-0 zeroes with zeroBytes, anything else runs
// scale(x, n, s).
template <class ZeroBytes, class Scale>
inline FftStatus vecCheckedScale(double* x, std::int32_t n, double s, ZeroBytes zeroBytes,
                                 Scale scale) {
  return vecChecked(x, n, [=] {
    if (s == 1.0) return;
    if (s == 0.0)
      vecZeroDoubles(x, n, zeroBytes);
    else
      scale(x, n, s);
  });
}

template <class ZeroBytes>
inline FftStatus vecCheckedZero(double* x, std::int32_t n, ZeroBytes zeroBytes) {
  return vecChecked(x, n, [=] { vecZeroDoubles(x, n, zeroBytes); });
}

template <class ZeroBytes>
inline FftStatus vecCheckedZeroBytes(void* p, std::int32_t bytes, ZeroBytes zeroBytes) {
  return vecChecked(p, bytes, [=] { zeroBytes(p, bytes); });
}

// A null source counts before a null destination and a bad count.
template <class Copy>
inline FftStatus vecCheckedCopy(const void* src, void* dst, std::int32_t bytes, Copy copy) {
  if (src == nullptr) return statusNullPointer;
  return vecChecked(dst, bytes, [=] { copy(src, dst, bytes); });
}

}  // namespace zun
