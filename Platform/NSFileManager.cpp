#include "NSFileManager.h"

#include <cstdlib>
#include <string>

namespace {

bool isAbsolute(const char* path) {
  return path && path[0] == '/';
}

std::string userLibrary() {
  const char* env = std::getenv("ZUN_USER_LIBRARY_DIR");
  if (isAbsolute(env)) return env;
  env = std::getenv("XDG_CONFIG_HOME");
  if (isAbsolute(env)) return env;
  env = std::getenv("HOME");
  if (isAbsolute(env)) return std::string(env) + "/.config";
  return std::string();
}

std::string localLibrary() {
  const char* env = std::getenv("ZUN_LOCAL_LIBRARY_DIR");
  if (isAbsolute(env)) return env;
  env = std::getenv("XDG_CONFIG_DIRS");
  if (env) {
    // The first absolute entry of the colon-separated list.
    std::string list(env);
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::string entry = list.substr(start, end - start);
      if (isAbsolute(entry.c_str())) return entry;
      start = end + 1;
    }
  }
  return "/etc/xdg";
}

}  // namespace

CFURLRef NSFileManagerURLForDirectory(NSSearchPathDirectory directory,
                                      NSSearchPathDomainMask domain, CFURLRef, Boolean create,
                                      void**) {
  if (directory != NSLibraryDirectory || create) return nullptr;
  std::string path;
  if (domain == NSUserDomainMask)
    path = userLibrary();
  else if (domain == NSLocalDomainMask)
    path = localLibrary();
  // The caller appends "/Preferences/" itself.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return nullptr;
  CFStringRef text =
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                              static_cast<CFIndex>(path.size()), kCFStringEncodingUTF8, false);
  if (!text) return nullptr;
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, true);
  CFRelease(text);
  return url;
}
