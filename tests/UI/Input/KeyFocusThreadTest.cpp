// The process-wide key-focus holder: the first-responder hook once per change of window,
// clearing only by the holder, and a reader on another thread under the holder's mutex.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CKeyFocusHolder.h"

namespace zun {
namespace {

// Stand-ins for window renderers: only their addresses are used.
CWindowRenderer* window(int i) {
  static char windows[4];
  return reinterpret_cast<CWindowRenderer*>(&windows[i]);
}

std::vector<CWindowRenderer*> g_responders;

void recordResponder(CWindowRenderer* renderer, void*) {
  g_responders.push_back(renderer);
}

struct FocusReset {
  FocusReset() {
    CKeyFocusHolder& h = CKeyFocusHolder::instance();
    h.clearFocus(h.holder());
    h.setFirstResponderHook(&recordResponder, nullptr);
    g_responders.clear();
  }
  ~FocusReset() { CKeyFocusHolder::instance().setFirstResponderHook(nullptr, nullptr); }
};

TEST(KeyFocus, TheHookRunsOncePerChangeOfWindow) {
  FocusReset reset;
  CKeyFocusHolder& h = CKeyFocusHolder::instance();
  h.setFocus(window(0));
  h.setFocus(window(0));
  h.setFocus(window(1));
  EXPECT_EQ(g_responders, (std::vector<CWindowRenderer*>{window(0), window(1)}));
  h.clearFocus(window(0));  // not the holder: kept
  EXPECT_EQ(h.holder(), window(1));
  h.clearFocus(window(1));
  EXPECT_EQ(h.holder(), nullptr);
  h.setFocus(window(1));  // a change again
  EXPECT_EQ(g_responders.size(), 3u);
  h.setFocus(nullptr);
  EXPECT_EQ(h.holder(), nullptr);
  EXPECT_EQ(g_responders.size(), 3u);
}

TEST(KeyFocusThread, AReaderUnderTheMutexSeesWholeChanges) {
  FocusReset reset;
  CKeyFocusHolder& h = CKeyFocusHolder::instance();
  std::atomic<bool> done{false};
  std::atomic<int> seenOther{0};
  std::thread reader([&] {
    while (!done.load()) {
      CKeyFocusHolder::CLock lock;
      CWindowRenderer* w = h.holder();
      if (w != nullptr && w != window(2) && w != window(3)) seenOther.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    h.setFocus(window(2 + (i & 1)));
    if (i % 7 == 0) h.clearFocus(window(2 + (i & 1)));
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(seenOther.load(), 0);
  EXPECT_GT(g_responders.size(), 1000u);
}

}  // namespace
}  // namespace zun
