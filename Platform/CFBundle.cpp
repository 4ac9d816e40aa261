#include "CFBundle.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>

struct CFBundleImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFURLRef url;
};

namespace {

// The path of the module this function lives in, or the override.
std::string modulePath() {
  const char* env = std::getenv("ZUN_BUNDLE_PATH");
  // Only an absolute path is taken, so a stray relative value cannot point the component
  // at a folder that depends on the host's working directory.
  if (env && env[0] == '/') return env;
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&modulePath), &info) && info.dli_fname &&
      info.dli_fname[0] == '/')
    return info.dli_fname;
  return std::string();
}

std::mutex g_bundleMutex;
// One bundle per path met; each lives for the process, as the platform's bundles do.
std::map<std::string, CFBundleImpl*>& bundles() {
  static auto* map = new std::map<std::string, CFBundleImpl*>();
  return *map;
}

}  // namespace

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (!bundleID || CFStringGetLength(bundleID) == 0) return nullptr;
  std::lock_guard<std::mutex> guard(g_bundleMutex);
  const std::string path = modulePath();
  if (path.empty()) return nullptr;
  CFBundleImpl*& bundle = bundles()[path];
  if (bundle) return bundle;
  CFStringRef text =
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                              static_cast<CFIndex>(path.size()), kCFStringEncodingUTF8, false);
  if (!text) return nullptr;
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
  CFRelease(text);
  if (!url) return nullptr;
  void* mem = std::malloc(sizeof(CFBundleImpl));
  if (!mem) {
    CFRelease(url);
    return nullptr;
  }
  bundle = new (mem) CFBundleImpl{};
  bundle->url = url;
  return bundle;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  if (!bundle) return nullptr;
  return static_cast<CFURLRef>(CFRetain(bundle->url));
}
