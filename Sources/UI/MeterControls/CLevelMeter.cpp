#include "CLevelMeter.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CKnob.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kMeterPath = "Sources/UI/Controls/CLevelMeter";
// A decay time that is no positive number would divide by zero (or root a negative
// number); it counts as this many seconds.
constexpr double kMinPeakTime = 0.001;
const char* const kSlotNames[6] = {"Peak", "PeakRed", "Threshold", "Zone1", "Zone2", "Zone3"};

}  // namespace

CLevelMeter::CLevelMeter() = default;

CLevelMeter::~CLevelMeter() {
  freeDrawItems();
  for (int32_t v = 0; v < 2; ++v) {
    poolDelete(barImages[v]);
    poolDelete(lampImages[v]);
  }
}

CObject* CLevelMeter::create() {
  return poolNew<CLevelMeter>();
}

void CLevelMeter::registerHandlers(CClassInfo* info) {
  CLevelMeterBase::registerHandlers(info);
  CClassRegistration<CLevelMeter, kMeterPath> r(info);
  r.setter<&CLevelMeter::attrIsDensityMode>("is-density-mode");
  r.setter<&CLevelMeter::attrIsFlat>("is-flat");
  r.handler<&CLevelMeter::onMinMaxUpdate>("min-max-update");
  r.dataHandler<&CLevelMeter::onShowRulerChannels>("show-ruler-channels");
}

CError* CLevelMeter::init() {
  if (CError* e = CLevelMeterBase::init()) return ZUN_LOCATION(kMeterPath, e, getFullName());
  rulerChannels.init(this, CString(), CString(), nullptr, CString("ruler-channels"));
  rulerCorrFreqs.init(this, CString(), CString(), nullptr, CString("ruler-corr-freqs"));
  rulerScale.init(this, CString(), CString(), nullptr, CString("ruler-scale"));
  rulerScale.reportMissing = true;
  isRangeValid = false;
  lampOffset = 0;
  paletteStamp = 0.0;
  isDensityMode = isLeftDragged = isRightDragged = isFlat = false;
  rangeMin = 0.0;
  rangeSpan = -1.0;
  zeroPos = zoneRedPos = zoneYellowPos = 0.0;
  lampCount = 1;
  peakTime = 1.0;
  partialLampSize = 0;
  isHalfLampMargin = getAttrBool("is-half-lamp-margin");
  isMinimal = getAttrBool("is-minimal");
  isMirroredZones = getAttrBool("is-mirrored-zones");
  isPeakShown = getAttrBool("is-peak-shown");
  isUpdateRulerScale = getAttrBool("is-update-ruler-scale");
  isVertical = getAttrBool("is-vertical");
  rulerLabelSize = getAttrDouble("ruler-label-size");
  zoneRed = getAttrDouble("zone-red");
  zoneYellow = getAttrDouble("zone-yellow");
  isLampsFromStart = isVertical ? isInverted() : !isInverted();
  isDensityMode = getAttrBool("is-density-mode");
  resetAllLevels();
  replaceImages();
  if (!colorTable) colorTable = poolNew<CViewColorTable>(getFullName());
  for (int32_t i = 0; i < 6; ++i) {
    const CString name(kSlotNames[i]);
    if (i >= colorTable->slotNames.count() || !(colorTable->slotNames.at(i) == name))
      colorTable->setSlotName(i, name);
  }
  return nullptr;
}

void CLevelMeter::replaceImages() {
  for (int32_t v = 0; v < 2; ++v) {
    poolDelete(lampImages[v]);
    poolDelete(barImages[v]);
    lampImages[v] = poolNew<CImageLayerData>();
    barImages[v] = poolNew<CImageLayerData>();
  }
  lampImageWidth = lampImageHeight = 0;
}

void CLevelMeter::resetAllLevels() {
  for (CLevelMeterListener* l : listeners) l->resetLevels();
  onChannelLevel(0, -1, 0.0);
}

CError* CLevelMeter::initChilds() {
  if (CError* e = CLevelMeterBase::initChilds()) return ZUN_LOCATION(kMeterPath, e, getFullName());
  minMax.init(this, CString(), CString(), nullptr, CString("min-max"));
  minMax.reportMissing = true;
  minMax.listen(CString("min-max-update"), CString("min-max-update"));
  readMinMax();
  return nullptr;
}

void CLevelMeter::readMinMax() {
  // Without a range target or a scale to map it through, the range stays not valid:
  // nothing is drawn and no ruler end is written, rather than a scale made up from zeros.
  CMinMax* m = rulerScale.resolve() ? minMax.resolve() : nullptr;
  const double span = m ? m->maximum() - m->minimum() : 0.0;
  rangeMin = m ? m->minimum() : 0.0;
  if (m && std::fabs(span) > kEpsilon * std::fabs(span)) {
    rangeSpan = span;
    isRangeValid = true;
    zeroPos = -rangeMin / span;
    if (isInverted()) zeroPos = 1.0 - zeroPos;
  } else {
    rangeSpan = -1.0;
    isRangeValid = false;
    zeroPos = -0.0001;
  }
  if (isDensityMode) densityHistograms.setCapacity(0);
}

CRulerScale* CLevelMeter::rulerScaleOf() {
  CRuler* r = rulerScale.resolve();
  return r ? &r->scale : nullptr;
}

// --- Parameters ----------------------------------------------------------------------------

void CLevelMeter::onUIParamAttach(CUIParam* param) {
  const CString name = param->getName();
  if (name == CString("ui-param-zone-red"))
    zoneRedParam = param;
  else if (name == CString("ui-param-zone-yellow"))
    zoneYellowParam = param;
  else if (name == CString("ui-param-peaktime"))
    peakTimeParam = param;
  else
    CLevelMeterBase::onUIParamAttach(param);
}

CError* CLevelMeter::onUIParamChange(CUIParam* param, int32_t first, int32_t count) {
  if (CError* e = CLevelMeterBase::onUIParamChange(param, first, count))
    return ZUN_LOCATION(kMeterPath, e, getFullName());
  if (param == peakTimeParam) {
    peakTime = param->getValue(0, -1).v[0];
  } else if (param == zoneRedParam || param == zoneYellowParam) {
    (param == zoneRedParam ? zoneRed : zoneYellow) = param->getValue(0, -1).v[0];
    layoutChanged = true;
    invalidate();
  }
  return nullptr;
}

CError* CLevelMeter::onChannelsChanged() {
  if (CError* e = CLevelMeterBase::onChannelsChanged()) return ZUN_LOCATION(kMeterPath, e, getFullName());
  invalidate();
  return nullptr;
}

// --- Density intake ------------------------------------------------------------------------

double CLevelMeter::effectivePeakTime() const {
  return std::isfinite(peakTime) && peakTime > 0.0 ? peakTime : kMinPeakTime;
}

void CLevelMeter::resetDensity() {
  channelTimeSteps.clear();
  channelTimes.clear();
  channelDensityLevels.clear();
  densityHistograms.setCapacity(0);
  invalidate();
}

void CLevelMeter::onChannelValue(int32_t listenerIndex, int32_t band, double time) {
  if (!isDensityMode || !isMultibandDisplay()) return;
  if (band < 0) return resetDensity();
  if (listenerIndex < 0 || listenerIndex >= listeners.count()) return;
  CLevelMeterListener* l = listeners[listenerIndex];
  double v = -300.0;
  bool active = false;
  if (band < l->bandCount()) {
    v = l->bandLevel[band];
    if (!isRawData()) v = CLevelMeterListener::toDb(v);
    active = band < l->bandHasData.count() && l->bandHasData[band];
  }
  addDensity(band, active, v);
  updateChannelTime(band, time);
}

void CLevelMeter::onChannelLevel(int32_t listenerIndex, int32_t channel, double time) {
  if (!isDensityMode || isMultibandDisplay()) return;
  if (channel < 0) return resetDensity();
  if (listenerIndex < 0 || listenerIndex >= listeners.count()) return;
  double v = -300.0;
  const bool active = listeners[listenerIndex]->getChannelLevel(channel, false, &v);
  addDensity(channel, active, v);
  updateChannelTime(channel, time);
}

void CLevelMeter::addDensity(int32_t channel, bool active, double level) {
  if (!isDensityMode || channel < 0) return;
  while (densityHistograms.count() <= channel) *densityHistograms.add() = poolNew<CArray<double>>();
  CArray<double>& h = *densityHistograms[channel];
  if (h.count() != lampCount) {
    h.setCount(lampCount);
    for (double& d : h) d = 0.0;
  }
  const double dt = channel < channelTimeSteps.count() ? channelTimeSteps[channel] : 0.0;
  const double pt = effectivePeakTime();
  const double decay = std::exp2(-3.321928094887362 * dt / pt);
  for (double& d : h) d *= decay;
  if (!active) return;
  double prev = level;
  if (channelDensityLevels.count() <= channel) {
    while (channelDensityLevels.count() <= channel) channelDensityLevels.add(level);
  } else {
    prev = channelDensityLevels[channel];
  }
  channelDensityLevels[channel] = level;
  CLampRange r = getLampRange(level, prev);
  if (isFlat && std::abs(r.i0 - r.i1) >= 2) r.i0 += 1;
  if (r.i0 > r.i1) return;
  const double k = dt * (isFlat ? 12.0 : 9.0) / std::sqrt(pt);
  for (int32_t j = 0; j <= r.i1 - r.i0; ++j) {
    const int32_t n = r.i0 + j;
    if (n < 0 || n >= h.count()) continue;
    const double weight = j == 0 ? r.w0 : (j == r.i1 - r.i0 ? r.w1 : 1.0);
    h[n] += weight * k;
  }
}

void CLevelMeter::updateChannelTime(int32_t channel, double time) {
  if (channel < 0) return;
  const double t = time >= 0.0 ? time : getCurrentTime();
  while (channelTimes.count() <= channel) channelTimes.add(time);
  while (channelTimeSteps.count() <= channel) channelTimeSteps.add(0.0);
  const double t0 = channelTimes[channel];
  const double d = t - t0;
  if (std::fabs(d) > (std::fabs(t0) + std::fabs(t)) * kEpsilon) {
    channelTimeSteps[channel] = d;
    channelTimes[channel] = t;
  }
}

// --- Attributes and layout -----------------------------------------------------------------

CError* CLevelMeter::attrIsDensityMode(CAttrValue& value) {
  setDensityMode(value.getBool());
  return nullptr;
}

void CLevelMeter::setDensityMode(bool on) {
  isDensityMode = on;
  resetAllLevels();
}

CError* CLevelMeter::attrIsFlat(CAttrValue& value) {
  const bool on = value.getBool();
  if (on == isFlat) return nullptr;
  isFlat = on;
  resetAllLevels();
  if (getPhase() >= 3) layoutChanged = true;
  return nullptr;
}

CError* CLevelMeter::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CLevelMeterBase::handleViewAreaUpdate(total, clip))
    return ZUN_LOCATION(kMeterPath, e, getFullName());
  layoutChanged = true;
  if (isUpdateRulerScale) {
    if (CError* e = updateLamps()) return ZUN_LOCATION(kMeterPath, e, getFullName());
    if (CError* e = updateRulers()) return ZUN_LOCATION(kMeterPath, e, getFullName());
  }
  return nullptr;
}

CError* CLevelMeter::onMinMaxUpdate() {
  readMinMax();
  if (CError* e = onChannelsChanged()) return ZUN_LOCATION(kMeterPath, e, getFullName());
  if (area) area->requestReport();
  return nullptr;
}

CError* CLevelMeter::onShowRulerChannels(CAttrMap& data) {
  CRuler* r = rulerChannels.resolve();
  if (!r) return nullptr;
  bool hidden = false;
  if (CAttrMap::CNode* n = data.find("is-hidden")) hidden = n->value.getBool();
  if (CError* e = r->setAttrInt(CString("is-hidden"), hidden ? 1 : 0, true))
    return ZUN_LOCATION(kMeterPath, e, getFullName());
  return nullptr;
}

CViewRect CLevelMeter::viewPixels() const {
  return area ? area->totalRect : CViewRect{};
}

// --- Knob hand-over ------------------------------------------------------------------------

CKnob* CLevelMeter::getTargetKnob() {
  if (thresholds().count() == 0) return nullptr;
  const CString path = getAttrString("target-knob");
  if (path.isEmpty()) return nullptr;
  return dynamic_cast<CKnob*>(findObject(path + CString(".knob-base")));
}

CError* CLevelMeter::handToKnob(const char* event, CAttrMap* data, bool addKeys, bool addInverse) {
  CKnob* knob = getTargetKnob();
  if (!knob) return nullptr;
  CError* e = nullptr;
  if (data) {
    if (addKeys) {
      data->findOrInsert(CString("is-from-level-meter"))->value.setInt(1);
      data->findOrInsert(CString("is-level-meter-vertical"))->value.setInt(isVertical ? 1 : 0);
      if (addInverse)
        data->findOrInsert(CString("is-level-meter-inverse"))
            ->value.setInt(getAttrBool("is-threshold-inverse") ? 1 : 0);
    }
    e = knob->runEvent(CString(event), *data);
  } else {
    e = knob->runEvent(CString(event));
  }
  if (e) return ZUN_LOCATION(kMeterPath, e, getFullName());
  return nullptr;
}

CError* CLevelMeter::onMouseEnter() {
  return handToKnob("mouse-enter", nullptr, false, false);
}

CError* CLevelMeter::onMouseExit() {
  return handToKnob("mouse-exit", nullptr, false, false);
}

CError* CLevelMeter::onMouseMove(CAttrMap& data) {
  if (CError* e = handToKnob("mouse-move", &data, true, true)) return e;
  isLeftDragged = isRightDragged = true;
  return nullptr;
}

CError* CLevelMeter::onMousePress(CAttrMap& data) {
  if (CError* e = handToKnob("mouse-press", &data, true, false)) return e;
  isLeftDragged = false;
  return nullptr;
}

CError* CLevelMeter::onMousePressR(CAttrMap& data) {
  if (CError* e = handToKnob("mouse-press-r", &data, true, false)) return e;
  isRightDragged = false;
  return nullptr;
}

CError* CLevelMeter::onMouseRelease(CAttrMap& data) {
  if (!getTargetKnob()) return nullptr;
  if (CError* e = handToKnob("mouse-release", &data, false, false)) return e;
  if (isLeftDragged) moveCursorToThreshold();
  return nullptr;
}

CError* CLevelMeter::onMouseReleaseR(CAttrMap& data) {
  if (!getTargetKnob()) return nullptr;
  if (CError* e = handToKnob("mouse-release-r", &data, false, false)) return e;
  if (isRightDragged) moveCursorToThreshold();
  return nullptr;
}

CError* CLevelMeter::endGesture(bool right) {
  return handToKnob(right ? "mouse-cancel-r" : "mouse-cancel", nullptr, false, false);
}

CError* CLevelMeter::onMouseWheel(CAttrMap& data) {
  return handToKnob("mouse-wheel", &data, false, false);
}

CError* CLevelMeter::onMouseXButtonRelease(CAttrMap& data) {
  return handToKnob("mouse-xbutton-release", &data, false, false);
}

void CLevelMeter::moveCursorToThreshold() {
  const CMap<int32_t, double>::CNode* n = thresholds().find(currentThresholdIndex());
  if (!n) return;
  CRulerScale* scale = rulerScaleOf();
  if (!scale) return;
  const double pos = scale->getPosition(n->value, false, false);
  if (!std::isfinite(pos)) return;
  double x = 0.0, y = 0.0;
  getMousePosition(x, y, false, false);
  const CViewRect r = viewPixels();
  if (isVertical)
    y = pos + r.y;
  else
    x = pos + r.x;
  moveMouseCursor(x, y);
}

}  // namespace zun
