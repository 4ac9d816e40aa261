#pragma once

// The gliding envelopes' kernels built for AVX (GlissEnvWide.cpp): call them only where
// glissWideAvailable() says the processor and the system support it.

#include "GlissEnv.h"

namespace zun {

bool glissWideAvailable();

// CGlissEnvDetector::processPair for two detectors equal in useBias and type, the two in the
// halves of 256-bit operations.
void glissDetectPairWide(CGlissEnvDetector& a, const double* mainA, const double* secondA,
                         double* outA, CGlissEnvDetector& b, const double* mainB,
                         const double* secondB, double* outB, int count);

// CGlissEnvDetector::processGroup for three or four detectors equal in useBias and type: a pair
// in 256-bit operations beside the third (two-lane) or a second pair, all in one loop.
void glissDetectGroupWide(CGlissEnvDetector* const* g, const double* const* main,
                          const double* const* second, double* const* out, int n, int count);

// CGlissEnvRelease::processPair for blocks of at least three samples: one 256-bit chain.
void glissReleasePairWide(CGlissEnvRelease& a, const double* inA, double* outA,
                          CGlissEnvRelease& b, const double* inB, double* outB, int count);

// CGlissEnvRelease::processFour for blocks of at least three samples.
void glissReleaseFourWide(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                          int count);

// CGlissEnvRelease::processSix for blocks of at least three samples: three 256-bit chains in one
// loop.
void glissReleaseSixWide(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                         int count);

// CGlissEnvSustain::processWide: three or four gains equal in invert and type.
void glissSustainWide(CGlissEnvSustain* const* g, const double* const* in, double* const* out,
                      int lanes, int count);

// The kernels built for AVX-512 (GlissEnvWide512.cpp): call them only where gliss512Available()
// says the processor and the system support AVX-512 F, DQ and VL.
bool gliss512Available();

// glissDetectGroupWide's work (three or four detectors) in one 512-bit chain.
void glissDetectGroup512(CGlissEnvDetector* const* g, const double* const* main,
                         const double* const* second, double* const* out, int n, int count);

// glissReleaseFourWide's work in one 512-bit chain.
void glissReleaseFour512(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                         int count);

// glissReleaseSixWide's work in two 512-bit chains (four shapers and two) in one loop.
void glissReleaseSix512(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                        int count);

// A detector group (three or four, glissDetectGroup512's work) and four to eight release
// shapers fed by the detectors' outputs (shaper k reads rIn[k], one of out[0 .. n-1]) in one
// loop, the shapers kGlissChainLag pairs of samples behind: each gives the bits and states of
// its own calls. For blocks of at least kGlissChainMin samples.
constexpr int kGlissChainLag = 2;
constexpr int kGlissChainMin = 2 * (kGlissChainLag + 1);
void glissDetectReleaseChain512(CGlissEnvDetector* const* g, const double* const* main,
                                const double* const* second, double* const* out, int n,
                                CGlissEnvRelease* const* r, const double* const* rIn,
                                double* const* rOut, int m, int count);

}  // namespace zun
