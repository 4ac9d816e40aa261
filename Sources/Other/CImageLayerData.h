#pragma once

// One rectangular pixel block of an image layer: its geometry, its pixels (raw, or
// compiled into per-row run code) and the compiled copies made for other window scales.
//
// Raw pixels: rows top to bottom, width * bytesPerPixel bytes each, no padding.
//   1 byte:  coverage (drawn in shade 255 of the layer's ramp)
//   2 bytes: shade index, alpha
//   4 bytes: blue, green, red, alpha (compiled into red, green, blue, alpha)
//
// Stored record (little-endian, 39 bytes + n): f64 scale; i16 width, height, x, y,
// extraWidth, extraHeight, alignFlags, background; f64 advance; i16 bytesPerPixel;
// u8 compiled; u32 n; n bytes of pixels.

#include <cstdint>

#include "CArray.h"
#include "CError.h"
#include "CStream.h"

namespace zun {

class CImageResampler;

class CImageLayerData {
public:
  static constexpr uint32_t kRecordHeaderBytes = 39;
  // Longest run of the run code.
  static constexpr int32_t kMaxRun = 8191;
  // Smallest scale a stored layer may have (stored layers are made for scale 2).
  static constexpr double kMinStoredScale = 0.5;

  CImageLayerData() = default;
  ~CImageLayerData();
  CImageLayerData(const CImageLayerData&) = delete;
  CImageLayerData& operator=(const CImageLayerData&) = delete;

  void clear();
  // Geometry of a layer built at run time; compile() with the same pixels follows.
  void setPixels(int32_t colorSlot, int32_t width, int32_t height, int32_t x, int32_t y,
                 int32_t extraWidth, int32_t extraHeight, uint32_t alignFlags,
                 int32_t bytesPerPixel, int32_t background, const uint8_t* pixels,
                 int32_t bitsPerPixel, double scale, double advance);
  // Reads a stored record. The record is checked before anything is taken: 1, 2 or 4
  // bytes per pixel, non-negative size, a finite scale of at least kMinStoredScale (a
  // smaller one would blow the layer up in its scaled copies), raw pixels only, and a
  // byte count equal to width * height * bytesPerPixel.
  CError* read(CInputStream& in);
  CError* write(COutputStream& out) const;

  // Compiles source pixels (height rows of width pixels of bitsPerPixel / 8 bytes) into
  // run code in `data`.
  void compile(const uint8_t* pixels, int32_t bitsPerPixel);

  // The compiled layer for a window scale: the layer itself when it is compiled, else
  // its copy for that scale, made on first use and owned by the layer.
  CImageLayerData* getScaled(double scale);
  // The process-wide chain of idle resampler contexts the scaled copies are made with:
  // made by the component's start-up (or else on first use), freed at its unload.
  static void makeResamplerChain();
  static void releaseResamplerChain();
  static bool hasResamplerChain();
  void calcScaledGeometry(int32_t& outWidth, int32_t& outHeight, int32_t& outX, int32_t& outY,
                          double& phaseX, double& phaseY, double& step, double scale) const;

  // The pixels in use: in place when read from memory, else the owned block.
  const uint8_t* pixelData() const { return inPlaceData ? inPlaceData : data.data(); }
  // Bytes available at pixelData().
  uint32_t pixelBytes() const { return inPlaceData ? inPlaceBytes : data.size(); }

  // Representative first byte of a block (see setPixels), keyed on 4-byte pixels.
  static int32_t deriveBackground(const uint8_t* pixels, int32_t width, int32_t height,
                                  bool fourBytes);

  int32_t colorSlot = 0;
  double scale = 1.0;
  double invScale = 1.0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t extraWidth = 0;
  int32_t extraHeight = 0;
  uint32_t alignFlags = 0;
  int32_t background = 128;
  double advance = 0.0;
  int32_t bytesPerPixel = 1;
  uint8_t compiled = 0;
  CByteBuffer data;
  const uint8_t* inPlaceData = nullptr;
  uint32_t inPlaceBytes = 0;
  CArray<CImageLayerData*, 8> scaledCopies;
};

}  // namespace zun
