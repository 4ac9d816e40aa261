#pragma once

// What the FIR module runs: per channel, an FFT block convolver and/or a direct-form
// head of at most 64 taps, built from one request (the generator choice and parameter
// values the module read). Behind a zero-stuffing interpolator a response of at most
// kFIRZeroStuffedTaps taps runs instead as a delayed direct-form filter with the same
// latency, which skips the zero samples (half the products, and cheaper than the FFT
// engine's small blocks). Ahead of a decimator such a response runs the same way but
// computes only the samples the decimator keeps (again half the products). A set is built and destroyed off the render thread when a
// builder runs (see CAudioBuilder.h); processing it allocates nothing.

#include <cstdint>

#include "CArray.h"
#include "CAudioBuilder.h"
#include "CAudioFilterGenArray.h"
#include "CDelayedDirectFIR.h"
#include "CFFTConvolver.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

constexpr int32_t kFIRMaxGenValues = 16;  // generator parameters a module may bind
constexpr int32_t kFIRMaxFilters = 16;    // filters one "count" may ask for
constexpr int32_t kFIRMaxChannels = 16;
constexpr uint32_t kFIRDirectTaps = 64;  // the direct head and the zero-latency first block
// Longest response run direct-form on zero-stuffed input or ahead of a decimator.
constexpr uint32_t kFIRZeroStuffedTaps = 128;

// Direct-form FIR over the newest `length` samples; each sample is stored twice, length
// apart, so that they are always contiguous.
struct CFIRDirectFilter {
  uint8_t resetPending = 1;
  double* coefficients = nullptr;
  uint32_t length = 0;
  double* history = nullptr;  // 2 x length
  uint32_t position = 0;

  // Writes (or adds into) out; after a reset the history holds the first input sample.
  void run(const double* in, double* out, uint32_t n, bool add);
};

struct CFIRBuildRequest {
  const CAudioFilterGenArray* array = nullptr;  // null: nothing to build
  uint32_t valueCount = 0;
  int32_t filterCount = 0;
  struct CFilter {
    int32_t index;
    double sampleRate;
    double values[kFIRMaxGenValues];
  } filters[kFIRMaxFilters] = {};
  // The values of the "points" parameters, one after another; handed to the generators
  // (CAudioFilterParams::extra, null when there are none).
  CArray<double, 8> points;
  bool hasPoints = false;
  uint8_t zeroLatency = 0;
  uint8_t zeroStuffedInput = 0;  // every other input sample is zero
  uint8_t decimatedOutput = 0;   // a decimator reads every other output sample only
  int32_t latencyOrder = 7;  // first block 2^order outside zero-latency mode
  int32_t channels = 0;
  char ownerName[160] = {};  // for console lines
};

class CFIRFilterSet {
public:
  CFIRFilterSet() = default;
  ~CFIRFilterSet();
  CFIRFilterSet(const CFIRFilterSet&) = delete;
  CFIRFilterSet& operator=(const CFIRFilterSet&) = delete;

  // Runs the generators and builds the set; names maps generator parameter names to
  // value positions. Never null.
  static CFIRFilterSet* build(const CFIRBuildRequest& request, const CMap<CString, int32_t>& names);

  // Re-arms every convolver stage and direct filter (state from the next first sample).
  void reset();
  // True when channel k is filtered; false: it passes through with the input latency.
  bool filters(int32_t k) const {
    return k < m_channels &&
           (m_convolvers[k] != nullptr || m_direct[k] != nullptr || m_delayed[k] != nullptr);
  }
  // Channel k of n samples into out (distinct from in). Where the set is decimating, only
  // the samples at positions keptParity, keptParity + 2, ... of this call are computed (a
  // decimator's choice within its block); the others are written as 0. Blocks of odd
  // length are computed whole.
  void process(int32_t k, const double* in, double* out, uint32_t n, uint32_t keptParity);
  // True when process computes only every other sample.
  bool decimating() const { return m_decimating != 0; }

  // Samples added to the input latency (0 when nothing is filtered).
  uint32_t addedLatency() const { return m_addedLatency; }
  int32_t channels() const { return m_channels; }
  uint32_t taps() const { return m_taps; }
  const CFFTConvolver* convolver(int32_t k) const { return m_convolvers[k]; }
  const CFIRDirectFilter* direct(int32_t k) const { return m_direct[k]; }
  const CDelayedDirectFIR* delayed(int32_t k) const { return m_delayed[k]; }

private:
  void clearChannels();

  int32_t m_channels = 0;
  uint32_t m_addedLatency = 0;
  uint32_t m_taps = 0;
  uint8_t m_decimating = 0;
  CFFTConvolver* m_convolvers[kFIRMaxChannels] = {};
  CFIRDirectFilter* m_direct[kFIRMaxChannels] = {};
  CDelayedDirectFIR* m_delayed[kFIRMaxChannels] = {};
};

// The build job of one FIR module: its request, the set built from it and the set it
// replaced, destroyed by the next build.
struct CFIRBuildSlot final : CAudioBuildJob {
  ~CFIRBuildSlot() override;
  void build() override;

  CFIRBuildRequest request;
  CMap<CString, int32_t> names;  // fixed after the module's first init
  CFIRFilterSet* result = nullptr;
  CFIRFilterSet* retired = nullptr;
};

}  // namespace zun
