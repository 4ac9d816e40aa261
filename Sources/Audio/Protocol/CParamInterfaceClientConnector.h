#pragma once

// An editor's end of a parameter-interface transport. The transport hands every update
// it receives to postBaseData, on any thread; the connector queues it and runs the
// whole batch on its own thread (through its own event "process-base-data-proxy"), each
// message as an event of the editor-side object.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CAudioEnv.h"
#include "CObject.h"

namespace zun {

class CParamMessageEndpoint;

class CParamInterfaceClientConnector : public CObject {
public:
  CParamInterfaceClientConnector();
  ~CParamInterfaceClientConnector() override;
  static void registerHandlers(CClassInfo* info);

  CError* init() override;

  // The editor-side object registers itself and learns the client id; it must also be a
  // CParamMessageEndpoint.
  int32_t setClient(CObject* client);
  void clearClient();
  int32_t clientId() const { return m_clientId; }

  // Supplied by the transport: true when it accepted the message.
  virtual bool sendClientData(CByteBuffer& message) = 0;
  // Transports that poll do it here.
  virtual CError* onTimer() { return nullptr; }
  // Runs every message received so far, oldest first; the first failing one ends the
  // batch and the rest of it is dropped.
  virtual CError* onProcessBaseData();

  // Any thread: queues a received message (left empty) and asks for a batch run.
  void postBaseData(CByteBuffer& message);
  // Messages received and not yet run.
  int32_t pendingCount();

protected:
  // Queues a received message (left empty) without asking for a run.
  void queueBaseData(CByteBuffer& message);

  int32_t m_clientId = -1;

private:
  pthread_mutex_t m_mutex;  // recursive
  CObject* m_client = nullptr;
  CParamMessageEndpoint* m_endpoint = nullptr;
  CSpinLock m_pendingLock;
  CPtrList<CByteBuffer>* m_pending = nullptr;
};

}  // namespace zun
