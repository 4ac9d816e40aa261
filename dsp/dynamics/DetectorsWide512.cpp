// Built with AVX-512 F, DQ and VL and -ffp-contract=off (no fused multiply-add): the
// detectors' group kernels in one 512-bit chain, the body of DetectorLanes.h. Called only where
// the processor has those instruction sets.

#include "DetectorLanes.h"
#include "DetectorsWide.h"

namespace zun {

void rmsGroup512(CRmsDetector* const* g, const double* const* in, double* const* out, int n,
                 int count) {
  detector_lanes::rmsGroup<8, 1>(g, in, out, n, count);
}

}  // namespace zun
