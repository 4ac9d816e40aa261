#include "CLevelMeterListener.h"

#include <cmath>

#include "Application.h"
#include "CAudioVizData.h"
#include "CClassRegistration.h"
#include "CLevelMeterListenerOwner.h"
#include "CParamGroupSelector.h"
#include "CValueList.h"
#include "CValueListAudio.h"
#include "CVizExchange.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CLevelMeterListener";

// Values combined per call: eight inline, more only for wide meters.
using CValues = CArray<double, 8>;

}  // namespace

CLevelMeterListener::CLevelMeterListener() = default;

CLevelMeterListener::~CLevelMeterListener() = default;

CObject* CLevelMeterListener::create() {
  return poolNew<CLevelMeterListener>();
}

void CLevelMeterListener::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CLevelMeterListener, kPath> r(info);
  r.handler<&CLevelMeterListener::onAudioChannelsListUpdate>("audio-channels-list-update");
  r.handler<&CLevelMeterListener::onGroupPerChannelListUpdate>("group-per-channel-list-update");
  r.handler<&CLevelMeterListener::onUpdateTimer>("update-timer");
}

double CLevelMeterListener::toDb(double x) {
  return std::log(std::fabs(x) + 1e-15) * 8.685889638065037;
}

double CLevelMeterListener::now() {
  return CComponent::secondsSinceStart();
}

void CLevelMeterListener::dropError(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

CError* CLevelMeterListener::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked(&m_owner, CString("^")))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_groupSelector.init(this, CString(), CString(), nullptr, CString("group-selector"));
  m_groupSelector.reportMissing = true;
  m_floor = 0.0;
  m_bandCountLocked = false;
  m_ignoreAllChannelMeters = getAttrBool("is-ignore-all-channel-meters");
  m_rawMode = getAttrBool("is-raw-mode");
  m_initBandCount = getAttrInt("init-band-count");
  if (m_initBandCount < 0) m_initBandCount = 0;
  if (m_initBandCount > int32_t(kMaxIndex)) m_initBandCount = int32_t(kMaxIndex);
  m_vizName = getAttrString("viz-name");
  if (m_vizName.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CLevelMeterListener_init_NoVizName Visual object name is "
                                "not defined."));
  m_exchange.init(this, CString("ui.viz-exchange"), CString(), nullptr, CString());
  m_exchange.reportMissing = true;
  if (CVizExchange* x = m_exchange.resolve()) x->addListener(this, m_vizName, -1, -1, -1);
  m_inactiveTimeout = getAttrDouble("inactive-timeout");
  if (!std::isfinite(m_inactiveTimeout)) m_inactiveTimeout = 0.0;
  if (!(m_inactiveTimeout > 0.01)) return nullptr;
  CAttrMap params;
  params.findOrInsert("interval")->value.setDouble(m_inactiveTimeout);
  CObject* timer = nullptr;
  if (CError* e = createChild(&timer, getAttrString("interval-timer-tag"), CString("update-timer"),
                              true, &params, nullptr))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_timer = timer;
  listenObject(timer->getFullName(), CString("tick"), CString("update-timer"));
  return nullptr;
}

CError* CLevelMeterListener::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_groupPerChannelValues.init(this, CString(".group-per-channel-values"),
                               CString("group-per-channel-list-update"), nullptr, CString());
  m_groupPerChannelValues.listen(CString("values-changed"), CString("group-per-channel-list-update"));
  return nullptr;
}

void CLevelMeterListener::detach() {
  if (CVizExchange* x = m_exchange.resolve()) x->removeListener(this, m_vizName);
  CObject::detach();
}

int32_t CLevelMeterListener::currentGroup() {
  CParamGroupSelector* s = m_groupSelector.resolve();
  return s ? s->getGroupIndex() : 0;
}

// --- Owner ------------------------------------------------------------------------------------

void CLevelMeterListener::setOwner(int32_t index, CValueList* channelList, CValueList* labelList) {
  m_ownerIndex = index;
  if (channelList) {
    m_channelList = channelList;
    listenObject(channelList->getFullName(), CString("values-changed"),
                 CString("audio-channels-list-update"));
  }
  if (labelList) {
    m_labelList = labelList;
    listenObject(labelList->getFullName(), CString("values-changed"),
                 CString("audio-channels-list-update"));
  }
  if (m_channelList || m_labelList || m_initBandCount >= 1) onVizInactive();
}

void CLevelMeterListener::setFrozen(bool frozen) {
  if (frozen == m_frozen) return;
  m_frozen = frozen;
  if (!frozen) onVizInactive();
}

void CLevelMeterListener::setChannelCount(int32_t count) {
  if (count < 0) count = 0;
  const int32_t old = channelLevel.count();
  if (count == old) return;
  channelHasData.setCount(count);
  channelTime.setCount(count);
  channelPeak.setCount(count);
  channelLevel.setCount(count);
  for (int32_t c = old; c < count; ++c) {
    channelHasData[c] = 0;
    channelTime[c] = 0.0;
    channelPeak[c] = channelLevel[c] = toDb(m_floor);
  }
  while (channelBandPeaks.count() > count) {
    const int32_t last = channelBandPeaks.count() - 1;
    poolDelete(channelBandPeaks[last]);
    poolDelete(channelBandLevels[last]);
    channelBandPeaks.setCount(last);
    channelBandLevels.setCount(last);
  }
  while (channelBandPeaks.count() < count) {
    channelBandPeaks.add(poolNew<CArray<double>>());
    channelBandLevels.add(poolNew<CArray<double>>());
  }
  if (m_owner) {
    m_owner->layoutChanged = true;
    m_owner->onChannelCountChanged(m_ownerIndex);
  }
}

void CLevelMeterListener::setBandCount(int32_t count, bool lock) {
  if (count < 0) count = 0;
  if (count > int32_t(kMaxIndex)) count = int32_t(kMaxIndex);
  const int32_t old = bandLevel.count();
  bandHasData.setCount(count);
  bandTime.setCount(count);
  bandLevel.setCount(count);
  bandPeak.setCount(count);
  for (int32_t b = old; b < count; ++b) {
    bandHasData[b] = 0;
    bandTime[b] = 0.0;
    bandLevel[b] = bandPeak[b] = m_floor;
  }
  const int32_t flags = bandChanged.count();
  bandChanged.setCount(count);
  for (int32_t b = flags; b < count; ++b) bandChanged[b] = 1;
  if (lock) {
    m_initBandCount = count;
    m_bandCountLocked = true;
  }
  if (m_owner) m_owner->layoutChanged = true;
}

void CLevelMeterListener::markBandChanged(int32_t band) {
  if (band < 0) return;
  const int32_t old = bandChanged.count();
  if (band >= old) {
    bandChanged.setCount(band + 1);
    for (int32_t b = old; b <= band; ++b) bandChanged[b] = 0;
  }
  bandChanged[band] = 1;
}

void CLevelMeterListener::resetLevels() {
  for (int32_t b = 0; b < bandLevel.count(); ++b) {
    bandPeak[b] = bandLevel[b] = m_floor;
    bandHasData[b] = 0;
  }
  for (int32_t b = 0; b < bandChanged.count(); ++b) bandChanged[b] = 0;
  for (int32_t c = 0; c < channelBandPeaks.count(); ++c) {
    channelBandPeaks[c]->clear();
    channelBandLevels[c]->clear();
  }
}

// --- Records ----------------------------------------------------------------------------------

void CLevelMeterListener::onVizData(const CString& vizName, CAudioVizData* record) {
  if (m_frozen || !record) return;
  if (vizName.length() != m_vizName.length() || vizName != m_vizName) return;
  auto* meter = dynamic_cast<CAudioVizDataMeter*>(record);
  if (!meter) return;
  // Indices come from the audio side: beyond any real meter they are damage.
  if (meter->channelIndex >= kMaxIndex || meter->bandIndex >= kMaxIndex) return;
  if (int32_t(meter->groupIndex) != currentGroup()) {
    if (m_ignoreAllChannelMeters) return;
    if (!m_owner || !m_owner->isAlwaysShowAllChannels()) return;
  }
  int32_t band = int32_t(meter->bandIndex);
  if (m_owner && m_owner->acceptedBand >= 0) {
    if (band != m_owner->acceptedBand) return;
    band = 0;
  }
  const int32_t recordChannel = int32_t(meter->channelIndex);
  CString id;
  if (m_channelList) {
    id = CValueListAudio::channelText(recordChannel);
    setChannelCount(m_channelList->items().count());
  } else {
    const int32_t n = channelLevel.count();
    setChannelCount(n > recordChannel + 1 ? n : recordChannel + 1);
  }
  const double t = now();
  const int32_t count = channelLevel.count();
  if (count == 0) return;
  for (int32_t c = 0; c < count; ++c) {
    const bool matches = m_channelList ? (c < m_channelList->items().count() &&
                                          m_channelList->items().at(c) == id)
                                       : c == recordChannel;
    if (!matches) continue;
    if (m_rawMode) {
      if (m_owner && m_ownerIndex >= 0)
        m_owner->onChannelLevelPair(m_ownerIndex, c, meter->time, meter->level, meter->peak);
      return;
    }
    CArray<double>& peaks = *channelBandPeaks[c];
    CArray<double>& levels = *channelBandLevels[c];
    for (int32_t b = peaks.count(); b <= band; ++b) {
      peaks.add(0.0);
      levels.add(0.0);
    }
    if (band >= bandLevel.count()) {
      if (m_bandCountLocked) continue;
      setBandCount(band + 1, false);
    }
    peaks[band] = meter->peak;
    levels[band] = meter->level;
    markBandChanged(band);
    channelHasData[c] = 1;
    channelTime[c] = t;
    bandHasData[band] = 1;
    bandTime[band] = t;
    double peak = 0.0, level = 0.0;
    if (getChannelValues(c, &peak, &level)) {
      const bool raw = m_owner && m_owner->isRawData();
      channelPeak[c] = raw ? peak : toDb(peak);
      channelLevel[c] = raw ? level : toDb(level);
    }
    if (m_owner && m_ownerIndex >= 0) m_owner->onChannelLevel(m_ownerIndex, c, meter->time);
    updateBandValues(meter->time);
    if (m_owner && m_ownerIndex >= 0) dropError(m_owner->onChannelsChanged());
    return;
  }
}

bool CLevelMeterListener::combineValues(const double* values, int32_t count, double* out,
                                        int32_t mode) const {
  if (count <= 0) {
    *out = m_floor;
    return false;
  }
  double r = 0.0;
  switch (mode) {
    case CLevelMeterListenerOwner::kSum:
    case CLevelMeterListenerOwner::kAvg:
      for (int32_t i = 0; i < count; ++i) r += values[i];
      if (mode == CLevelMeterListenerOwner::kAvg) r /= count;
      break;
    case CLevelMeterListenerOwner::kMax:
      r = -1e15;
      for (int32_t i = 0; i < count; ++i)
        if (values[i] > r) r = values[i];
      break;
    case CLevelMeterListenerOwner::kMin:
      r = 1e15;
      for (int32_t i = 0; i < count; ++i)
        if (values[i] < r) r = values[i];
      break;
    case CLevelMeterListenerOwner::kRms:
      for (int32_t i = 0; i < count; ++i) r += values[i] * values[i];
      r = std::sqrt(r / count);
      break;
    default:
      r = 0.0;
  }
  *out = r;
  return true;
}

bool CLevelMeterListener::combinePair(const CValues& peaks, const CValues& levels, double* peak,
                                      double* level) const {
  const int32_t peakMode = m_owner ? m_owner->peakMode : CLevelMeterListenerOwner::kMax;
  const int32_t levelMode = m_owner ? m_owner->levelMode : CLevelMeterListenerOwner::kSum;
  if (!combineValues(peaks.data(), peaks.count(), peak, peakMode)) return false;
  return combineValues(levels.data(), levels.count(), level, levelMode);
}

bool CLevelMeterListener::getChannelValues(int32_t channel, double* peak, double* level) {
  *peak = *level = m_floor;
  if (channel < 0 || channel >= channelHasData.count() || !channelHasData[channel]) return false;
  const CArray<double>& peaks = *channelBandPeaks[channel];
  const CArray<double>& levels = *channelBandLevels[channel];
  CValues p, l;
  for (int32_t b = 0; b < peaks.count() && b < bandLevel.count(); ++b) {
    if (!bandHasData[b]) continue;
    p.add(peaks[b]);
    l.add(levels[b]);
  }
  return combinePair(p, l, peak, level);
}

bool CLevelMeterListener::getBandValues(int32_t band, double* peak, double* level) {
  *peak = *level = m_floor;
  if (band < 0 || band >= bandLevel.count() || !bandHasData[band]) return false;
  CValues p, l;
  for (int32_t c = 0; c < channelHasData.count(); ++c) {
    if (!channelHasData[c] || channelBandPeaks[c]->count() <= band) continue;
    p.add((*channelBandPeaks[c])[band]);
    l.add((*channelBandLevels[c])[band]);
  }
  return combinePair(p, l, peak, level);
}

void CLevelMeterListener::updateBandValues(double time) {
  for (int32_t b = 0; b < bandLevel.count() && b < bandChanged.count(); ++b) {
    if (!bandChanged[b]) continue;
    double peak = 0.0, level = 0.0;
    if (!getBandValues(b, &peak, &level)) continue;
    bandPeak[b] = peak;
    bandLevel[b] = level;
    bandChanged[b] = 0;
    if (m_owner && m_ownerIndex >= 0) m_owner->onChannelValue(m_ownerIndex, b, time);
  }
}

// --- Resets and expiry --------------------------------------------------------------------------

void CLevelMeterListener::onVizInactive() {
  if (m_frozen) return;
  m_bandCountLocked = false;
  for (auto& f : bandHasData) f = 0;
  for (auto& f : channelHasData) f = 0;
  if (m_channelList) setChannelCount(m_channelList->items().count());
  setBandCount(m_initBandCount, false);
  resetLevels();
  if (!m_owner || m_ownerIndex < 0) return;
  if (m_rawMode) {
    m_owner->onChannelLevelPair(m_ownerIndex, -1, 0.0, 0.0, 0.0);
    return;
  }
  m_owner->onChannelLevel(m_ownerIndex, -1, 0.0);
  m_owner->onChannelValue(m_ownerIndex, -1, -1.0);
  dropError(m_owner->onChannelsChanged());
}

CError* CLevelMeterListener::onUpdateTimer() {
  if (m_inactiveTimeout < 0.01) return nullptr;
  CVizExchange* x = m_exchange.resolve();
  if (!x || !x->isRunning()) return nullptr;
  const double t = now();
  bool active = false, expired = false;
  for (int32_t b = 0; b < bandHasData.count(); ++b) {
    if (!bandHasData[b]) continue;
    if (t - bandTime[b] >= m_inactiveTimeout) {
      bandHasData[b] = 0;
      expired = true;
    } else {
      active = true;
    }
  }
  if (!active && expired && m_owner && m_ownerIndex >= 0) {
    m_owner->onChannelValue(m_ownerIndex, -1, -1.0);
    if (CError* e = m_owner->onChannelsChanged()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  active = expired = false;
  for (int32_t c = 0; c < channelHasData.count(); ++c) {
    if (!channelHasData[c]) continue;
    if (t - channelTime[c] >= m_inactiveTimeout) {
      channelHasData[c] = 0;
      expired = true;
    } else {
      active = true;
    }
  }
  if (!active && expired) onVizInactive();
  return nullptr;
}

CError* CLevelMeterListener::onAudioChannelsListUpdate() {
  onVizInactive();
  return nullptr;
}

CError* CLevelMeterListener::onGroupPerChannelListUpdate() {
  CValueList* list = m_groupPerChannelValues.resolve();
  if (!list) return nullptr;
  groupPerChannel.clear();
  for (int32_t i = 0; i < list->items().count(); ++i) {
    const int32_t g = list->items().at(i).toInt(-1);
    if (g >= 0) groupPerChannel.add(g);
  }
  if (m_owner) m_owner->onChannelGroupsChanged();
  if (!m_ignoreAllChannelMeters && m_owner && m_owner->isAlwaysShowAllChannels()) return nullptr;
  const int32_t current = currentGroup();
  bool differs = false;
  for (int32_t c = 0; c < groupPerChannel.count(); ++c) {
    if (groupPerChannel[c] == current) continue;
    differs = true;
    if (c < channelHasData.count()) channelHasData[c] = 0;
  }
  if (differs && m_owner && m_ownerIndex >= 0) m_owner->onChannelValue(m_ownerIndex, -1, 0.0);
  return nullptr;
}

// --- Queries -----------------------------------------------------------------------------------

bool CLevelMeterListener::getChannelLevel(int32_t channel, bool peak, double* out) {
  if (channel < 0 || channelLevel.count() == 0 || channel >= channelLevel.count()) {
    *out = toDb(m_floor);
    return false;
  }
  *out = peak ? channelPeak[channel] : channelLevel[channel];
  return channel < channelHasData.count() && channelHasData[channel];
}

double CLevelMeterListener::getCombinedLevel(bool peak, int32_t mode) {
  double sum = 0.0;
  int32_t n = 0;
  double best = mode > 0 ? kSilenceDb : -kSilenceDb;
  for (int32_t c = 0; c < channelHasData.count(); ++c) {
    if (!channelHasData[c]) continue;
    const double v = peak ? channelPeak[c] : channelLevel[c];
    ++n;
    sum += v;
    if (mode > 0 ? v > best : v < best) best = v;
  }
  if (n == 0) return kSilenceDb;
  return mode == 0 ? sum / n : best;
}

}  // namespace zun
