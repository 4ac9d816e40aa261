#pragma once

// What each receiving end of the parameter interface (the audio side and every editor
// side) holds for its connector: a message mutex, held for the whole dispatch of one
// message so that one end's handlers never run concurrently, and the message reader
// its handlers read their fields from.

#include <pthread.h>

#include <cstdint>

#include "CMemoryReader.h"
#include "CParamMessage.h"

namespace zun {

class CError;
class CObject;

// A memory reader that can be pointed at each message in turn.
class CParamMessageStream : public CMemoryReader {
public:
  CParamMessageStream() : CMemoryReader(nullptr, 0) {}
  void point(const void* data, int32_t size, int32_t position) {
    m_data = static_cast<const uint8_t*>(data);
    m_size = size < 0 ? 0 : size;
    m_position = position < 0 ? 0 : (position > m_size ? m_size : position);
  }
};

class CParamMessageEndpoint {
public:
  CParamMessageEndpoint();
  virtual ~CParamMessageEndpoint();
  CParamMessageEndpoint(const CParamMessageEndpoint&) = delete;
  CParamMessageEndpoint& operator=(const CParamMessageEndpoint&) = delete;

  void lockMessages() { pthread_mutex_lock(&m_messageMutex); }
  void unlockMessages() { pthread_mutex_unlock(&m_messageMutex); }
  CParamMessageStream& messageReader() { return m_messageReader; }

  // Under the message mutex: points the reader at the bytes from position on, reads the
  // message name and runs the event of that name on object. sender is the client id the
  // transport received the message from, kParamAllClients when it cannot tell. Errors
  // come back with a location line.
  CError* runMessage(CObject& object, const uint8_t* data, int32_t size, int32_t position,
                     uint32_t sender);

  // The transport released a client id or dropped its client: whatever the end holds for
  // that client (listens, open sets) goes. Runs under the connector's mutex.
  virtual void onClientReleased(uint32_t clientId) { (void)clientId; }

  // Client id of the message being run (kParamAllClients when unknown or none).
  uint32_t messageSender() const { return m_sender; }
  // Whether a listen or undo data id named by the message being run belongs to its
  // sender: a client may not act on another client's ids. Without a known sender every
  // id passes.
  bool isSendersId(uint32_t id) const;

private:
  pthread_mutex_t m_messageMutex;  // recursive
  CParamMessageStream m_messageReader;
  uint32_t m_sender;
};

}  // namespace zun
