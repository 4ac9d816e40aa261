#include "CHTTPRequest.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CError.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Other/CHTTPRequest";
constexpr int32_t kReceiveBytes = 16384;
constexpr int64_t kProgressBytes = 1025;
constexpr int kReceiveRetries = 6;

CString num(int64_t v) {
  return CString::fromInt64(v);
}

// UTF-8 bytes without the terminating zero that toUTF8 adds.
uint32_t utf8Size(const CByteBuffer& b) {
  return b.size() ? b.size() - 1 : 0;
}

bool holdsLineBreak(const CString& s) {
  for (int32_t i = 0; i < s.length(); ++i) {
    const uint32_t c = s.at(i);
    if (c == '\r' || c == '\n' || c == 0) return true;
  }
  return false;
}

class CLock {
public:
  explicit CLock(pthread_mutex_t& m) : m_mutex(m) { pthread_mutex_lock(&m_mutex); }
  ~CLock() { pthread_mutex_unlock(&m_mutex); }

private:
  pthread_mutex_t& m_mutex;
};

}  // namespace

CHTTPRequest::CHTTPRequest(const CString& threadName, CObject* owner)
    : CThread(threadName), m_owner(owner) {
  pthread_mutex_init(&m_socketMutex, nullptr);
}

CHTTPRequest::~CHTTPRequest() {
  // Wake a receive that waits for a server which never closes, then join.
  disconnect();
  stop();
  disconnect();
  pthread_mutex_destroy(&m_socketMutex);
}

CError* CHTTPRequest::start() {
  for (const CString* field : {&host, &path, &proxyHost}) {
    if (holdsLineBreak(*field))
      return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                          CString("@zunstr_CHTTPRequest_start_InvalidField Request field '%1' "
                                  "holds a line break."),
                          *field);
  }
  if (CError* e = runThread(false))
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  return nullptr;
}

void CHTTPRequest::disconnect() {
  CLock lock(m_socketMutex);
  if (m_socket < 0) return;
  if (isRunning() && !pthread_equal(pthread_self(), m_thread)) {
    // The exchange's thread may be inside recv on this descriptor: wake it and let it
    // close the socket itself, so the number is never reused under it.
    shutdown(m_socket, SHUT_RDWR);
    return;
  }
  ::close(m_socket);
  m_socket = -1;
}

CError* CHTTPRequest::connect() {
  {
    CLock lock(m_socketMutex);
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
  }
  const CString& name = proxyHost.isEmpty() ? host : proxyHost;
  const CByteBuffer narrow = name.toUTF8();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(reinterpret_cast<const char*>(narrow.data()), nullptr, &hints, &found);
  if (rc != 0 || !found) {
    if (found) freeaddrinfo(found);
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CHTTPRequest_connect_HostEntry Unable to resolve host "
                                "name '%1' (error %2)."),
                        host, num(rc == EAI_SYSTEM ? errno : rc));
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(portOverride != -1 ? uint32_t(portOverride) : port));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CHTTPRequest_connect_CreateSocket Unable to create a "
                                "socket (error %1)."),
                        num(errno));
  {
    CLock lock(m_socketMutex);
    m_socket = fd;
  }
  int rcConnect;
  do {
    rcConnect = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (rcConnect != 0 && errno == EINTR);
  if (rcConnect != 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CHTTPRequest_connect_CreateSocket Unable to connect to "
                                "server (error %1)."),
                        num(errno));
  return nullptr;
}

CError* CHTTPRequest::send(const void* bytes, int32_t count) {
  int fd;
  {
    CLock lock(m_socketMutex);
    fd = m_socket;
  }
  if (fd < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CHTTPRequest_send_NoConnection No connection."));
  const auto* p = static_cast<const uint8_t*>(bytes);
  // A partial send goes on with the rest.
  while (count > 0) {
    const ssize_t sent = ::send(fd, p, size_t(count), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                          CString("@zunstr_CHTTPRequest_connect_SendError Error sending data to "
                                  "server (error %1)."),
                          num(errno));
    }
    p += sent;
    count -= int32_t(sent);
  }
  return nullptr;
}

CError* CHTTPRequest::receive(void* buffer, int32_t capacity, int32_t& count) {
  count = 0;
  int fd;
  {
    CLock lock(m_socketMutex);
    fd = m_socket;
  }
  if (fd < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CHTTPRequest_receive_NoConnection No connection."));
  ssize_t got;
  do {
    got = ::recv(fd, buffer, size_t(capacity), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CHTTPRequest_connect_SendError Error receiving data from "
                                "server (error %1)."),
                        num(errno));
  count = int32_t(got);
  return nullptr;
}

CByteBuffer CHTTPRequest::buildRequest() const {
  const bool post = !postData.isEmpty();
  const CByteBuffer body = postData.toUTF8();
  CString text(post ? "POST " : "GET ");
  if (proxyHost.isEmpty()) {
    text.append(CString("/"));
  } else {
    text.append(CString("http://"));
    text.append(host);
    text.append(CString("/"));
  }
  text.append(path);
  text.append(CString(" HTTP/1.0\r\n"));
  if (post) {
    text.append(CString("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "));
    // The body's byte count (the same as its characters for ASCII form data).
    text.append(num(utf8Size(body)));
    text.append(CString("\r\n"));
  }
  text.append(CString("User-Agent: TembrikWebDataExchanger/1.0\r\nAccept: */*\r\nHost: "));
  text.append(host);
  text.append(CString("\r\nConnection: close\r\n\r\n"));
  const CByteBuffer head = text.toUTF8();
  CByteBuffer out;
  const uint32_t headBytes = utf8Size(head), bodyBytes = post ? utf8Size(body) : 0;
  out.resize(headBytes + bodyBytes);
  if (headBytes) std::memcpy(out.data(), head.data(), headBytes);
  if (bodyBytes) std::memcpy(out.data() + headBytes, body.data(), bodyBytes);
  return out;
}

void CHTTPRequest::beginReply() {
  m_replyHeaders.clear();
  m_replyData.reset();
  m_headerMatch = 0;
  m_contentLength = -1;
  m_statusCode = 0;
  m_bodyTotal = 0;
}

void CHTTPRequest::parseHeaders(const CByteBuffer& block) {
  CString line;
  bool first = true;
  auto endLine = [&] {
    const int32_t colon = line.find(CString(":"), 0);
    CString name = colon >= 0 ? line.substring(0, colon) : line;
    CString value = colon >= 0 ? line.substring(colon + 1, line.length() - colon - 1) : CString();
    name = name.trim();
    value = value.trim();
    if (first) {
      // "HTTP/1.x NNN reason": the code is the second word.
      first = false;
      const CString t = line.trim();
      const int32_t space = t.find(CString(" "), 0);
      if (t.length() >= 5 && t.substring(0, 5) == CString("HTTP/") && space > 0) {
        CString rest = t.substring(space + 1, t.length() - space - 1).trim();
        const int32_t end = rest.find(CString(" "), 0);
        if (end >= 0) rest = rest.substring(0, end);
        m_statusCode = rest.toInt(0);
      }
    }
    if (!name.isEmpty()) {
      m_replyHeaders.findOrInsert(name)->value = value;
      if (name == CString("Content-Length")) {
        bool ok = false;
        const int32_t n = value.toInt(-1, &ok);
        m_contentLength = ok && n >= 0 ? n : -1;
      }
    }
    line = CString();
  };
  for (uint32_t i = 0; i < block.size(); ++i) {
    const uint8_t c = block.data()[i];
    if (c == '\n')
      endLine();
    else if (c != '\r')
      line.appendChar(char(c));
  }
  if (!line.isEmpty()) endLine();
}

int32_t CHTTPRequest::splitChunk(const uint8_t* data, int32_t n) {
  static const char kEnd[] = "\r\n\r\n";
  int32_t i = 0;
  if (m_headerMatch >= 0) {
    while (i < n) {
      const uint8_t c = data[i++];
      if (c == uint8_t(kEnd[m_headerMatch]))
        ++m_headerMatch;
      else
        m_headerMatch = c == '\r' ? 1 : 0;
      if (m_headerMatch == 4) break;
    }
    m_replyData.write(data, i);
    if (m_headerMatch != 4) return 0;
    m_headerMatch = -1;
    CByteBuffer block;
    m_replyData.copyTo(block);
    parseHeaders(block);
  }
  m_replyData.write(data + i, n - i);
  return n - i;
}

CError* CHTTPRequest::processChunk(const uint8_t* data, int32_t n, bool& finished) {
  finished = false;
  bool truncated = false;
  if (n > 0) {
    m_bodyTotal += splitChunk(data, n);
    if (m_replyData.getSize() > kMaxReplyBytes) {
      finished = true;
      return onStatus(kReceiveFailed);
    }
    if (m_contentLength < 0 || m_bodyTotal < m_contentLength) {
      if (m_bodyTotal >= kProgressBytes) return onStatus(kProgress);
      return nullptr;
    }
  } else {
    // The server closed the connection: the reply ends here, short or not.
    truncated = m_contentLength >= 0 && m_bodyTotal < m_contentLength;
  }
  finished = true;
  if (m_replyHeaders.isEmpty() || m_headerMatch >= 0 || truncated) return onStatus(kReceiveFailed);
  if (m_statusCode < 200 || m_statusCode > 299) return onStatus(kHttpError);
  return onStatus(kDone);
}

CError* CHTTPRequest::run() {
  if (CError* e = connect()) {
    CError::free(e);
    disconnect();
    return onStatus(kConnectFailed);
  }
  const CByteBuffer request = buildRequest();
  if (CError* e = send(request.data(), int32_t(request.size()))) {
    CError::free(e);
    disconnect();
    return onStatus(kSendFailed);
  }
  CByteBuffer buffer;
  buffer.resize(kReceiveBytes);
  beginReply();
  CError* result = nullptr;
  int failures = 0;
  for (;;) {
    int32_t n = 0;
    if (CError* e = receive(buffer.data(), kReceiveBytes, n)) {
      CError::free(e);
      if (++failures >= kReceiveRetries) {
        result = onStatus(kReceiveFailed);
        break;
      }
      continue;
    }
    failures = 0;
    bool finished = false;
    result = processChunk(buffer.data(), n, finished);
    if (result || finished) break;
  }
  {
    CLock lock(m_socketMutex);
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
  }
  return result;
}

CError* CHTTPRequest::onStatus(int32_t) {
  return nullptr;
}

CHTTPRequestString::CHTTPRequestString(const CString& threadName, CObject* owner)
    : CHTTPRequest(threadName, owner) {
  if (!owner) return;
  pthread_t thread{};
  if (!owner->findEventBridge(thread, m_bridge)) m_bridge = nullptr;
  m_ownerName = owner->getFullName();
  m_ownerId = owner->getObjectId();
}

CError* CHTTPRequestString::onStatus(int32_t code) {
  CAttrMap data;
  data.findOrInsert("content-length")->value.setInt(contentLength());
  data.findOrInsert("data-capacity")->value.setInt(int32_t(replyData().getSize()));
  data.findOrInsert("error-code")->value.setInt(code);
  if (code == kDone || code == kHttpError) {
    CByteBuffer body;
    replyData().copyTo(body);
    CString text;
    text.setUTF8(body.data(), int32_t(body.size()));
    // Literal: the body is data, not an attribute text to be typed.
    data.findOrInsert("data")->value.setLiteralString(text);
  }
  if (!m_bridge) return nullptr;
  // What runEventBridged posts, from the copies taken on the owner's thread.
  data.findOrInsert("sender")->value.setFromString(name());
  data.findOrInsert("listener")->value.setFromString(m_ownerName);
  data.findOrInsert("listener-id")->value.setInt(m_ownerId);
  data.findOrInsert("listener-proc")->value.setFromString(CString("update-progress"));
  if (CError* e = m_bridge->postEvent(data)) {
    CError::log(e);
    CError::free(e);
  }
  return nullptr;
}

}  // namespace zun
