#include "CFStringText.h"

#include <vector>

std::string cfStringToUtf8(CFStringRef str) {
  if (!str) return std::string();
  const CFIndex n = CFStringGetLength(str);
  std::vector<char> buffer(static_cast<size_t>(n) * 3 + 1);
  if (!CFStringGetCString(str, buffer.data(), static_cast<CFIndex>(buffer.size()),
                          kCFStringEncodingUTF8))
    return std::string();
  return std::string(buffer.data());
}
