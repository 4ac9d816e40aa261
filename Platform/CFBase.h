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
typedef const struct CFAllocatorImpl* CFAllocatorRef;

#define kCFAllocatorDefault (static_cast<CFAllocatorRef>(nullptr))

struct CFRange {
  CFIndex location;
  CFIndex length;
};

inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
  return CFRange{location, length};
}

// Common head of every object handed out as a CFTypeRef. The finalizer destroys the
// whole object when the last reference goes.
struct CFRuntimeBase {
  std::atomic<int32_t> refCount{1};
  void (*finalize)(CFRuntimeBase* self) = nullptr;
};

// Both accept null and then do nothing (the platform would crash; a stand-in need not).
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
// Number of live references, for tests of ownership.
CFIndex CFGetRetainCount(CFTypeRef object);
