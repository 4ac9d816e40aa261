#pragma once

// The inner loops of CDelayedDirectFIR: runs of outputs, each a dot product of the taps with
// the input backwards from its own newest sample. The two-set form sums two such products
// into one output (the even and the odd taps of a response over the two phases of its input,
// for outputs at every other sample).

#include <cstdint>

namespace zun {

// out[o * stride] = sum over j = 0 .. countA - 1 of tapsA[j] * xA[o - j], then plus
// tapsB[j] * xB[o - j] over j = 0 .. countB - 1, the products added in that order to a sum
// that starts at 0, for o = 0 .. count - 1 (xB is not read when countB is 0). Every form gives
// the same bits: every lane does the scalar arithmetic (no fused multiply-add).
void directFirRunsTwoSets(const double* tapsA, uint32_t countA, const double* xA,
                          const double* tapsB, uint32_t countB, const double* xB, double* out,
                          int32_t count, int32_t stride);
// The same with 256-bit operations; only where the processor has AVX.
void directFirRunsTwoSetsWide(const double* tapsA, uint32_t countA, const double* xA,
                              const double* tapsB, uint32_t countB, const double* xB,
                              double* out, int32_t count, int32_t stride);
// The same with 512-bit operations; only where the processor has AVX-512F (and so AVX).
void directFirRunsTwoSetsWide512(const double* tapsA, uint32_t countA, const double* xA,
                                 const double* tapsB, uint32_t countB, const double* xB,
                                 double* out, int32_t count, int32_t stride);

// One set of taps: out[o * stride] = sum over j of taps[j] * x[o - j].
inline void directFirRuns(const double* taps, uint32_t tapCount, const double* x, double* out,
                          int32_t count, int32_t stride) {
  directFirRunsTwoSets(taps, tapCount, x, nullptr, 0, nullptr, out, count, stride);
}

}  // namespace zun
