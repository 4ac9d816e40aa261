#pragma once

// Builders of stored layer records and a plain decoder of run code, written from the
// formats' descriptions, for the layer tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "CArray.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

namespace zun::fixtures {

// Everything written to out, gathered (out is reset).
inline std::vector<uint8_t> takeBytes(CWriteSeqBuffer& out) {
  CByteBuffer all;
  out.copyTo(all);
  return std::vector<uint8_t>(all.data(), all.data() + all.size());
}

// A stream that neither exposes its memory nor tells its length, so readers copy and
// cannot size a block from what is left.
class CCopyingStream : public CInputStream {
public:
  CCopyingStream(const uint8_t* d, size_t n) : m_inner(d, int32_t(n)) {}
  using CInputStream::read;
  CError* read(void* b, int32_t n) override { return m_inner.read(b, n); }

private:
  CMemoryReader m_inner;
};

struct LayerRecord {
  double scale = 2.0;
  int16_t width = 0, height = 0, x = 0, y = 0, extraWidth = 0, extraHeight = 0;
  int16_t alignFlags = 0, background = 0;
  double advance = 0.0;
  int16_t bytesPerPixel = 1;
  uint8_t compiled = 0;
  std::vector<uint8_t> pixels;
  int64_t countOverride = -1;  // written instead of pixels.size() when not negative

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b;
    auto put = [&](const void* p, size_t n) {
      const auto* c = static_cast<const uint8_t*>(p);
      b.insert(b.end(), c, c + n);
    };
    put(&scale, 8);
    for (int16_t v : {width, height, x, y, extraWidth, extraHeight, alignFlags, background})
      put(&v, 2);
    put(&advance, 8);
    put(&bytesPerPixel, 2);
    put(&compiled, 1);
    uint32_t n = countOverride >= 0 ? uint32_t(countOverride) : uint32_t(pixels.size());
    put(&n, 4);
    put(pixels.data(), pixels.size());
    return b;
  }
};

struct CodeRun {
  int kind;
  int length;
  std::vector<uint8_t> payload;
};

// The runs of row r, or an empty list for a row with offset 0.
inline std::vector<CodeRun> decodeRow(const uint8_t* code, int32_t r, int32_t width, int p) {
  const int q = p == 4 ? 4 : p - 1;
  uint32_t offset;
  std::memcpy(&offset, code + 2 + 4 * r, 4);
  std::vector<CodeRun> runs;
  if (offset == 0) return runs;
  const uint8_t* c = code + offset;
  int covered = 0;
  while (covered < width) {
    uint32_t h = c[0];
    if (h & 4)
      h |= uint32_t(c[1]) << 8, c += 2;
    else
      c += 1;
    CodeRun run{int(h & 3), int(h >> 3), {}};
    size_t bytes = run.kind == 1   ? size_t(run.length) * p
                   : run.kind == 2 ? size_t(run.length) * q
                   : run.kind == 3 ? size_t(q)
                                   : 0;
    run.payload.assign(c, c + bytes);
    c += bytes;
    covered += run.length;
    runs.push_back(run);
  }
  return runs;
}

}  // namespace zun::fixtures
