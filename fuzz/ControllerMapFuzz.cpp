// MIDI controller map payloads ("ccmap"): any bytes are read to the end of the count or to
// the first failed read, never past the data, and only controllers below 128 come out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CAudioCCTable.h"
#include "CMemoryReader.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return 0;
  CMemoryReader reader(data, int32_t(size));
  uint32_t rows = 0;
  CError* e = CAudioCCTable::readAssignments(
      reader,
      [](void* context, uint32_t controller, const CString&) {
        if (controller >= uint32_t(CAudioCCTable::kControllers)) std::abort();
        ++*static_cast<uint32_t*>(context);
      },
      &rows);
  // Every row takes at least eight bytes after the four of the count.
  if (rows > 0 && uint64_t{rows} * 8 + 4 > size) std::abort();
  CError::free(e);
  return 0;
}
