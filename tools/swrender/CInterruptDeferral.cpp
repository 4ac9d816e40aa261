#include "CInterruptDeferral.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace zun {

namespace {

// One word, so the handler and the writers agree on it without a lock: the deferred writes
// under way, the first signal noted meanwhile, and whether an interrupt is ending the
// process.
std::atomic<uint32_t> g_deferral{0};
constexpr uint32_t kDeferredWrites = 0xFFFF;
constexpr int kNotedShift = 16;
constexpr uint32_t kNoted = 0xFFu << kNotedShift;
constexpr uint32_t kProcessEnding = 1u << 31;
static_assert(std::atomic<uint32_t>::is_always_lock_free);

}  // namespace

bool deferInterrupt(int sig) {
  uint32_t state = g_deferral.load();
  for (;;) {
    if (state & kDeferredWrites) {
      const uint32_t noted = state & kNoted ? state : state | uint32_t(sig) << kNotedShift;
      if (g_deferral.compare_exchange_weak(state, noted)) return true;
    } else if (g_deferral.compare_exchange_weak(state, state | kProcessEnding)) {
      return false;
    }
  }
}

CInterruptsDeferred::CInterruptsDeferred(bool wanted) {
  if (!wanted) return;
  uint32_t state = g_deferral.load();
  do {
    m_refused = (state & kProcessEnding) != 0;
    if (m_refused) return;
  } while (!g_deferral.compare_exchange_weak(state, state + 1));
  m_held = true;
}

CInterruptsDeferred::~CInterruptsDeferred() {
  if (!m_held) return;
  uint32_t state = g_deferral.load(), next;
  do {
    next = state - 1;
    if ((next & kDeferredWrites) == 0) next &= ~kNoted;
  } while (!g_deferral.compare_exchange_weak(state, next));
  // The last write out sends what was noted to the process, whose handler now ends it.
  if ((next & kDeferredWrites) == 0 && (state & kNoted))
    ::kill(::getpid(), int((state & kNoted) >> kNotedShift));
}

}  // namespace zun
