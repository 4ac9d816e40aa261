#pragma once

// "audio:modFilterIIR": runs one channel through the recursive stages that the generator
// selected by "index" (from the definition's "gen-array") appends, each stage on its
// named kernels: init when a stage is first set up or reset, update when the generator's
// values change (the kernels glide to the new coefficients), process on every block.

#include <cstdint>

#include "CArray.h"
#include "CAudioFilterGen.h"
#include "CAudioFilterGenArray.h"
#include "CAudioModule.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminal.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

struct CIIRStageState {
  double* state = nullptr;  // pool block of at least size bytes
  const CDCDAWKernelDesc* initRow = nullptr;
  const CDCDAWKernelDesc* updateRow = nullptr;
  const CDCDAWKernelDesc* processRow = nullptr;
  uint32_t size = 0;
};

class CModFilterIIRModule final : public CAudioModule {
public:
  ~CModFilterIIRModule() override;
  void prepare() override;
  void init() override;
  void reset() override;
  void update() override;
  void process() override;
  // Another channel with as many stages (of the same kinds, or a crossover's other side):
  // both run stage by stage, two channels per vector step where the stage kernels allow it.
  bool processWith(CAudioModule* next) override;
  // Four or six channels, each neighbouring two on the same stages (a pair of vector lanes;
  // the pairs' steps interleaved, where the kernels allow it beside each other: a low-pass
  // pair beside a high-pass pair); fewer as a pair.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;
  // A chain of two crossover splits: the four one-stage channels of a split (a low-pass pair
  // and a high-pass pair) lead the four of the next split, which read their outputs; both
  // splits in one loop where the kernels allow it.
  bool leadChain(CAudioModule* const* modules, int32_t n) override;
  void processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next, int32_t m,
                    bool* ran) override;
  void bindParams() override;

  // Invokers of the kernels: init/update (state, coefficients) and process (out, state,
  // in). Records come from the pool set's free list.
  static void callKernel2(CAudioBufferPoolSet* context, const CDCDAWKernelDesc* row, int32_t count,
                          double* arg0, double* arg1, double sampleRate);
  static void callKernel3(CAudioBufferPoolSet* context, const CDCDAWKernelDesc* row, int32_t count,
                          double* arg0, double* arg1, double* arg2);

  // Inspection.
  int32_t stageStateCount() const { return m_states.count(); }
  int32_t stageCount() const { return m_chain.stages.count(); }
  int32_t currentIndex() const { return m_currentIndex; }

private:
  // Builds or retunes the chain from the generator's values.
  void updateChain();
  // Four modules of one stage each from modules[0], each pair of neighbours on one stage kind,
  // with this one's frames and pools and their inputs present: into m, else false.
  bool fourOneStage(CAudioModule* const* modules, int32_t n, CModFilterIIRModule** m) const;
  void clearChain();
  void clearStates();
  // The stage's b then a list: its cached block, or a fresh block (*temporary set).
  double* coefficients(CAudioFilterStage* stage, uint32_t* count, bool* temporary);

  CAudioModuleParam m_index;
  CMap<CString, int32_t> m_names;
  const CAudioFilterGenArray* m_array = nullptr;
  CArray<const CAudioParamStorage*, 8> m_storages;
  uint8_t m_genChanged = 0;
  uint8_t m_rebuildPending = 0;
  int32_t m_currentIndex = 0;
  const CAudioFilterGen* m_gen = nullptr;
  CArray<double, 8> m_values;
  CArray<CIIRStageState, 1> m_states;
  CAudioFilterChain m_chain;
};

using CModFilterIIR = CAudioProcessTerminal<CModFilterIIRModule>;

class CModFilterIIRDef final : public CAudioProcessDefBase {
public:
  static CObject* create();
  CAudioProcessBase* newProcess() override;
};

}  // namespace zun
