#pragma once

// Filter generators turn a filter module's current parameter values into filter
// stages. The module owns a chain; a generator appends stages to it (with a kernel set
// for the recursive kinds when given a kernel context) and adds the delay its stages
// introduce. Generators keep no state between calls, so one generator serves every
// module of every instance.
//
// These are the computational cores; the shared-data objects that create them by type
// id and read their attributes wrap them.

#include <cstdint>

#include "CArray.h"
#include "CMap.h"
#include "CString.h"
#include "DivezKernels.h"
#include "SampleBuffers.h"

namespace zun {

struct CAudioFilterStage {
  const CDCDAWKernelSet* kernelSet = nullptr;  // null: FIR stage, or no context given
  CArray<double, 8> b;                         // numerator, or the FIR impulse response
  CArray<double, 8> a;                         // denominator without the leading 1
  double* cachedBlock = nullptr;               // filled and used by the filter modules
  uint32_t cachedLength = 0;
};

class CAudioFilterChain {
public:
  CAudioFilterChain() = default;
  ~CAudioFilterChain() { clear(nullptr); }
  CAudioFilterChain(const CAudioFilterChain&) = delete;
  CAudioFilterChain& operator=(const CAudioFilterChain&) = delete;

  // A new empty stage at the end of the chain.
  CAudioFilterStage* appendStage();
  // Destroys every stage; cached blocks go back to pool (when given).
  void clear(CSampleBufferSource* pool);

  uint32_t latency = 0;  // samples of delay the stages add
  CArray<CAudioFilterStage*> stages;
};

struct CAudioFilterValues {
  uint32_t count = 0;
  const double* data = nullptr;
};

// What a module hands a generator for one call.
struct CAudioFilterParams {
  const CMap<CString, int32_t>* names = nullptr;  // parameter name -> value index
  const CAudioFilterValues* values = nullptr;
  // The FIR module's "points" data (the values of its "points" parameters one after
  // another; "element-size" and "element-count" name their shape), else null.
  const void* extra = nullptr;

  // The value of a parameter; false when the name is missing or its index is outside
  // the values.
  bool lookup(const char* name, double* value) const;
};

class CAudioFilterGen {
public:
  virtual ~CAudioFilterGen() = default;
  // Appends zero or more stages. context may be null (no kernel sets then).
  virtual void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                            CDCDAWContext* context, double sampleRate) const = 0;
};

// Appends nothing: a module that selects it leaves its signal unfiltered.
class CAudioFilterBypassGen final : public CAudioFilterGen {
public:
  void appendStages(CAudioFilterChain*, const CAudioFilterParams*, CDCDAWContext*,
                    double) const override {}
};

// Rounds halves away from zero, as every length of the filter kernels.
int32_t roundHalfAway(double x);

}  // namespace zun
