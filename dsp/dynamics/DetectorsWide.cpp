// Built with AVX (never FMA): the detectors' group kernels in 256-bit vectors, the body of
// DetectorLanes.h. Called only where the processor has AVX.

#include "DetectorLanes.h"
#include "DetectorsWide.h"

namespace zun {

void rmsGroupWide(CRmsDetector* const* g, const double* const* in, double* const* out, int n,
                  int count) {
  if (n > 4)
    detector_lanes::rmsGroup<4, 2>(g, in, out, n, count);
  else
    detector_lanes::rmsGroup<4, 1>(g, in, out, n, count);
}

}  // namespace zun
