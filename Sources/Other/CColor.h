#pragma once

// Colours: the hue wheel, sRGB <-> CIELAB, and the ramps (an opacity plus 256 shades of
// one colour) through which every colour reaches the drawing code.

#include <cstdint>

#include "CStream.h"
#include "CError.h"
#include "CPixel32.h"

namespace zun {

// One theme colour. Drawing picks a shade by index; users that derive anything from the
// shades compare `version` with the one they last saw.
struct CColorRamp {
  CColorRamp() = default;
  ~CColorRamp();
  CColorRamp(const CColorRamp&) = delete;
  CColorRamp& operator=(const CColorRamp&) = delete;

  // Takes the 1024-byte shade table from the pool unless the ramp has one.
  void ensureShades();

  double opacity = 1.0;
  CPixel32* shades = nullptr;  // 256 entries, null until first built or read
  int32_t version = 0;
};

class CColor {
public:
  // Stored record: f64 opacity, then 256 red, 256 green and 256 blue bytes.
  static constexpr uint32_t kStoredRampBytes = 776;

  // Round half away from zero, the rule of every byte this module makes.
  static double roundHalfAway(double x);

  // Fully saturated colour of hue 0..1 (limited to that range), channels 0..1.
  static void hueToRGB(double out[3], double hue);
  // sRGB 0..255 to CIELAB (D65).
  static void sRGBToLab(const double rgb[3], double lab[3]);
  // CIELAB to sRGB 0..255, not limited to that range.
  static void labToSRGB(const double lab[3], double rgb[3]);

  // Darker shades of one hue: only the lightness is scaled, by (i / 255)^e with
  // e = (2 - 2 contrast)^2; entries 0..8 are equal.
  static void buildShadeRamp(CColorRamp& ramp, int32_t red, int32_t green, int32_t blue,
                             double contrast, double opacity, double lightnessShift);
  // Shade i = round(i / 255 * colour); opacity 1.
  static void buildLinearRamp(CColorRamp& ramp, int32_t red, int32_t green, int32_t blue);
  // Shade i = i / 255 * colour (channels 0..1) made more vivid: up to shade 193 the
  // saturation is 1.65 times, from shade 242 the value 1.35 times, blended between;
  // opacity 1.
  static void buildVividRamp(CColorRamp& ramp, double red, double green, double blue);

  // Channels 0..1 to hue, saturation and value 0..1 (hue and saturation 0 for grey).
  static void rgbToHSV(double r, double g, double b, double& h, double& s, double& v);
  // The inverse, by the six sectors of the hue circle.
  static void hsvToRGB(double h, double s, double v, double& r, double& g, double& b);

  // Reads a stored ramp. Nothing is taken until the whole record is present, so a short
  // record leaves the ramp as it was; the version is not touched.
  static CError* readColorData(CColorRamp& ramp, CInputStream& in);
  // Writes the stored record; a ramp without shades is written as black shades.
  static CError* writeColorData(const CColorRamp& ramp, COutputStream& out);
};

}  // namespace zun
