#include "CFArray.h"

#include <cstdlib>
#include <new>

struct CFArrayImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFIndex count;
  CFTypeRef* values;
};

static void finalizeArray(CFRuntimeBase* base) {
  CFArrayImpl* a = reinterpret_cast<CFArrayImpl*>(base);
  for (CFIndex i = 0; i < a->count; ++i) CFRelease(a->values[i]);
  std::free(a->values);
  a->~CFArrayImpl();
  std::free(a);
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const CFTypeRef* values, CFIndex count) {
  if (count < 0 || (count > 0 && !values)) return nullptr;
  CFTypeRef* copy = static_cast<CFTypeRef*>(
      std::malloc(sizeof(CFTypeRef) * static_cast<size_t>(count > 0 ? count : 1)));
  if (!copy) return nullptr;
  void* mem = std::malloc(sizeof(CFArrayImpl));
  if (!mem) {
    std::free(copy);
    return nullptr;
  }
  CFArrayImpl* a = new (mem) CFArrayImpl{};
  a->base.finalize = finalizeArray;
  a->count = count;
  a->values = copy;
  for (CFIndex i = 0; i < count; ++i) copy[i] = CFRetain(values[i]);
  return a;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
  return array ? array->count : 0;
}

CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  if (!array || index < 0 || index >= array->count) return nullptr;
  return array->values[index];
}
