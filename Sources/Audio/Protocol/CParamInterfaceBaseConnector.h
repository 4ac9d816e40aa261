#pragma once

// The audio side's end of a parameter-interface transport. It runs each incoming
// request on the audio-side object and keeps one queue of outgoing updates per client
// id, from which the transport takes them when the client polls. It also hands out the
// client ids (0 to 4999) the transport gives its editors.
//
// A client that stops fetching cannot make memory grow without bound: when its queue
// would pass kMaxQueuedMessages messages or kMaxQueuedBytes bytes, or it has not fetched
// for kStaleNsec while updates wait for it, it is dropped: its id stops being active, its
// queue goes, the drop is logged once, and the audio side forgets its listens at the next
// call of the transport. At most kMaxClients ids are active at once.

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
  static constexpr int32_t kMaxClients = 16;
  static constexpr uint64_t kStaleNsec = 30ull * 1000 * 1000 * 1000;
  // A monotonic clock in nanoseconds.
  using CClock = uint64_t (*)();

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
  // missing); the message is left empty. Empty messages are dropped. A client whose
  // queue is full or who has not fetched for kStaleNsec is dropped instead.
  void pushClientPacket(uint32_t clientId, CByteBuffer& message);
  // Moves the client's oldest message into out; false (out empty) when there is none.
  // Counts as a fetch of the client.
  bool popClientPacket(uint32_t clientId, CByteBuffer& out);
  // Byte size of the client's oldest message, 0 when there is none. Counts as a fetch.
  uint32_t getClientPacketSize(uint32_t clientId);
  // Messages waiting for a client.
  int32_t queuedCount(uint32_t clientId);
  CSpinLock& queueLock() { return m_lock; }

  // --- Client ids ----------------------------------------------------------------------------
  // The next id after the last one handed out (wrapping after 4999) that is neither active
  // nor dropped and not yet forgotten; -1 when kMaxClients ids are active (after stale
  // clients were dropped) or no id is free.
  int32_t allocClientId();
  // The id stops being active, its queue goes and the audio side forgets its listens.
  void releaseClientId(int32_t id);
  bool isClientActive(int32_t id);
  int32_t activeClientCount();
  // Queues a message for one active client, or for every active client with
  // kParamAllClients, in ascending id order; messages for other ids are dropped.
  void queueForActiveClients(uint32_t clientId, CByteBuffer& message);
  // Lets the audio side forget the listens of clients dropped since the last call. Every
  // call of the transport above runs it; it takes the connector's mutex, so it is never
  // run from inside an update.
  void forgetDroppedClients();
  // The clock the staleness is measured with (tests step their own).
  void setClock(CClock clock);

private:
  struct CClientQueue {
    CPtrList<CByteBuffer> messages;  // oldest first
    uint32_t bytes = 0;
    uint64_t lastFetch = 0;
  };

  // With the queue lock held: the id is no longer active and waits to be forgotten.
  void dropLocked(int32_t id, const char* why);
  // With the queue lock held: drops every client that has not fetched for kStaleNsec.
  void dropStaleLocked(uint64_t now);
  // Logs the drops made under the queue lock, once each, after it is released.
  void logDrops();

  CSpinLock m_lock;
  CMap<int32_t, CClientQueue> m_queues;
  pthread_mutex_t m_mutex;  // recursive
  CObject* m_base = nullptr;
  CParamMessageEndpoint* m_endpoint = nullptr;
  int32_t m_lastClientId = -1;
  CMap<int32_t, uint8_t> m_activeIds;
  // Dropped ids the audio side has not forgotten yet: not handed out again until then.
  CMap<int32_t, uint8_t> m_droppedIds;
  // Drops not logged yet.
  struct CDrop {
    int32_t id;
    const char* why;
  };
  CArray<CDrop> m_unloggedDrops;
  CClock m_clock;
};

}  // namespace zun
