// Run code of a compiled layer.
//
// Header: u16 row count (low 16 bits of height), then one u32 per row: the offset of the
// row's first run from the start of the code, 0 for a wholly transparent row. The runs of
// a row cover exactly `width` pixels. Run header: 1 byte n << 3 | kind for n < 32, else
// a u16 n << 3 | 4 | kind (bit 2 tells the forms apart); n is at most 8191.
// Kinds: 0 transparent (no payload), 1 partly covered (n pixels of p bytes), 2 opaque
// (n pixels of q bytes), 3 opaque and all equal (one pixel of q bytes after the header),
// with p = bytesPerPixel and q = 4 for 4-byte layers, else p - 1.

#include <cstring>

#include "CImageLayerData.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

enum { kTransparent = 0, kPartial = 1, kOpaque = 2, kSolid = 3, kEndOfRow = 4 };

struct CRunBuilder {
  CWriteSeqBuffer& out;
  uint8_t* scratch;
  int32_t p, q;
  int32_t kind = -1;
  int32_t n = 0;
  bool allEqual = true;
  uint64_t written = 0;

  void write(const void* bytes, uint32_t count) {
    if (count == 0) return;
    if (CError* e = out.write(bytes, int32_t(count))) {
      CError::log(e);
      CError::free(e);
    }
    written += count;
  }

  // Closes the current run; false when it was a wholly transparent row.
  bool close(int32_t width) {
    if (n == 0) return true;
    if (kind == kTransparent && n == width) return false;
    int32_t k = (kind == kOpaque && allEqual) ? kSolid : kind;
    if (n < 32) {
      uint8_t h = uint8_t(n << 3 | k);
      write(&h, 1);
    } else {
      uint16_t v = uint16_t(n << 3 | 4 | k);
      uint8_t h[2] = {uint8_t(v), uint8_t(v >> 8)};
      write(h, 2);
    }
    if (k == kPartial)
      write(scratch, uint32_t(n * p));
    else if (k == kOpaque)
      write(scratch, uint32_t(n * q));
    else if (k == kSolid)
      write(scratch, uint32_t(q));
    return true;
  }

  void add(const uint8_t* src, int32_t alphaIndex) {
    uint8_t alpha = alphaIndex >= 0 ? src[alphaIndex] : 255;
    if (kind == kPartial) {
      uint8_t* d = scratch + size_t(n) * p;
      if (p == 1) {
        d[0] = alpha;
      } else if (p == 2) {
        d[0] = src[0];
        d[1] = alpha;
      } else {
        d[0] = src[2];
        d[1] = src[1];
        d[2] = src[0];
        d[3] = alpha;
      }
    } else if (kind == kOpaque && q > 0) {
      uint8_t* d = scratch + size_t(n) * q;
      if (p == 2) {
        d[0] = src[0];
      } else {
        d[0] = src[2];
        d[1] = src[1];
        d[2] = src[0];
        d[3] = 255;
      }
      if (n > 0 && std::memcmp(d, scratch, size_t(q == 4 ? 3 : q)) != 0) allEqual = false;
    }
    ++n;
  }
};

}  // namespace

void CImageLayerData::compile(const uint8_t* pixels, int32_t bitsPerPixel) {
  compiled = 1;
  inPlaceData = nullptr;
  inPlaceBytes = 0;
  const int32_t rows = height > 0 ? height : 0;
  const uint32_t headerBytes = 2 + 4 * uint32_t(rows);
  uint8_t* header = static_cast<uint8_t*>(CZunMemAllocator::alloc(headerBytes));
  std::memset(header, 0, headerBytes);
  header[0] = uint8_t(height);
  header[1] = uint8_t(height >> 8);
  if (width <= 0 || rows == 0) {
    data.resize(headerBytes);
    std::memcpy(data.data(), header, headerBytes);
    CZunMemAllocator::free(header);
    return;
  }

  const int32_t p = bytesPerPixel;
  const int32_t q = p == 4 ? 4 : p - 1;
  const int32_t step = bitsPerPixel / 8;
  const int32_t alphaIndex =
      bitsPerPixel == 8 ? 0 : (bitsPerPixel == 16 ? 1 : (bitsPerPixel == 32 ? 3 : -1));

  CWriteSeqBuffer out;
  uint8_t* scratch = static_cast<uint8_t*>(CZunMemAllocator::alloc(size_t(p) * kMaxRun));
  CRunBuilder run{out, scratch, p, q};
  run.write(header, headerBytes);

  const uint8_t* src = pixels;
  for (int32_t r = 0; r < rows; ++r) {
    uint32_t offset = uint32_t(run.written);
    run.kind = -1;
    run.n = 0;
    for (int32_t i = 0; i <= width; ++i) {
      int32_t cls;
      if (i == width)
        cls = kEndOfRow;
      else if (alphaIndex < 0)
        cls = kOpaque;
      else
        cls = src[alphaIndex] < 4 ? kTransparent : (src[alphaIndex] < 254 ? kPartial : kOpaque);
      if (run.n == kMaxRun || cls != run.kind) {
        if (!run.close(width)) offset = 0;
        if (cls == kEndOfRow) break;
        run.kind = cls;
        run.n = 0;
        run.allEqual = true;
      }
      run.add(src, alphaIndex);
      src += step;
    }
    std::memcpy(header + 2 + 4 * size_t(r), &offset, 4);  // little-endian host
  }

  out.copyTo(data);
  std::memcpy(data.data(), header, headerBytes);
  CZunMemAllocator::free(scratch);
  CZunMemAllocator::free(header);
}

}  // namespace zun
