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
std::atomic<uint32_t> g_state{0};
constexpr uint32_t kWrites = 0xFFFF;
constexpr int kSignalShift = 16;
constexpr uint32_t kSignal = 0xFFu << kSignalShift;
constexpr uint32_t kEnding = 1u << 31;
static_assert(std::atomic<uint32_t>::is_always_lock_free);

}  // namespace

bool deferInterrupt(int sig) {
  uint32_t state = g_state.load();
  for (;;) {
    if (state & kWrites) {
      const uint32_t noted = state & kSignal ? state : state | uint32_t(sig) << kSignalShift;
      if (g_state.compare_exchange_weak(state, noted)) return true;
    } else if (g_state.compare_exchange_weak(state, state | kEnding)) {
      return false;
    }
  }
}

CInterruptsDeferred::CInterruptsDeferred(bool wanted) {
  if (!wanted) return;
  uint32_t state = g_state.load();
  do {
    m_refused = (state & kEnding) != 0;
    if (m_refused) return;
  } while (!g_state.compare_exchange_weak(state, state + 1));
  m_held = true;
}

CInterruptsDeferred::~CInterruptsDeferred() {
  if (!m_held) return;
  uint32_t state = g_state.load(), next;
  do {
    next = state - 1;
    if ((next & kWrites) == 0) next &= ~kSignal;
  } while (!g_state.compare_exchange_weak(state, next));
  // The last write out sends what was noted to the process, whose handler now ends it.
  if ((next & kWrites) == 0 && (state & kSignal)) ::kill(::getpid(), int((state & kSignal) >> kSignalShift));
}

}  // namespace zun
