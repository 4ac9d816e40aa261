// Font resources: the input is either a whole resource (first byte even) or the unpacked
// glyph contents followed by up to 32 bytes of metrics (first byte odd), put into a font
// with valid headers so that the contents reader is reached.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CArray.h"
#include "CFont.h"
#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > INT32_MAX / 2) return 0;
  CByteBuffer resource;
  if (data[0] & 1) {
    const size_t body = size - 1;
    const size_t metrics = body < 32 ? body : 32;
    CByteBuffer contents;
    contents.resize(uint32_t(body - metrics));
    if (body > metrics) std::memcpy(contents.data(), data + 1, body - metrics);
    CWriteSeqBuffer out;
    CError::free(CStreamFields::writeU32(out, 1));
    CError::free(CStreamFields::writeU32(out, 1));
    CError::free(out.writeCompressedDataQXDR(contents, 0));
    CError::free(out.write(data + 1 + (body - metrics), int32_t(metrics)));
    out.copyTo(resource);
  } else {
    resource.resize(uint32_t(size - 1));
    if (size > 1) std::memcpy(resource.data(), data + 1, size - 1);
  }

  CFont font;
  CMemoryReaderStatic in(resource.data(), int32_t(resource.size()));
  if (CError* e = font.read(in)) {
    CError::free(e);
    return 0;
  }
  CWriteSeqBuffer out;
  if (CError* e = font.write(out)) {
    CError::free(e);
    std::abort();
  }
  CByteBuffer written;
  out.copyTo(written);
  CFont back;
  CMemoryReaderStatic again(written.data(), int32_t(written.size()));
  if (CError* e = back.read(again)) {
    CError::free(e);
    std::abort();
  }
  // Metrics come back bit for bit (NaNs included).
  const double a[4] = {font.ascent, font.descent, font.thirdMetric, font.height};
  const double b[4] = {back.ascent, back.descent, back.thirdMetric, back.height};
  if (std::memcmp(a, b, sizeof a) != 0 || back.imageCount() != font.imageCount()) std::abort();
  return 0;
}
