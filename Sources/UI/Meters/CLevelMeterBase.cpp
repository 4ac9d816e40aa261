#include "CLevelMeterBase.h"

#include <cmath>
#include <cstdio>

#include "CClassRegistration.h"
#include "CLevelMeterListener.h"
#include "CLog.h"
#include "CNumberFormat.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CLevelMeterBase";
constexpr double kInfBelow = -222.1;

bool boolOf(CAttrMap& data, const char* key, bool fallback) {
  CAttrMap::CNode* n = data.find(key);
  if (!n) return fallback;
  bool ok = false;
  const bool v = n->value.getString().toBool(fallback, &ok);
  return ok ? v : fallback;
}

}  // namespace

CLevelMeterBase::CLevelMeterBase() = default;
CLevelMeterBase::~CLevelMeterBase() = default;

CObject* CLevelMeterBase::create() {
  return poolNew<CLevelMeterBase>();
}

void CLevelMeterBase::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CLevelMeterBase, kPath> r(info);
  r.setter<&CLevelMeterBase::attrAcceptSingleBand>("accept-single-band");
  r.dataHandler<&CLevelMeterBase::onFreeze>("freeze");
  r.handler<&CLevelMeterBase::onGroupChange>("group-change");
}

CError* CLevelMeterBase::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_groupSelector.init(this, CString(), CString(), nullptr, CString("group-selector"));
  m_groupSelector.reportMissing = true;
  m_groupSelector.listen(CString("group-change"), CString("group-change"));
  acceptedBand = getAttrInt("accept-single-band");
  m_alwaysShowAll = getAttrBool("is-always-show-all-channels");
  m_exportPeaks = getAttrBool("is-export-peaks");
  m_inverted = getAttrBool("is-inverted");
  m_multiband = getAttrBool("is-multiband-display");
  m_rawData = getAttrBool("is-raw-data");
  m_surroundCombo = getAttrBool("is-surround-combo");
  showAllChannels = m_alwaysShowAll;
  m_thresholdBridge = !getAttrString("threshold-bridge").isEmpty();
  m_thresholdInverse = getAttrBool("is-threshold-inverse");
  m_zeroBase = getAttrBool("is-zerobase");
  m_outFormat = getAttrString("out-format");
  if (!CNumberFormat::isValid(m_outFormat)) {
    const CString name = CString::copyAsNarrow(getFullName());
    const CString format = CString::copyAsNarrow(m_outFormat);
    char line[512];
    std::snprintf(line, sizeof line, "Level meter %s: out-format '%.200s' replaced by %s",
                  name.narrowData(), format.narrowData(), CNumberFormat::kFallback);
    CConsole::print(line, true);
    m_outFormat = CString(CNumberFormat::kFallback);
  }
  m_outValueList.init(this, CString(), CString(), nullptr, CString("out-value-list"));
  return nullptr;
}

CError* CLevelMeterBase::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = initOwner(this)) return ZUN_LOCATION(kPath, e, getFullName());
  if (getAttrBool("use-channel-routing"))
    if (CError* e = findObjectByAttr(&m_channelNames, CString("audio-channels-names"), false))
      return ZUN_LOCATION(kPath, e, getFullName());
  onChannelGroupsChanged();
  if (listeners.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CLevelMeterBase_init_NoListeners At least one listener "
                                "object is required."));
  if (m_bandCountParam)
    if (CError* e = onUIParamChange(m_bandCountParam, 0, 0))
      return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CLevelMeterBase::detach() {
  if (CObject* source = m_freezeSource.resolve()) {
    if (CError* e = source->setAttrInt(CString("is-active"), 0, true)) {
      CError::log(e);
      CError::free(e);
    }
  }
  CView::detach();
}

void CLevelMeterBase::onUIParamAttach(CUIParam* param) {
  const CString name = param->getName();
  if (name == CString("ui-param-corr-freqs"))
    m_bandCountParam = param;
  else if (name == CString("ui-param-show-all-channels"))
    m_showAllParam = param;
  else if (name == CString("ui-param-threshold"))
    m_thresholdParam = param;
  else if (name == CString("ui-param-threshold-enabled"))
    m_thresholdSwitchParam = param;
}

CError* CLevelMeterBase::onUIParamChange(CUIParam* param, int32_t, int32_t) {
  if (param == m_bandCountParam) {
    const int32_t n = param->getElementCount(-1);
    for (CLevelMeterListener* l : listeners) {
      if (isMultibandDisplay())
        l->setBandCount(n, true);
      else
        l->setChannelCount(n);
    }
    onChannelGroupsChanged();
  } else if (param == m_showAllParam) {
    if (!m_alwaysShowAll) showAllChannels = param->getValue(0, -1).v[0] >= 0.5;
  } else if (param == m_thresholdParam || param == m_thresholdSwitchParam) {
    onChannelGroupsChanged();
  }
  return nullptr;
}

CString CLevelMeterBase::formatValue(double value) const {
  if (value < kInfBelow) return CString("-inf");
  CString text = CNumberFormat::print(m_outFormat, value, 32);
  if (text.length() > 1 && text.at(0) == '-') {
    bool zero = true;
    for (int32_t i = 1; i < text.length() && zero; ++i) zero = text.at(i) == '.' || text.at(i) == '0';
    if (zero) text = text.substring(1, -1);
  }
  return text;
}

CError* CLevelMeterBase::onChannelsChanged() {
  if (CError* e = updateOutValues()) return ZUN_LOCATION(kPath, e, getFullName());
  if (listeners.isEmpty()) return nullptr;
  CLevelMeterListener* l = listeners[0];
  double peakSum = 0.0, levelSum = 0.0;
  int32_t n = 0;
  for (int32_t c = 0; c < l->channelCount(); ++c) {
    double w = 1.0;
    if (m_surroundCombo && m_channelNames) {
      const CStringList& names = m_channelNames->titles();
      const CString name = c < names.count() ? names.at(c).toLower() : CString();
      if (name == CString("lfe")) continue;
      if (name == CString("ls") || name == CString("rs")) w = 1.41;
    }
    double peak = 0.0, level = 0.0;
    if (!l->getChannelValues(c, &peak, &level)) continue;
    if (n == 0)
      peakSum = peak;
    else if (peakMode == kMin ? peak < peakSum : peak > peakSum)
      peakSum = peak;
    levelSum += levelMode == kRms ? level * level * w : level;
    ++n;
  }
  double summaryLevel = 0.0;
  if (n > 0)
    summaryLevel = levelMode == kRms ? std::sqrt(levelSum / n) : levelSum / n;
  else
    peakSum = 0.0;
  m_summaryPeak = isRawData() ? peakSum : CLevelMeterListener::toDb(peakSum);
  m_summaryValue = isRawData() ? summaryLevel : CLevelMeterListener::toDb(summaryLevel);
  if (CError* e = setAttr(CString("sum-peak"), formatValue(m_summaryPeak), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttr(CString("sum-value"), formatValue(m_summaryValue), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CLevelMeterBase::updateOutValues() {
  CValueList* out = m_outValueList.resolve();
  if (!out || listeners.isEmpty()) return nullptr;
  CLevelMeterListener* l = listeners[0];
  CStringList texts;
  for (int32_t c = 0; c < l->channelCount(); ++c) {
    double v = 0.0;
    if (l->getChannelLevel(c, m_exportPeaks, &v)) {
      texts.add(formatValue(v));
      continue;
    }
    if (c >= l->groupPerChannel.count()) {
      texts.addEmpty();
      continue;
    }
    const int32_t g = l->groupPerChannel[c];
    bool found = false;
    for (int32_t j = 0; j < l->channelCount() && j < l->groupPerChannel.count() && !found; ++j) {
      if (j == c || l->groupPerChannel[j] != g) continue;
      if (l->getChannelLevel(j, m_exportPeaks, &v)) {
        texts.add(formatValue(v));
        found = true;
      }
    }
    if (!found) texts.addEmpty();
  }
  if (CError* e = out->setValues(texts)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CLevelMeterBase::onChannelGroupsChanged() {
  if (!m_thresholdBridge || !m_thresholdParam || listeners.isEmpty()) return;
  const int32_t marks = m_thresholds.count();
  fillThresholds();
  // A meter that has had no record yet lays out a bar per mark.
  if (m_thresholds.count() != marks) layoutChanged = true;
  invalidate();
}

void CLevelMeterBase::fillThresholds() {
  m_thresholds.clear();
  const int32_t element = acceptedBand > 0 ? acceptedBand : 0;
  if (m_thresholdSwitchParam && m_thresholdSwitchParam->getValue(element, -1).v[0] < 0.5) return;
  m_currentThresholdIndex = 0;
  CParamGroupSelector* selector = m_groupSelector.resolve();
  const int32_t current = selector ? selector->getGroupIndex() : 0;
  CParamBridge* bridge = m_thresholdParam->bridge();
  const bool singleGroup =
      bridge && m_thresholdParam->updateActiveState() && bridge->isSingleGroup();
  CLevelMeterListener* l = listeners[0];
  for (int32_t c = 0; c < l->groupPerChannel.count(); ++c) {
    const int32_t g = l->groupPerChannel[c];
    const CString text = m_thresholdParam->getValueText(element, 0, g, 0);
    bool ok = false;
    double v = text.isWide() ? CString::parseDouble(text.wideData(), &ok)
                             : CString::parseDouble(text.narrowData(), &ok);
    if (!ok || !std::isfinite(v)) v = 0.0;
    if (m_thresholdInverse) v = -v;
    m_thresholds.findOrInsert(c)->value = v;
    if (g == current && !singleGroup) m_currentThresholdIndex = c;
  }
}

CError* CLevelMeterBase::attrAcceptSingleBand(CAttrValue& value) {
  acceptedBand = value.getInt();
  onChannelGroupsChanged();
  return nullptr;
}

CError* CLevelMeterBase::onFreeze(CAttrMap& data) {
  CString source;
  if (CAttrMap::CNode* n = data.find("source")) source = n->value.getString();
  m_freezeSource.unlistenAll();
  m_freezeSource.init(this, source, CString(), nullptr, CString());
  const bool state = boolOf(data, "state", false);
  for (CLevelMeterListener* l : listeners) l->setFrozen(!state);
  return nullptr;
}

CError* CLevelMeterBase::onGroupChange() {
  if (CObject* source = m_freezeSource.resolve())
    if (CError* e = source->setAttrInt(CString("is-active"), 0, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  for (CLevelMeterListener* l : listeners) l->setFrozen(false);
  onChannelGroupsChanged();
  return nullptr;
}

}  // namespace zun
