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

CFTypeID CFGetTypeID(CFTypeRef object) {
  return object ? runtimeBase(object)->typeID : 0;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  if (a == b) return a != nullptr;
  if (!a || !b) return false;
  const CFRuntimeBase* ba = runtimeBase(a);
  if (ba->typeID == 0 || ba->typeID != runtimeBase(b)->typeID || !ba->equal) return false;
  return ba->equal(a, b);
}
