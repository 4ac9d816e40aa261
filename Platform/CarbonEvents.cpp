#include "CarbonEvents.h"

#include <atomic>

namespace {
std::atomic<UInt32> g_modifiers{0};
std::atomic<UInt32> g_buttons{0};
}  // namespace

UInt32 GetCurrentKeyModifiers() {
  return g_modifiers.load(std::memory_order_relaxed);
}

UInt32 GetCurrentButtonState() {
  return g_buttons.load(std::memory_order_relaxed);
}

void CarbonStandInSetKeyModifiers(UInt32 modifiers) {
  g_modifiers.store(modifiers, std::memory_order_relaxed);
}

void CarbonStandInSetButtonState(UInt32 buttons) {
  g_buttons.store(buttons, std::memory_order_relaxed);
}
