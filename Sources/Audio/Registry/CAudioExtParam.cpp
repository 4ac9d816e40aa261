#include "CAudioExtParam.h"

#include "CAudioParam.h"
#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioExtParam";

double clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;  // NaN too
  return v > 1.0 ? 1.0 : v;
}
}  // namespace

CObject* CAudioExtParam::create() {
  return poolNew<CAudioExtParam>();
}

CAudioExtParam::~CAudioExtParam() {
  CUpdateListener::detach();
}

CError* CAudioExtParam::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e =
          findObjectByAttr<CAudioParamCollector>(&m_collector, CString("param-collector"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_hostName = getAttrString("ext-name");
  if (m_hostName.length() == 0 || m_hostName.length() >= 8)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioExtParam_attrExtName_LongName Externalized "
                                "parameter name '%1' is too long"),
                        m_hostName);
  m_element = getAttrInt("element-index");
  m_group = getAttrInt("group");
  m_param = m_collector->acquireParam(getAttrString("param-name"));
  attach(m_collector, m_param);
  CAudioParamLock lock(m_param, nullptr);
  if (m_param->info()) refresh();
  return nullptr;
}

void CAudioExtParam::deinit() {
  CUpdateListener::detach();
  CObject::deinit();
}

double CAudioExtParam::currentValue() const {
  const CAudioParamStorage& v = m_param->values();
  if (!v.hasFormat()) return 0.0;
  const int32_t es = v.format().elementSize;
  if (m_group >= 0 && m_group < v.groupCount() && v.elementCount(m_group) > m_element &&
      m_element >= 0)
    return v.groupValues(m_group)[int64_t{m_element} * es];
  if (v.defaultCount() == 0) return 0.0;
  return m_element >= 0 && v.defaultCount() > m_element ? v.defaults()[m_element] : v.defaults()[0];
}

double CAudioExtParam::defaultValue() const {
  const CAudioParamStorage& v = m_param->values();
  const int32_t d = v.defaultCount();
  if (d == 0) return 0.0;
  const int32_t es = v.hasFormat() ? v.format().elementSize : 1;
  return m_element >= 0 && d / es > m_element ? v.defaults()[int64_t{es} * m_element]
                                              : v.defaults()[0];
}

// The cache from the current value, and the host told when it listens.
void CAudioExtParam::refresh() {
  const CAudioParamInfo* info = m_param->info();
  const CAudioParamConverter* cvt = info ? info->converter(0) : nullptr;
  if (!cvt) return;
  m_normalized.store(cvt->valueToNormalized(*info, 0, currentValue()), std::memory_order_relaxed);
  if (hostBridge)
    m_collector->queueNotification(hostBridge, hostIndex,
                                   m_normalized.load(std::memory_order_relaxed));
}

void CAudioExtParam::setNormalizedValue(double value) {
  if (!m_param) return;
  CAudioParamLock lock(m_param, nullptr);
  const double x = clamp01(value);
  m_normalized.store(x, std::memory_order_relaxed);
  const CAudioParamInfo* info = m_param->info();
  const CAudioParamConverter* cvt = info ? info->converter(0) : nullptr;
  if (!cvt) return;
  const double plain = cvt->normalizedToValue(*info, 0, x);
  const CAudioParamStorage& v = m_param->values();
  const int32_t c =
      v.hasFormat() && m_group >= 0 && m_group < v.groupCount() ? v.elementCount(m_group) : 0;
  const int32_t es = info->elementCount > 0 ? info->elementCount : 1;
  CAudioParamChange r;
  r.group = static_cast<uint32_t>(m_group);
  r.sender = this;
  r.setFormat(info->format());
  r.data = &v.items();
  CArray<double, 8> values;
  if (m_element <= c) {
    r.first = static_cast<uint32_t>(m_element);
    r.count = 1;
    values.setCount(es);
    for (int32_t k = 0; k < es; ++k) values[k] = plain;
  } else {
    // The elements before it take their defaults.
    r.first = static_cast<uint32_t>(c);
    r.count = m_element - c + 1;
    values.setCount(r.count * es);
    const int32_t d = v.defaultCount();
    for (int32_t e = c; e < m_element; ++e)
      for (int32_t k = 0; k < es; ++k) {
        const int64_t at = int64_t{es} * e + k;
        values[(e - c) * es + k] = d == 0 ? 0.0 : (d / es > e ? v.defaults()[at] : v.defaults()[0]);
      }
    for (int32_t k = 0; k < es; ++k) values[(m_element - c) * es + k] = plain;
  }
  r.values = values.data();
  CAudioParamChangeList* list = CAudioParamCollector::newChangeList();
  CAudioParamChangeContext context;
  context.changeList = list;
  m_param->setValues(r, &lock, &context);
  // The host's value must reach the render thread like any other change.
  m_collector->submitChangeList(list);
}

double CAudioExtParam::getNormalizedDefault() {
  if (!m_param) return 0.5;
  CAudioParamLock lock(m_param, nullptr);
  const CAudioParamInfo* info = m_param->info();
  const CAudioParamConverter* cvt = info ? info->converter(0) : nullptr;
  return cvt ? cvt->valueToNormalized(*info, 0, defaultValue()) : 0.5;
}

CString CAudioExtParam::getLabel() {
  if (!m_param) return CString();
  CAudioParamLock lock(m_param, nullptr);
  const CAudioParamInfo* info = m_param->info();
  const CAudioParamConverter* cvt = info ? info->converter(0) : nullptr;
  return cvt ? cvt->label() : CString();
}

CString CAudioExtParam::getVisualName() {
  if (!m_param) return m_hostName;
  CAudioParamLock lock(m_param, nullptr);
  const CAudioParamInfo* info = m_param->info();
  return info && !info->visualName.isEmpty() ? info->visualName : m_hostName;
}

CString CAudioExtParam::valueToText(double normalized) {
  if (!m_param) return CString();
  CAudioParamLock lock(m_param, nullptr);
  const CAudioParamInfo* info = m_param->info();
  const CAudioParamConverter* cvt = info ? info->converter(0) : nullptr;
  if (!cvt) return CString();
  const double v = cvt->normalizedToValue(*info, 0, clamp01(normalized));
  return cvt->valueToText(*info, 0, &m_param->values().items(), 2, v);
}

double CAudioExtParam::textToValue(const CString& text, bool* ok) {
  if (ok) *ok = true;
  if (!m_param) return 0.5;
  CAudioParamLock lock(m_param, nullptr);
  const CAudioParamInfo* info = m_param->info();
  const CAudioParamConverter* cvt = info ? info->converter(0) : nullptr;
  if (!cvt) return 0.5;
  bool read = false;
  const double v = cvt->textWithUnitToValue(*info, 0, text, &read);
  if (ok) *ok = read;
  return read ? cvt->valueToNormalized(*info, 0, v) : normalizedValue();
}

CString CAudioExtParam::getValueText() {
  return valueToText(normalizedValue());
}

void CAudioExtParam::onUpdate(const void* data) {
  const auto* update = static_cast<const CAudioParamUpdate*>(data);
  const CAudioParamChange& r = *update->record;
  if (r.group != kParamAllGroups) {
    if (update->sender == this || r.group != static_cast<uint32_t>(m_group)) return;
    // A truncating record also ends every element after its range: they read as defaults.
    if (m_element < int64_t{r.first}) return;
    if (!r.truncate && m_element >= int64_t{r.first} + r.count) return;
  }
  // The notification runs under the parameter's lock.
  refresh();
}

// --- List
// -------------------------------------------------------------------------------------------------

CObject* CAudioExtParamList::create() {
  return poolNew<CAudioExtParamList>();
}

CError* CAudioExtParamList::onChildAdded(CObject* child) {
  if (auto* p = dynamic_cast<CAudioExtParam*>(child)) m_params.add(p);
  return CObject::onChildAdded(child);
}

void CAudioExtParamList::removeChild(CObject* child) {
  for (int32_t i = 0; i < m_params.count(); ++i)
    if (m_params[i] == child) {
      m_params.removeAt(i);
      break;
    }
  CObject::removeChild(child);
}

}  // namespace zun
