#pragma once

// Where the DSP layer takes its sample buffers from. The audio graph hands in its
// per-instance buffer pool; code without a graph (tests, benchmarks, tools) uses the
// pooled allocator through CPooledSampleBuffers.

#include <cstdint>

namespace zun {

class CSampleBufferSource {
public:
  virtual ~CSampleBufferSource() = default;
  // A block of at least count doubles, 16-byte aligned, contents undefined; null when
  // no memory is left.
  virtual double* acquireSamples(uint32_t count) = 0;
  // Gives back a block from acquireSamples; null does nothing.
  virtual void releaseSamples(double* block) = 0;
};

// Blocks from the framework's memory pool (large ones from the system heap).
class CPooledSampleBuffers final : public CSampleBufferSource {
public:
  double* acquireSamples(uint32_t count) override;
  void releaseSamples(double* block) override;

  // One shared instance for callers that have no pool of their own.
  static CPooledSampleBuffers& shared();
};

}  // namespace zun
