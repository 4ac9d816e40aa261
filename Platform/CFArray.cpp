#include "CFArray.h"

#include <cstdlib>
#include <new>

struct CFArrayImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFIndex count;
  CFIndex allocated;  // slots in values
  CFIndex capacity;   // 0: unbounded (mutable) or fixed at count (immutable)
  const void** values;
  CFArrayCallBacks callBacks;  // all null: plain pointers
};

static const void* retainArrayValue(CFAllocatorRef, const void* value) {
  return CFRetain(value);
}

static void releaseArrayValue(CFAllocatorRef, const void* value) {
  CFRelease(value);
}

static Boolean equalArrayValues(const void* a, const void* b) {
  return CFEqual(a, b);
}

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainArrayValue, releaseArrayValue, nullptr,
                                                equalArrayValues};

static void finalizeArray(CFRuntimeBase* base) {
  CFArrayImpl* a = reinterpret_cast<CFArrayImpl*>(base);
  if (a->callBacks.release)
    for (CFIndex i = 0; i < a->count; ++i) a->callBacks.release(nullptr, a->values[i]);
  std::free(a->values);
  a->~CFArrayImpl();
  std::free(a);
}

static CFArrayImpl* makeArray(CFIndex slots, const CFArrayCallBacks* callBacks) {
  const void** values = static_cast<const void**>(
      std::malloc(sizeof(void*) * static_cast<size_t>(slots > 0 ? slots : 1)));
  if (!values) return nullptr;
  void* mem = std::malloc(sizeof(CFArrayImpl));
  if (!mem) {
    std::free(values);
    return nullptr;
  }
  CFArrayImpl* a = new (mem) CFArrayImpl{};
  a->base.finalize = finalizeArray;
  a->base.typeID = kCFStandInArrayTypeID;
  a->allocated = slots > 0 ? slots : 1;
  a->values = values;
  if (callBacks) a->callBacks = *callBacks;
  return a;
}

CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const CFTypeRef* values, CFIndex count) {
  return CFArrayCreate(alloc, const_cast<const void**>(values), count, &kCFTypeArrayCallBacks);
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks) {
  if (count < 0 || (count > 0 && !values)) return nullptr;
  CFArrayImpl* a = makeArray(count, callBacks);
  if (!a) return nullptr;
  a->capacity = count;
  for (CFIndex i = 0; i < count; ++i)
    a->values[i] = a->callBacks.retain ? a->callBacks.retain(nullptr, values[i]) : values[i];
  a->count = count;
  return a;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks) {
  if (capacity < 0) return nullptr;
  CFArrayImpl* a = makeArray(capacity > 0 ? capacity : 4, callBacks);
  if (a) a->capacity = capacity;
  return a;
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  if (!array || (array->capacity > 0 && array->count >= array->capacity)) return;
  if (array->count == array->allocated) {
    const CFIndex grown = array->allocated * 2;
    void* more = std::realloc(array->values, sizeof(void*) * static_cast<size_t>(grown));
    if (!more) return;
    array->values = static_cast<const void**>(more);
    array->allocated = grown;
  }
  array->values[array->count++] =
      array->callBacks.retain ? array->callBacks.retain(nullptr, value) : value;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
  return array ? array->count : 0;
}

CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  if (!array || index < 0 || index >= array->count) return nullptr;
  return array->values[index];
}

CFTypeID CFArrayGetTypeID() {
  return kCFStandInArrayTypeID;
}
