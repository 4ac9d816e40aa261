#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CColor.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "support/LayerFixtures.h"

namespace zun {
namespace {

void expectShade(const CColorRamp& r, int i, int red, int green, int blue) {
  EXPECT_EQ(r.shades[i].red, red) << "shade " << i;
  EXPECT_EQ(r.shades[i].green, green) << "shade " << i;
  EXPECT_EQ(r.shades[i].blue, blue) << "shade " << i;
  EXPECT_EQ(r.shades[i].alpha, 255) << "shade " << i;
}

TEST(ColorHue, WheelSectors) {
  struct Case {
    double hue;
    double r, g, b;
  } cases[] = {{0.0, 1, 0, 0},        {1.0, 1, 0, 0},     {-0.5, 1, 0, 0},
               {1.5, 1, 0, 0},        {1.0 / 6, 1, 1, 0}, {0.5, 0, 1, 1},
               {1.0 / 12, 1, 0.5, 0}, {0.75, 0.5, 0, 1},  {11.0 / 12, 1, 0, 0.5}};
  for (const Case& c : cases) {
    double out[3];
    CColor::hueToRGB(out, c.hue);
    EXPECT_NEAR(out[0], c.r, 1e-12) << c.hue;
    EXPECT_NEAR(out[1], c.g, 1e-12) << c.hue;
    EXPECT_NEAR(out[2], c.b, 1e-12) << c.hue;
  }
}

// CIE L* of a grey written out from the published definitions: sRGB transfer curve,
// relative luminance, then L* = 116 f(Y) - 16.
double greyLightness(double v) {
  double c = v / 255.0;
  double lin = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
  double f = lin > 0.008856 ? std::cbrt(lin) : 7.787 * lin + 16.0 / 116.0;
  return 116.0 * f - 16.0;
}

TEST(ColorLab, KnownValuesAndRoundTrip) {
  double lab[3], rgb[3];
  const double white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  CColor::sRGBToLab(white, lab);
  EXPECT_NEAR(lab[0], 100.0, 1e-3);
  EXPECT_NEAR(lab[1], 0.0, 0.02);
  EXPECT_NEAR(lab[2], 0.0, 0.02);
  CColor::sRGBToLab(black, lab);
  EXPECT_NEAR(lab[0], 0.0, 1e-9);
  EXPECT_NEAR(lab[1], 0.0, 1e-9);
  EXPECT_NEAR(lab[2], 0.0, 1e-9);
  for (int v : {1, 20, 69, 128, 200}) {
    const double grey[3] = {double(v), double(v), double(v)};
    CColor::sRGBToLab(grey, lab);
    EXPECT_NEAR(lab[0], greyLightness(v), 0.01) << v;
  }
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 85) {
        const double in[3] = {double(r), double(g), double(b)};
        CColor::sRGBToLab(in, lab);
        CColor::labToSRGB(lab, rgb);
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(rgb[c], in[c], 0.1) << r << " " << g << " " << b;
      }
}

TEST(ColorRamp, GreyShadeRamp) {
  CColorRamp ramp;
  CColor::buildShadeRamp(ramp, 69, 69, 69, 0.5, 1.0, 0.0);
  EXPECT_EQ(ramp.version, 1);
  EXPECT_EQ(ramp.opacity, 1.0);
  for (int i = 0; i <= 8; ++i) expectShade(ramp, i, 3, 3, 3);
  expectShade(ramp, 9, 4, 4, 4);
  expectShade(ramp, 128, 37, 37, 37);
  expectShade(ramp, 255, 69, 69, 69);
  // Lightness rises linearly with the index above 8: compare each shade with the grey
  // whose L* is i / 255 of the base colour's.
  const double base = greyLightness(69);
  for (int i = 9; i < 256; ++i) {
    double target = base * i / 255.0;
    int best = 0;
    for (int v = 1; v < 256; ++v)
      if (std::fabs(greyLightness(v) - target) < std::fabs(greyLightness(best) - target)) best = v;
    EXPECT_NEAR(ramp.shades[i].red, best, 1) << i;
  }
}

TEST(ColorRamp, ShadeRampVariants) {
  CColorRamp red;
  CColor::buildShadeRamp(red, 255, 0, 0, 0.5, 1.0, 0.0);
  expectShade(red, 255, 255, 0, 0);
  expectShade(red, 128, 167, 0, 0);

  CColorRamp flat;
  CColor::buildShadeRamp(flat, 12, 150, 99, 1.0, 0.7, 0.0);
  EXPECT_EQ(flat.opacity, 0.7);
  for (int i = 0; i < 256; ++i) expectShade(flat, i, 12, 150, 99);

  CColorRamp light;
  CColor::buildShadeRamp(light, 69, 69, 69, 0.5, 1.0, 200.0);
  for (int i = 0; i <= 8; ++i) expectShade(light, i, 22, 22, 22);
  for (int i = 112; i < 256; ++i) expectShade(light, i, 255, 255, 255);
  EXPECT_LT(light.shades[111].red, 255);

  CColorRamp dark;
  CColor::buildShadeRamp(dark, 69, 69, 69, 0.5, 1.0, -200.0);
  for (int i = 0; i < 256; ++i) expectShade(dark, i, 0, 0, 0);
}

TEST(ColorRamp, LinearRampAndVersionCounter) {
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 255, 128, 0);
  expectShade(ramp, 0, 0, 0, 0);
  expectShade(ramp, 128, 128, 64, 0);
  expectShade(ramp, 255, 255, 128, 0);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(ramp.shades[i].green, int(std::floor(i * 128.0 / 255.0 + 0.5))) << i;
  const CPixel32* table = ramp.shades;
  CColor::buildLinearRamp(ramp, 255, 128, 0);
  CColor::buildShadeRamp(ramp, 255, 128, 0, 0.5, 1.0, 0.0);
  EXPECT_EQ(ramp.version, 3);
  EXPECT_EQ(ramp.shades, table);  // one table, reused
}

// Closed forms of the vivid ramp: with t = i / 255 and k the blend from shade 193 to 242,
// pure red is (min(1, t (1 + 0.35 k)), 0, 0), a grey g stays grey at g t (1 + 0.35 k),
// and orange (1, 0.5, 0) in the dark shades is (t, 0.175 t, 0) (saturation 1.65 pushes
// the lowest channel below 0 and the middle one to 1 - 0.825 of the highest).
TEST(ColorRamp, VividRampClosedForms) {
  const auto byte = [](double x) { return int(std::floor(255.0 * std::min(1.0, x) + 0.5)); };
  const auto blend = [](int i) { return std::clamp((i - 193) / 49.0, 0.0, 1.0); };
  CColorRamp red, grey, orange;
  CColor::buildVividRamp(red, 1.0, 0.0, 0.0);
  CColor::buildVividRamp(grey, 0.5, 0.5, 0.5);
  CColor::buildVividRamp(orange, 1.0, 0.5, 0.0);
  expectShade(red, 0, 0, 0, 0);
  expectShade(red, 255, 255, 0, 0);
  expectShade(grey, 255, 172, 172, 172);
  EXPECT_EQ(red.opacity, 1.0);
  EXPECT_EQ(red.version, 1);
  // Within one step: exact halves of the closed form may round either way in floating point.
  const auto near = [](const CColorRamp& r, int i, int red, int green, int blue) {
    EXPECT_NEAR(r.shades[i].red, red, 1) << "shade " << i;
    EXPECT_NEAR(r.shades[i].green, green, 1) << "shade " << i;
    EXPECT_NEAR(r.shades[i].blue, blue, 1) << "shade " << i;
  };
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0, lift = 1.0 + 0.35 * blend(i);
    near(red, i, byte(t * lift), 0, 0);
    const int g = byte(0.5 * t * lift);
    near(grey, i, g, g, g);
    EXPECT_TRUE(grey.shades[i].red == grey.shades[i].green && grey.shades[i].green == grey.shades[i].blue) << i;
    if (i <= 193) near(orange, i, byte(t), byte(0.175 * t), 0);
  }
}

TEST(ColorStoredRamp, RoundTripLayoutAndTruncation) {
  CColorRamp ramp;
  CColor::buildShadeRamp(ramp, 30, 140, 220, 0.3, 0.625, 5.0);
  CWriteSeqBuffer sink;
  ASSERT_EQ(CColor::writeColorData(ramp, sink), nullptr);
  const std::vector<uint8_t> out = fixtures::takeBytes(sink);
  ASSERT_EQ(out.size(), CColor::kStoredRampBytes);
  double opacity;
  std::memcpy(&opacity, out.data(), 8);
  EXPECT_EQ(opacity, 0.625);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(out.data()[8 + i], ramp.shades[i].red);
    ASSERT_EQ(out.data()[264 + i], ramp.shades[i].green);
    ASSERT_EQ(out.data()[520 + i], ramp.shades[i].blue);
  }

  CColorRamp back;
  CMemoryReaderStatic in(out.data(), int32_t(out.size()));
  ASSERT_EQ(CColor::readColorData(back, in), nullptr);
  EXPECT_EQ(back.version, 0);
  EXPECT_EQ(back.opacity, 0.625);
  EXPECT_EQ(std::memcmp(back.shades, ramp.shades, 1024), 0);

  // A record cut anywhere leaves the ramp as it was, opacity included.
  CColorRamp kept;
  CColor::buildLinearRamp(kept, 1, 2, 3);
  kept.opacity = 0.25;
  for (uint32_t cut : {0u, 4u, 8u, 100u, 775u}) {
    CMemoryReaderStatic shortIn(out.data(), int32_t(cut));
    CError* e = CColor::readColorData(kept, shortIn);
    ASSERT_NE(e, nullptr) << cut;
    EXPECT_NE(CError::getText(e).find("Premature end", 0), -1);
    CError::free(e);
    EXPECT_EQ(kept.opacity, 0.25);
    expectShade(kept, 255, 1, 2, 3);
    EXPECT_EQ(kept.version, 1);
  }
}

}  // namespace
}  // namespace zun
