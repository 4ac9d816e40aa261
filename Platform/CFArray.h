#pragma once

// Stand-in for the CoreFoundation array of object references. The array retains what it
// holds and releases it when the last reference to the array goes.

#include "CFBase.h"

typedef const struct CFArrayImpl* CFArrayRef;

// An array of count references (each retained); null when memory runs out.
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const CFTypeRef* values, CFIndex count);
CFIndex CFArrayGetCount(CFArrayRef array);
// The reference at index (not retained for the caller); null outside the array.
CFTypeRef CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
