#pragma once

// Fixed-width little-endian fields of the stored graphics records over the framework's
// streams, a byte block of a checked count, and the u32-counted block written from memory
// that is not a CByteBuffer (pixels held in place). A failed typed read adds the location line of
// the stream's typed-read routine, so an error lists the path from the field up.

#include <cstdint>

#include "CError.h"
#include "CStream.h"

namespace zun {

class CByteBuffer;

class CStreamFields {
public:
  static CError* readU8(CInputStream& in, uint8_t& value);
  static CError* readI16(CInputStream& in, int16_t& value);
  static CError* readU32(CInputStream& in, uint32_t& value);
  static CError* readF64(CInputStream& in, double& value);
  // Exactly size bytes (a count read and checked by the caller) into buffer. A size the
  // stream cannot still hold is refused before anything is allocated (or, where the
  // stream cannot tell, met by the end of the stream while the buffer grows in bounded
  // steps); the buffer is empty on failure.
  static CError* readBytes(CInputStream& in, uint32_t size, CByteBuffer& buffer);
  // Skips n bytes; counts beyond what one skip can take are refused.
  static CError* skip(CInputStream& in, uint32_t n);

  // Bytes still unread, or -1 when the stream cannot tell.
  static int64_t remaining(CInputStream& in);

  static CError* writeU8(COutputStream& out, uint8_t value);
  static CError* writeI16(COutputStream& out, int16_t value);
  static CError* writeU32(COutputStream& out, uint32_t value);
  static CError* writeF64(COutputStream& out, double value);
  static CError* writeByteBuffer(COutputStream& out, const uint8_t* data, uint32_t size);
};

}  // namespace zun
