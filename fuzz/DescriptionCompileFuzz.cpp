// Description sources for the build-time compiler: parsing, fragment expansion and
// compiling must end in compiled bytes or a failure naming a line, within the compiler's
// bounds of elements, bytes and depth, never crash or recurse without bound.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string out;
  xmlc::Failure failure{0, {}};
  xmlc::compileDescription(std::string(reinterpret_cast<const char*>(data), size), out, failure);
  return 0;
}
