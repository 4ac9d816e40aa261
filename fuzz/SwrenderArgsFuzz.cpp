// The offline host's command line and its matching of typed values against the texts an
// effect displays: arbitrary arguments must parse or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CRenderJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Arguments are separated by NUL bytes.
  std::vector<std::string> args{"swrender"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  zun::SRenderOptions options;
  bool help = false;
  std::string message;
  zun::parseRenderOptions(static_cast<int>(argv.size()), argv.data(), options, help, message);
  if (args.size() >= 3) zun::hostTextTaken(args[1], args[2]);
  return 0;
}
