#pragma once

// The inner loop of CDelayedDirectFIR: runs of outputs, each a dot product of the taps with
// the input backwards from its own newest sample.

#include <cstdint>

namespace zun {

// out[o * stride] = sum over j = 0 .. tapCount - 1 of taps[j] * x[o - j], the products added
// in increasing j to a sum that starts at 0, for o = 0 .. count - 1. Both forms give the
// same bits: every lane does the scalar arithmetic (no fused multiply-add).
void directFirRuns(const double* taps, uint32_t tapCount, const double* x, double* out,
                   int32_t count, int32_t stride);
// The same with 256-bit operations; only where the processor has AVX.
void directFirRunsWide(const double* taps, uint32_t tapCount, const double* x, double* out,
                       int32_t count, int32_t stride);

}  // namespace zun
