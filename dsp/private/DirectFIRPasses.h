#pragma once

// The passes every vector form of the direct-form runs makes: K accumulators of a vector's
// lanes, one output per lane, each lane adding its products in the scalar loop's order (the
// first set of taps, then the second, from a sum of 0). A form supplies its lanes (Lanes::V,
// kLanes, zero, broadcast, load, add, mul, and store of one accumulator's outputs at a stride).
// Internal to each file that includes it: the files are built for different instruction sets,
// and one's copy must never stand in for another's.

#include <cstdint>

#include "DirectFIRRuns.h"

namespace zun {
namespace {

// One pass of K * Lanes::kLanes outputs from o.
template <class Lanes, int K>
[[gnu::always_inline]] inline void directFirPass(const double* tapsA, uint32_t countA,
                                                 const double* xA, const double* tapsB,
                                                 uint32_t countB, const double* xB,
                                                 double* out, int32_t o, int32_t stride) {
  using V = typename Lanes::V;
  constexpr int L = Lanes::kLanes;
  V a[K];
#pragma GCC unroll 8
  for (int k = 0; k < K; ++k) a[k] = Lanes::zero();
  for (int set = 0; set < 2; ++set) {
    const uint32_t n = set ? countB : countA;
    const double* taps = set ? tapsB : tapsA;
    const double* p = n ? (set ? xB : xA) + o : nullptr;  // xB may be null without taps B
    for (uint32_t j = 0; j < n; ++j, --p) {
      const V t = Lanes::broadcast(taps + j);
#pragma GCC unroll 8
      for (int k = 0; k < K; ++k) a[k] = Lanes::add(a[k], Lanes::mul(t, Lanes::load(p + L * k)));
    }
  }
  double* d = out + int64_t(o) * stride;
#pragma GCC unroll 8
  for (int k = 0; k < K; ++k) Lanes::store(d + int64_t(L * k) * stride, a[k], stride);
}

// Passes of K0 * kLanes outputs while they fit, then of the next accumulator count and so on;
// returns the first output left over.
template <class Lanes, int K0, int... Ks>
[[gnu::always_inline]] inline int32_t directFirPasses(const double* tapsA, uint32_t countA,
                                                      const double* xA, const double* tapsB,
                                                      uint32_t countB, const double* xB,
                                                      double* out, int32_t count,
                                                      int32_t stride, int32_t o = 0) {
  constexpr int32_t n = K0 * Lanes::kLanes;
  for (; o + n <= count; o += n)
    directFirPass<Lanes, K0>(tapsA, countA, xA, tapsB, countB, xB, out, o, stride);
  if constexpr (sizeof...(Ks) > 0)
    return directFirPasses<Lanes, Ks...>(tapsA, countA, xA, tapsB, countB, xB, out, count,
                                         stride, o);
  else
    return o;
}

// The passes of a wider form, the outputs left over (fewer than the last pass takes) handed to
// the two-lane form.
template <class Lanes, int... Ks>
[[gnu::always_inline]] inline void directFirRunsWith(const double* tapsA, uint32_t countA,
                                                     const double* xA, const double* tapsB,
                                                     uint32_t countB, const double* xB,
                                                     double* out, int32_t count,
                                                     int32_t stride) {
  const int32_t o =
      directFirPasses<Lanes, Ks...>(tapsA, countA, xA, tapsB, countB, xB, out, count, stride);
  if (o < count)
    directFirRunsTwoSets(tapsA, countA, xA + o, tapsB, countB, xB ? xB + o : nullptr,
                         out + int64_t(o) * stride, count - o, stride);
}

// A vector's lanes, stored to lanes, to d[0], d[stride], d[2 stride], ... one by one.
template <int L>
[[gnu::always_inline]] inline void storeLanesApart(double* d, const double (&lanes)[L],
                                                   int32_t stride) {
  for (int k = 0; k < L; ++k) d[int64_t(k) * stride] = lanes[k];
}

}  // namespace
}  // namespace zun
