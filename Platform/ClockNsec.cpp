#include "ClockNsec.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<bool> g_overrideOn{false};
std::atomic<uint64_t> g_overrideNsec{0};
}  // namespace

uint64_t clock_gettime_nsec_np(clockid_t clock) {
  if (g_overrideOn.load(std::memory_order_acquire))
    return g_overrideNsec.load(std::memory_order_relaxed);
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void clock_nsec_override_begin(uint64_t startNsec) {
  g_overrideNsec.store(startNsec, std::memory_order_relaxed);
  g_overrideOn.store(true, std::memory_order_release);
}

void clock_nsec_override_end() {
  g_overrideOn.store(false, std::memory_order_release);
}

bool clock_nsec_override_active() {
  return g_overrideOn.load(std::memory_order_acquire);
}

void clock_nsec_override_advance(double seconds) {
  if (!g_overrideOn.load(std::memory_order_acquire) || !(seconds > 0)) return;
  g_overrideNsec.fetch_add(static_cast<uint64_t>(std::llround(seconds * 1e9)),
                           std::memory_order_relaxed);
}
