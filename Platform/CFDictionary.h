#pragma once

// Stand-in for the CoreFoundation dictionary: key-value pairs of references. The key and
// value callbacks say how references are kept and keys compared: kCFTypeDictionaryKey-
// and kCFTypeDictionaryValueCallBacks retain what goes in, release what goes out and
// compare keys with CFEqual; null callbacks keep plain pointers compared by address.
// Look-up is linear: these dictionaries hold a handful of entries (state, presets).

#include "CFBase.h"

typedef const struct CFDictionaryImpl* CFDictionaryRef;
typedef struct CFDictionaryImpl* CFMutableDictionaryRef;

typedef const void* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void* value1, const void* value2);
typedef CFHashCode (*CFDictionaryHashCallBack)(const void* value);

struct CFDictionaryKeyCallBacks {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  const void* copyDescription;  // not used here
  CFDictionaryEqualCallBack equal;
  CFDictionaryHashCallBack hash;  // not used here
};

struct CFDictionaryValueCallBacks {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  const void* copyDescription;  // not used here
  CFDictionaryEqualCallBack equal;
};

extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// A dictionary of count pairs (a later duplicate key replaces the earlier value); null
// when memory runs out or count is negative.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
// An empty growable dictionary; capacity 0 means no limit, otherwise new keys past it are
// ignored.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
CFIndex CFDictionaryGetCount(CFDictionaryRef dict);
// The value of key (not retained for the caller), null when absent.
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key);
// True when key is present (a null value counts); value receives it when not null.
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value);
Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key);
// Adds the pair only when key is absent.
void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void* key, const void* value);
// Adds the pair or replaces the value of key.
void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key);
CFTypeID CFDictionaryGetTypeID();
