#pragma once

// The audio side's end of a parameter-interface transport. It runs each incoming
// request on the audio-side object and keeps one queue of outgoing updates per client
// id, from which the transport takes them when the client polls. It also hands out the
// client ids (0 to 4999) the transport gives its editors.
//
// A client that never fetches cannot grow memory without bound: its queue keeps at most
// kMaxQueuedMessages messages and kMaxQueuedBytes bytes, the oldest giving way to the
// newest.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CAudioEnv.h"
#include "CMap.h"
#include "CObject.h"

namespace zun {

class CParamMessageEndpoint;

class CParamInterfaceBaseConnector : public CObject {
public:
  static constexpr int32_t kMaxQueuedMessages = 4096;
  static constexpr uint32_t kMaxQueuedBytes = 16u << 20;
  static constexpr int32_t kClientIdCount = 5000;

  CParamInterfaceBaseConnector();
  ~CParamInterfaceBaseConnector() override;

  // The audio-side object registers itself (null unregisters). It must also be a
  // CParamMessageEndpoint.
  void setBase(CObject* base);

  // Supplied by the transport: queue a message for one client or for every one
  // (kParamAllClients). The message may be emptied.
  virtual void sendBaseData(uint32_t clientId, CByteBuffer& message) = 0;
  // Runs one request (its bytes from position on) on the audio-side object. sender is
  // the client id the transport received it from (kParamAllClients when it cannot tell);
  // the audio side refuses requests that name another client's ids.
  virtual CError* processClientData(const uint8_t* data, int32_t size, int32_t position,
                                    uint32_t sender);

  // --- Queues ------------------------------------------------------------------------------
  // With the queue lock held: appends the message to the client's queue (created when
  // missing); the message is left empty. Empty messages are dropped.
  void pushClientPacket(uint32_t clientId, CByteBuffer& message);
  // Moves the client's oldest message into out; false (out empty) when there is none.
  bool popClientPacket(uint32_t clientId, CByteBuffer& out);
  // Byte size of the client's oldest message, 0 when there is none.
  uint32_t getClientPacketSize(uint32_t clientId);
  // Messages waiting for a client.
  int32_t queuedCount(uint32_t clientId);
  CSpinLock& queueLock() { return m_lock; }

  // --- Client ids ----------------------------------------------------------------------------
  // The next id after the last one handed out (wrapping after 4999) that is not active;
  // -1 when all ids are active, after one full cycle.
  int32_t allocClientId();
  // The id stops being active and its queue goes.
  void releaseClientId(int32_t id);
  bool isClientActive(int32_t id);
  // Queues a message for one active client, or for every active client with
  // kParamAllClients, in ascending id order; messages for other ids are dropped.
  void queueForActiveClients(uint32_t clientId, CByteBuffer& message);

private:
  struct CClientQueue {
    CPtrList<CByteBuffer> messages;  // oldest first
    uint32_t bytes = 0;
  };

  CSpinLock m_lock;
  CMap<int32_t, CClientQueue> m_queues;
  pthread_mutex_t m_mutex;  // recursive
  CObject* m_base = nullptr;
  CParamMessageEndpoint* m_endpoint = nullptr;
  int32_t m_lastClientId = -1;
  CMap<int32_t, uint8_t> m_activeIds;
};

}  // namespace zun
