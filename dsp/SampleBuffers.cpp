#include "SampleBuffers.h"

#include "CZunMemAllocator.h"

namespace zun {

double* CPooledSampleBuffers::acquireSamples(uint32_t count) {
  return static_cast<double*>(CZunMemAllocator::alloc(size_t(count ? count : 1) * sizeof(double)));
}

void CPooledSampleBuffers::releaseSamples(double* block) {
  if (block) CZunMemAllocator::free(block);
}

CPooledSampleBuffers& CPooledSampleBuffers::shared() {
  static CPooledSampleBuffers buffers;
  return buffers;
}

}  // namespace zun
