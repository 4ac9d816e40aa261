#include "CPluginControl.h"

#include "CAudioInterfaceClient.h"
#include "CClassRegistration.h"
#include "CMemoryReader.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CPluginControl";

}  // namespace

CPluginControl::CPluginControl() : m_defaultPresetListener(this, "default-preset-update") {}

CPluginControl::~CPluginControl() {
  m_defaultPresetListener.detach();
  poolDelete(m_defaultPreset);
}

CObject* CPluginControl::create() {
  return poolNew<CPluginControl>();
}

void CPluginControl::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CPluginControl, kPath> r(info);
  r.handler<&CPluginControl::onAB>("on-ab");
  r.handler<&CPluginControl::onCopy>("on-copy");
  r.handler<&CPluginControl::onReset>("on-reset");
  r.handler<&CPluginControl::onDefaultPresetUpdate>("default-preset-update");
}

CError* CPluginControl::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  poolDelete(m_defaultPreset);
  m_defaultPreset = poolNew<CAudioPreset>();
  m_hasDefaultPreset = false;
  loadDefaultPreset();
  const CString registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CAudioInterfaceClient* c = client()) c->listenRegistry(registry, this, &m_listenId);
  return nullptr;
}

CError* CPluginControl::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_defaultPresetListener.attachTo(CAppData::local(), CString(kItemName));
  return nullptr;
}

void CPluginControl::deinit() {
  m_defaultPresetListener.detach();
  if (m_listenId != kNoListen)
    if (CAudioInterfaceClient* c = client()) c->unlistenRegistry(m_listenId);
  m_listenId = kNoListen;
  CObject::deinit();
}

void CPluginControl::loadDefaultPreset() {
  CAppData* store = CAppData::local();
  if (!store) return;
  CByteBuffer bytes;
  store->read(CString(kItemName), bytes, kPresetTag, false);
  if (bytes.size() == 0) return;
  CAudioPreset* fresh = poolNew<CAudioPreset>();
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  if (CError* e = fresh->load(reader)) {
    // A damaged item keeps the last good default, silently.
    CError::free(e);
    poolDelete(fresh);
    return;
  }
  poolDelete(m_defaultPreset);
  m_defaultPreset = fresh;
  m_hasDefaultPreset = true;
}

void CPluginControl::onRegistryListen() {
  if (m_listenId == kNoListen || !m_hasDefaultPreset) return;
  if (CAudioInterfaceClient* c = client()) c->setDefaultPreset(m_listenId, *m_defaultPreset);
}

CError* CPluginControl::onAB() {
  if (m_listenId != kNoListen)
    if (CAudioInterfaceClient* c = client()) c->exchangeShadowPreset(m_listenId);
  return nullptr;
}

CError* CPluginControl::onCopy() {
  if (m_listenId != kNoListen)
    if (CAudioInterfaceClient* c = client()) c->updateShadowPreset(m_listenId);
  return nullptr;
}

CError* CPluginControl::onReset() {
  if (m_listenId != kNoListen)
    if (CAudioInterfaceClient* c = client()) c->activateDefaultPreset(m_listenId);
  return nullptr;
}

CError* CPluginControl::onDefaultPresetUpdate() {
  loadDefaultPreset();
  if (m_listenId != kNoListen && m_hasDefaultPreset)
    if (CAudioInterfaceClient* c = client()) c->setDefaultPreset(m_listenId, *m_defaultPreset);
  return nullptr;
}

}  // namespace zun
