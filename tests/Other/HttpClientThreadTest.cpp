// The HTTP client against a small server on 127.0.0.1 that each test starts itself:
// the request bytes, reply splitting and progress, early closes, error statuses and the
// delivery of the reply to an owner object on its own thread.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CClassInfo.h"
#include "CHTTPRequest.h"
#include "CNotifyServer.h"
#include "CRunLoop.h"
#include "CZunMemAllocator.h"
#include "ObjectTypeRows.h"
#include "TestTypes.h"
#include "TestText.h"

using namespace zun;

namespace {

constexpr int kWaitMs = 10000;  // upper bound of every wait; tests end far earlier

using zun::test::str;

// Accepts one connection, reads the request (head and announced body), sends the
// scripted chunks one by one and then closes or, with keepOpen, waits for the client to.
class LocalServer {
public:
  LocalServer(std::vector<std::string> chunks, bool keepOpen)
      : m_chunks(std::move(chunks)), m_keepOpen(keepOpen) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    ::listen(m_listen, 1);
    m_thread = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    m_thread.join();
    ::close(m_listen);
  }
  int port() const { return m_port; }
  // The request as received; valid after the exchange ended.
  std::string request() {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_request;
  }

private:
  bool waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kWaitMs) == 1;
  }
  void serve() {
    if (!waitReadable(m_listen)) return;
    const int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) return;
    std::string got;
    char buf[65536];
    size_t need = std::string::npos;
    while (waitReadable(fd)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, size_t(n));
      const size_t end = got.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      if (need == std::string::npos) {
        need = end + 4;
        const size_t cl = got.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) need += std::stoul(got.substr(cl + 16));
      }
      if (got.size() >= need) break;
    }
    {
      std::lock_guard<std::mutex> g(m_mutex);
      m_request = got;
    }
    for (const std::string& c : m_chunks) {
      ::send(fd, c.data(), c.size(), MSG_NOSIGNAL);
    }
    if (m_keepOpen) {
      // Until the client closes its side.
      while (waitReadable(fd) && ::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    }
    ::close(fd);
  }

  std::vector<std::string> m_chunks;
  bool m_keepOpen;
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::string m_request;
};

// Records every status; final ones wake the waiting test.
class Recording : public CHTTPRequest {
public:
  Recording() : CHTTPRequest(CString("http-test"), nullptr) {}
  CError* onStatus(int32_t code) override {
    std::lock_guard<std::mutex> g(m_mutex);
    m_codes.push_back(code);
    if (code != kProgress) {
      CByteBuffer b;
      replyData().copyTo(b);
      m_body.assign(reinterpret_cast<const char*>(b.data()), b.size());
      m_final = true;
      m_cv.notify_all();
    }
    return nullptr;
  }
  // Waits (bounded) for the final status; the list of every status.
  std::vector<int32_t> finish() {
    std::unique_lock<std::mutex> l(m_mutex);
    m_cv.wait_for(l, std::chrono::milliseconds(kWaitMs), [this] { return m_final; });
    l.unlock();
    stop();
    l.lock();
    return m_codes;
  }
  std::string body() {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_body;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<int32_t> m_codes;
  std::string m_body;
  bool m_final = false;
};

void aimAt(Recording& r, int port) {
  r.host = CString("127.0.0.1");
  r.port = uint32_t(port);
}

}  // namespace

TEST(HttpClientThread, GetRequestAndContentLengthEndsAKeptOpenReply) {
  LocalServer server({"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nX-Pad:  v \r\n\r\nhello"}, true);
  Recording r;
  aimAt(r, server.port());
  r.path = CString("dir/file.txt");
  ASSERT_EQ(r.start(), nullptr);
  EXPECT_EQ(r.finish(), (std::vector<int32_t>{CHTTPRequest::kDone}));
  EXPECT_EQ(r.body(), "hello");
  EXPECT_EQ(server.request(),
            "GET /dir/file.txt HTTP/1.0\r\nUser-Agent: TembrikWebDataExchanger/1.0\r\nAccept: "
            "*/*\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(r.contentLength(), 5);
  EXPECT_EQ(r.statusCode(), 200);
  const auto* pad = r.replyHeaders().find(CString("X-Pad"));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(str(pad->value), "v");
  // The status line is kept as a name without a value.
  const auto* status = r.replyHeaders().find(CString("HTTP/1.0 200 OK"));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->value.isEmpty());
}

TEST(HttpClientThread, PostSendsFormBodyWhole) {
  struct Case {
    std::string body;
  } cases[] = {{"a=1&b=2"}, {std::string(300000, 'x')}};
  for (const Case& c : cases) {
    LocalServer server({"HTTP/1.0 201 Created\r\n\r\n"}, false);
    Recording r;
    aimAt(r, server.port());
    r.path = CString("submit");
    r.postData = CString(c.body.c_str());
    ASSERT_EQ(r.start(), nullptr);
    EXPECT_EQ(r.finish(), (std::vector<int32_t>{CHTTPRequest::kDone}));
    EXPECT_EQ(server.request(),
              "POST /submit HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: " +
                  std::to_string(c.body.size()) +
                  "\r\nUser-Agent: TembrikWebDataExchanger/1.0\r\nAccept: */*\r\nHost: "
                  "127.0.0.1\r\nConnection: close\r\n\r\n" +
                  c.body);
  }
}

TEST(HttpClientThread, ProxyGetsTheAbsoluteUrlOnTheOverridePort) {
  LocalServer proxy({"HTTP/1.0 200 OK\r\n\r\nvia proxy"}, false);
  Recording r;
  r.host = CString("updates.example.test");
  r.path = CString("v1/check");
  r.proxyHost = CString("127.0.0.1");
  r.portOverride = proxy.port();
  ASSERT_EQ(r.start(), nullptr);
  EXPECT_EQ(r.finish(), (std::vector<int32_t>{CHTTPRequest::kDone}));
  EXPECT_EQ(r.body(), "via proxy");  // read until the server closed
  EXPECT_EQ(proxy.request().substr(0, 51), "GET http://updates.example.test/v1/check HTTP/1.0\r\n");
  EXPECT_NE(proxy.request().find("\r\nHost: updates.example.test\r\n"), std::string::npos);
}

TEST(HttpClientThread, FailuresBecomeNegativeCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    int32_t code;
  } cases[] = {
      {"closed before the header end", {"HTTP/1.0 200 OK\r\nContent-Len"}, -103},
      {"closed before the announced length",
       {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
       -103},
      {"error status", {"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}, -104},
      {"not an HTTP reply", {"garbage\r\n\r\nbody"}, -104},
  };
  for (const Case& c : cases) {
    LocalServer server(c.chunks, false);
    Recording r;
    aimAt(r, server.port());
    ASSERT_EQ(r.start(), nullptr);
    EXPECT_EQ(r.finish(), (std::vector<int32_t>{c.code})) << c.what;
  }
}

TEST(HttpClientThread, ConnectionRefusedGivesConnectFailed) {
  // A port that was just free: nothing listens there.
  int port = 0;
  {
    LocalServer probe({}, false);
    port = probe.port();
    Recording r;  // lets the probe's accept end
    aimAt(r, port);
    ASSERT_EQ(r.start(), nullptr);
    r.finish();
  }
  Recording refused;
  aimAt(refused, port);
  ASSERT_EQ(refused.start(), nullptr);
  EXPECT_EQ(refused.finish(), (std::vector<int32_t>{CHTTPRequest::kConnectFailed}));
  CError* e = refused.connect();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(str(*e->lines()[0]).rfind("Unable to connect to server (error ", 0), 0u);
  CError::free(e);
  refused.disconnect();
}

TEST(HttpClientThread, LineBreaksInRequestFieldsAreRefused) {
  for (const char* field : {"host", "path", "proxy"}) {
    Recording r;
    r.host = CString("127.0.0.1");
    CString evil("x\r\nX-Injected: 1");
    if (std::string(field) == "host") r.host = evil;
    if (std::string(field) == "path") r.path = evil;
    if (std::string(field) == "proxy") r.proxyHost = evil;
    CError* e = r.start();
    ASSERT_NE(e, nullptr) << field;
    EXPECT_NE(str(*e->lines()[0]).find("holds a line break"), std::string::npos);
    CError::free(e);
    EXPECT_FALSE(r.isRunning());
  }
}

// The receive side fed by hand: chunk boundaries anywhere, progress and completion.
TEST(HttpClientThread, ReplySplittingAndProgressWithoutASocket) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::vector<int32_t> codes;
    std::string body;
  } cases[] = {
      {"header end split inside CRLFCRLF",
       {"HTTP/1.0 200 OK\r\nContent-Length: 3\r", "\n\r", "\nab", "c"},
       {1},
       "abc"},
      {"one byte at a time", {}, {1}, "xy"},
      {"progress after 2000 and 3000 of 4000",
       {"HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n", std::string(1000, 'a'),
        std::string(1000, 'b'), std::string(1000, 'c'), std::string(1000, 'd')},
       {0, 0, 1},
       std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c') +
           std::string(1000, 'd')},
      {"stray CR before the end", {"HTTP/1.0 200 OK\r\r\n\r\nz", ""}, {1}, "z"},
  };
  const std::string bytewise = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nxy";
  for (char c : bytewise) cases[1].chunks.push_back(std::string(1, c));
  for (Case& c : cases) {
    Recording r;
    r.beginReply();
    bool finished = false;
    for (const std::string& chunk : c.chunks) {
      ASSERT_FALSE(finished) << c.what;
      ASSERT_EQ(r.processChunk(reinterpret_cast<const uint8_t*>(chunk.data()),
                               int32_t(chunk.size()), finished),
                nullptr);
    }
    EXPECT_TRUE(finished) << c.what;
    EXPECT_EQ(r.finish(), c.codes) << c.what;
    EXPECT_EQ(r.body(), c.body) << c.what;
  }
}

namespace {

std::mutex g_eventsMutex;
std::vector<std::pair<int32_t, std::string>> g_events;  // error code, data
pthread_t g_handlerThread{};

CError* onProgress(CObject*, CAttrMap* data) {
  std::lock_guard<std::mutex> g(g_eventsMutex);
  g_handlerThread = pthread_self();
  auto* code = data->find("error-code");
  auto* body = data->find("data");
  g_events.emplace_back(code ? code->value.getInt() : 99, body ? str(body->value.getString()) : "");
  return nullptr;
}

}  // namespace

TEST(HttpClientThread, StringRequestDeliversToTheOwnerOnItsBridgeThread) {
  static const bool registered = [] {
    test::registerTypes({&objectTypeRows});
    if (!CObject::sharedObject()) CObject::setSharedObject(poolNew<CObject>(nullptr));
    static const CCreatorEntry table[] = {{"test:http-owner", &CObject::create,
                                           [](CClassInfo* info) {
                                             CObject::registerHandlers(info);
                                             info->addDataHandler("update-progress", &onProgress);
                                           }},
                                          {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(table));
    return true;
  }();
  (void)registered;
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* bridge = nullptr;
  ASSERT_EQ(root->createChild<CObject>(&bridge, CString("ui:ui-event-bridge"), CString("ui"), false,
                                       nullptr, nullptr),
            nullptr);
  CObject* owner = nullptr;
  ASSERT_EQ(bridge->createChild<CObject>(&owner, CString("test:http-owner"), CString("owner"),
                                         false, nullptr, nullptr),
            nullptr);
  LocalServer server({"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n", "caf\xc3\xa9 ok!"}, true);
  {
    CHTTPRequestString request(CString("http-string"), owner);
    request.host = CString("127.0.0.1");
    request.port = uint32_t(server.port());
    ASSERT_EQ(request.start(), nullptr);
    EXPECT_TRUE(zun::test::waitUntil("the request's event on this thread", [&] {
      CRunLoop::current()->runPending();
      std::lock_guard<std::mutex> g(g_eventsMutex);
      return !g_events.empty();
    }, std::chrono::milliseconds(kWaitMs)));
    request.stop();
  }
  std::lock_guard<std::mutex> g(g_eventsMutex);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].first, 1);
  EXPECT_EQ(g_events[0].second, "caf\xc3\xa9 ok!");
  EXPECT_TRUE(pthread_equal(g_handlerThread, pthread_self()));
  root->destroy();
}

TEST(HttpClientThread, DisconnectCutsAnExchangeThatWouldNeverEnd) {
  // The server announces more than it sends and keeps the connection open.
  LocalServer server({"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nabc"}, true);
  Recording r;
  aimAt(r, server.port());
  ASSERT_EQ(r.start(), nullptr);
  // Wait (bounded) until the server has the request, so the client is receiving.
  EXPECT_TRUE(zun::test::waitUntil("the request at the server", [&] { return !server.request().empty(); },
                                  std::chrono::milliseconds(kWaitMs)));
  r.disconnect();
  EXPECT_EQ(r.finish(), (std::vector<int32_t>{CHTTPRequest::kReceiveFailed}));
}
