#include "CParamInterfaceLoopback.h"

#include "CError.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Other/CParamInterfaceLoopback";
}

CObject* CParamInterfaceLoopbackBase::create() {
  return poolNew<CParamInterfaceLoopbackBase>();
}

void CParamInterfaceLoopbackBase::sendBaseData(uint32_t clientId, CByteBuffer& message) {
  queueForActiveClients(clientId, message);
}

CObject* CParamInterfaceLoopbackClient::create() {
  return poolNew<CParamInterfaceLoopbackClient>();
}

CParamInterfaceLoopbackClient::~CParamInterfaceLoopbackClient() {
  disconnect();
}

bool CParamInterfaceLoopbackClient::connect(CParamInterfaceLoopbackBase* base) {
  disconnect();
  const int32_t id = base ? base->allocClientId() : -1;
  if (id < 0) return false;
  m_base = base;
  m_clientId = id;
  return true;
}

void CParamInterfaceLoopbackClient::disconnect() {
  if (m_base && m_clientId >= 0) m_base->releaseClientId(m_clientId);
  m_base = nullptr;
  m_clientId = -1;
}

bool CParamInterfaceLoopbackClient::sendClientData(CByteBuffer& message) {
  if (!m_base) return false;
  CError* e =
      m_base->processClientData(message.data(), int32_t(message.size()), 0, uint32_t(m_clientId));
  const bool ok = e == nullptr;
  CError::free(e);
  return ok;
}

CError* CParamInterfaceLoopbackClient::onTimer() {
  if (!m_base || m_clientId < 0) return nullptr;
  CByteBuffer message;
  bool any = false;
  while (m_base->popClientPacket(uint32_t(m_clientId), message)) {
    queueBaseData(message);
    any = true;
  }
  // The timer runs on the editor's thread, so the batch runs here at once.
  if (!any) return nullptr;
  if (CError* e = onProcessBaseData()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
