#pragma once

// One HTTP/1.0 GET or POST exchange on a thread of its own, over IPv4, optionally through
// a proxy. Progress, completion and failure are reported through onStatus; the string
// variant hands them to an owner object as "update-progress" events on the owner's thread.

#include <pthread.h>

#include <cstdint>

#include "CMap.h"
#include "CObject.h"
#include "CObjectEventBridge.h"
#include "CString.h"
#include "CThread.h"
#include "CWriteSeqBuffer.h"

namespace zun {

class CHTTPRequest : public CThread {
public:
  // Status codes passed to onStatus.
  static constexpr int32_t kProgress = 0;
  static constexpr int32_t kDone = 1;
  static constexpr int32_t kConnectFailed = -101;
  static constexpr int32_t kSendFailed = -102;
  static constexpr int32_t kReceiveFailed = -103;
  // The reply ended with a status line whose code is not 2xx.
  static constexpr int32_t kHttpError = -104;

  // Replies (header and body) above this size end the exchange with kReceiveFailed.
  static constexpr uint32_t kMaxReplyBytes = 64u << 20;

  CHTTPRequest(const CString& threadName, CObject* owner);
  ~CHTTPRequest() override;

  // Request fields; set before start, not while the thread runs.
  CString host;
  CString path;  // without its leading '/'
  uint32_t port = 80;
  CString postData;  // empty: GET
  CString proxyHost;
  int32_t portOverride = -1;

  // Starts the exchange. Host, path and proxy host holding CR, LF or NUL are refused, so
  // nothing can add header lines to the request.
  CError* start();
  // Closes the connection; from another thread while the exchange runs it shuts the
  // connection down, and the exchange ends on its own thread.
  void disconnect();

  CError* connect();
  CError* send(const void* bytes, int32_t count);
  CError* receive(void* buffer, int32_t capacity, int32_t& count);

  // The request's bytes as sent.
  CByteBuffer buildRequest() const;

  // Reply state. Reading while the thread runs is the owner's own risk; after a final
  // status it is stable.
  int32_t contentLength() const { return m_contentLength; }
  int32_t statusCode() const { return m_statusCode; }
  const CStringMap& replyHeaders() const { return m_replyHeaders; }
  CWriteSeqBuffer& replyData() { return m_replyData; }
  CObject* owner() const { return m_owner; }

  // The receive side without a socket, for the loop in run: starts a reply, then takes
  // one received chunk (n 0: the server closed). Sets finished when the reply is over;
  // an error is one returned by onStatus.
  void beginReply();
  CError* processChunk(const uint8_t* data, int32_t n, bool& finished);

  CError* run() override;
  virtual CError* onStatus(int32_t code);

private:
  // Header/body split of one chunk; the count of body bytes in it.
  int32_t splitChunk(const uint8_t* data, int32_t n);
  void parseHeaders(const CByteBuffer& block);

  CObject* m_owner;
  int32_t m_contentLength = -1;
  int32_t m_statusCode = 0;
  CStringMap m_replyHeaders;
  CWriteSeqBuffer m_replyData;
  pthread_mutex_t m_socketMutex;
  int32_t m_socket = -1;
  int32_t m_headerMatch = 0;
  int64_t m_bodyTotal = 0;
};

// Delivers every status to the owner as the event "update-progress" with "content-length",
// "data-capacity", "error-code" and, on completion, the reply body as text in "data".
class CHTTPRequestString : public CHTTPRequest {
public:
  // The owner's bridge and names are taken here, on the owner's thread.
  CHTTPRequestString(const CString& threadName, CObject* owner);
  CError* onStatus(int32_t code) override;

private:
  CObjectEventBridge* m_bridge = nullptr;
  CString m_ownerName;
  int32_t m_ownerId = -1;
};

}  // namespace zun
