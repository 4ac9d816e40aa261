#include "CParamBridge.h"

#include <algorithm>
#include <cmath>

#include "CAudioInterfaceClient.h"
#include "CAudioParamConverter.h"
#include "CClassRegistration.h"
#include "CLog.h"
#include "CParamInterfaceClientConnector.h"
#include "CParamMessage.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CParamBridge";
constexpr const char* kHeader = "Sources/UI/CParamBridge";

void logAndFree(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

// The key's integer, or fallback when it is absent.
int32_t bridgeIntOf(CAttrMap& data, const char* key, int32_t fallback) {
  CAttrMap::CNode* n = data.find(key);
  return n ? n->value.getInt() : fallback;
}

bool boolOf(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  return n ? n->value.getBool() : false;
}

}  // namespace

CParamBridge::CParamBridge() = default;

CParamBridge::~CParamBridge() {
  poolDelete(m_info);
}

CObject* CParamBridge::create() {
  return poolNew<CParamBridge>();
}

void CParamBridge::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CParamBridge, kHeader, CRegErrors::kLocatedNamed> r(info);
  r.setter<&CParamBridge::attrParam>("param");
  r.dataHandler<&CParamBridge::onReset>("reset");
}

CError* CParamBridge::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_client.init(this, CString::empty(), CString::empty(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  return nullptr;
}

void CParamBridge::deinit() {
  if (CAudioInterfaceClient* c = m_client.resolve()) {
    if (m_listenId != kNone) c->unlistenParam(m_listenId);
    if (m_undoId != kNone) c->removeUndoData(m_undoId);
  }
  m_listenId = kNone;
  m_undoId = kNone;
  CObject::deinit();
}

CAudioInterfaceClient* CParamBridge::client() {
  return m_client.get();
}

// --- Subscription and updates ------------------------------------------------------------

CError* CParamBridge::attrParam(CAttrValue& value) {
  const CString name = value.getString();
  if (m_listenId != kNone) {
    if (CAudioInterfaceClient* c = client()) c->unlistenParam(m_listenId);
    m_listenId = kNone;
    // The cached values stay until the new parameter's arrive.
    poolDelete(m_info);
    m_info = nullptr;
  }
  if (!name.isEmpty())
    if (CAudioInterfaceClient* c = client()) m_listenId = c->listenParam(name, this);
  return nullptr;
}

CError* CParamBridge::onUpdateParamInfo(CInputStream& in) {
  uint32_t present = 0;
  if (CError* e = CParamMessageReader::readU32(in, present))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (!present) {
    poolDelete(m_info);
    m_info = nullptr;
    m_storage.clear();
    return nullptr;
  }
  if (CError* e = loadParamInfo(&m_info, in)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CParamBridge::onUpdateParam(const CAudioParamChange& change) {
  if (!m_info || !(change.format() == m_info->format())) return;
  if (!m_storage.applyChange(change)) return;
  CAttrMap data;
  data.findOrInsert("group")->value.setInt(int32_t(change.group));
  data.findOrInsert("element-offset")->value.setInt(int32_t(change.first));
  data.findOrInsert("element-count")->value.setInt(change.count);
  data.findOrInsert("is-replacing")->value.setInt(change.truncate ? 1 : 0);
  logAndFree(sendEvent(CString("param-change"), data, false));
}

// --- Conversions and texts ------------------------------------------------------------------

const CAudioParamConverter* CParamBridge::converterAt(int32_t k) const {
  return m_info ? m_info->converter(k) : nullptr;
}

double CParamBridge::normalizedToValue(int32_t k, double x) const {
  const CAudioParamConverter* c = converterAt(k);
  return c ? c->normalizedToValue(*m_info, k, x) : 0.0;
}

double CParamBridge::valueToNormalized(int32_t k, double v) const {
  const CAudioParamConverter* c = converterAt(k);
  return c ? c->valueToNormalized(*m_info, k, v) : 0.0;
}

double CParamBridge::normalizedToDisplay(int32_t k, double x) const {
  const CAudioParamConverter* c = converterAt(k);
  return c ? c->normalizedToDisplay(*m_info, k, x) : 0.0;
}

double CParamBridge::displayToNormalized(int32_t k, double d) const {
  const CAudioParamConverter* c = converterAt(k);
  return c ? c->displayToNormalized(*m_info, k, d) : 0.0;
}

double CParamBridge::parseValueText(const CString& text, int32_t k) const {
  const CAudioParamConverter* c = converterAt(k);
  return c ? c->textToValue(*m_info, k, text, nullptr) : 0.0;
}

CString CParamBridge::getNormalizedValueText(int32_t k, int32_t form, double x) const {
  const CAudioParamConverter* c = converterAt(k);
  if (!c) return CString();
  return getValueText(k, form, c->normalizedToValue(*m_info, k, x));
}

CString CParamBridge::unitLabel(int32_t k) const {
  const CAudioParamConverter* c = converterAt(k);
  return c ? c->label() : CString();
}

CString CParamBridge::getValueText(int32_t k, int32_t form, double v) const {
  const CAudioParamConverter* c = converterAt(k);
  if (!c) return CString();
  return c->valueToText(*m_info, k, &m_storage.items(), uint32_t(form < 0 ? 0 : form), v);
}

CString CParamBridge::getElementText(int32_t group, int32_t element, int32_t k,
                                     int32_t form) const {
  if (k < 0 || k >= elementSize()) return CString();
  const double* src = sourceElement(groupIndex(group), element);
  return getValueText(k, form, src ? src[k] : 0.0);
}

// --- Reading -----------------------------------------------------------------------------------

bool CParamBridge::storageFits() const {
  return m_info && m_storage.hasFormat() && m_storage.format() == m_info->format();
}

const double* CParamBridge::defaultElement(int32_t e) const {
  if (!m_info) return nullptr;
  const double* d = storageFits() ? m_storage.defaultElement(e) : nullptr;
  return d ? d : m_info->defaultValues.defaultElement(e);
}

const double* CParamBridge::sourceElement(int32_t g, int32_t e) const {
  return storageFits() ? m_storage.readElement(g, e) : defaultElement(e);
}

int32_t CParamBridge::getElementCount(int32_t group) const {
  return m_storage.elementCount(groupIndex(group));
}

int32_t CParamBridge::getValues(int32_t group, int32_t element, double* out) const {
  const int32_t es = elementSize();
  const double* src = sourceElement(groupIndex(group), element);
  for (int32_t k = 0; k < es; ++k) out[k] = src ? src[k] : 0.0;
  return es;
}

int32_t CParamBridge::getNormalizedValues(int32_t group, int32_t element, double* out) const {
  const int32_t es = getValues(group, element, out);
  for (int32_t k = 0; k < es; ++k) out[k] = valueToNormalized(k, out[k]);
  return es;
}

double CParamBridge::getDefaultValue(int32_t element, int32_t k) const {
  if (!m_info || k < 0 || k >= elementSize()) return 0.0;
  const double* d = defaultElement(element);
  return d ? d[k] : 0.0;
}

double CParamBridge::getNormalizedDefault(int32_t element, int32_t k) const {
  if (!m_info) return 0.5;
  return valueToNormalized(k, getDefaultValue(element, k));
}

CByteBuffer CParamBridge::getRawValue(int32_t group, int32_t element, int32_t k) const {
  if (k < 0 || k >= elementSize()) return CByteBuffer();
  const double* src = sourceElement(groupIndex(group), element);
  if (!src) return CByteBuffer();
  return m_storage.items().getRaw(paramItemId(src[k]));
}

// --- Writing ---------------------------------------------------------------------------------

void CParamBridge::setNormalizedValues(int32_t group, int32_t element, const double* values) {
  setNormalizedValueRange(group, element, 1, values, false);
}

void CParamBridge::setNormalizedValueRange(int32_t group, int32_t first, int32_t count,
                                           const double* sets, bool replacing) {
  const int32_t g = groupIndex(group);
  const int32_t es = elementSize();
  if (g < 0 || first < 0 || count < 0 || es < 1 || es > kValueSet) return;
  if (uint64_t(first) + uint64_t(count) > kParamMaxElements) return;
  CArray<double, 16> plain;
  plain.setCount(count * es);
  for (int32_t e = 0; e < count; ++e)
    for (int32_t k = 0; k < es; ++k) {
      const double x = sets[int64_t{e} * kValueSet + k];
      // std::min lets NaN through, and a converter may turn it into some number.
      if (!std::isfinite(x)) return;
      plain[e * es + k] = normalizedToValue(k, x < 0 ? 0.0 : std::min(x, 1.0));
    }
  changeParam(g, first, count, plain.data(), replacing, true);
}

void CParamBridge::setValues(int32_t group, int32_t element, const double* values) {
  const int32_t g = groupIndex(group);
  if (g < 0 || element < 0) return;
  changeParam(g, element, 1, values, false, true);
}

void CParamBridge::setValueText(int32_t group, int32_t element, int32_t k, const CString& text) {
  const int32_t g = groupIndex(group);
  const int32_t es = elementSize();
  if (g < 0 || element < 0 || k < 0 || k >= es) return;
  double v = 0.0;
  if (m_info->dataType == int32_t(kParamDataString)) {
    v = m_storage.items().addString(text);
  } else if (m_info->dataType == int32_t(kParamDataFloat)) {
    const CAudioParamConverter* c = m_info->converter(k);
    bool ok = false;
    // A text may end with the unit the editor shows ("9.5 dB").
    v = c ? c->textWithUnitToValue(*m_info, k, text, &ok) : 0.0;
    if (!ok) return;
  } else {
    return;
  }
  CArray<double, 8> values;
  values.setCount(es);
  getValues(g, element, values.data());
  values[k] = v;
  changeParam(g, element, 1, values.data(), false, true);
}

void CParamBridge::setRawValue(int32_t group, int32_t element, int32_t k,
                               const CByteBuffer& bytes) {
  const int32_t g = groupIndex(group);
  const int32_t es = elementSize();
  if (!m_info || m_info->dataType != int32_t(kParamDataRaw) || g < 0 || element < 0 || k < 0 ||
      k >= es)
    return;
  CArray<double, 8> values;
  values.setCount(es);
  getValues(g, element, values.data());
  values[k] = m_storage.items().addRawCopy(bytes);
  changeParam(g, element, 1, values.data(), false, true);
}

void CParamBridge::changeParam(int32_t group, int32_t first, int32_t count, const double* values,
                               bool replacing, bool applyLocally) {
  if (!m_info) return;
  const CAudioParamFormat format = m_info->format();
  const int32_t es = format.elementSize;
  // Refused before anything is filled in: the gap below first could be huge.
  CAudioParamChange probe;
  probe.group = uint32_t(group);
  probe.first = uint32_t(first);
  probe.count = count;
  probe.setFormat(format);
  if (group < 0 || first < 0 || !probe.isWithinBounds() || (count > 0 && !values)) {
    CConsole::printLine("CParamBridge: change record out of bounds (group %d, first %d, count %d)",
                        group, first, count);
    return;
  }
  CAudioInterfaceClient* c = client();
  if (!c) return;

  // Values cached in another layout (a description replaced without its values) count
  // as none.
  const int32_t cur = storageFits() ? m_storage.elementCount(group) : 0;
  const int32_t start = cur >= first ? first : cur;
  const int32_t n = cur >= first ? count : count + first - cur;
  // Every value sent lies within the range of its value index (given in either order).
  auto bounded = [this](int32_t k, double v) {
    double lo = m_info->minimum(k), hi = m_info->maximum(k);
    if (lo > hi) std::swap(lo, hi);
    return v < lo ? lo : (v > hi ? hi : v);
  };
  CArray<double, 16> buffer;
  buffer.setCount(n * es);
  double* out = buffer.data();
  // The gap takes the description's defaults, which it may state outside its own range.
  for (int32_t e = start; e < first; ++e) {
    const double* d = defaultElement(e);
    for (int32_t k = 0; k < es; ++k) {
      const double v = d ? d[k] : 0.0;
      *out++ = bounded(k, std::isfinite(v) ? v : 0.0);
    }
  }
  for (int32_t i = 0; i < count * es; ++i) {
    const double v = values[i];
    // A value that is no number has no place on the audio side.
    if (!std::isfinite(v)) return;
    *out++ = bounded(i % es, v);
  }
  m_changed = true;

  CAudioParamChange record;
  record.group = uint32_t(group);
  record.first = uint32_t(start);
  record.count = n;
  record.truncate = replacing ? 1 : 0;
  record.sender = this;
  record.setFormat(format);
  record.values = buffer.data();
  record.data = &m_storage.items();
  c->changeParam(m_listenId, record, m_undoId);
  if (applyLocally) onUpdateParam(record);
  pollConnector(c);
}

void CParamBridge::copyGroupValues(int32_t source, int32_t target, uint32_t undoId) {
  if (!m_info || m_info->singleGroup) return;
  CAudioInterfaceClient* c = client();
  if (!c) return;
  CAudioParamChange record;
  record.group = uint32_t(target);
  record.first = 0;
  record.count = storageFits() ? m_storage.elementCount(source) : 0;
  record.truncate = 1;
  record.sender = this;
  record.setFormat(m_info->format());
  record.values = record.count > 0 ? m_storage.groupValues(source) : nullptr;
  record.data = &m_storage.items();
  c->changeParam(m_listenId, record, undoId);
}

void CParamBridge::pollConnector(CAudioInterfaceClient* c) {
  if (CParamInterfaceClientConnector* connector = c->connector()) logAndFree(connector->onTimer());
}

// --- Undo and reset ----------------------------------------------------------------------------

CString CParamBridge::groupTitle(int32_t group, const CArray<int32_t>* groups) {
  CAudioInterfaceClient* c = client();
  if (!c) return CString::fromInt64(int64_t(group) + 1);
  if (!groups || groups->isEmpty()) return c->getGroupName(group);
  CString text;
  for (int32_t i = 0; i < groups->count(); ++i) {
    if (i > 0) text.append(CString(", "));
    text.append(c->getGroupName((*groups)[i]));
  }
  return text;
}

void CParamBridge::beginChange(int32_t group, bool mergeable, uint32_t mergeId,
                               const CArray<int32_t>* groups, bool noUndo) {
  if (!m_info) return;
  if (noUndo) {
    m_changed = false;
    return;
  }
  CAudioInterfaceClient* c = client();
  if (!c) return;
  if (m_undoId != kNone) c->removeUndoData(m_undoId);
  CString title = m_info->shownName() + " change";
  if (!m_info->singleGroup) title = title + " (" + groupTitle(groupIndex(group), groups) + ")";
  m_undoId = c->createUndoData(title, mergeable, mergeId);
  m_changed = false;
}

void CParamBridge::submitUndo() {
  if (m_undoId == kNone) return;
  if (CAudioInterfaceClient* c = client()) c->submitUndoData(m_undoId, CString());
  m_undoId = kNone;
}

void CParamBridge::setUndoId(uint32_t undoId) {
  if (undoId == m_undoId) return;
  if (undoId == kNone) {
    m_undoId = kNone;
    return;
  }
  if (!m_info) return;
  if (m_undoId != kNone)
    if (CAudioInterfaceClient* c = client()) c->removeUndoData(m_undoId);
  m_undoId = undoId;
  m_changed = false;
}

void CParamBridge::resetParam(int32_t group, int32_t element, uint32_t undoId, bool createUndo,
                              bool useFirstElement) {
  const int32_t g = group == -1 ? -1 : groupIndex(group);
  if (g < -1) return;
  CAudioInterfaceClient* c = client();
  if (!c) return;
  if (undoId != kNone) {
    c->resetParam(m_listenId, g, element, undoId, useFirstElement);
    return;
  }
  if (!createUndo) {
    c->resetParam(m_listenId, g, element, kNone, useFirstElement);
    return;
  }
  uint32_t id = m_undoId;
  const bool created = id == kNone;
  if (created) {
    // Titled like a change, by the name the user sees, not the parameter's path.
    const CString name = m_info ? m_info->shownName() : CString();
    const bool perGroup = g != -1 && !isSingleGroup();
    const CString title = perGroup ? name + " reset (" + c->getGroupName(g) + ")" : name + " reset";
    id = c->createUndoData(title, false, kNone);
  } else {
    m_changed = true;
  }
  c->resetParam(m_listenId, g, element, id, useFirstElement);
  if (created) c->submitUndoData(id, CString());
}

CError* CParamBridge::onReset(CAttrMap& data) {
  if (!m_info) return nullptr;
  uint32_t undoId = kNone;
  if (CAttrMap::CNode* n = data.find("undo-id")) {
    bool ok = false;
    const int32_t v = n->value.getString().toInt(0, &ok);
    if (ok) undoId = uint32_t(v);
  }
  resetParam(bridgeIntOf(data, "group", 0), bridgeIntOf(data, "element", 0), undoId,
             boolOf(data, "do-create-undo"), boolOf(data, "use-first-element"));
  return nullptr;
}

}  // namespace zun
