#include "CFDictionary.h"

#include <cstdlib>
#include <new>

struct CFDictionaryImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFIndex count;
  CFIndex allocated;  // slots in keys and values
  CFIndex capacity;   // 0: unbounded
  const void** keys;
  const void** values;
  CFDictionaryKeyCallBacks keyCallBacks;      // all null: plain pointers
  CFDictionaryValueCallBacks valueCallBacks;  // all null: plain pointers
};

namespace {

const void* retainType(CFAllocatorRef, const void* value) {
  return CFRetain(value);
}

void releaseType(CFAllocatorRef, const void* value) {
  CFRelease(value);
}

Boolean equalType(const void* a, const void* b) {
  return CFEqual(a, b);
}

void releaseKey(CFDictionaryImpl* d, const void* key) {
  if (d->keyCallBacks.release) d->keyCallBacks.release(nullptr, key);
}

void releaseValue(CFDictionaryImpl* d, const void* value) {
  if (d->valueCallBacks.release) d->valueCallBacks.release(nullptr, value);
}

void finalizeDictionary(CFRuntimeBase* base) {
  CFDictionaryImpl* d = reinterpret_cast<CFDictionaryImpl*>(base);
  for (CFIndex i = 0; i < d->count; ++i) {
    releaseKey(d, d->keys[i]);
    releaseValue(d, d->values[i]);
  }
  std::free(d->keys);
  std::free(d->values);
  d->~CFDictionaryImpl();
  std::free(d);
}

CFIndex indexOf(CFDictionaryRef d, const void* key) {
  if (!d) return -1;
  for (CFIndex i = 0; i < d->count; ++i) {
    const void* k = d->keys[i];
    if (k == key || (d->keyCallBacks.equal && k && key && d->keyCallBacks.equal(k, key))) return i;
  }
  return -1;
}

CFDictionaryImpl* makeDictionary(CFIndex slots, const CFDictionaryKeyCallBacks* keyCallBacks,
                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  const size_t n = static_cast<size_t>(slots > 0 ? slots : 1);
  const void** keys = static_cast<const void**>(std::malloc(sizeof(void*) * n));
  const void** values = static_cast<const void**>(std::malloc(sizeof(void*) * n));
  void* mem = std::malloc(sizeof(CFDictionaryImpl));
  if (!keys || !values || !mem) {
    std::free(keys);
    std::free(values);
    std::free(mem);
    return nullptr;
  }
  CFDictionaryImpl* d = new (mem) CFDictionaryImpl{};
  d->base.finalize = finalizeDictionary;
  d->base.typeID = kCFStandInDictionaryTypeID;
  d->allocated = static_cast<CFIndex>(n);
  d->keys = keys;
  d->values = values;
  if (keyCallBacks) d->keyCallBacks = *keyCallBacks;
  if (valueCallBacks) d->valueCallBacks = *valueCallBacks;
  return d;
}

bool grow(CFDictionaryImpl* d) {
  const CFIndex grown = d->allocated * 2;
  void* keys = std::realloc(d->keys, sizeof(void*) * static_cast<size_t>(grown));
  if (!keys) return false;
  d->keys = static_cast<const void**>(keys);
  void* values = std::realloc(d->values, sizeof(void*) * static_cast<size_t>(grown));
  if (!values) return false;  // keys keep their larger block; allocated stays as it was
  d->values = static_cast<const void**>(values);
  d->allocated = grown;
  return true;
}

// Puts the pair in; replace false leaves an existing value alone.
void put(CFDictionaryImpl* d, const void* key, const void* value, bool replace) {
  const CFIndex at = indexOf(d, key);
  if (at >= 0) {
    if (!replace) return;
    const void* kept = d->valueCallBacks.retain ? d->valueCallBacks.retain(nullptr, value) : value;
    releaseValue(d, d->values[at]);
    d->values[at] = kept;
    return;
  }
  if (d->capacity > 0 && d->count >= d->capacity) return;
  if (d->count == d->allocated && !grow(d)) return;
  d->keys[d->count] = d->keyCallBacks.retain ? d->keyCallBacks.retain(nullptr, key) : key;
  d->values[d->count] = d->valueCallBacks.retain ? d->valueCallBacks.retain(nullptr, value) : value;
  ++d->count;
}

}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       retainType, releaseType,
                                                                nullptr, equalType,  nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, retainType, releaseType,
                                                                    nullptr, equalType};

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (numValues < 0 || (numValues > 0 && (!keys || !values))) return nullptr;
  CFDictionaryImpl* d = makeDictionary(numValues, keyCallBacks, valueCallBacks);
  if (!d) return nullptr;
  for (CFIndex i = 0; i < numValues; ++i) put(d, keys[i], values[i], true);
  d->capacity = d->count > 0 ? d->count : 1;
  return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  if (capacity < 0) return nullptr;
  CFDictionaryImpl* d = makeDictionary(capacity > 0 ? capacity : 4, keyCallBacks, valueCallBacks);
  if (d) d->capacity = capacity;
  return d;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
  return dict ? dict->count : 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
  const CFIndex at = indexOf(dict, key);
  return at >= 0 ? dict->values[at] : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value) {
  const CFIndex at = indexOf(dict, key);
  if (at < 0) return false;
  if (value) *value = dict->values[at];
  return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key) {
  return indexOf(dict, key) >= 0;
}

void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  if (dict) put(dict, key, value, false);
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  if (dict) put(dict, key, value, true);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key) {
  const CFIndex at = indexOf(dict, key);
  if (at < 0) return;
  const void* k = dict->keys[at];
  const void* v = dict->values[at];
  for (CFIndex i = at + 1; i < dict->count; ++i) {
    dict->keys[i - 1] = dict->keys[i];
    dict->values[i - 1] = dict->values[i];
  }
  --dict->count;
  releaseKey(dict, k);
  releaseValue(dict, v);
}

CFTypeID CFDictionaryGetTypeID() {
  return kCFStandInDictionaryTypeID;
}
