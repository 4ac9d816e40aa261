// Parameters bound to app-data items, shared by every instance that binds the same item.

#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"

namespace zun {

namespace {
// Value texts of shared items are written so that they read back as they were.
constexpr uint32_t kSharedTextStyle = CAudioParamConverter::kStylePrecise;

CAudioParamConverter* firstConverter(const CAudioParam* param) {
  return param->info() ? param->info()->converter(0) : nullptr;
}
}  // namespace

CAudioParam* CAudioParamCollector::addSharedParam(const CString& paramName, CAppData* store,
                                                  const CString& itemName) {
  CAudioParam* param = acquireParam(paramName);
  auto* shared = poolNew<CSharedParam>(param, store, itemName);
  pthread_mutex_lock(&m_mutex);
  m_sharedParams.add(shared);
  pthread_mutex_unlock(&m_mutex);
  shared->bind();
  return param;
}

CAudioParamCollector::CSharedParam::CSharedParam(CAudioParam* param, CAppData* store,
                                                 const CString& itemName)
    : m_dataListener(this), m_param(param), m_store(store), m_itemName(itemName) {}

CAudioParamCollector::CSharedParam::~CSharedParam() {
  // Both listeners read this object's fields: leave the notifiers before they go.
  m_dataListener.detach();
  detach();
}

void CAudioParamCollector::CSharedParam::bind() {
  {
    CAudioParamLock lock(m_param, nullptr);
    const CAudioParamStorage& values = m_param->values();
    if (values.hasFormat() && values.defaultCount() > 0) {
      const double first = values.defaults()[0];
      if (values.format().dataType == kParamDataString) {
        m_defaultText = values.items().getString(paramItemId(first));
      } else if (values.format().dataType == kParamDataFloat) {
        if (CAudioParamConverter* cvt = firstConverter(m_param))
          m_defaultText =
              cvt->valueToText(*m_param->info(), 0, &values.items(), kSharedTextStyle, first);
      }
    }
  }
  // The listeners are attached without the parameter lock: a store's notification takes
  // its own mutex first and the parameter's second, and no path may take them the other
  // way round. The data listener comes before the load, so a write in between is loaded
  // rather than missed.
  attach(m_param->collector(), m_param);
  if (m_store) m_dataListener.attach(m_store, &m_itemName);
  load(nullptr);
}

void CAudioParamCollector::CSharedParam::onUpdate(const void* updateData) {
  const auto* update = static_cast<const CAudioParamUpdate*>(updateData);
  if (update->sender == this || !m_store) return;
  // A store that has gone has let go of the data listener.
  if (!m_dataListener.notifier()) return;
  const CAudioParamStorage& values = m_param->values();
  if (!values.hasFormat() || values.groupCount() == 0 || values.elementCount(0) == 0) return;
  const double v = values.groupValues(0)[0];
  switch (values.format().dataType) {
    case kParamDataRaw:
      m_store->write(m_itemName, values.items().getRaw(paramItemId(v)), this, kAppDataRaw);
      break;
    case kParamDataString:
      CAppData::writeString(m_store, m_itemName, values.items().getString(paramItemId(v)), this);
      break;
    default:
      if (CAudioParamConverter* cvt = firstConverter(m_param))
        CAppData::writeString(
            m_store, m_itemName,
            cvt->valueToText(*m_param->info(), 0, &values.items(), kSharedTextStyle, v), this);
      break;
  }
}

void CAudioParamCollector::CSharedParam::onAppDataUpdate(const CAppDataUpdate& update) {
  if (update.sender == this) return;
  load(nullptr);
}

void CAudioParamCollector::CSharedParam::load(CAudioParamLock* outer) {
  if (!m_store) return;
  CAudioParamLock lock(m_param, outer);
  const CAudioParamStorage& values = m_param->values();
  if (!values.hasFormat()) return;
  switch (values.format().dataType) {
    case kParamDataRaw: {
      CByteBuffer bytes;
      m_store->read(m_itemName, bytes, kAppDataRaw, false);
      if (bytes.size() > 0) m_param->setRaw(0, 0, bytes, this, &lock, nullptr);
      break;
    }
    case kParamDataString:
      m_param->setString(0, 0, CAppData::readString(m_store, m_itemName, m_defaultText), this,
                         &lock, nullptr);
      break;
    default: {
      CAudioParamConverter* cvt = firstConverter(m_param);
      if (!cvt) break;
      bool ok = false;
      const double v = cvt->textToValue(
          *m_param->info(), 0, CAppData::readString(m_store, m_itemName, m_defaultText), &ok);
      if (ok) m_param->setValue(0, this, &lock, v);
      break;
    }
  }
}

}  // namespace zun
