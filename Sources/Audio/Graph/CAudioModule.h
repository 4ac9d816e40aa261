#pragma once

// The module interface: a DSP unit (`CAudioModule`) that a terminal process runs, one per
// input channel or one for all channels.
//
// Contract, seen from a module writer:
// - Declare one `CAudioModuleParam` per parameter input and register each in `bindParams`
//   with `regParam(index, record)`; the index is that of the definition's "audio:param-alloc"
//   child ("index" attribute).
// - `init` runs once the unit knows its group, slot, inputs, outputs, sample rate and input
//   latency, before its first `update`; it runs again when a spare unit is reused.
// - `update` reads parameters (never per sample): every parameter whose `changed` flag is
//   set, or all of them while `forcedUpdate()` is true. Read a value with `paramValue`. It
//   may change the latency of its output records (`outputs[k].latency`) or `outputCount`.
// - `process` makes `frames` samples for each output record k < outputCount: take a block
//   with `allocOutput(k)` and fill it; read input channel k with `input(k)`. Keep no
//   reference to input blocks after returning. A module that passes its input on unchanged
//   may instead `passInput(k, k)` (the block's use count is raised).
// - `processWith(next)` may run this module and the next one of the terminal (the next
//   channel) in one call, with each one's output what its own `process` gives; the terminal
//   calls `process` on each when it returns false. `processGroup(modules, n)` does the same
//   for up to n modules that follow in the list (modules[0] is this one) and returns how
//   many it ran; by default the pair, else this one alone.
// - A chain of two steps (a terminal's modules and those of the next terminals, which read
//   their outputs): `leadChain(modules, n)` says whether these n modules (this one first) lead
//   one and then makes their output blocks, which are routed before the next terminals prepare
//   their inputs; `processChain(leads, n, next, m, ran)` fills the leads' blocks with what their
//   `process` gives and may run next modules too (each with what its `process` gives), setting
//   ran[k] for each; the terminal runs the others after it.
// - `reset` clears the signal state.

#include <cstdint>

#include "CArray.h"
#include "CAudioBuffer.h"
#include "CAudioParamStorage.h"
#include "CAudioProcessLink.h"
#include "CCheckedObject.h"

namespace zun {

class CAudioProcessTerminalBase;

// One parameter input of a module: the bound render-side storage and its changed flag.
struct CAudioModuleParam {
  const CAudioParamStorage* storage = nullptr;
  uint8_t changed = 0;
};

// An output channel of a module; the first three words form a channel descriptor.
struct CAudioModuleOutput {
  uint32_t id;  // slot of the input channel it comes from
  uint32_t group;
  uint32_t latency;  // samples
  uint32_t reserved;
  uint64_t reserved2;
  double* buffer;  // block of the current chunk
};

constexpr int32_t kAudioModuleMaxInputs = 16;
constexpr int32_t kAudioModuleMaxOutputs = 32;

// The parameter reading rule for group g and element e: the stored element (group 0 for a
// single-group storage, element 0 for a single-element one), else the default of that
// element, else the first default; fallback when the storage has no values.
double readParamValue(const CAudioParamStorage* storage, uint32_t group, uint32_t element,
                      double fallback = 0.0);
bool paramHasValues(const CAudioParamStorage* storage);
// Rules of the value forms: flags are values of at least 0.5; integers round halves away
// from zero, then truncate to 32 bits.
inline bool paramFlag(double v) {
  return v >= 0.5;
}
int32_t paramInt(double v);

class CAudioModule : public CCheckedObject {
public:
  CAudioModule() = default;
  virtual ~CAudioModule();
  CAudioModule(const CAudioModule&) = delete;
  CAudioModule& operator=(const CAudioModule&) = delete;

  // Once per module, after bindParams and before the first init: the setup that depends
  // only on the owner's definition (never on the format or the parameters' values). A
  // builder runs it where it makes a terminal's spare modules, so that the render thread
  // does not.
  virtual void prepare() {}
  virtual void init() {}
  virtual void reset() {}
  virtual void update() {}
  virtual void process() = 0;
  // Processes this module and next (the following module of the same process) in one
  // call, with the results of process() on each; false, with nothing done, where a
  // module type has no such form or next is not of its type.
  virtual bool processWith(CAudioModule* next) {
    (void)next;
    return false;
  }
  virtual int32_t processGroup(CAudioModule* const* modules, int32_t n) {
    if (n >= 2 && processWith(modules[1])) return 2;
    process();
    return 1;
  }
  virtual bool leadChain(CAudioModule* const* modules, int32_t n) {
    (void)modules, (void)n;
    return false;
  }
  virtual void processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next,
                            int32_t m, bool* ran) {
    (void)leads, (void)n, (void)next, (void)m, (void)ran;
  }
  virtual void bindParams() {}

  // --- For module code -----------------------------------------------------------------
  // Registers record as parameter input index (call from bindParams).
  void regParam(int32_t index, CAudioModuleParam& record);
  // The value of a parameter input for this unit's group and element.
  double paramValue(const CAudioModuleParam& p, double fallback = 0.0) const {
    return readParamValue(p.storage, group, element, fallback);
  }
  bool forcedUpdate() const { return forcedUpdateFlag != 0; }
  // Samples of input channel k, or null when absent.
  const double* input(int32_t k) const {
    return (k < int32_t(inputCount) && inputs[k] && *inputs[k]) ? (*inputs[k])->buffer : nullptr;
  }
  // The channel record of input k (slot, group, latency, block), or null.
  const CAudioChannel* inputChannel(int32_t k) const {
    return (k < int32_t(inputCount) && inputs[k]) ? *inputs[k] : nullptr;
  }
  // A fresh block of frames samples stored as output k's buffer.
  double* allocOutput(int32_t k) {
    double* b = pool->alloc(size_t(frames ? frames : 1) * sizeof(double));
    outputs[k].buffer = b;
    return b;
  }
  // Hands input block `in` on as output k without copying.
  void passInput(int32_t k, int32_t in) {
    double* b = (*inputs[in])->buffer;
    retainAudioBuffer(b);
    outputs[k].buffer = b;
  }
  // Tells the owner that the output format changed (output count or latency set in update).
  void markOutputFormatChanged();

  // --- Fields (set by the owner) -------------------------------------------------------
  CAudioProcessTerminalBase* owner = nullptr;
  CAudioBufferPoolSet* poolSet = nullptr;
  CAudioBufferPool* pool = nullptr;
  uint32_t group = 0;
  int32_t slot = 0;  // -1 for a unit over all channels
  uint32_t element = 0;
  uint32_t paramCount = 0;
  CArray<uint8_t*, 8> changedFlags;  // per parameter index: the changed flag of its record
  uint8_t forcedUpdateFlag = 0;
  uint8_t anyChanged = 0;
  CAudioChannel* const* inputs[kAudioModuleMaxInputs] = {};
  uint32_t inputCount = 0;
  CAudioModuleOutput outputs[kAudioModuleMaxOutputs] = {};
  uint32_t outputCount = 0;
  double sampleRate = 44100.0;
  uint32_t inputLatency = 0;
  uint32_t frames = 0;
};

}  // namespace zun
