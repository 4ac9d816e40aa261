// The render loop: host events, chunks of at most 512 frames, the hand-over from the
// other threads, host buffers to pooled 64-bit blocks and back, and the one-frame pass
// with silent input that activation runs.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "CAudioBuffer.h"
#include "CAudioInterfaceBase.h"
#include "CAudioParamCollector.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessLink.h"
#include "CAudioVizCollector.h"
#include "CAudioWrapper.h"
#include "CAudioWrapperNoise.h"
#include "CModNode.h"
#include "private/CDenormalGuard.h"

namespace zun {

// --- Events ------------------------------------------------------------------------------------

void CAudioWrapper::queueEvent(const CAudioWrapperEvent& event) {
  CSpinLockGuard guard(eventLock);
  queuedEvents->add(event);
}

void CAudioWrapper::sortEvents() {
  // The host side's array becomes the render side's; each array has one owner at a time.
  // While the host side adds to it the events stay for the next block.
  if (eventLock.tryLock()) {
    std::swap(events, queuedEvents);
    queuedEvents->clear();
    eventLock.unlock();
  }
  CAudioWrapperEvent* first = events->begin();
  // A frame before the block start counts as the block start, so no chunk can be negative.
  for (CAudioWrapperEvent* e = first; e != events->end(); ++e)
    if (e->frame < 0) e->frame = 0;
  std::sort(first, events->end(), [](const CAudioWrapperEvent& a, const CAudioWrapperEvent& b) {
    return a.frame < b.frame;
  });
  eventCursor = 0;
  blockPosition = 0;
}

void CAudioWrapper::deliverEvent(const CAudioWrapperEvent& event) {
  if (event.type == CAudioWrapperEvent::kMidi)
    onMidiEvent(&event);
  else if (event.type == CAudioWrapperEvent::kParam)
    onParamEvent(&event);
}

bool CAudioWrapper::dispatchDueEvents(int32_t& chunk) {
  bool delivered = false;
  while (eventCursor < events->count()) {
    const CAudioWrapperEvent& e = events->begin()[eventCursor];
    if (e.frame <= blockPosition) {
      deliverEvent(e);
      ++eventCursor;
      delivered = true;
      continue;
    }
    chunk = std::min(chunk, e.frame - blockPosition);
    break;
  }
  return delivered;
}

void CAudioWrapper::onMidiEvent(const CAudioWrapperEvent*) {}

void CAudioWrapper::onParamEvent(const CAudioWrapperEvent* event) {
  if (!extParamList) return;
  CAudioExtParam* ext = extParamList->at(event->param.index);
  if (ext) ext->setNormalizedValue(event->param.value);
}

// --- Formats ----------------------------------------------------------------------------------

bool CAudioWrapper::setInputFormat(int32_t mainChannels, bool mainIs64, bool mainInterleaved,
                                   int32_t sidechainChannels, bool scIs64, bool scInterleaved) {
  if (mainChannels < 0 || sidechainChannels < 0 ||
      mainChannels + sidechainChannels > kMaxInputChannels)
    return false;
  mainInputIs64 = mainIs64;
  mainInputInterleaved = mainInterleaved;
  sidechainIs64 = scIs64;
  sidechainInterleaved = scInterleaved;
  // Without an environment (start-up failed) nothing renders; the counts only size the
  // silence written.
  CSpinLock unused;
  CSpinLockGuard guard(env ? env->spinLock : unused);
  if (inputChannelCount != mainChannels + sidechainChannels ||
      sidechainChannelCount != sidechainChannels) {
    inputChannelCount = mainChannels + sidechainChannels;
    sidechainChannelCount = sidechainChannels;
    ioFormatChanged = 1;
  }
  return true;
}

bool CAudioWrapper::setOutputFormat(int32_t channels, bool is64, bool interleaved) {
  if (channels < 0 || channels > kMaxOutputChannels) return false;
  outputIs64 = is64;
  outputInterleaved = interleaved;
  CSpinLock unused;
  CSpinLockGuard guard(env ? env->spinLock : unused);
  if (outputChannelCount != channels) {
    outputChannelCount = channels;
    ioFormatChanged = 1;
  }
  return true;
}

void CAudioWrapper::applyInputFormat() {
  int32_t channels = 0;
  double rate = 44100.0;
  {
    CSpinLockGuard guard(env->spinLock);
    if (!ioFormatChanged) return;
    ioFormatChanged = 0;
    channels = inputChannelCount;
    rate = env->sampleRate;
  }
  interfaceBase->sendUpdateIoChannelCounts(kParamAllClients);
  CAudioChannelDesc d[kAudioMaxLinkChannels];
  const int32_t n = std::min<int32_t>(channels, kAudioMaxLinkChannels);
  for (int32_t i = 0; i < n; ++i) d[i] = {uint32_t(i), 0u, 0u};
  inputLink->setFormat(d, n, rate);
}

// --- Hand-over ----------------------------------------------------------------------------------

void CAudioWrapper::syncChunk(bool first, int32_t chunk) {
  CAudioVizCollector* viz = processContext.vizCollector;
  CAudioVizCollector::CLocalChangeList* pending = nullptr;
  bool namesChanged = false;
  // The render thread does not wait for the spin lock: held elsewhere, the hand-over
  // waits for the next block.
  if (first && env->spinLock.tryLock()) {
    env->chunkEndTime = env->clock + double(chunk) / env->sampleRate;
    env->vizRate = env->requestedVizRate;
    if (viz->slotManager()) namesChanged = viz->takeSlotNamesChanged();
    pending = viz->takePendingLocalChanges();
    env->spinLock.unlock();
  }
  if (first) viz->onRenderChunk(pending, namesChanged);
  processContext.collector->tryApplyPendingChanges();
}

// --- Buffers ------------------------------------------------------------------------------------

namespace {

// A NaN or infinity from the host would stay in every filter and envelope it reaches
// until a reset: such samples are taken as silence.
void zeroNonFinite(double* block, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    const double v = block[i];
    block[i] = std::fabs(v) <= DBL_MAX ? v : 0.0;
  }
}

}  // namespace

void CAudioWrapper::convertInput(const void* const* buffers, int32_t frames, int32_t offset,
                                 bool interleaved, bool is64, int32_t firstChannel, int32_t count) {
  CAudioBufferPool* pool = processContext.pool;
  for (int32_t ch = 0; ch < count; ++ch) {
    CAudioLinkChannel* slot = inputLink->channelById(uint32_t(firstChannel + ch));
    if (!slot) continue;
    double* block = pool->alloc(size_t(frames) * sizeof(double));
    if (!block) {
      slot->ch.buffer = nullptr;
      continue;
    }
    const void* src = buffers ? buffers[interleaved ? 0 : ch] : nullptr;
    if (!src) {
      if (useDenorm)
        fillNoiseFloor(&noiseState, block, frames);
      else
        std::memset(block, 0, size_t(frames) * sizeof(double));
    } else if (!interleaved || count == 1) {
      if (is64) {
        const double* s = static_cast<const double*>(src) + offset;
        if (useDenorm)
          addNoiseFloor(&noiseState, s, block, frames);
        else
          std::memcpy(block, s, size_t(frames) * sizeof(double));
      } else {
        const float* s = static_cast<const float*>(src) + offset;
        if (useDenorm)
          addNoiseFloorFloat(&noiseState, s, block, frames);
        else
          for (int32_t i = 0; i < frames; ++i) block[i] = double(s[i]);
      }
    } else {
      const size_t stride = size_t(count);
      if (is64) {
        const double* s = static_cast<const double*>(src);
        for (int32_t i = 0; i < frames; ++i) block[i] = s[size_t(offset + i) * stride + size_t(ch)];
      } else {
        const float* s = static_cast<const float*>(src);
        for (int32_t i = 0; i < frames; ++i)
          block[i] = double(s[size_t(offset + i) * stride + size_t(ch)]);
      }
      if (useDenorm) addNoiseFloor(&noiseState, block, block, frames);
    }
    if (src) zeroNonFinite(block, frames);
    slot->ch.buffer = block;
  }
  inputLink->frames = uint32_t(frames);
}

namespace {

void zeroFrames(void* const* outputs, int32_t channels, bool interleaved, bool is64, int32_t ch,
                int32_t from, int32_t to) {
  if (!outputs || from >= to) return;
  if (!interleaved) {
    void* dst = outputs[ch];
    if (!dst) return;
    if (is64)
      std::memset(static_cast<double*>(dst) + from, 0, size_t(to - from) * sizeof(double));
    else
      std::memset(static_cast<float*>(dst) + from, 0, size_t(to - from) * sizeof(float));
    return;
  }
  void* dst = outputs[0];
  if (!dst) return;
  for (int32_t i = from; i < to; ++i) {
    const size_t at = size_t(i) * size_t(channels) + size_t(ch);
    if (is64)
      static_cast<double*>(dst)[at] = 0.0;
    else
      static_cast<float*>(dst)[at] = 0.0f;
  }
}

}  // namespace

void CAudioWrapper::convertOutput(void* const* outputs, int32_t frames, int32_t offset,
                                  int32_t channels) {
  int32_t filled[kMaxOutputChannels] = {};
  modOutput->prepareInputs();
  if (CAudioProcessPort* port = modOutput->port0()) {
    for (uint32_t k = 0; k < port->channelCount; ++k) {
      const uint32_t ch = port->channels[k].ch.slot;
      if (ch >= uint32_t(channels)) continue;
      const double* src = port->sources[k] ? port->sources[k]->buffer : nullptr;
      const int32_t n = std::min<int32_t>(frames - filled[ch], int32_t(modOutput->frames()));
      if (!src || n <= 0 || !outputs) continue;
      const int32_t at = offset + filled[ch];
      if (!outputInterleaved) {
        void* dst = outputs[ch];
        if (dst) {
          if (outputIs64)
            std::memcpy(static_cast<double*>(dst) + at, src, size_t(n) * sizeof(double));
          else
            for (int32_t i = 0; i < n; ++i) static_cast<float*>(dst)[at + i] = float(src[i]);
        }
      } else if (outputs[0]) {
        for (int32_t i = 0; i < n; ++i) {
          const size_t pos = size_t(at + i) * size_t(channels) + ch;
          if (outputIs64)
            static_cast<double*>(outputs[0])[pos] = src[i];
          else
            static_cast<float*>(outputs[0])[pos] = float(src[i]);
        }
      }
      filled[ch] += n;
    }
  }
  modOutput->releaseInputs();
  for (int32_t ch = 0; ch < channels; ++ch)
    zeroFrames(outputs, channels, outputInterleaved, outputIs64, ch, offset + filled[ch],
               offset + frames);
}

// --- The block ----------------------------------------------------------------------------------

namespace {
std::atomic<uint64_t> g_threadSerials{0};
// In the library's static block: the render thread's first look allocates nothing.
__attribute__((tls_model("initial-exec"))) thread_local uint64_t t_threadSerial = 0;
}  // namespace

uint64_t CAudioWrapper::threadSerial() {
  if (t_threadSerial == 0) t_threadSerial = g_threadSerials.fetch_add(1, std::memory_order_relaxed) + 1;
  return t_threadSerial;
}

void CAudioWrapper::process(const void* const* inputs, void* const* outputs, int32_t frames) {
  CDenormalGuard denormals;
  // A pool class the other threads emptied is served from its render reserve.
  CZunMemAllocator::CRenderThreadMark renderThread;
  renderThreadSerial.store(threadSerial(), std::memory_order_relaxed);
  if (frames < 0) frames = 0;
  CRenderSection section(&renderMutex, true);
  // The counts and the rate the other threads may change, as they stand for this block
  // (as they stood for the last one while another thread holds the lock).
  CRenderFormat format;
  bool fresh = false;
  if (!env || env->spinLock.tryLock()) {
    format = {inputChannelCount, sidechainChannelCount, outputChannelCount,
              env ? env->sampleRate : 44100.0};
    if (env) env->spinLock.unlock();
    fresh = true;
  }
  if (!initOk || !section.held()) {
    // No graph to run, or activation in progress (which owns the render side's copy):
    // silence, and the block's events go.
    const int32_t outChannels =
        fresh ? format.outChannels : silentOutChannels.load(std::memory_order_relaxed);
    for (int32_t ch = 0; ch < outChannels; ++ch)
      zeroFrames(outputs, outChannels, outputInterleaved, outputIs64, ch, 0, frames);
    if (eventLock.tryLock()) {
      queuedEvents->clear();
      eventLock.unlock();
    }
    return;
  }
  if (fresh) {
    renderFormat = format;
    silentOutChannels.store(format.outChannels, std::memory_order_relaxed);
  }
  const int32_t inChannels = renderFormat.inChannels, sideChannels = renderFormat.sideChannels,
                outChannels = renderFormat.outChannels;
  const double rate = renderFormat.rate;
  const int32_t latencyBefore = env->latency;
  sortEvents();
  // The detectors read the noise floor at a signal's onset: every first block after a start
  // or a reset takes up the noise where the instance's very first block did, so a reset unit
  // renders as it did fresh.
  if (env->unrendered) {
    if (!noiseRestartSet) {
      noiseRestart = noiseState;
      noiseRestartSet = 1;
    } else {
      noiseState = noiseRestart;
    }
  }
  int32_t remaining = frames;
  int32_t offset = 0;
  bool first = true;
  while (remaining > 0) {
    int32_t chunk = std::min(remaining, kMaxChunk);
    const bool delivered = dispatchDueEvents(chunk);
    if (delivered || first) {
      syncChunk(first, chunk);
      first = false;
    }
    convertInput(inputs, chunk, offset, mainInputInterleaved, mainInputIs64, 0,
                 inChannels - sideChannels);
    if (sideChannels > 0)
      convertInput(sidechainBuffers, chunk, offset, sidechainInterleaved, sidechainIs64,
                   inChannels - sideChannels, sideChannels);
    env->chunkFrames = uint32_t(chunk);
    mainProcess->process();
    env->unrendered.store(0, std::memory_order_relaxed);
    convertOutput(outputs, chunk, offset, outChannels);
    blockPosition += chunk;
    env->clock += double(chunk) / rate;
    offset += chunk;
    remaining -= chunk;
  }
  if (env->latency != latencyBefore) latencyPending.store(1);
  if (latencyPending.load(std::memory_order_relaxed) != 0) requestLatencyAnnouncement();
  events->clear();
}

void CAudioWrapper::processSilentFrame() {
  applyInputFormat();
  {
    CSpinLockGuard guard(env->spinLock);
    renderFormat = {inputChannelCount, sidechainChannelCount, outputChannelCount,
                    env->sampleRate};
  }
  silentOutChannels.store(renderFormat.outChannels, std::memory_order_relaxed);
  const int32_t inChannels = renderFormat.inChannels;
  const double rate = renderFormat.rate;
  const int32_t latencyBefore = env->latency;
  sortEvents();
  int32_t chunk = 1;
  dispatchDueEvents(chunk);
  syncChunk(true, 1);
  CAudioBufferPool* pool = processContext.pool;
  const int32_t n = std::min<int32_t>(inChannels, kAudioMaxLinkChannels);
  for (int32_t ch = 0; ch < n; ++ch) {
    CAudioLinkChannel* slot = inputLink->channelById(uint32_t(ch));
    if (!slot) continue;
    double* block = pool->alloc(sizeof(double));
    if (block) block[0] = 0.0;
    slot->ch.buffer = block;
  }
  inputLink->frames = 1;
  env->chunkFrames = 1;
  // Off the render thread: what the pass changes is built in it.
  env->buildsInPlace.store(1, std::memory_order_relaxed);
  mainProcess->process();
  modOutput->prepareInputs();
  modOutput->releaseInputs();
  env->buildsInPlace.store(0, std::memory_order_relaxed);
  env->clock += 1.0 / rate;
  if (env->latency != latencyBefore) latencyPending.store(1);
  if (latencyPending.load(std::memory_order_relaxed) != 0) requestLatencyAnnouncement();
  events->clear();
}

}  // namespace zun
