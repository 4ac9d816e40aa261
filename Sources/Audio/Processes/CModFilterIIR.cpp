#include "CModFilterIIR.h"

#include <cstring>

#include "CAudioParamProcessDefs.h"
#include "CModFilterFIR.h"
#include "CZunMemAllocator.h"
#include "DivezKernels.h"

namespace zun {

namespace {

bool isOwnIIRParam(const CString& name) {
  static const char* const kOwn[] = {"count", "index", "points"};
  for (const char* own : kOwn)
    if (CString::compare(name, CString(own)) == 0) return true;
  return false;
}

void finishCall(CAudioBufferPoolSet* context, CDCDAWKernelCall* call) {
  if (call->doneFlags) {
    if (call->doneFlags[0]) *call->doneFlags[0] = 1;
    if (call->doneFlags[1]) *call->doneFlags[1] = 1;
    call->doneFlags = nullptr;
  }
  context->returnKernelCall(call);
}

}  // namespace

void CModFilterIIRModule::callKernel2(CAudioBufferPoolSet* context, const CDCDAWKernelDesc* row,
                                      int32_t count, double* arg0, double* arg1,
                                      double sampleRate) {
  if (!row || !row->kernel) return;
  CDCDAWKernelCall* call = context->takeKernelCall();
  call->row = row;
  call->count = count;
  call->sampleRate = sampleRate;
  call->arg[0] = arg0;
  call->arg[1] = arg1;
  row->kernel(call);
  finishCall(context, call);
}

void CModFilterIIRModule::callKernel3(CAudioBufferPoolSet* context, const CDCDAWKernelDesc* row,
                                      int32_t count, double* arg0, double* arg1, double* arg2) {
  if (!row || !row->kernel) return;
  CDCDAWKernelCall* call = context->takeKernelCall();
  call->row = row;
  call->count = count;
  call->arg[0] = arg0;
  call->arg[1] = arg1;
  call->arg[2] = arg2;
  row->kernel(call);
  finishCall(context, call);
}

CModFilterIIRModule::~CModFilterIIRModule() {
  clearStates();
  clearChain();
}

void CModFilterIIRModule::bindParams() {
  regParam(0, m_index);
}

void CModFilterIIRModule::clearChain() {
  for (CAudioFilterStage* s : m_chain.stages)
    if (s->cachedBlock) {
      releaseAudioBuffer(s->cachedBlock);
      s->cachedBlock = nullptr;
    }
  m_chain.clear(nullptr);
  m_chain.latency = 0;
}

void CModFilterIIRModule::clearStates() {
  for (CIIRStageState& s : m_states) releaseAudioBuffer(&s.state);
  m_states.clear();
}

void CModFilterIIRModule::prepare() {
  m_array = resolveGenArray(owner);
  CAudioProcessDefBase* def = owner->definition();
  int32_t n = 0;
  for (const auto& node : def->paramAllocs())
    if (!isOwnIIRParam(node.value->paramName())) ++n;
  for (int32_t i = 0; i < n; ++i) m_storages.add(nullptr);
  int32_t position = 0;
  for (const auto& node : def->paramAllocs()) {
    const CString& name = node.value->paramName();
    if (isOwnIIRParam(name)) continue;
    m_names.findOrInsert(name)->value = position;
    if (node.key >= 0 && uint32_t(node.key) < paramCount) changedFlags[node.key] = &m_genChanged;
    owner->regModuleParam(node.key, &m_storages[position]);
    ++position;
  }
}

void CModFilterIIRModule::init() {
  clearChain();
  clearStates();
  m_rebuildPending = 1;
}

double* CModFilterIIRModule::coefficients(CAudioFilterStage* stage, uint32_t* count,
                                          bool* temporary) {
  if (stage->cachedBlock) {
    *count = stage->cachedLength;
    *temporary = false;
    return stage->cachedBlock;
  }
  const uint32_t nb = uint32_t(stage->b.count()), na = uint32_t(stage->a.count());
  double* c = pool->alloc(size_t(nb + na ? nb + na : 1) * sizeof(double));
  for (uint32_t i = 0; i < nb; ++i) c[i] = stage->b[int32_t(i)];
  for (uint32_t i = 0; i < na; ++i) c[nb + i] = stage->a[int32_t(i)];
  *count = nb + na;
  *temporary = true;
  return c;
}

void CModFilterIIRModule::update() {
  const uint32_t before = outputCount > 0 ? outputs[0].latency : 0;
  updateChain();
  // The delay the generators report (a resampler's half-band stages) goes with the outputs.
  for (uint32_t k = 0; k < outputCount; ++k) outputs[k].latency = inputLatency + m_chain.latency;
  if (!forcedUpdate() && outputCount > 0 && outputs[0].latency != before) markOutputFormatChanged();
}

void CModFilterIIRModule::updateChain() {
  if (forcedUpdate()) {
    clearChain();
    clearStates();
    m_rebuildPending = 1;
  }
  if (!m_array) return;
  for (const CAudioParamStorage* s : m_storages)
    if (!paramHasValues(s)) return;

  bool changed = false;
  const int32_t idx = paramInt(paramValue(m_index, 0.0));
  if (m_rebuildPending) {
    m_rebuildPending = 0;
    m_currentIndex = idx;
    m_gen = m_array->getGen(idx);
    m_values.clear();
    for (const CAudioParamStorage* s : m_storages) m_values.add(readParamValue(s, group, element));
    changed = true;
  } else {
    if (idx != m_currentIndex) {
      m_currentIndex = idx;
      m_gen = m_array->getGen(idx);
      clearChain();
      clearStates();
      changed = true;
    }
    for (int32_t p = 0; p < m_storages.count(); ++p) {
      const double v = readParamValue(m_storages[p], group, element);
      if (v != m_values[p]) {
        m_values[p] = v;
        changed = true;
      }
    }
  }
  if (!m_gen) {
    clearChain();
    clearStates();
    return;
  }
  if (!changed) return;

  clearChain();
  CAudioFilterValues values{uint32_t(m_values.count()), m_values.data()};
  CAudioFilterParams params;
  params.names = &m_names;
  params.values = &values;
  m_gen->appendStages(&m_chain, &params, poolSet, sampleRate);
  for (const CAudioFilterStage* s : m_chain.stages)
    if (!s->kernelSet) {
      clearChain();
      clearStates();
      return;
    }
  for (int32_t k = 0; k < m_chain.stages.count(); ++k) {
    CAudioFilterStage* stage = m_chain.stages[k];
    uint32_t n = 0;
    bool temporary = false;
    double* c = coefficients(stage, &n, &temporary);
    if (k == m_states.count()) {
      CIIRStageState s;
      s.initRow = stage->kernelSet->initRow;
      s.updateRow = stage->kernelSet->updateRow;
      s.processRow = stage->kernelSet->processRow;
      s.size = stage->kernelSet->stateSize;
      s.state = pool->alloc(s.size ? s.size : 1);
      m_states.add(s);
      callKernel2(poolSet, s.initRow, int32_t(n), s.state, c, sampleRate);
    } else {
      callKernel2(poolSet, stage->kernelSet->updateRow, int32_t(n), m_states[k].state, c,
                  sampleRate);
    }
    if (temporary) releaseAudioBuffer(c);
  }
}

void CModFilterIIRModule::reset() {
  for (int32_t k = 0; k < m_chain.stages.count() && k < m_states.count(); ++k) {
    CIIRStageState& s = m_states[k];
    uint32_t n = 0;
    bool temporary = false;
    double* c = coefficients(m_chain.stages[k], &n, &temporary);
    if (!s.state || audioBufferHeader(s.state)->capacity < s.size) {
      releaseAudioBuffer(&s.state);
      s.state = pool->alloc(s.size ? s.size : 1);
    }
    callKernel2(poolSet, s.initRow, int32_t(n), s.state, c, sampleRate);
    if (temporary) releaseAudioBuffer(c);
  }
}

void CModFilterIIRModule::process() {
  if (inputCount == 0 || outputCount == 0) return;
  double* x = inputChannel(0) ? inputChannel(0)->buffer : nullptr;
  if (!x) {
    double* y = allocOutput(0);
    std::memset(y, 0, size_t(frames) * sizeof(double));
    return;
  }
  if (m_states.isEmpty()) {
    passInput(0, 0);
    return;
  }
  double* previous = x;
  for (int32_t k = 0; k < m_states.count(); ++k) {
    double* out = pool->alloc(size_t(frames ? frames : 1) * sizeof(double));
    callKernel3(poolSet, m_states[k].processRow, int32_t(frames), out, m_states[k].state, previous);
    if (k > 0) releaseAudioBuffer(previous);
    previous = out;
  }
  outputs[0].buffer = previous;
}

bool CModFilterIIRModule::processWith(CAudioModule* next) {
  auto* other = dynamic_cast<CModFilterIIRModule*>(next);
  if (!other || other->frames != frames || other->pool != pool || other->poolSet != poolSet)
    return false;
  const int32_t stages = m_states.count();
  if (stages == 0 || other->m_states.count() != stages) return false;
  if (inputCount == 0 || outputCount == 0 || other->inputCount == 0 || other->outputCount == 0)
    return false;
  double* x = inputChannel(0) ? inputChannel(0)->buffer : nullptr;
  double* otherX = other->inputChannel(0) ? other->inputChannel(0)->buffer : nullptr;
  if (!x || !otherX) return false;
  double* previous = x;
  double* otherPrevious = otherX;
  const size_t bytes = size_t(frames ? frames : 1) * sizeof(double);
  for (int32_t k = 0; k < stages; ++k) {
    const CDCDAWKernelDesc* row = m_states[k].processRow;
    const CDCDAWKernelDesc* otherRow = other->m_states[k].processRow;
    double* out = pool->alloc(bytes);
    double* otherOut = pool->alloc(bytes);
    if (!divezProcessMixedPair(row, otherRow, int32_t(frames), out, m_states[k].state, previous,
                               otherOut, other->m_states[k].state, otherPrevious)) {
      callKernel3(poolSet, row, int32_t(frames), out, m_states[k].state, previous);
      callKernel3(poolSet, otherRow, int32_t(frames), otherOut, other->m_states[k].state,
                  otherPrevious);
    }
    if (k > 0) {
      releaseAudioBuffer(previous);
      releaseAudioBuffer(otherPrevious);
    }
    previous = out;
    otherPrevious = otherOut;
  }
  outputs[0].buffer = previous;
  other->outputs[0].buffer = otherPrevious;
  return true;
}

int32_t CModFilterIIRModule::processGroup(CAudioModule* const* modules, int32_t n) {
  // Up to three pairs of neighbours (a pair's two channels on the same stage kinds), the
  // pairs' steps interleaved so that their recursions overlap.
  constexpr int32_t kMost = 6;
  CModFilterIIRModule* m[kMost];
  double* previous[kMost];
  const int32_t stages = m_states.count();
  int32_t take = 0;
  if (stages > 0) {
    for (; take < kMost && take < n; ++take) {
      auto* k = dynamic_cast<CModFilterIIRModule*>(modules[take]);
      if (!k || k->frames != frames || k->pool != pool || k->poolSet != poolSet ||
          k->m_states.count() != stages || k->inputCount == 0 || k->outputCount == 0)
        break;
      previous[take] = k->inputChannel(0) ? k->inputChannel(0)->buffer : nullptr;
      if (!previous[take]) break;
      bool sameAsPartner = true;
      if (take % 2 == 1)
        for (int32_t s = 0; s < stages && sameAsPartner; ++s)
          sameAsPartner = k->m_states[s].processRow == m[take - 1]->m_states[s].processRow;
      if (!sameAsPartner) break;
      m[take] = k;
    }
    take -= take % 2;
  }
  if (take < 4) return CAudioModule::processGroup(modules, n);
  const int32_t pairs = take / 2;
  const size_t bytes = size_t(frames ? frames : 1) * sizeof(double);
  for (int32_t s = 0; s < stages; ++s) {
    const CDCDAWKernelDesc* rows[kMost / 2];
    double* out[kMost];
    void* states[kMost];
    for (int32_t k = 0; k < take; ++k) {
      out[k] = pool->alloc(bytes);
      states[k] = m[k]->m_states[s].state;
    }
    for (int32_t p = 0; p < pairs; ++p) rows[p] = m[2 * p]->m_states[s].processRow;
    // As many pairs at once as the kernels take, else pair by pair, else channel by channel.
    for (int32_t p = 0; p < pairs;) {
      int32_t width = pairs - p;
      while (width > 0 && !divezProcessPairs(width, rows + p, int32_t(frames), out + 2 * p,
                                             states + 2 * p, previous + 2 * p))
        --width;
      if (width == 0) {
        for (int32_t j = 2 * p; j < 2 * p + 2; ++j)
          callKernel3(poolSet, rows[p], int32_t(frames), out[j], m[j]->m_states[s].state,
                      previous[j]);
        width = 1;
      }
      p += width;
    }
    for (int32_t k = 0; k < take; ++k) {
      if (s > 0) releaseAudioBuffer(previous[k]);
      previous[k] = out[k];
    }
  }
  for (int32_t k = 0; k < take; ++k) m[k]->outputs[0].buffer = previous[k];
  return take;
}

bool CModFilterIIRModule::fourOneStage(CAudioModule* const* modules, int32_t n,
                                       CModFilterIIRModule** m) const {
  constexpr int32_t kFour = 4;
  if (n != kFour) return false;
  for (int32_t k = 0; k < kFour; ++k) {
    auto* f = dynamic_cast<CModFilterIIRModule*>(modules[k]);
    if (!f || f->frames != frames || f->pool != pool || f->poolSet != poolSet ||
        f->m_states.count() != 1 || !f->m_states[0].processRow || f->inputCount == 0 ||
        f->outputCount == 0 ||
        !f->inputChannel(0) || !f->inputChannel(0)->buffer)
      return false;
    if (k % 2 == 1 && f->m_states[0].processRow != m[k - 1]->m_states[0].processRow) return false;
    m[k] = f;
  }
  return true;
}

bool CModFilterIIRModule::leadChain(CAudioModule* const* modules, int32_t n) {
  CModFilterIIRModule* m[4];
  if (!fourOneStage(modules, n, m)) return false;
  // Only biquad low- and high-passes chain (divezProcessPairsChain).
  for (CModFilterIIRModule* f : m) {
    const DCDAWKernelFn fn = f->m_states[0].processRow->kernel;
    if (fn != divezBiquadLowPass && fn != divezBiquadHighPass) return false;
  }
  for (CModFilterIIRModule* f : m) f->allocOutput(0);
  return true;
}

void CModFilterIIRModule::processChain(CAudioModule* const* leads, int32_t n,
                                       CAudioModule* const* next, int32_t m, bool* ran) {
  constexpr int32_t kFour = 4, kEight = 8;
  CModFilterIIRModule* f[kEight];
  for (int32_t k = 0; k < n; ++k) f[k] = static_cast<CModFilterIIRModule*>(leads[k]);
  const CDCDAWKernelDesc* rows[4] = {};
  double* out[kEight];
  void* states[kEight];
  double* in[kEight];
  for (int32_t k = 0; k < kFour; ++k) {
    out[k] = f[k]->outputs[0].buffer;
    states[k] = f[k]->m_states[0].state;
    in[k] = f[k]->inputChannel(0)->buffer;
  }
  rows[0] = f[0]->m_states[0].processRow;
  rows[1] = f[2]->m_states[0].processRow;
  // The next split's four, each reading a lead's output, run with the leads where the kernel
  // takes them (it checks the kinds and that every input is a lead's output).
  if (m >= kFour && fourOneStage(next, kFour, f + kFour)) {
    for (int32_t k = kFour; k < kEight; ++k) {
      out[k] = f[k]->allocOutput(0);
      states[k] = f[k]->m_states[0].state;
      in[k] = f[k]->inputChannel(0)->buffer;
    }
    rows[2] = f[4]->m_states[0].processRow;
    rows[3] = f[6]->m_states[0].processRow;
    if (divezProcessPairsChain(rows, int32_t(frames), out, states, in)) {
      for (int32_t k = 0; k < kFour; ++k) ran[k] = true;
      return;
    }
    for (int32_t k = kFour; k < kEight; ++k) releaseAudioBuffer(&f[k]->outputs[0].buffer);
  }
  // The leads alone, into the blocks leadChain made: as one call where the kernels take them,
  // else channel by channel (the same bits).
  if (!divezProcessPairs(2, rows, int32_t(frames), out, states, in))
    for (int32_t k = 0; k < kFour; ++k)
      callKernel3(poolSet, f[k]->m_states[0].processRow, int32_t(frames), out[k],
                  f[k]->m_states[0].state, in[k]);
}

CObject* CModFilterIIRDef::create() {
  return poolNew<CModFilterIIRDef>();
}

CAudioProcessBase* CModFilterIIRDef::newProcess() {
  return poolNew<CModFilterIIR>();
}

}  // namespace zun
