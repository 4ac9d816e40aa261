#include "CFIRFilterSet.h"

#include <cstring>

#include "CLog.h"
#include "CZunMemAllocator.h"
#include "SampleBuffers.h"

namespace zun {

namespace {

void printLine(const char* message, const char* owner) {
  if (owner[0])
    CConsole::printLine("%s // %s", message, owner);
  else
    CConsole::printLine("%s", message);
}

void destroyDirect(CFIRDirectFilter* d) {
  if (!d) return;
  CPooledSampleBuffers& pool = CPooledSampleBuffers::shared();
  pool.releaseSamples(d->coefficients);
  pool.releaseSamples(d->history);
  poolDelete(d);
}

}  // namespace

void CFIRDirectFilter::run(const double* in, double* out, uint32_t n, bool add) {
  const uint32_t len = length;
  if (len == 0 || n == 0) return;
  if (resetPending) {
    resetPending = 0;
    for (uint32_t i = 0; i < 2 * len; ++i) history[i] = in[0];
    position = len - 1;
  }
  const double* h = coefficients;
  uint32_t p = position;
  for (uint32_t i = 0; i < n; ++i) {
    const double x = in[i];
    history[p] = x;
    history[p + len] = x;
    const double* w = history + p;
    double y = 0.0;
    for (uint32_t j = 0; j < len; ++j) y += h[j] * w[j];
    out[i] = add ? out[i] + y : y;
    p = p == 0 ? len - 1 : p - 1;
  }
  position = p;
}

CFIRFilterSet::~CFIRFilterSet() {
  clearChannels();
}

void CFIRFilterSet::clearChannels() {
  for (int32_t k = m_channels - 1; k >= 0; --k) {
    destroyDirect(m_direct[k]);
    m_direct[k] = nullptr;
    poolDelete(m_convolvers[k]);
    m_convolvers[k] = nullptr;
    poolDelete(m_delayed[k]);
    m_delayed[k] = nullptr;
  }
}

CFIRFilterSet* CFIRFilterSet::build(const CFIRBuildRequest& r,
                                    const CMap<CString, int32_t>& names) {
  auto* set = poolNew<CFIRFilterSet>();
  set->m_channels =
      r.channels < 0 ? 0 : (r.channels > kFIRMaxChannels ? kFIRMaxChannels : r.channels);
  if (!r.array || r.filterCount < 1 || set->m_channels == 0) return set;

  CAudioFilterChain chain;
  for (int32_t k = 0; k < r.filterCount && k < kFIRMaxFilters; ++k) {
    const CAudioFilterGen* gen = r.array->getGen(r.filters[k].index);
    if (!gen) continue;
    CAudioFilterValues values{r.valueCount, r.filters[k].values};
    CAudioFilterParams params;
    params.names = &names;
    params.values = &values;
    params.extra = r.hasPoints ? r.points.data() : nullptr;
    // No kernel context: a convolver needs only coefficient stages, and the context's
    // workspace belongs to the render thread.
    gen->appendStages(&chain, &params, nullptr, r.filters[k].sampleRate);
  }

  const CAudioFilterStage* response = nullptr;
  int32_t coefficientStages = 0;
  for (const CAudioFilterStage* s : chain.stages)
    if (!s->kernelSet && s->a.isEmpty()) {
      ++coefficientStages;
      response = s;
    }
  if (coefficientStages == 0) return set;
  if (coefficientStages > 1) {
    // The filters would have to be combined into one response; they pass through, and
    // so report the input latency, as they add none.
    printLine("FIR filter combining was not implemented yet!", r.ownerName);
    return set;
  }
  const uint32_t taps = uint32_t(response->b.count());
  if (taps == 0) return set;
  const double* h = response->b.data();
  CPooledSampleBuffers& pool = CPooledSampleBuffers::shared();

  int32_t order = r.latencyOrder < 4 ? 4 : (r.latencyOrder > 14 ? 14 : r.latencyOrder);
  const uint32_t head = r.zeroLatency ? (taps < kFIRDirectTaps ? taps : kFIRDirectTaps) : 0;
  const int32_t maxBlock = r.zeroLatency ? int32_t(kFIRDirectTaps) : (1 << order);

  const bool delayedDirect = (r.zeroStuffedInput || r.decimatedOutput) && !r.zeroLatency &&
                             taps <= kFIRZeroStuffedTaps;
  // A filter that could not be set up is not run: the channel would carry garbage. The
  // filter is dropped as a whole so that every channel stays aligned.
  bool failed = false;
  const auto fail = [&failed](CError* e) {
    CError::log(e);
    CError::free(e);
    failed = true;
  };
  for (int32_t k = 0; k < set->m_channels && !failed; ++k) {
    if (delayedDirect) {
      set->m_delayed[k] = poolNew<CDelayedDirectFIR>();
      if (CError* e = set->m_delayed[k]->init(&pool, h, taps, uint32_t(maxBlock)))
        fail(e);
      continue;
    }
    if (head > 0) {
      auto* d = poolNew<CFIRDirectFilter>();
      d->length = head;
      d->coefficients = pool.acquireSamples(head);
      d->history = pool.acquireSamples(2 * head);
      if (!d->coefficients || !d->history) {
        destroyDirect(d);
        failed = true;
        break;
      }
      std::memcpy(d->coefficients, h, head * sizeof(double));
      set->m_direct[k] = d;
    }
    if (taps > head) {
      set->m_convolvers[k] = poolNew<CFFTConvolver>();
      if (CError* e = set->m_convolvers[k]->init(&pool, maxBlock, h + head, taps - head))
        fail(e);
    }
  }
  if (failed) {
    set->clearChannels();
    return set;
  }
  set->m_taps = taps;
  set->m_decimating = delayedDirect && r.decimatedOutput ? 1 : 0;
  set->m_addedLatency = chain.latency + (r.zeroLatency ? 0u : uint32_t(maxBlock));
  return set;
}

void CFIRFilterSet::reset() {
  for (int32_t k = 0; k < m_channels; ++k) {
    if (m_convolvers[k]) m_convolvers[k]->reset();
    if (m_direct[k]) m_direct[k]->resetPending = 1;
    if (m_delayed[k]) m_delayed[k]->reset();
  }
}

void CFIRFilterSet::process(int32_t k, const double* in, double* out, uint32_t n,
                            uint32_t keptParity) {
  // An odd block (never at an oversampled rate) is computed whole: a decimator with a delay
  // reads its last sample in the next block.
  if (m_delayed[k] && m_decimating && (n & 1u) == 0) {
    m_delayed[k]->processDecimated(in, out, int32_t(n), keptParity);
  } else if (m_delayed[k]) {
    m_delayed[k]->process(in, out, int32_t(n));
  } else if (m_convolvers[k]) {
    m_convolvers[k]->processAll(in, out, int32_t(n));
    if (m_direct[k]) m_direct[k]->run(in, out, n, true);
  } else if (m_direct[k]) {
    m_direct[k]->run(in, out, n, false);
  }
}

CFIRBuildSlot::~CFIRBuildSlot() {
  poolDelete(result);
  poolDelete(retired);
}

void CFIRBuildSlot::build() {
  poolDelete(retired);
  retired = nullptr;
  poolDelete(result);
  result = CFIRFilterSet::build(request, names);
}

}  // namespace zun
