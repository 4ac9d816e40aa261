// The text reader over untrusted bytes: the first byte picks the encoding and the
// reader's modes, then characters, words, identifiers, strings and hex values are read
// in turn until the text ends.

#include <cstddef>
#include <cstdint>

#include "CError.h"
#include "CMemoryReader.h"
#include "CTextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t mode = data[0];
  zun::CMemoryReader memory(data + 1, static_cast<int32_t>(size - 1));
  zun::CTextReader reader;
  if (zun::CError* e = reader.open(memory, zun::CString("fuzz"), mode & 4, mode & 3)) {
    zun::CError::free(e);
    return 0;
  }
  if (mode & 8) {
    reader.setLineBreaksIgnored(false);
    reader.setSkipNextLineBreak(false);
  }
  // Every operation reads at least one character or fails; the bound only guards the
  // test itself.
  const size_t limit = size * 8 + 64;
  for (size_t i = 0; i < limit; ++i) {
    zun::CString text;
    uint32_t c = 0;
    zun::CError* e = nullptr;
    switch ((i + (mode >> 4)) % 5) {
      case 0:
        e = reader.readChar(c);
        break;
      case 1:
        reader.readWord(text);
        break;
      case 2:
        e = reader.parseId(text, nullptr, '.', ':');
        break;
      case 3:
        e = reader.parseStr(text, nullptr, (i & 8) != 0);
        break;
      default:
        e = reader.readHex((i & 16) ? -1 : 4, c, reader.line(), reader.column());
        break;
    }
    zun::CError::free(e);
    c = reader.getChar();
    if (c == 0) break;
    if (i & 1) reader.pushBack(c);
  }
  return 0;
}
