#pragma once

// Stand-in for the CoreFoundation data object: an immutable, reference-counted copy of
// a byte block (CFRetain / CFRelease).

#include "CFBase.h"

typedef const struct CFDataImpl* CFDataRef;

// A copy of length bytes (length 0 gives an empty object); null when length is negative
// or memory runs out.
CFDataRef CFDataCreate(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
// The bytes; null for an empty object.
const UInt8* CFDataGetBytePtr(CFDataRef data);
CFTypeID CFDataGetTypeID();
// Copies the bytes of range into buffer; a range outside the data copies nothing.
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
