#pragma once

// The detectors' group kernels built for AVX (DetectorsWide.cpp) and AVX-512
// (DetectorsWide512.cpp): call them only where glissWideAvailable() or gliss512Available()
// (GlissEnvWide.h) says the processor and the system support them.

#include "AlphaEnvFollower.h"
#include "RmsDetector.h"

namespace zun {

// CAlphaEnvFollower::processGroup for 2 .. 8 followers of one form: four per 256-bit chain,
// two chains interleaved past four.
void alphaEnvGroupWide(CAlphaEnvFollower* const* g, const double* const* in, double* const* out,
                       int n, int count);
// The same for 5 .. 8 followers in one 512-bit chain.
void alphaEnvGroup512(CAlphaEnvFollower* const* g, const double* const* in, double* const* out,
                      int n, int count);

// CRmsDetector::processGroup for 2 .. 8 detectors of one type, as the followers'.
void rmsGroupWide(CRmsDetector* const* g, const double* const* in, double* const* out, int n,
                  int count);
void rmsGroup512(CRmsDetector* const* g, const double* const* in, double* const* out, int n,
                 int count);

}  // namespace zun
