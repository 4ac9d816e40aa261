#include "CGEvent.h"

#include <atomic>

namespace {

struct PointerLocation {
  std::atomic<double> x{0.0};
  std::atomic<double> y{0.0};
};

PointerLocation g_pointer;

}  // namespace

struct CGEventImpl : CFRuntimeBase {
  CGPoint location{0.0, 0.0};
};

CGEventRef CGEventCreate(CGEventSourceRef) {
  auto* event = new CGEventImpl;
  event->finalize = [](CFRuntimeBase* self) { delete static_cast<CGEventImpl*>(self); };
  event->location = CGPoint{g_pointer.x.load(std::memory_order_relaxed),
                            g_pointer.y.load(std::memory_order_relaxed)};
  return event;
}

CGPoint CGEventGetLocation(CGEventRef event) {
  return event ? event->location : CGPoint{0.0, 0.0};
}

void CGEventStandInSetPointerLocation(CGPoint location) {
  g_pointer.x.store(location.x, std::memory_order_relaxed);
  g_pointer.y.store(location.y, std::memory_order_relaxed);
}
