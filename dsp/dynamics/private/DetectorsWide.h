#pragma once

// The detectors' group kernels built for AVX (DetectorsWide.cpp) and AVX-512
// (DetectorsWide512.cpp): call them only where glissWideAvailable() or gliss512Available()
// (GlissEnvWide.h) says the processor and the system support them.

#include "RmsDetector.h"

namespace zun {

// CRmsDetector::processGroup for 2 .. 8 detectors of one type: four per 256-bit chain, two
// chains interleaved past four; the 512-bit form takes 5 .. 8 in one chain.
void rmsGroupWide(CRmsDetector* const* g, const double* const* in, double* const* out, int n,
                  int count);
void rmsGroup512(CRmsDetector* const* g, const double* const* in, double* const* out, int n,
                 int count);

}  // namespace zun
