// Parameter-interface messages from transport bytes: each is checked against the
// catalogue's layout (records through their own readers) and, when whole, built again
// from its name must read as the same catalogue entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CError.h"
#include "CMemoryReader.h"
#include "CParamMessageCatalogue.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CMemoryReader reader(data, int32_t(size));
  const CParamMessageSpec* spec = nullptr;
  if (CError* e = CParamMessageCatalogue::check(reader, &spec)) {
    CError::free(e);
    if (spec) std::abort();
    return 0;
  }
  if (!spec || CParamMessageCatalogue::find(CString(spec->name)) != spec) std::abort();
  int64_t position = 0;
  CError::free(reader.getPosition(position));
  if (position > int64_t(size)) std::abort();
  return 0;
}
