#include "CBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CColor.h"
#include "CStreamFields.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

const char* const kPath = "Sources/Other/CBrush";

CError* brushPass(CError* e, int line) {
  return CError::make(e, kPath, line, CString(), CString());
}

CError* badBlock(int line, uint64_t n, uint64_t expected) {
  return CError::make(nullptr, kPath, line, CString(),
                      "@zunstr_CBrush_read_BadBlock Brush stamp block of %1 bytes, expected %2.",
                      CString::fromInt64(int64_t(n)), CString::fromInt64(int64_t(expected)));
}

// Coverage of pixel [x, x + 1] by a disc of radius r, summed over 40 sub-rows starting
// at y0, scaled to 0..255.
uint8_t coverage(double x, double y0, double r) {
  double sum = 0.0;
  for (int j = 0; j < 40; ++j) {
    double y = y0 + 0.0125 + j * 0.025;
    if (!(y * y < r * r)) continue;
    double h = std::sqrt(r * r - y * y);
    if (x >= -h) {
      if (x + 1 < h)
        sum += 1.0;
      else if (x < h)
        sum += h - x;
    } else if (x + 1 > -h) {
      sum += std::min(x + 1, h) + h;
    }
  }
  double v = CColor::roundHalfAway(sum * 6.375);
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

CBrushCache::CBrushCache() : map(poolNew<CMap<double, CBrush>>()) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CBrushCache::~CBrushCache() {
  poolDelete(map);
  pthread_mutex_destroy(&mutex);
}

void CBrush::build(uint32_t b, double d) {
  externalStamps = nullptr;
  size = d;
  subPixelBits = b;
  double ceiling = std::ceil(1.0 + d);
  uint32_t s = ceiling <= 16.0 ? uint32_t(ceiling) : 16;
  if (s < 1) s = 1;
  double r = ceiling <= 16.0 ? d / 2.0 : 7.5;
  stampSize = s;
  uint32_t p = 1u << b;
  uint32_t rowBytes = s * p;
  CByteBuffer block;
  block.resize(rowBytes * rowBytes);
  for (uint32_t py = 0; py < p; ++py)
    for (uint32_t px = 0; px < p; ++px)
      for (uint32_t k = 0; k < s; ++k)
        for (uint32_t c = 0; c < s; ++c)
          block.data()[(py * s + k) * rowBytes + px * s + c] =
              coverage(c - r - double(px) / p, k - r - double(py) / p, r);
  centre = r - 0.5;
  stampBlock = block;
}

CBrush* CBrush::getCached(CBrushCache& cache, double size) {
  pthread_mutex_lock(&cache.mutex);
  bool inserted = false;
  auto* node = cache.map->findOrInsert(size, &inserted);
  if (inserted) node->value.build(4, size);
  pthread_mutex_unlock(&cache.mutex);
  return &node->value;
}

CError* CBrush::read(CInputStream& in) {
  double c, sz;
  uint32_t s, b, n;
  if (CError* e = CStreamFields::readF64(in, c)) return brushPass(e, 25);
  if (CError* e = CStreamFields::readF64(in, sz)) return brushPass(e, 26);
  if (CError* e = CStreamFields::readU32(in, s)) return brushPass(e, 27);
  if (CError* e = CStreamFields::readU32(in, b)) return brushPass(e, 28);
  if (s < 1 || s > kMaxStampSize || b > kMaxSubPixelBits || !std::isfinite(c) || !std::isfinite(sz))
    return CError::make(nullptr, kPath, 29, "",
                        "@zunstr_CBrush_read_BadBrush Invalid brush (stamp size %1, sub-pixel "
                        "bits %2).",
                        CString::fromInt64(s), CString::fromInt64(b));
  const uint64_t expected = uint64_t(s) * s << (2 * b);
  const uint8_t* memory = in.getMemoryPointer();
  if (memory) {
    if (CError* e = CStreamFields::readU32(in, n)) return brushPass(e, 36);
    if (n != expected) return badBlock(36, n, expected);
    if (CError* e = CStreamFields::skip(in, n)) return brushPass(e, 36);
    stampBlock.clear();
    externalStamps = memory + 4;
  } else {
    CByteBuffer block;
    if (CError* e = in.readByteBuffer(block)) return brushPass(e, 40);
    if (block.size() != expected) return badBlock(40, block.size(), expected);
    stampBlock = block;
    externalStamps = nullptr;
  }
  centre = c;
  size = sz;
  stampSize = s;
  subPixelBits = b;
  return nullptr;
}

CError* CBrush::write(COutputStream& out) const {
  if (CError* e = CStreamFields::writeF64(out, centre)) return brushPass(e, 52);
  if (CError* e = CStreamFields::writeF64(out, size)) return brushPass(e, 53);
  if (CError* e = CStreamFields::writeU32(out, stampSize)) return brushPass(e, 54);
  if (CError* e = CStreamFields::writeU32(out, subPixelBits)) return brushPass(e, 55);
  const uint32_t blockBytes =
      externalStamps ? (stampSize * stampSize) << (2 * subPixelBits) : stampBlock.size();
  if (CError* e = CStreamFields::writeByteBuffer(out, stamps(), blockBytes))
    return brushPass(e, 56);
  return nullptr;
}

CError* CBrush::skipBlock(CInputStream& in) {
  uint32_t n;
  if (CError* e = CStreamFields::readU32(in, n)) return brushPass(e, 62);
  if (CError* e = CStreamFields::skip(in, n)) return brushPass(e, 63);
  return nullptr;
}

void CBrush::clear() {
  stampBlock.clear();
  externalStamps = nullptr;
  centre = size = 0.0;
  stampSize = subPixelBits = 0;
}

void CBrush::renderDisc(int32_t n, uint8_t* destination, int32_t stride, double d, double cx,
                        double cy) {
  for (int32_t k = 0; k < n; ++k)
    for (int32_t c = 0; c < n; ++c) destination[k * stride + c] = coverage(c - cx, k - cy, d / 2.0);
}

}  // namespace zun
