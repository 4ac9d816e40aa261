#include "CImageLayerData.h"

#include <algorithm>
#include <cmath>

#include "CColor.h"
#include "CStreamFields.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
const char* const kPath = "Sources/Other/CImageLayerData";

CError* layerPass(CError* e, int line) {
  return CError::make(e, kPath, line, CString(), CString());
}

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

CError* CImageLayerData::read(CInputStream& in) {
  // Location lines of the record's fields, in record order.
  static constexpr int kReadLines[8] = {36, 37, 38, 39, 40, 41, 42, 43};
  double s, adv;
  int16_t f[8], bpp;
  uint8_t comp;
  if (CError* e = CStreamFields::readF64(in, s)) return layerPass(e, 34);
  for (int i = 0; i < 8; ++i)
    if (CError* e = CStreamFields::readI16(in, f[i])) return layerPass(e, kReadLines[i]);
  if (CError* e = CStreamFields::readF64(in, adv)) return layerPass(e, 44);
  if (CError* e = CStreamFields::readI16(in, bpp)) return layerPass(e, 45);
  if (CError* e = CStreamFields::readU8(in, comp)) return layerPass(e, 46);

  // Nothing of a stored record is trusted: the drawing code walks these pixels by
  // width, height and bytes per pixel, and run code is walked unchecked, so only raw
  // pixels are taken.
  if (!(s >= kMinStoredScale) || !std::isfinite(s)) return badRecord(47, "scale");
  if (f[0] < 0 || f[1] < 0) return badRecord(47, "size");
  if (bpp != 1 && bpp != 2 && bpp != 4) return badRecord(47, "bytes per pixel");
  if (comp != 0) return badRecord(47, "compiled pixels");

  // The block is checked against its count and against the bytes present before
  // anything is taken; the layer is unchanged on failure.
  const uint64_t expected = uint64_t(f[0]) * uint64_t(f[1]) * uint64_t(bpp);
  const uint8_t* memory = in.getMemoryPointer();
  uint32_t n = 0;
  CByteBuffer block;
  if (memory) {
    if (CError* e = CStreamFields::readU32(in, n)) return layerPass(e, 53);
    if (n != expected) return badRecord(53, "pixel byte count");
    if (CError* e = CStreamFields::skip(in, n)) return layerPass(e, 53);
  } else {
    if (CError* e = CStreamFields::readU32(in, n)) return layerPass(e, 58);
    if (n != expected) return badRecord(58, "pixel byte count");
    if (CError* e = CStreamFields::readBytes(in, n, block)) return layerPass(e, 58);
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
    inPlaceData = memory + 4;
    inPlaceBytes = n;
  } else {
    inPlaceData = nullptr;
    inPlaceBytes = 0;
    data = block;
  }
  return nullptr;
}

CError* CImageLayerData::write(COutputStream& out) const {
  static constexpr int kWriteLines[8] = {69, 70, 71, 72, 73, 74, 75, 76};
  const int16_t f[8] = {int16_t(width),      int16_t(height),     int16_t(x),
                        int16_t(y),          int16_t(extraWidth), int16_t(extraHeight),
                        int16_t(alignFlags), int16_t(background)};
  if (CError* e = CStreamFields::writeF64(out, scale)) return layerPass(e, 68);
  for (int i = 0; i < 8; ++i)
    if (CError* e = CStreamFields::writeI16(out, f[i])) return layerPass(e, kWriteLines[i]);
  if (CError* e = CStreamFields::writeF64(out, advance)) return layerPass(e, 77);
  if (CError* e = CStreamFields::writeI16(out, int16_t(bytesPerPixel))) return layerPass(e, 78);
  if (CError* e = CStreamFields::writeU8(out, compiled)) return layerPass(e, 79);
  if (CError* e = CStreamFields::writeByteBuffer(out, pixelData(), pixelBytes()))
    return layerPass(e, 81);
  return nullptr;
}

}  // namespace zun
