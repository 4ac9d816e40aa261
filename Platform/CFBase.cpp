#include "CFBase.h"

static CFRuntimeBase* runtimeBase(CFTypeRef object) {
  return const_cast<CFRuntimeBase*>(static_cast<const CFRuntimeBase*>(object));
}

CFTypeRef CFRetain(CFTypeRef object) {
  if (object) runtimeBase(object)->refCount.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void CFRelease(CFTypeRef object) {
  if (!object) return;
  CFRuntimeBase* base = runtimeBase(object);
  if (base->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && base->finalize)
    base->finalize(base);
}

CFIndex CFGetRetainCount(CFTypeRef object) {
  return object ? runtimeBase(object)->refCount.load(std::memory_order_relaxed) : 0;
}
