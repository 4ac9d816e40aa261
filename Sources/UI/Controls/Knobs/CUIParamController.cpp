#include "CUIParamController.h"

#include <algorithm>
#include <cmath>

#include "CAudioInterfaceClient.h"
#include "CAudioParamConverter.h"
#include "CClassRegistration.h"
#include "CColor.h"
#include "CGlobalSettings.h"
#include "CParamBridge.h"
#include "CStringList.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewAreaScale.h"
#include "CZunMemAllocator.h"
#include "private/KnobCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CUIParamController";
constexpr const char* kHeader = "Sources/UI/Controls/CUIParamController";

bool flagOf(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n && n->value.getBool();
}

// "element" and "element-count" of the drag engine's events, read as text: absent or not a
// number gives -1, which means the whole parameter.
int32_t elementOf(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n ? n->value.getString().toInt(-1) : -1;
}

double numberOf(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n ? n->value.getDouble() : 0.0;
}

// One registered event entry per handler: runs it and adds the header's location line.

}  // namespace

CUIParamController::CUIParamController() = default;

CUIParamController::~CUIParamController() {
  m_forcedMaster.unlistenAll();
  m_globalSettings.unlistenAll();
  m_interfaceClient.unlistenAll();
}

CObject* CUIParamController::create() {
  return poolNew<CUIParamController>();
}

void CUIParamController::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CUIParamController, kHeader> r(info);
  r.setter<&CUIParamController::attrUpdateFps>("update-fps");
  r.handler<&CUIParamController::onUpdateTimer>("update-timer");
  r.dataHandler<&CUIParamController::onStartScale>("start-scale");
  r.dataHandler<&CUIParamController::onAdvanceScale>("advance-scale");
  r.dataHandler<&CUIParamController::onFinishScale>("finish-scale");
  r.dataHandler<&CUIParamController::onStartShift>("start-shift");
  r.dataHandler<&CUIParamController::onAdvanceShift>("advance-shift");
  r.dataHandler<&CUIParamController::onFinishShift>("finish-shift");
  r.dataHandler<&CUIParamController::onScale>("scale");
}

CError* CUIParamController::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_isAxisZero = getAttrBool("is-axis-zero");
  m_paramMinMaxEnabled = getAttrBool("is-param-min-max-enabled");
  m_useFirstElementReset = getAttrBool("use-first-element-reset");
  m_vertical = getAttrBool("is-vertical");
  m_sensitivity = findAttr("sensitivity") ? getAttrDouble("sensitivity") : 1.0;
  m_forcedMaster.init(this, CString(), CString(), nullptr, CString("forced-master-controller"));
  m_globalSettings.init(this, CString("ui.global-settings"), CString(), nullptr, CString());
  m_interfaceClient.init(this, CString(), CString(), nullptr, CString("interface-client"));
  if (CAudioInterfaceClient* client = m_interfaceClient.resolve()) m_undoGroup.init(client);
  return nullptr;
}

CUIParam* CUIParamController::uiParam() {
  resolveTargets();
  return m_param;
}

void CUIParamController::resolveTargets() {
  if (!m_controlSurface && !getAttrString("control-surface").isEmpty()) {
    CError* e = findObjectByAttr(&m_controlSurface, CString("control-surface"), false);
    if (!e && m_controlSurface) e = setUpdateFps(m_controlSurface->getAttrInt("update-fps"));
    knob::drop(e);
  }
  if (!m_param) {
    knob::drop(findObjectByAttr(&m_param, CString("ui-param"), false));
    if (m_param) m_valueIndex = m_param->getElementSize() == 2 ? 1 : 0;
  }
  if (!m_countParam) knob::drop(findObjectByAttr(&m_countParam, CString("ui-param-count"), false));
}

bool CUIParamController::isDiscrete() {
  if (!m_param || !m_param->updateActiveState()) return false;
  CParamBridge* bridge = m_param->bridge();
  const CAudioParamInfo* info = bridge ? bridge->info() : nullptr;
  const CAudioParamConverter* c = info ? info->converter(0) : nullptr;
  return c && c->isDiscrete();
}

double CUIParamController::readValue(int32_t element) {
  return m_param->getNormalizedValue(element, -1).v[m_valueIndex];
}

int32_t CUIParamController::getElementCount() {
  resolveTargets();
  if (m_countParam) return CUIParam::roundIndex(m_countParam->getValue(0, -1).v[0]);
  return m_param ? m_param->getElementCount(-1) : 0;
}

double CUIParamController::getNormalizedValue(int32_t element) {
  resolveTargets();
  return m_param ? readValue(element) : 0.0;
}

double CUIParamController::getValue(int32_t element) {
  resolveTargets();
  return m_param ? m_param->getValue(element, -1).v[m_valueIndex] : 0.0;
}

bool CUIParamController::findRun(int32_t first, int32_t count, int32_t& start, int32_t& length) {
  if (first != -1 && count != -1) {
    start = first;
    length = count;
  } else {
    start = 0;
    length = getElementCount();
  }
  return length > 0;
}

CError* CUIParamController::attrUpdateFps(CAttrValue& value) {
  if (m_controlSurface) return nullptr;
  if (CError* e = setUpdateFps(value.getInt())) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CUIParamController::setUpdateFps(int32_t fps) {
  if (fps < 1) {
    if (m_updateTimer) {
      unlistenObject(m_updateTimer->getFullName(), CString("tick"));
      CObject* timer = m_updateTimer;
      m_updateTimer = nullptr;
      timer->destroy();
    }
    return nullptr;
  }
  if (m_updateTimer) {
    if (CError* e = m_updateTimer->setAttrInt(CString("fps"), fps, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CAttrMap creation;
  creation.findOrInsert(CString("fps"))->value.setInt(fps);
  CObject* timer = nullptr;
  if (CError* e = createChild(&timer, getAttrString("timer-tag"), CString("update-timer"), true,
                              &creation, nullptr))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_updateTimer = timer;
  listenObject(m_updateTimer->getFullName(), CString("tick"), CString("update-timer"));
  return nullptr;
}

double CUIParamController::computePivot() {
  bool axisZero = m_isAxisZero;
  if (m_param && !m_param->getAttrString("is-axis-zero").isEmpty())
    axisZero = m_param->getAttrBool("is-axis-zero");
  if (axisZero) {
    CParamBridge* bridge = m_param ? m_param->bridge() : nullptr;
    if (!bridge) return 0.5;
    return bridge->displayToNormalized(bridge->elementSize() >= 2 ? 1 : 0, 0.0);
  }
  if (!m_param) return 0.5;
  const int32_t n = getElementCount();
  if (n < 1) return 0.5;
  double low = 1.0, high = 0.0;
  for (int32_t e = 0; e < n; ++e) {
    const double v = readValue(e);
    low = std::min(v, low);
    high = std::max(v, high);
  }
  return (low + high) * 0.5;
}

void CUIParamController::beginDrag(int32_t mode, int32_t first, int32_t count,
                                   CUIParamController* master, bool axisGiven, bool vertical) {
  resolveTargets();
  if (!m_param) return;
  // A press while a drag runs (its release was lost) ends that gesture first, so its
  // change is closed and its undo record submitted.
  if (m_dragging || m_changeOpen) endDrag();
  m_mode = mode;
  int32_t start = 0, length = 0;
  findRun(first, count, start, length);
  m_firstElement = start;
  m_startValues.clear();
  for (int32_t i = 0; i < length; ++i) m_startValues.add(readValue(start + i));
  m_elementCount = std::max(length, 0);
  m_pivot = computePivot();
  m_relative = mode != kDirect;
  m_master = master ? master : m_forcedMaster.resolve();
  if (m_master == this) m_master = nullptr;
  m_axisVertical = axisGiven ? vertical : m_vertical;
  CView* host = parentCView ? parentCView : this;
  m_dragInfo.startDrag(host, m_master ? &m_master->m_dragInfo : nullptr, m_axisVertical, m_relative,
                       m_relative);
  m_changeOpen = false;
  m_dragging = true;
  // The tracking measures device pixels: one point of travel is one drag step.
  double inverseRatio = 1.0;
  const CView* root = host->rootCView ? host->rootCView : host;
  if (const CViewArea* area = root->getArea())
    if (area->scaleRecord) inverseRatio = area->scaleRecord->inversePixelRatio;
  CGlobalSettings* settings = m_globalSettings.resolve();
  const double step = settings ? settings->dragFactor : 0.0;
  m_dragScale = step * inverseRatio * (m_master ? m_master->m_sensitivity : m_sensitivity);
}

double CUIParamController::constrain(double v) {
  CParamBridge* bridge = m_param->bridge();
  if (bridge && isDiscrete())
    v = bridge->valueToNormalized(m_valueIndex,
                                  CColor::roundHalfAway(bridge->normalizedToValue(m_valueIndex, v)));
  if (m_paramMinMaxEnabled) {
    // The limits of the value written.
    double lo = m_param->getMinValue(m_valueIndex), hi = m_param->getMaxValue(m_valueIndex);
    if (bridge) {
      lo = bridge->valueToNormalized(m_valueIndex, lo);
      hi = bridge->valueToNormalized(m_valueIndex, hi);
    }
    if (v < lo) v = lo;
    if (v > hi) v = hi;
  }
  return v;
}

void CUIParamController::drag(bool fine, bool invert, bool capAtRange) {
  if (!m_dragging || m_mode == kDirect) return;
  resolveTargets();
  if (!m_param) return;
  m_dragInfo.updateDrag(fine, true);
  if (m_relative && !m_master) m_dragInfo.wrapAround();
  const CDragItem& item = m_dragInfo.item();
  double d = m_dragScale * (m_axisVertical ? item.posY : item.posX);
  if (!m_vertical) d = -d;
  if (invert) d = -d;
  if (m_elementCount < 1) return;
  const double f = 1.0 - d;
  const int32_t percent = static_cast<int32_t>(CColor::roundHalfAway(100.0 * f));
  for (int32_t i = 0; i < m_elementCount; ++i) {
    const uint32_t e = static_cast<uint32_t>(m_firstElement + i);
    const double s = m_startValues[i];
    double v = 0.0;
    if (m_mode == kShift) {
      v = s - d;
    } else {
      if (m_controlSurface && !m_controlSurface->isElementEnabled(m_param, e)) continue;
      v = (s - m_pivot) * f + m_pivot;
      if (m_scaleReadout)
        knob::drop(m_scaleReadout->setAttrLiteral(CString("title"),
                                            CString::fromInt(percent) + "%", true));
    }
    if (capAtRange && (v < -0.0001 || v > 1.0001)) m_dragInfo.setOneSidedLimit();
    if (m_updateTimer) {
      m_pendingValues.findOrInsert(e)->value = v;
      continue;
    }
    beginParamChange();
    applyValue(e, constrain(v));
  }
}

void CUIParamController::setDirectValue(double v) {
  resolveTargets();
  if (!m_param || !m_dragging || m_mode != kDirect || m_elementCount < 1) return;
  for (int32_t i = 0; i < m_elementCount; ++i) {
    const uint32_t e = static_cast<uint32_t>(m_firstElement + i);
    if (m_updateTimer) {
      m_pendingValues.findOrInsert(e)->value = v;
      continue;
    }
    beginParamChange();
    applyValue(e, v);
  }
}

void CUIParamController::beginParamChange() {
  if (m_changeOpen) return;
  collectActiveGroups();
  if (m_activeGroups.isEmpty() && m_master && m_master->m_param &&
      m_master->m_param->bridge() == m_param->bridge())
    return;
  if (m_undoGroup.undoId() == CUIParamUndoGroup::kNone && !m_noClientLogged) {
    // Without a client the gesture gets no undo record; say so once.
    m_noClientLogged = true;
    m_interfaceClient.reportMissing = true;
    m_interfaceClient.resolve();
    m_interfaceClient.reportMissing = false;
  }
  m_undoGroup.addParam(m_param);
  m_param->beginChange(false, CUIParam::kNoMerge, &m_activeGroups, true);
  m_changeOpen = true;
}

void CUIParamController::applyValue(uint32_t element, double v) {
  const int32_t e = static_cast<int32_t>(element);
  CUIParam::CValueSet values = m_param->getNormalizedValue(e, -1);
  const double old = values.v[m_valueIndex];
  values.v[m_valueIndex] = v;
  m_param->setNormalizedValue(e, -1, values);
  const double delta = v - old;
  for (int32_t g : m_activeGroups) {
    if (g == m_param->group()) continue;
    CUIParam::CValueSet other = m_param->getNormalizedValue(e, g);
    other.v[m_valueIndex] += delta;
    m_param->setNormalizedValue(e, g, other);
  }
}

void CUIParamController::addLinkedParam(CUIParam* param) {
  if (!m_changeOpen || !param) return;
  m_undoGroup.addParam(param);
}

void CUIParamController::collectActiveGroups() {
  m_activeGroups.clear();
  if (!m_multiGroupEdit) return;
  auto* list = dynamic_cast<CValueList*>(findObject(getAttrString("active-audio-groups")));
  if (!list || list->items().isEmpty()) return;
  CStringList pieces;
  for (int32_t i = 0; i < list->items().count(); ++i) {
    list->items().at(i).split(pieces, ';', true, true);
    if (pieces.count() == 2) m_activeGroups.add(pieces.at(1).toInt(0) - 1);
  }
}

void CUIParamController::endDrag() {
  if (m_updateTimer) knob::drop(onUpdateTimer());
  if (m_changeOpen) {
    m_param->endChange(true);
    m_undoGroup.collect(CString());
    m_changeOpen = false;
  }
  if (m_dragging) m_dragInfo.stopDrag();
  m_elementCount = 0;
  m_dragging = false;
  m_master = nullptr;
}

CError* CUIParamController::onUpdateTimer() {
  for (auto* n = m_pendingValues.first(); n; n = decltype(m_pendingValues)::next(n)) {
    if (!m_param) break;
    beginParamChange();
    applyValue(n->key, n->value);
  }
  m_pendingValues.clear();
  return nullptr;
}

void CUIParamController::onWheel(int32_t first, int32_t count, bool fine, double delta) {
  if (m_changeOpen) return;
  resolveTargets();
  if (!m_param) return;
  double step = 0.0;
  CParamBridge* bridge = m_param->bridge();
  if (bridge && isDiscrete()) {
    step = bridge->valueToNormalized(m_valueIndex, delta > 0.01 ? 1.0 : -1.0) -
           bridge->valueToNormalized(m_valueIndex, 0.0);
  } else {
    CGlobalSettings* settings = m_globalSettings.resolve();
    if (!settings) return;
    step = delta * settings->wheelFactor * (fine ? settings->fineFactor : 1.0);
  }
  if (!std::isfinite(step)) return;
  collectActiveGroups();
  m_param->beginChange(true, count == 1 ? first : CUIParam::kNoMerge, &m_activeGroups, false);
  for (int32_t e = first; e < first + count; ++e)
    applyValue(static_cast<uint32_t>(e), std::clamp(readValue(e) + step, 0.0, 1.0));
  m_param->endChange(false);
  if (m_elementCount > 0)
    for (int32_t i = 0; i < m_elementCount; ++i) {
      const int32_t e = m_firstElement + i;
      if (e >= first && e < first + count) m_startValues[i] += step;
    }
}

void CUIParamController::resetToDefault(int32_t first, int32_t count) {
  resolveTargets();
  if (!m_param) return;
  int32_t start = 0, length = 0;
  if (!findRun(first, count, start, length)) return;
  // The groups active now, not those of the last write.
  collectActiveGroups();
  // The last argument is the undo record to file under: none, so each reset makes its own.
  constexpr int32_t kOwnRecord = -1;
  for (int32_t e = start; e < start + length; ++e) {
    if (m_activeGroups.isEmpty()) {
      m_param->resetToDefault(e, true, m_useFirstElementReset, -1, kOwnRecord);
    } else {
      for (int32_t g : m_activeGroups)
        m_param->resetToDefault(e, true, m_useFirstElementReset, g, kOwnRecord);
    }
  }
}

void CUIParamController::scaleValues(int32_t first, int32_t count, double factor) {
  resolveTargets();
  if (!m_param) return;
  const double p = computePivot();
  int32_t start = 0, length = 0;
  if (!findRun(first, count, start, length)) return;
  collectActiveGroups();
  m_param->beginChange(false, CUIParam::kNoMerge, &m_activeGroups, false);
  for (int32_t e = start; e < start + length; ++e)
    applyValue(static_cast<uint32_t>(e), (readValue(e) - p) * factor + p);
  m_param->endChange(false);
}

CError* CUIParamController::onStartScale(CAttrMap& data) {
  const int32_t element = elementOf(data, "element"), count = elementOf(data, "element-count");
  if (!m_scaleReadout && !getAttrString("scale-readout").isEmpty())
    knob::drop(findObjectByAttr(&m_scaleReadout, CString("scale-readout"), false));
  if (m_scaleReadout) {
    if (CError* e = m_scaleReadout->setAttrLiteral(CString("title"), CString("100%"), true))
      return ZUN_LOCATION(kPath, e, getFullName());
    if (CObject* parent = m_scaleReadout->getParent())
      if (CError* e = parent->setAttrInt(CString("is-hidden"), 0, true))
        return ZUN_LOCATION(kPath, e, getFullName());
  }
  beginDrag(kScale, element, count);
  return nullptr;
}

CError* CUIParamController::onStartShift(CAttrMap& data) {
  beginDrag(kShift, elementOf(data, "element"), elementOf(data, "element-count"));
  return nullptr;
}

CError* CUIParamController::onAdvanceScale(CAttrMap& data) {
  drag(flagOf(data, "is-shift"), false, false);
  return nullptr;
}

CError* CUIParamController::onAdvanceShift(CAttrMap& data) {
  drag(flagOf(data, "is-shift"), false, false);
  return nullptr;
}

CError* CUIParamController::onFinishScale(CAttrMap&) {
  endDrag();
  if (m_scaleReadout)
    if (CObject* parent = m_scaleReadout->getParent())
      if (CError* e = parent->setAttrInt(CString("is-hidden"), 1, true))
        return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CUIParamController::onFinishShift(CAttrMap&) {
  endDrag();
  return nullptr;
}

CError* CUIParamController::onScale(CAttrMap& data) {
  scaleValues(elementOf(data, "element"), elementOf(data, "element-count"), numberOf(data, "scale"));
  return nullptr;
}

}  // namespace zun
