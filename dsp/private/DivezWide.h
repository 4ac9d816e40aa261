#pragma once

// Filter-stage kernels built for AVX-512 (DivezHalfBandWide512.cpp): call them only where
// divezWide512Available() says the processor and the system support AVX-512F.

#include <cstdint>

namespace zun {

bool divezWide512Available();

// Two channels of a half-band stage of order 1 .. 8 whose rings stand at one position, over an
// even count of samples: each pair of samples of both chains of both channels in the eight
// lanes of one vector (a chain's sections take their input two samples back, so two
// neighbouring samples are independent), each lane through the scalar kernel's operations.
// The states are left as count steps of the scalar kernel leave them.
void halfBandPairWide512(int order, int32_t count, double* outA, void* stateA, const double* inA,
                         double* outB, void* stateB, const double* inB);

// Built for AVX (DivezChainWide.cpp): call only where the processor and the system support it.
// Two crossover splits of two channels in one loop: channels 0 .. 3 (the first split: a pair on
// a low-pass or high-pass biquad, lowPass[0], beside a pair on lowPass[1]) lead, channels
// 4 .. 7 (the second split, on the same kinds in that order) read outputs of the first and run
// lag samples (even, at least 2) behind. Each lane gets the bits of its own process call; the
// states must not glide.
void crossoverChainWide(const bool* lowPass, int32_t lag, int32_t count, double* const* out,
                        void* const* states, const double* const* in);

}  // namespace zun
