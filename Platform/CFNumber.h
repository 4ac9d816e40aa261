#pragma once

// Stand-in for the CoreFoundation number: an immutable, reference-counted integer or
// floating-point value that remembers the type it was made from.

#include "CFBase.h"

typedef const struct CFNumberImpl* CFNumberRef;
typedef CFIndex CFNumberType;

enum : CFNumberType {
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberCharType = 7,
  kCFNumberShortType = 8,
  kCFNumberIntType = 9,
  kCFNumberLongType = 10,
  kCFNumberLongLongType = 11,
  kCFNumberFloatType = 12,
  kCFNumberDoubleType = 13,
  kCFNumberCFIndexType = 14,
};

// A number from the value at valuePtr, read as theType; null for an unknown type or a
// null pointer.
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType theType, const void* valuePtr);
// The type the number was made from; 0 for null.
CFNumberType CFNumberGetType(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Writes the value converted to theType; false when the conversion is not exact (a
// fraction cut off, a value out of range, which is then clamped) or the type is unknown
// (nothing written).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
CFTypeID CFNumberGetTypeID();
