#pragma once

// Stand-in for the CoreFoundation array of object references. What the array does with
// the references it holds is set by its callbacks: kCFTypeArrayCallBacks retains them and
// releases them when they leave or the last reference to the array goes; null callbacks
// keep plain pointers (for records that are not CF objects).

#include "CFBase.h"

typedef const struct CFArrayImpl* CFArrayRef;
typedef struct CFArrayImpl* CFMutableArrayRef;

typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* value1, const void* value2);

struct CFArrayCallBacks {
  CFIndex version;
  CFArrayRetainCallBack retain;
  CFArrayReleaseCallBack release;
  const void* copyDescription;  // not used here
  CFArrayEqualCallBack equal;
};

extern const CFArrayCallBacks kCFTypeArrayCallBacks;

// An array of count references (each retained); null when memory runs out.
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const CFTypeRef* values, CFIndex count);
// The same with the given callbacks (null: plain pointers).
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks);
// An empty growable array; capacity 0 means no limit, otherwise appends past it are
// ignored. Null when memory runs out or capacity is negative.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks);
// Appends value (retained through the callbacks); ignored when memory runs out.
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
CFIndex CFArrayGetCount(CFArrayRef array);
// The reference at index (not retained for the caller); null outside the array.
CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
CFTypeID CFArrayGetTypeID();
