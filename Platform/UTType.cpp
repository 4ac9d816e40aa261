#include "UTType.h"

#include <cstring>
#include <string>

#include "CFStringText.h"

namespace {

// Parent of a known type, or null.
const char* parentOf(const std::string& type) {
  static const char* const kParents[][2] = {
      {"public.utf8-plain-text", "public.plain-text"},
      {"public.utf16-plain-text", "public.plain-text"},
      {"public.utf16-external-plain-text", "public.plain-text"},
      {"public.plain-text", "public.text"},
      {"public.text", "public.data"},
  };
  for (const auto& row : kParents)
    if (type == row[0]) return row[1];
  return nullptr;
}

}  // namespace

Boolean UTTypeConformsTo(CFStringRef inUTI, CFStringRef inConformsToUTI) {
  if (!inUTI || !inConformsToUTI) return false;
  std::string type = cfStringToUtf8(inUTI);
  const std::string target = cfStringToUtf8(inConformsToUTI);
  if (type.empty() || target.empty()) return false;
  for (;;) {
    if (type == target) return true;
    const char* parent = parentOf(type);
    if (!parent) return false;
    type = parent;
  }
}
