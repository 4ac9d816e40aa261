// Connectors under concurrent senders: updates built on several threads reach a polling
// editor once each and in the order each thread sent them.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessage.h"
#include "support/ProtocolTestSupport.h"

namespace zun {
namespace {

TEST(ParamConnectorThread, UpdatesFromSeveralThreadsArriveOnceAndInOrder) {
  test::LoopbackFixture f;
  auto editor = f.addEditor("a");
  constexpr int kThreads = 3;
  // Fewer than the queue cap in all, so nothing gives way.
  constexpr uint32_t kPerThread = 1000;
  // The editor polls about as often as the senders send.
  constexpr std::chrono::microseconds kBetweenPolls{20};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (uint32_t i = 0; i < kPerThread; ++i) {
        CParamMessageBuilder m{CString("update-param")};
        m.u32((uint32_t(t) << 24) | i);
        CByteBuffer bytes;
        m.finish(bytes);
        f.base->sendBaseData(kParamAllClients, bytes);
      }
      --running;
    });
  }
  // The editor polls while the senders run, then once more.
  EXPECT_TRUE(test::waitUntil("the senders' end", [&] {
    EXPECT_EQ(editor.connector->onTimer(), nullptr);
    return running == 0;
  }, test::kWaitBound, kBetweenPolls));
  for (std::thread& s : senders) s.join();
  ASSERT_EQ(editor.connector->onTimer(), nullptr);

  std::vector<uint32_t> next(kThreads, 0);
  size_t total = 0;
  for (const auto& seen : editor.end->seen) {
    ASSERT_EQ(seen.fields.size(), 4u);
    uint32_t v = 0;
    std::memcpy(&v, seen.fields.data(), 4);
    const uint32_t t = v >> 24;
    ASSERT_LT(t, uint32_t(kThreads));
    EXPECT_EQ(v & 0xFFFFFF, next[t]);
    next[t] = (v & 0xFFFFFF) + 1;
    ++total;
  }
  EXPECT_EQ(total, size_t(kThreads) * kPerThread);
}

}  // namespace
}  // namespace zun
