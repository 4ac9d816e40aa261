#pragma once

// "audio:modFilterFIR": convolves every input channel with the impulse response that the
// generator selected by "index" (from the "gen-array" of the definition) designs from the
// module's further parameters. Latency mode: a first FFT block of 2^"latency" samples,
// reported on the outputs with the generator's delay. Zero-latency mode
// ("is-zero-latency"): the first 64 taps run direct-form, the rest through the FFT engine
// with a first block of 64, so nothing is added but the generator's delay.
// "is-input-zero-stuffed": the input comes from a zero-stuffing interpolator, so a short
// response runs direct-form over the samples that carry signal (see CFIRFilterSet.h).
// "is-output-decimated": a decimator follows and reads nothing but the samples it keeps, so a
// short response runs direct-form for those alone; the others are written as 0, and nothing
// else may read this module's output.
//
// Rebuilds allocate and take the FFT set-up cache mutex; with a current
// CAudioBuilder they run there and the render thread swaps the finished set in.

#include <cstdint>

#include "CArray.h"
#include "CAudioFilterGenArray.h"
#include "CAudioModule.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminal.h"
#include "CAudioBuilder.h"
#include "CFIRFilterSet.h"

namespace zun {

class CModFilterFIRModule final : public CAudioModule {
public:
  ~CModFilterFIRModule() override;
  void prepare() override;
  void reset() override;
  void update() override;
  void process() override;
  void bindParams() override;
  // The build slot prepare makes (on the render thread where no builder made the module)
  // comes from warm memory.
  static void warmClasses();

  // Inspection.
  const CFIRFilterSet* filterSet() const { return m_set; }
  bool buildPending() const { return m_posted != 0; }
  int32_t generatorParamCount() const { return m_storages.count(); }
  // Values after the generator parameters: "element-size" and "element-count" with a
  // "points" parameter, "element-count2" and "element-count3" with "points2", "points3".
  uint32_t extraValueCount() const { return m_extraCount; }

private:
  void rebuild();
  void fillRequest(CFIRBuildRequest& r);
  void takeResult();
  void install(CFIRFilterSet* set);
  // The points data and its shape values for the unit's group.
  void fillPoints(CFIRBuildRequest& r, double* shape);

  CAudioModuleParam m_count;
  CAudioModuleParam m_index;
  CAudioModuleParam m_latency;
  CAudioModuleParam m_fixsr;
  uint8_t m_zeroLatency = 0;
  uint8_t m_zeroStuffedInput = 0;
  uint8_t m_decimatedOutput = 0;
  const CAudioFilterGenArray* m_array = nullptr;
  CArray<const CAudioParamStorage*, 8> m_storages;
  uint8_t m_genChanged = 0;
  int32_t m_points[3] = {-1, -1, -1};  // positions of "points", "points2", "points3"
  uint32_t m_extraCount = 0;
  // Positions of "element-size", "element-count", "element-count2", "element-count3".
  int32_t m_shape[4] = {-1, -1, -1, -1};
  CFIRBuildSlot* m_slot = nullptr;  // names live here: a running build may outlive us
  CFIRFilterSet* m_set = nullptr;
  uint8_t m_posted = 0;
  uint8_t m_rebuildAgain = 0;
};

using CModFilterFIR = CAudioProcessTerminal<CModFilterFIRModule>;

class CModFilterFIRDef final : public CAudioProcessDefBase {
public:
  static CObject* create();
  CAudioProcessBase* newProcess() override;
};

// The generator array a filter module's definition names in "gen-array", or null (with
// the console lines the modules print).
const CAudioFilterGenArray* resolveGenArray(CAudioProcessTerminalBase* owner);

}  // namespace zun
