#pragma once

// Stand-in for the CoreFoundation base types and reference counting, for builds on
// systems without CoreFoundation. Only what the framework calls is provided.

#include <atomic>
#include <cstdint>

typedef long CFIndex;
typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef uint16_t UniChar;
typedef const void* CFTypeRef;
typedef CFTypeRef CFPropertyListRef;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
typedef const struct CFAllocatorImpl* CFAllocatorRef;

#define kCFAllocatorDefault (static_cast<CFAllocatorRef>(nullptr))

struct CFRange {
  CFIndex location;
  CFIndex length;
};

inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
  return CFRange{location, length};
}

// Type ids of the stand-in's own types (what their <Type>GetTypeID returns).
enum : CFTypeID {
  kCFStandInDictionaryTypeID = 18,
  kCFStandInArrayTypeID = 19,
  kCFStandInDataTypeID = 20,
  kCFStandInNumberTypeID = 22,
  kCFStandInStringTypeID = 7,
};

// Common head of every object handed out as a CFTypeRef. The finalizer destroys the
// whole object when the last reference goes. typeID 0 is a type that CFGetTypeID does
// not name; equal compares two objects of the same type by content (null: identity).
struct CFRuntimeBase {
  std::atomic<int32_t> refCount{1};
  void (*finalize)(CFRuntimeBase* self) = nullptr;
  CFTypeID typeID = 0;
  bool (*equal)(CFTypeRef a, CFTypeRef b) = nullptr;
};

// Both accept null and then do nothing (the platform would crash; a stand-in need not).
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
// Number of live references, for tests of ownership.
CFIndex CFGetRetainCount(CFTypeRef object);
// The type of an object (each type's <Type>GetTypeID); 0 for null.
CFTypeID CFGetTypeID(CFTypeRef object);
// Same object, or same type and equal content (strings, numbers, data); false with null.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
