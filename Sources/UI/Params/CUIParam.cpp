#include "CUIParam.h"

#include <cmath>
#include <cstdint>

#include "CAudioParamChange.h"
#include "CClassRegistration.h"
#include "CLog.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CSharedAttribute.h"
#include "CUIParamUpdateHandler.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CUIParam";
constexpr const char* kHeader = "Sources/UI/CUIParam";
constexpr double kEpsilon = 2.2204461e-16;

int32_t intOf(CAttrMap& data, const char* key, int32_t fallback) {
  CAttrMap::CNode* n = data.find(key);
  if (!n) return fallback;
  bool ok = false;
  const int32_t v = n->value.getString().toInt(fallback, &ok);
  return ok ? v : fallback;
}

const CString kParamChange("param-change");

}  // namespace

CUIParam::CUIParam() = default;
CUIParam::~CUIParam() = default;

int32_t CUIParam::roundIndex(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = v < 0.0 ? -std::floor(0.5 - v) : std::floor(v + 0.5);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return int32_t(r);
}

CObject* CUIParam::create() {
  return poolNew<CUIParam>();
}

void CUIParam::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CUIParam, kHeader, CRegErrors::kLocatedNamed> r(info);
  r.setter<&CUIParam::attrBridge>("bridge");
  r.setter<&CUIParam::attrElement>("element");
  r.setter<&CUIParam::attrSharedAttributeValue>("shared-attribute-value");
  r.dataHandler<&CUIParam::onGroupChange>("group-change");
  r.dataHandler<&CUIParam::onParamChange>("param-change");
}

void CUIParam::drop(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

// --- Start-up --------------------------------------------------------------------------

CError* CUIParam::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_updateOnAnyGroup = getAttrBool("is-update-on-any-group");
  m_isSimple = getAttrBool("is-simple-attr");
  m_simpleMin = m_isSimple ? getAttrDouble("simple-min-value") : 0.0;
  m_simpleMax = m_isSimple ? getAttrDouble("simple-max-value") : 1.0;

  m_owner = dynamic_cast<CUIParamUpdateHandler*>(getParent());
  if (!m_owner)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CUIParam_init_InvalidParent Parent object does not "
                                "support ui-param."));
  const CString sharedPath = getAttrString("shared-attribute");
  if (!sharedPath.isEmpty()) {
    m_sharedAttribute = dynamic_cast<CSharedAttribute*>(findObject(sharedPath));
    if (!m_sharedAttribute)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CUIParam_init_NoSharedAttribute Invalid parameter "
                                  "shared attribute '%1'."),
                          sharedPath);
    // A setting with a range spans the whole travel of its control.
    m_isRanged = m_sharedAttribute->range(m_simpleMin, m_simpleMax);
    m_active = true;
  } else {
    if (CError* e = findObjectByAttr<CParamBridge>(&m_bridge, CString("bridge"), false))
      return ZUN_LOCATION(kPath, e, getFullName());
    m_elementOffset = getAttrInt("element");
    bool fixed = false;
    const int32_t n = getAttrString("group-selector").toInt(0, &fixed);
    if (fixed) {
      m_group = n;
    } else {
      if (CError* e = findObjectByAttr<CParamGroupSelector>(&m_groupSelector,
                                                            CString("group-selector"), false))
        return ZUN_LOCATION(kPath, e, getFullName());
      m_group = 0;
      if (m_groupSelector) {
        m_group = m_groupSelector->getGroupIndex();
        listenObject(m_groupSelector->getFullName(), CString("group-change"),
                     CString("group-change"));
      }
    }
  }
  if (CError* e = m_owner->performRegisterUIParam(this))
    return ZUN_LOCATION(kPath, e, getFullName());
  CError* notice = nullptr;
  if (m_bridge) {
    m_active = m_bridge->info() && m_elementOffset >= 0;
    notice =
        m_active ? m_owner->notifyUIParamActivated(this) : m_owner->notifyUIParamDeactivated(this);
  } else if (m_sharedAttribute) {
    notice = m_owner->notifyUIParamActivated(this);
  }
  if (notice) return ZUN_LOCATION(kPath, notice, getFullName());
  return nullptr;
}

CError* CUIParam::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_bridge) listenObject(m_bridge->getFullName(), kParamChange, kParamChange);
  if (CError* e = m_owner->handleUIParam(this, 0, 0)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = sendEvent(CString("ui-param-ready"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Activity -------------------------------------------------------------------------------

bool CUIParam::updateActiveState() {
  const bool active =
      m_sharedAttribute || m_isSimple || (m_bridge && m_elementOffset >= 0 && m_bridge->info());
  if (active != m_active) {
    m_active = active;
    if (m_owner)
      drop(active ? m_owner->notifyUIParamActivated(this)
                  : m_owner->notifyUIParamDeactivated(this));
  }
  return m_active;
}

// --- Reading --------------------------------------------------------------------------------

double CUIParam::sharedNumber() const {
  bool ok = false;
  const double v = m_sharedValueText.isWide()
                       ? CString::parseDouble(m_sharedValueText.wideData(), &ok)
                       : CString::parseDouble(m_sharedValueText.narrowData(), &ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

double CUIParam::simpleNormalized(double v) const {
  const double w = m_simpleMax - m_simpleMin;
  return std::fabs(w) * kEpsilon < std::fabs(w) ? (v - m_simpleMin) / w : 0.0;
}

CUIParam::CValueSet CUIParam::bridgeSet(int32_t element, int32_t group, bool normalized) {
  CValueSet out;
  CArray<double, 8> values;
  values.setCount(m_bridge->elementSize());
  const int32_t g = currentGroup(group), e = element + m_elementOffset;
  const int32_t es = normalized ? m_bridge->getNormalizedValues(g, e, values.data())
                                : m_bridge->getValues(g, e, values.data());
  for (int32_t k = 0; k < es && k < 4; ++k) out.v[k] = values[k];
  return out;
}

CUIParam::CValueSet CUIParam::getValue(int32_t element, int32_t group) {
  if (!updateActiveState()) return CValueSet();
  if (m_bridge) return bridgeSet(element, group, false);
  CValueSet out;
  out.v[0] = sharedNumber();
  return out;
}

CUIParam::CValueSet CUIParam::getNormalizedValue(int32_t element, int32_t group) {
  if (!updateActiveState()) return CValueSet();
  if (m_bridge) return bridgeSet(element, group, true);
  CValueSet out;
  out.v[0] = simpleNormalized(sharedNumber());
  return out;
}

CString CUIParam::getValueText(int32_t element, int32_t form, int32_t group, int32_t k) {
  if (!updateActiveState()) return CString();
  if (!m_bridge) return m_sharedValueText;
  return m_bridge->getElementText(currentGroup(group), element + m_elementOffset, k, form);
}

bool CUIParam::getRawValue(int32_t element, int32_t k, CByteBuffer& out) {
  out.clear();
  if (!updateActiveState() || !m_bridge) return false;
  if (element + m_elementOffset >= m_bridge->getElementCount(m_group)) return false;
  out = m_bridge->getRawValue(m_group, element + m_elementOffset, k);
  return true;
}

int32_t CUIParam::getElementCount(int32_t group) {
  if (m_sharedAttribute || m_isSimple) return 1;
  if (!m_bridge || !updateActiveState()) return 0;
  return m_bridge->getElementCount(currentGroup(group));
}

int32_t CUIParam::getElementSize() {
  if (m_sharedAttribute || m_isSimple) return 1;
  if (!m_bridge || !updateActiveState()) return 0;
  return m_bridge->elementSize();
}

double CUIParam::getMinValue(int32_t k) {
  if (m_isSimple) return 0.0;
  if (m_bridge && updateActiveState()) return m_bridge->info()->minimum(k);
  return 0.0;
}

double CUIParam::getMaxValue(int32_t k) {
  if (m_isSimple) return 1.0;
  if (m_bridge && updateActiveState()) return m_bridge->info()->maximum(k);
  return 0.0;
}

double CUIParam::getDefaultValue(int32_t element, int32_t k) {
  return m_bridge ? m_bridge->getDefaultValue(element + m_elementOffset, k) : 0.0;
}

double CUIParam::getNormalizedDefault(int32_t element, int32_t k) {
  return m_bridge ? m_bridge->getNormalizedDefault(element + m_elementOffset, k) : 0.0;
}

CString CUIParam::getDefaultValueText(int32_t element, int32_t k, int32_t form) {
  if (!m_bridge) return CString();
  return m_bridge->getNormalizedValueText(k, form, getNormalizedDefault(element, k));
}

double CUIParam::normalizedToDisplay(int32_t k, double x) {
  return m_bridge ? m_bridge->normalizedToDisplay(k, x) : 0.0;
}

double CUIParam::displayToNormalized(int32_t k, double d) {
  return m_bridge ? m_bridge->displayToNormalized(k, d) : 0.0;
}

// --- Changes --------------------------------------------------------------------------------

void CUIParam::clearPending() {
  m_pendingOpen = false;
  m_pendingMergeable = false;
  m_pendingMergeId = kNoMerge;
  m_pendingGroups.clear();
  m_pendingExternalUndo = false;
}

void CUIParam::beginChange(bool mergeable, int32_t mergeId, const CArray<int32_t>* groups,
                           bool externalUndo) {
  if (m_changeDepth == 0) {
    m_pendingOpen = true;
    m_pendingMergeable = mergeable;
    m_pendingMergeId = mergeId;
    m_pendingExternalUndo = externalUndo;
    m_pendingGroups.clear();
    if (groups)
      for (int32_t g : *groups) m_pendingGroups.add(g);
  }
  ++m_changeDepth;
}

void CUIParam::openPendingTransaction() {
  if (m_pendingOpen && m_bridge && m_active) {
    m_bridge->beginChange(m_group, m_pendingMergeable, uint32_t(m_pendingMergeId), &m_pendingGroups,
                          m_pendingExternalUndo);
    m_undoRecordOpen = true;
  }
  clearPending();
}

void CUIParam::endChange(bool skipSubmit) {
  if (m_changeDepth <= 0) {
    // Unbalanced: the depth stays at 0 so that the next gesture records its change.
    CConsole::printLine("CUIParam::endChange without beginChange (%s)",
                        CString::copyAsNarrow(getFullName()).narrowData());
    return;
  }
  if (--m_changeDepth > 0) return;
  if (m_undoRecordOpen && !skipSubmit && m_bridge && updateActiveState()) m_bridge->submitUndo();
  m_undoRecordOpen = false;
  // A gesture that wrote nothing leaves nothing pending either: a later write outside
  // any gesture must not open an undo record that no endChange would submit.
  clearPending();
}

// --- Writes -----------------------------------------------------------------------------------

void CUIParam::setNormalizedValue(int32_t element, int32_t group, const CValueSet& values) {
  updateActiveState();
  openPendingTransaction();
  if (!m_active) return;
  if (m_bridge)
    m_bridge->setNormalizedValues(currentGroup(group), element + m_elementOffset, values.v);
  else
    drop(setSimpleValue(values.v[0]));
}

void CUIParam::setValue(int32_t element, int32_t group, const CValueSet& values) {
  updateActiveState();
  openPendingTransaction();
  if (!m_active) return;
  if (!m_bridge) {
    drop(setSimpleValue(values.v[0]));
    return;
  }
  const int32_t g = currentGroup(group);
  const int32_t e = element + m_elementOffset;
  // Elements wider than a value set keep their other values.
  CArray<double, 8> plain;
  plain.setCount(m_bridge->elementSize());
  const int32_t es = m_bridge->getValues(g, e, plain.data());
  for (int32_t k = 0; k < es && k < 4; ++k) plain[k] = values.v[k];
  m_bridge->setValues(g, e, plain.data());
}

void CUIParam::setValueText(int32_t element, const CString& text, int32_t k) {
  updateActiveState();
  openPendingTransaction();
  if (!m_active) return;
  if (m_bridge)
    m_bridge->setValueText(m_group, element + m_elementOffset, k, text);
  else
    drop(setSharedValueText(text, false));
}

void CUIParam::setRawValue(int32_t element, int32_t k, const CByteBuffer& bytes) {
  updateActiveState();
  openPendingTransaction();
  if (m_active && m_bridge) m_bridge->setRawValue(m_group, element + m_elementOffset, k, bytes);
}

void CUIParam::setNormalizedValues(int32_t first, int32_t count, const CValueSet* values,
                                   bool replacing, int32_t group) {
  updateActiveState();
  openPendingTransaction();
  if (!m_active || count <= 0) return;
  if (!m_bridge) {
    drop(setSimpleValue(values[0].v[0]));
    return;
  }
  CArray<double, 16> sets;
  sets.setCount(count * 4);
  for (int32_t e = 0; e < count; ++e)
    for (int32_t k = 0; k < 4; ++k) sets[e * 4 + k] = values[e].v[k];
  m_bridge->setNormalizedValueRange(currentGroup(group), first + m_elementOffset, count,
                                    sets.data(), replacing);
}

CError* CUIParam::setSimpleValue(double v) {
  // Nothing sensible to store for a value that is no number.
  if (!std::isfinite(v)) return nullptr;
  if (isMapped()) v = m_simpleMin + (m_simpleMax - m_simpleMin) * (v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
  const double x = v * 10000.0;
  // Saturated so that a huge value still gives a 64-bit count of ten-thousandths.
  const int64_t n = x >= 9.2e18 ? INT64_MAX : (x <= -9.2e18 ? -INT64_MAX : paramRound(x));
  CString text;
  CString::fromFixed(text, n, 4);
  if (CError* e = setSharedValueText(text, false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CUIParam::setSharedValueText(const CString& text, bool applyNow) {
  if (m_sharedAttribute) {
    if (CError* e = m_sharedAttribute->setValue(text)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  if (!m_isSimple) return nullptr;
  if (CError* e = setAttr(CString("shared-attribute-value"), text, applyNow))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_sharedValueText = text;
  // The attribute's setter tells the owner only when applied now; a control's own write
  // (a slider's drag) must still move what the control shows.
  if (!applyNow && m_owner)
    if (CError* e = m_owner->handleUIParam(this, 0, 0)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = sendEvent(CString("value-changed"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CUIParam::resetToDefault(int32_t element, bool flagA, bool flagB, int32_t group, int32_t k) {
  if (m_bridge) {
    if (updateActiveState())
      m_bridge->resetParam(currentGroup(group), element + m_elementOffset, uint32_t(k), flagA,
                           flagB);
    return;
  }
  double d = m_sharedAttribute ? m_sharedAttribute->getAttrDouble("def-value")
                               : getAttrDouble("simple-def-value");
  if (isMapped()) {
    d = simpleNormalized(d);
    d = d < 0.0 ? 0.0 : (d > 1.0 ? 1.0 : d);
  }
  drop(setSimpleValue(d));
}

void CUIParam::copyFromGroup(int32_t group) {
  if (group == m_group || !m_bridge || !updateActiveState()) return;
  const int32_t source = group, target = m_group;
  m_bridge->beginChange(target, false, CParamBridge::kNone, nullptr, false);
  const int32_t n = m_bridge->getElementCount(source);
  const int32_t es = m_bridge->elementSize();
  CArray<double, 16> sets;
  CArray<double, 8> one;
  one.setCount(es);
  sets.setCount(n * 4);
  for (int32_t e = 0; e < n; ++e) {
    m_bridge->getNormalizedValues(source, e, one.data());
    for (int32_t k = 0; k < 4; ++k) sets[e * 4 + k] = k < es ? one[k] : 0.0;
  }
  m_bridge->setNormalizedValueRange(target, 0, n, sets.data(), true);
  m_bridge->submitUndo();
}

void CUIParam::copyToGroup(int32_t group) {
  if (group == m_group || !m_bridge || !updateActiveState()) return;
  // The same copy with source and target swapped.
  const int32_t current = m_group;
  m_group = group;
  copyFromGroup(current);
  m_group = current;
}

// --- Handlers ---------------------------------------------------------------------------------

CError* CUIParam::attrBridge(CAttrValue&) {
  if (getPhase() < 3) return nullptr;
  if (m_bridge) unlistenObject(m_bridge->getFullName(), kParamChange);
  m_bridge = nullptr;
  CParamBridge* found = nullptr;
  if (CError* e = findObjectByAttr<CParamBridge>(&found, CString("bridge"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_bridge = found;
  m_active = m_bridge && m_bridge->info() && m_elementOffset >= 0;
  if (m_owner) {
    CError* e =
        m_active ? m_owner->notifyUIParamActivated(this) : m_owner->notifyUIParamDeactivated(this);
    if (!e) e = m_owner->handleUIParam(this, 0, 0);
    if (e) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (m_bridge) listenObject(m_bridge->getFullName(), kParamChange, kParamChange);
  return nullptr;
}

CError* CUIParam::attrElement(CAttrValue& value) {
  const int32_t n = value.getInt();
  if (n == m_elementOffset) return nullptr;
  m_elementOffset = n;
  if (m_owner)
    if (CError* e = m_owner->handleUIParam(this, 0, 0))
      return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CUIParam::attrSharedAttributeValue(CAttrValue& value) {
  const CString& text = value.getString();
  if (value.kind() == CAttrValue::kBool || text == CString("true") || text == CString("false"))
    m_sharedValueText = CString(value.getBool() ? "1" : "0");
  else
    m_sharedValueText = text;
  if (m_owner)
    if (CError* e = m_owner->handleUIParam(this, 0, 0))
      return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CUIParam::onGroupChange(CAttrMap& data) {
  const int32_t index = intOf(data, "index", -1);
  if (index == m_group) return nullptr;
  m_group = index;
  updateActiveState();
  if (CError* e = m_owner->handleUIParam(this, 0, 0)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CUIParam::onParamChange(CAttrMap& data) {
  const int32_t g = intOf(data, "group", 0);
  const bool accepted = m_updateOnAnyGroup || g == kAllGroups || g == m_group ||
                        (m_bridge && m_bridge->isSingleGroup());
  if (!accepted) return nullptr;
  updateActiveState();
  const int32_t first = intOf(data, "element-offset", 0);
  CAttrMap::CNode* replacing = data.find("is-replacing");
  const int32_t count =
      replacing && replacing->value.getBool() ? 0 : intOf(data, "element-count", 0);
  if (CError* e = m_owner->handleUIParam(this, first, count))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
