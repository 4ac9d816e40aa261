#include "CImageLayerData.h"

#include <algorithm>
#include <cmath>

#include "CColor.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
const char* const kPath = "Sources/Other/CImageLayerData";

CError* badRecord(int line, const char* what) {
  return CError::make(nullptr, kPath, line, "",
                      "@zunstr_CImageLayerData_read_BadRecord Invalid image layer record (%1).",
                      what);
}
}  // namespace

CImageLayerData::~CImageLayerData() {
  for (int32_t i = scaledCopies.count() - 1; i >= 0; --i) poolDelete(scaledCopies[i]);
}

void CImageLayerData::clear() {
  scale = invScale = 1.0;
  width = height = x = y = extraWidth = extraHeight = 0;
  alignFlags = 0;
  background = 128;
  advance = 0.0;
  bytesPerPixel = 1;
  compiled = 0;
  inPlaceData = nullptr;
  inPlaceBytes = 0;
  data.clear();
}

int32_t CImageLayerData::deriveBackground(const uint8_t* pixels, int32_t w, int32_t h,
                                          bool fourBytes) {
  if (fourBytes) {
    if (w < 2 || h < 2) return 255;
    int32_t nx = std::min(w - 1, 6), ny = std::min(h - 1, 6);
    int64_t sum = 0;
    for (int32_t r = 1; r <= ny; ++r)
      for (int32_t c = 1; c <= nx; ++c) sum += pixels[(size_t(r) * size_t(w) + size_t(c)) * 4];
    return int32_t(CColor::roundHalfAway(double(sum) / double(nx * ny)));
  }
  if (int64_t{w} * h == 0) return 255;
  return pixels[0];
}

void CImageLayerData::setPixels(int32_t slot, int32_t w, int32_t h, int32_t px, int32_t py,
                                int32_t ew, int32_t eh, uint32_t align, int32_t bpp, int32_t bg,
                                const uint8_t* pixels, int32_t bitsPerPixel, double s, double adv) {
  colorSlot = slot;
  scale = s;
  invScale = 1.0 / s;
  width = w;
  height = h;
  x = px;
  y = py;
  extraWidth = ew;
  extraHeight = eh;
  alignFlags = align;
  advance = adv;
  bytesPerPixel = bpp;
  compiled = 0;
  background = bg >= 0 ? bg : deriveBackground(pixels, w, h, bitsPerPixel == 32);
}

CError* CImageLayerData::read(CByteSource& in) {
  double s, adv;
  int16_t f[8], bpp;
  uint8_t comp;
  if (CError* e = in.readF64(s)) return CError::make(e, kPath, __LINE__, "", "");
  for (int i = 0; i < 8; ++i)
    if (CError* e = in.readI16(f[i])) return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = in.readF64(adv)) return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = in.readI16(bpp)) return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = in.readU8(comp)) return CError::make(e, kPath, __LINE__, "", "");

  // Nothing of a stored record is trusted: the drawing code walks these pixels by
  // width, height and bytes per pixel.
  if (!(s > 0.0) || !std::isfinite(s)) return badRecord(__LINE__, "scale");
  if (f[0] < 0 || f[1] < 0) return badRecord(__LINE__, "size");
  if (bpp != 1 && bpp != 2 && bpp != 4) return badRecord(__LINE__, "bytes per pixel");
  if (comp != 0) return badRecord(__LINE__, "compiled pixels");
  uint32_t n = 0;
  if (CError* e = in.readU32(n)) return CError::make(e, kPath, __LINE__, "", "");
  if (uint64_t{n} != uint64_t(f[0]) * uint64_t(f[1]) * uint64_t(bpp))
    return badRecord(__LINE__, "pixel byte count");

  const uint8_t* memory = in.getMemoryPointer();
  int64_t left = in.available();
  if (left >= 0 && n > left) return badRecord(__LINE__, "pixel block truncated");
  CByteBuffer block;
  if (memory) {
    if (CError* e = in.skip(n)) return CError::make(e, kPath, __LINE__, "", "");
  } else {
    block.resize(n);
    if (n)
      if (CError* e = in.read(block.data(), n)) return CError::make(e, kPath, __LINE__, "", "");
  }

  scale = s;
  invScale = 1.0 / s;
  width = f[0];
  height = f[1];
  x = f[2];
  y = f[3];
  extraWidth = f[4];
  extraHeight = f[5];
  alignFlags = uint32_t(int32_t(f[6]));
  background = f[7];
  advance = adv;
  bytesPerPixel = bpp;
  compiled = 0;
  if (memory) {
    data.clear();
    inPlaceData = memory;
    inPlaceBytes = n;
  } else {
    inPlaceData = nullptr;
    inPlaceBytes = 0;
    data = block;
  }
  return nullptr;
}

CError* CImageLayerData::write(CByteSink& out) const {
  const int16_t f[8] = {int16_t(width),      int16_t(height),     int16_t(x),
                        int16_t(y),          int16_t(extraWidth), int16_t(extraHeight),
                        int16_t(alignFlags), int16_t(background)};
  if (CError* e = out.writeF64(scale)) return CError::make(e, kPath, __LINE__, "", "");
  for (int i = 0; i < 8; ++i)
    if (CError* e = out.writeI16(f[i])) return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = out.writeF64(advance)) return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = out.writeI16(int16_t(bytesPerPixel)))
    return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = out.writeU8(compiled)) return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = out.writeByteBuffer(pixelData(), pixelBytes()))
    return CError::make(e, kPath, __LINE__, "", "");
  return nullptr;
}

}  // namespace zun
