#include "CFURL.h"

#include <cstdlib>
#include <new>

struct CFURLImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFStringRef path;
};

static void finalizeURL(CFRuntimeBase* base) {
  CFURLImpl* u = reinterpret_cast<CFURLImpl*>(base);
  CFRelease(u->path);
  u->~CFURLImpl();
  std::free(u);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean) {
  if (!filePath || CFStringGetLength(filePath) == 0 || pathStyle != kCFURLPOSIXPathStyle)
    return nullptr;
  void* mem = std::malloc(sizeof(CFURLImpl));
  if (!mem) return nullptr;
  CFURLImpl* u = new (mem) CFURLImpl{};
  u->base.finalize = finalizeURL;
  u->path = static_cast<CFStringRef>(CFRetain(filePath));
  return u;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle) {
  if (!url || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  return static_cast<CFStringRef>(CFRetain(url->path));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen) {
  if (!url || !buffer) return false;
  return CFStringGetCString(url->path, reinterpret_cast<char*>(buffer), maxBufLen,
                            kCFStringEncodingUTF8);
}
