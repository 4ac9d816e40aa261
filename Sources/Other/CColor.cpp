#include "CColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CStreamFields.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

const char* const kPath = "Sources/Other/CColor";
const double kInv255 = 1.0 / 255.0;

uint8_t toByte(double x) {
  return uint8_t(int64_t(CColor::roundHalfAway(x)) & 0xFF);
}

bool sameValue(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

double labF(double t) {
  return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double labFInverse(double f) {
  double cube = f * f * f;
  return cube > 0.008856 ? cube : (f - 16.0 / 116.0) / 7.787;
}

double linearise(double c) {
  double v = c * kInv255;
  return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
}

double compand(double v) {
  v = v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
  return v * 255.0;
}

}  // namespace

CColorRamp::~CColorRamp() {
  if (shades) CZunMemAllocator::free(shades);
}

void CColorRamp::ensureShades() {
  if (!shades) shades = static_cast<CPixel32*>(CZunMemAllocator::alloc(256 * sizeof(CPixel32)));
}

double CColor::roundHalfAway(double x) {
  return x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x);
}

void CColor::hueToRGB(double out[3], double hue) {
  if (!(hue >= 0.0)) hue = 0.0;
  if (hue > 1.0) hue = 1.0;
  double s = 6.0 * hue;
  double fl = std::floor(s);
  double f = s - fl;
  int k = int(fl) % 6;
  static const int kTable[6][3] = {{1, 2, 0}, {3, 1, 0}, {0, 1, 2},
                                   {0, 3, 1}, {2, 0, 1}, {1, 0, 3}};
  for (int c = 0; c < 3; ++c) {
    switch (kTable[k][c]) {
      case 0:
        out[c] = 0.0;
        break;
      case 1:
        out[c] = 1.0;
        break;
      case 2:
        out[c] = f;
        break;
      default:
        out[c] = 1.0 - f;
        break;
    }
  }
}

void CColor::sRGBToLab(const double rgb[3], double lab[3]) {
  double r = linearise(rgb[0]), g = linearise(rgb[1]), b = linearise(rgb[2]);
  double x = (41.24 * r + 35.76 * g + 18.05 * b) / 95.047;
  double y = (21.26 * r + 71.52 * g + 7.22 * b) / 100.0;
  double z = (1.93 * r + 11.92 * g + 95.05 * b) / 108.883;
  double fx = labF(x), fy = labF(y), fz = labF(z);
  lab[0] = 116.0 * fy - 16.0;
  lab[1] = 500.0 * (fx - fy);
  lab[2] = 200.0 * (fy - fz);
}

void CColor::labToSRGB(const double lab[3], double rgb[3]) {
  double fy = (lab[0] + 16.0) / 116.0;
  double fx = fy + lab[1] / 500.0;
  double fz = fy - lab[2] / 200.0;
  double x = 0.95047 * labFInverse(fx), y = labFInverse(fy), z = 1.08883 * labFInverse(fz);
  rgb[0] = compand(3.2406 * x - 1.5372 * y - 0.4986 * z);
  rgb[1] = compand(-0.9689 * x + 1.8758 * y + 0.0415 * z);
  rgb[2] = compand(0.0557 * x - 0.2040 * y + 1.0570 * z);
}

void CColor::buildShadeRamp(CColorRamp& ramp, int32_t red, int32_t green, int32_t blue,
                            double contrast, double opacity, double lightnessShift) {
  ++ramp.version;
  ramp.ensureShades();
  ramp.opacity = opacity;
  double e = (2.0 - 2.0 * contrast) * (2.0 - 2.0 * contrast);
  double rgb[3] = {double(red), double(green), double(blue)};
  double lab[3];
  sRGBToLab(rgb, lab);
  lab[0] += lightnessShift;
  for (int i = 0; i < 256; ++i) {
    double t = double(i < 8 ? 8 : i) * kInv255;
    double shade[3] = {std::pow(t, e) * lab[0], lab[1], lab[2]};
    double out[3];
    labToSRGB(shade, out);
    uint8_t bytes[3];
    for (int c = 0; c < 3; ++c) {
      double v = out[c] * kInv255;
      if (!(v >= 0.0)) v = 0.0;
      if (v > 1.0) v = 1.0;
      bytes[c] = toByte(v * 255.0);
    }
    ramp.shades[i] = CPixel32{bytes[0], bytes[1], bytes[2], 255};
  }
}

void CColor::buildLinearRamp(CColorRamp& ramp, int32_t red, int32_t green, int32_t blue) {
  ++ramp.version;
  ramp.ensureShades();
  ramp.opacity = 1.0;
  for (int i = 0; i < 256; ++i) {
    double t = double(i) * kInv255;
    ramp.shades[i] = CPixel32{toByte(t * red), toByte(t * green), toByte(t * blue), 255};
  }
}

void CColor::buildVividRamp(CColorRamp& ramp, double red, double green, double blue) {
  ++ramp.version;
  ramp.ensureShades();
  ramp.opacity = 1.0;
  for (int i = 0; i < 256; ++i) {
    const double t = double(i) * kInv255;
    double h = 0.0, s = 0.0, v = 0.0;
    rgbToHSV(red * t, green * t, blue * t, h, s, v);
    double k = (i - 193) / 49.0;
    k = k < 0.0 ? 0.0 : (k > 1.0 ? 1.0 : k);
    double rgb[3];
    hsvToRGB(h, s * (1.0 + 0.65 * (1.0 - k)), v * (1.0 + 0.35 * k), rgb[0], rgb[1], rgb[2]);
    uint8_t bytes[3];
    for (int c = 0; c < 3; ++c) {
      double x = rgb[c];
      if (!(x >= 0.0)) x = 0.0;
      if (x > 1.0) x = 1.0;
      bytes[c] = toByte(255.0 * x);
    }
    ramp.shades[i] = CPixel32{bytes[0], bytes[1], bytes[2], 255};
  }
}

void CColor::rgbToHSV(double r, double g, double b, double& h, double& s, double& v) {
  v = std::max({r, g, b});
  const double d = v - std::min({r, g, b});
  h = s = 0.0;
  if (d == 0.0) return;
  s = d / v;
  const double dR = ((v - r) / 6.0 + d / 2.0) / d;
  const double dG = ((v - g) / 6.0 + d / 2.0) / d;
  const double dB = ((v - b) / 6.0 + d / 2.0) / d;
  if (sameValue(r, v))
    h = dB - dG;
  else if (sameValue(g, v))
    h = 1.0 / 3.0 + dR - dB;
  else if (sameValue(b, v))
    h = 2.0 / 3.0 + dG - dR;
  if (h < 0.0) h += 1.0;
  if (h > 1.0) h -= 1.0;
}

void CColor::hsvToRGB(double h, double s, double v, double& r, double& g, double& b) {
  const double whole = std::floor(6.0 * h);
  const double f = 6.0 * h - whole;
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  int sector = int(std::fmod(whole, 6.0));
  if (sector < 0) sector += 6;
  const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  r = table[sector][0];
  g = table[sector][1];
  b = table[sector][2];
}

CError* CColor::readColorData(CColorRamp& ramp, CInputStream& in) {
  double opacity;
  if (CError* e = CStreamFields::readF64(in, opacity))
    return CError::make(e, kPath, __LINE__, "", "");
  uint8_t bytes[768];
  if (CError* e = in.read(bytes, int32_t{sizeof bytes}))
    return CError::make(e, kPath, __LINE__, "", "");
  ramp.opacity = opacity;
  ramp.ensureShades();
  for (int i = 0; i < 256; ++i)
    ramp.shades[i] = CPixel32{bytes[i], bytes[256 + i], bytes[512 + i], 255};
  return nullptr;
}

CError* CColor::writeColorData(const CColorRamp& ramp, COutputStream& out) {
  uint8_t bytes[768] = {};
  if (ramp.shades) {
    for (int i = 0; i < 256; ++i) {
      bytes[i] = ramp.shades[i].red;
      bytes[256 + i] = ramp.shades[i].green;
      bytes[512 + i] = ramp.shades[i].blue;
    }
  }
  if (CError* e = CStreamFields::writeF64(out, ramp.opacity))
    return CError::make(e, kPath, __LINE__, "", "");
  if (CError* e = out.write(bytes, int32_t{sizeof bytes}))
    return CError::make(e, kPath, __LINE__, "", "");
  return nullptr;
}

}  // namespace zun
