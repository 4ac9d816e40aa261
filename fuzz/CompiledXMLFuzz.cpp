// Compiled descriptions from untrusted bytes: the reader must refuse damage with an
// error, never read outside the bytes or recurse without bound.

#include <cstddef>
#include <cstdint>

#include "CCompiledXML.h"
#include "CError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  zun::CCompiledXML xml;
  // Borrowed, so the sanitizer sees a read past the fuzzer's own buffer.
  zun::CError::free(xml.parse(data, static_cast<uint32_t>(size), true));
  return 0;
}
