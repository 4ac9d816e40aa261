// Addresses for the URL opener from untrusted text: whatever the text, the opener either
// refuses it or hands xdg-open one http or https address that cannot be read as an option
// and has no blank. Nothing is run here.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CString.h"
#include "CURLOpener.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  zun::CString url;
  url.setUTF8(data, int32_t(size));
  std::vector<std::string> argv;
  if (!zun::CURLOpener::buildArguments(url, argv)) {
    if (!argv.empty()) std::abort();
    return 0;
  }
  if (argv.size() != 2 || argv[0] != "xdg-open") std::abort();
  const std::string& a = argv[1];
  if (a.empty() || a[0] == '-' || a.find(' ') != std::string::npos) std::abort();
  std::string lower = a.substr(0, 8);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) std::abort();
  return 0;
}
