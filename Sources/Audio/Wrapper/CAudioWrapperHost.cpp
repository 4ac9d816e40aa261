// What the instance and its host tell each other: gestures, latency, tempo, recording,
// sample rate, track name, offline rendering with its oversampling mode, and the
// editor's window size and scale.

#include <cmath>

#include "CAppData.h"
#include "CAudioBuilder.h"
#include "CAudioInterfaceBase.h"
#include "CAudioParamCollector.h"
#include "CAudioWrapper.h"
#include "CUIScale.h"

namespace zun {

namespace {

// Half away from zero, saturating at the ends of i32 (a stored size may be any number).
int32_t roundHalfAway(double x) {
  const double r = x >= 0.0 ? std::floor(x + 0.5) : -std::floor(0.5 - x);
  if (!(r < 2147483647.0)) return r != r ? 0 : INT32_MAX;
  return r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

// Element e of group 0 by the storage's reading rule.
double elementValue(const CAudioParam* p, int32_t e) {
  const double* v = p->values().readElement(0, e);
  return v ? v[0] : 0.0;
}

}  // namespace

// --- Gestures ------------------------------------------------------------------------------------

void CAudioWrapper::beginParamGesture(CAudioParam* param, uint32_t group, uint32_t element) {
  auto* byParam = hostIndexMap.find(param);
  if (!byParam || !initialised.load()) return;
  auto* index = byParam->value.find(int32_t((element << 8) | group));
  if (index) hostBeginGesture(uint32_t(index->value));
}

void CAudioWrapper::endParamGesture(CAudioParam* param, uint32_t group, uint32_t element) {
  auto* byParam = hostIndexMap.find(param);
  if (!byParam || !initialised.load()) return;
  auto* index = byParam->value.find(int32_t((element << 8) | group));
  if (index) hostEndGesture(uint32_t(index->value));
}

// --- Latency -------------------------------------------------------------------------------------

// Runs an instance's latency announcement on the builder's thread: the parameter it sets
// and the host's listeners take locks the render thread must not.
struct CAudioWrapperLatencyJob final : CAudioBuildJob {
  CAudioWrapper* owner = nullptr;
  void build() override { owner->announceLatency(); }
};

void CAudioWrapper::startLatencyAnnouncements() {
  latencyJob = poolNew<CAudioWrapperLatencyJob>();
  latencyJob->owner = this;
}

void CAudioWrapper::endLatencyAnnouncements() {
  if (!latencyJob) return;
  // A posted announcement ends first.
  CAudioBuilder::waitSharedIdle();
  poolDelete(latencyJob);
  latencyJob = nullptr;
}

void CAudioWrapper::requestLatencyAnnouncement() {
  CAudioBuilder* builder = latencyJob ? CAudioBuilder::forOwner(env) : nullptr;
  if (!builder) {
    announceLatency();
    return;
  }
  // A posted one announces what is set by now; what comes later is asked for again by the
  // next block.
  if (latencyJob->markPosted()) builder->post(latencyJob);
}

void CAudioWrapper::announceLatency() {
  if (latencyPending.exchange(0) != 0) onLatencyChanged();
  notifyLatency();
}

void CAudioWrapper::onLatencyChanged() {
  latencyChanged.store(1);
  latencyAcknowledged.store(0);
  if (hostLatencyChange) hostLatencyChange->setValue(0, nullptr, nullptr, 1.0);
}

bool CAudioWrapper::takeLatencyChanged() {
  return latencyChanged.exchange(0) != 0;
}

void CAudioWrapper::acknowledgeLatencyChange() {
  if (latencyAcknowledged.exchange(1) != 0) return;
  latencyChanged.store(0);
  if (hostLatencyChange) hostLatencyChange->setValue(0, nullptr, nullptr, 0.0);
}

// --- Host context -------------------------------------------------------------------------------

void CAudioWrapper::setHostTempo(double bpm) {
  if (!useHostBpm || bpm == lastHostTempo) return;
  lastHostTempo = bpm;
  if (hostBpm) hostBpm->setValue(0, nullptr, nullptr, bpm);
}

void CAudioWrapper::setHostRecording(bool on) {
  if (!useHostRecording || uint8_t(on) == lastHostRecording) return;
  lastHostRecording = on;
  if (hostRec) hostRec->setValue(0, nullptr, nullptr, on ? 1.0 : 0.0);
}

void CAudioWrapper::setSampleRate(double rate) {
  if (!env) return;
  {
    CSpinLockGuard guard(env->spinLock);
    if (rate == env->sampleRate) return;
    env->sampleRate = rate;
    ioFormatChanged = 1;
  }
  if (interfaceBase) interfaceBase->sendUpdateSampleRate(kParamAllClients);
}

void CAudioWrapper::setMaxFrames(uint32_t frames) {
  // Set while the instance is not initialised: no block renders meanwhile.
  if (!env) return;
  env->blockFrames = frames < uint32_t(kMaxChunk) ? frames : uint32_t(kMaxChunk);
}

void CAudioWrapper::setTrackName(const CString& name) {
  if (!hostTrackName) return;
  CAudioParamLock lock(hostTrackName, nullptr);
  if (hostTrackName->getString(0, 0) == name) return;
  hostTrackName->setString(0, 0, name, this, &lock, nullptr);
}

void CAudioWrapper::setOffline(bool on) {
  if (uint8_t(on) == offline) return;
  offline = on;
  if (env) env->offline.store(on ? 1 : 0, std::memory_order_relaxed);
  if (hostOffline) hostOffline->setValue(0, nullptr, nullptr, on ? 1.0 : 0.0);
  updateOversamplingMode(on);
}

void CAudioWrapper::updateOversamplingMode(bool isOffline) {
  int32_t mode = 0;
  if (isOffline) {
    int32_t level =
        CAppData::readString(CAppData::group(), CString("oversampling-level"), CString("1"))
            .trim()
            .toInt(1);
    const double rate = getSampleRate();
    if (rate < 72000.0)
      ++level;
    else if (rate >= 144000.0)
      --level;
    level = level < 0 ? 0 : (level > 3 ? 3 : level);
    const CString force =
        CAppData::readString(CAppData::local(), CString("force-auto-oversampling"), CString("0"))
            .trim();
    const bool forced = force == CString("1") || force == CString("true");
    mode = forced ? -level : level;
  } else {
    mode = autoOversamplingRtMode - 1;
  }
  if (mode == oversamplingMode) return;
  oversamplingMode = mode;
  if (hostOversamplingMode) hostOversamplingMode->setValue(0, nullptr, nullptr, double(mode));
}

// --- Window size ---------------------------------------------------------------------------------

// The editor lays its views out by the same reading, so the window and the view agree.
double CAudioWrapper::getUIScale() {
  return CUIScale::read();
}

bool CAudioWrapper::getMinWindowSize(int32_t& width, int32_t& height) {
  if (!project) return false;
  const int32_t w = project->getAttrInt("min-window-width");
  const int32_t h = project->getAttrInt("min-window-height");
  if (w < 1 || h < 1) return false;
  width = roundHalfAway(w * uiScale);
  height = roundHalfAway(h * uiScale);
  return true;
}

void CAudioWrapper::updateWindowSize() {
  uiScale = getUIScale();
  double baseWidth = 400.0, baseHeight = 300.0;
  if (mainWindowSize) {
    CAudioParamLock lock(mainWindowSize, nullptr);
    if (mainWindowSize->values().hasFormat()) {
      baseWidth = elementValue(mainWindowSize, 0);
      baseHeight = elementValue(mainWindowSize, 1);
    }
  }
  windowWidth = roundHalfAway(baseWidth * uiScale);
  windowHeight = roundHalfAway(baseHeight * uiScale);
  int32_t minWidth = 0, minHeight = 0;
  if (getMinWindowSize(minWidth, minHeight)) {
    windowWidth = windowWidth > minWidth ? windowWidth : minWidth;
    windowHeight = windowHeight > minHeight ? windowHeight : minHeight;
  }
}

bool CAudioWrapper::applyWindowSizeParam() {
  if (!useWindowResizing || !mainWindowSize) return false;
  int32_t width = 0, height = 0;
  {
    CAudioParamLock lock(mainWindowSize, nullptr);
    if (!mainWindowSize->values().hasFormat()) return false;
    width = roundHalfAway(elementValue(mainWindowSize, 0) * uiScale);
    height = roundHalfAway(elementValue(mainWindowSize, 1) * uiScale);
  }
  int32_t minWidth = 0, minHeight = 0;
  if (getMinWindowSize(minWidth, minHeight)) {
    width = width > minWidth ? width : minWidth;
    height = height > minHeight ? height : minHeight;
  }
  if (width == windowWidth && height == windowHeight) return true;
  windowWidth = width;
  windowHeight = height;
  return initialised.load() ? requestHostWindowSize(width, height) : true;
}

void CAudioWrapper::setWindowSize(int32_t width, int32_t height) {
  if (!useWindowResizing || !mainWindowSize || uiScale <= 0.0) return;
  CAudioParamLock lock(mainWindowSize, nullptr);
  const CAudioParamStorage& s = mainWindowSize->values();
  if (!s.hasFormat() || s.format().dataType != kParamDataFloat) return;
  const double values[2] = {double(roundHalfAway(width / uiScale)),
                            double(roundHalfAway(height / uiScale))};
  CAudioParamChange r;
  r.setFormat(s.format());
  r.group = 0;
  r.first = 0;
  r.count = 2;
  r.truncate = 1;
  r.sender = this;
  r.values = values;
  mainWindowSize->setValues(r, &lock, nullptr);
}

bool CAudioWrapper::requestHostWindowSize(int32_t, int32_t) {
  return false;
}

}  // namespace zun
