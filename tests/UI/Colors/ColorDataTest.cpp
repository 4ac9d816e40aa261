// The computed record of a dynamic colour: tone texts, gradient tones, the change test,
// the gradient look-up, the stored record and its safe reading. Shades are checked against
// the shade rule computed here from the landed colour conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CDynamicColorData.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "support/ColorsTestSupport.h"

namespace zun {
namespace {

using test::top;

TEST(ColorText, HexTextAndBack) {
  struct Case {
    const char* text;
    int32_t color;
  } cases[] = {{"ff8040", 0xff8040}, {"", -1}, {"xyz", -1}, {"000000", 0}, {"FF8040", 0xff8040}};
  for (const Case& c : cases) EXPECT_EQ(hexTextToColor(CString(c.text)), c.color) << c.text;
  EXPECT_EQ(test::str(colorToHexText(0xff8040)), "ff8040");
  EXPECT_EQ(test::str(colorToHexText(0x00000a)), "00000a");
  EXPECT_EQ(test::str(colorToHexText(-1)), "");
}

TEST(ColorData, ToneBytesAndUnsetTone) {
  CDynamicColorData d(1, false);
  ASSERT_TRUE(d.compute(hexTextToColor(CString("ff8040")), -1, -1, 0.0, 0.5, 1.0, 0.0));
  EXPECT_EQ(top(d.ramps[0]), "255,128,64");
  ASSERT_TRUE(d.compute(-1, -1, -1, 0.0, 0.5, 1.0, 0.0));
  EXPECT_EQ(top(d.ramps[0]), "255,255,255");
}

// Entry 255 of each gradient ramp is the blended tone (contrast 0.5, no shift) within one.
void expectNear(const CColorRamp* r, int red, int green, int blue, int i) {
  ASSERT_NE(r->shades, nullptr);
  EXPECT_NEAR(r->shades[255].red, red, 1) << i;
  EXPECT_NEAR(r->shades[255].green, green, 1) << i;
  EXPECT_NEAR(r->shades[255].blue, blue, 1) << i;
}

TEST(ColorData, TwoToneGradientOfSixteen) {
  CDynamicColorData d(16, false);
  ASSERT_TRUE(d.compute(0xfe5555, 0x000000, -1, 0.0, 0.5, 1.0, 0.0));
  expectNear(d.ramps[0], 254, 85, 85, 0);
  expectNear(d.ramps[5], 169, 57, 57, 5);
  EXPECT_EQ(top(d.ramps[15]), "0,0,0");
  // The tones themselves: the ramp of position 5 is the shade ramp of (169, 57, 57).
  CColorRamp ref;
  CColor::buildShadeRamp(ref, 169, 57, 57, 0.5, 1.0, 0.0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(d.ramps[5]->shades[i].red, ref.shades[i].red) << i;
}

TEST(ColorData, ThreeTonesAtThreePositionsAreExact) {
  CDynamicColorData d(3, false);
  ASSERT_TRUE(d.compute(0xff0000, 0x00ff00, 0x0000ff, 0.0, 0.5, 1.0, 0.0));
  const int tones[3] = {0xff0000, 0x00ff00, 0x0000ff};
  for (int i = 0; i < 3; ++i) {
    CColorRamp ref;
    CColor::buildShadeRamp(ref, (tones[i] >> 16) & 255, (tones[i] >> 8) & 255, tones[i] & 255, 0.5,
                           1.0, 0.0);
    for (int k = 0; k < 256; ++k) {
      EXPECT_EQ(d.ramps[i]->shades[k].red, ref.shades[k].red);
      EXPECT_EQ(d.ramps[i]->shades[k].green, ref.shades[k].green);
      EXPECT_EQ(d.ramps[i]->shades[k].blue, ref.shades[k].blue);
    }
  }
}

TEST(ColorData, UnchangedInputsBuildNothingAndHoverAloneRebuildsAll) {
  CDynamicColorData d(4, true);
  ASSERT_TRUE(d.compute(0x336699, 0x000000, -1, 2.0, 0.4, 0.8, 6.0));
  auto versions = [&] {
    std::vector<int32_t> v;
    for (const CColorRamp* r : d.ramps) v.push_back(r->version);
    v.push_back(d.hoverRamp->version);
    return v;
  };
  EXPECT_EQ(versions(), std::vector<int32_t>(5, 1));
  // Equal within the tolerance counts as equal.
  EXPECT_FALSE(d.compute(0x336699, 0x000000, -1, 2.0 + 4e-16, 0.4, 0.8, 6.0));
  EXPECT_EQ(versions(), std::vector<int32_t>(5, 1));
  EXPECT_TRUE(d.compute(0x336699, 0x000000, -1, 2.0, 0.4, 0.8, 7.0));
  EXPECT_EQ(versions(), std::vector<int32_t>(5, 2));
  // The hover ramp is the first tone lifted by brightness + hover brightness.
  CColorRamp ref;
  CColor::buildShadeRamp(ref, 0x33, 0x66, 0x99, 0.4, 0.8, 9.0);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(d.hoverRamp->shades[k].green, ref.shades[k].green);
  EXPECT_DOUBLE_EQ(d.hoverRamp->opacity, 0.8);
}

TEST(ColorData, GradientLookUp) {
  CDynamicColorData d(4, false);
  struct Case {
    double t;
    int index;
  } cases[] = {{0.0, 0},
               {0.5, 2},
               {1.0, 3},
               {1.2, 0},
               {-0.1, 0},
               {0.16, 0},
               {0.17, 1},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 0}};
  for (const Case& c : cases) EXPECT_EQ(d.gradientRamp(c.t), d.ramps[c.index]) << c.t;
  CDynamicColorData none(0, false);
  EXPECT_EQ(none.gradientRamp(0.0), nullptr);
}

TEST(ColorData, ContrastOneGivesEqualShades) {
  CDynamicColorData d(1, false);
  ASSERT_TRUE(d.compute(0x4080c0, -1, -1, 0.0, 1.0, 1.0, 0.0));
  for (int i = 1; i < 256; ++i) {
    EXPECT_EQ(d.ramps[0]->shades[i].red, d.ramps[0]->shades[0].red) << i;
    EXPECT_EQ(d.ramps[0]->shades[i].blue, d.ramps[0]->shades[0].blue) << i;
  }
}

std::vector<uint8_t> written(const CDynamicColorData& d) {
  CWriteSeqBuffer out;
  EXPECT_EQ(test::message(d.write(out)), "");
  CByteBuffer b;
  out.copyTo(b);
  return test::bytesOf(b);
}

TEST(ColorData, RecordSizesAndRoundTrip) {
  struct Case {
    int n;
    bool hover;
    size_t bytes;
  } cases[] = {{1, false, 825}, {1, true, 1601}, {3, false, 825 + 2 * 776}};
  for (const Case& c : cases) {
    CDynamicColorData d(c.n, c.hover);
    d.compute(0x102030, 0x405060, -1, 3.0, 0.3, 0.7, 5.0);
    const std::vector<uint8_t> bytes = written(d);
    EXPECT_EQ(bytes.size(), c.bytes);
    EXPECT_EQ(CDynamicColorData::storedBytes(c.n, c.hover), c.bytes);
    CDynamicColorData back(0, false);
    CMemoryReader in(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(test::message(back.read(in)), "");
    EXPECT_EQ(written(back), bytes);
    ASSERT_EQ(back.rampCount(), c.n);
    EXPECT_EQ(back.hoverRamp != nullptr, c.hover);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_EQ(back.ramps[i]->version, 0);
      for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(back.ramps[i]->shades[k].green, d.ramps[i]->shades[k].green);
        EXPECT_EQ(back.ramps[i]->shades[k].alpha, 255);
      }
    }
    EXPECT_DOUBLE_EQ(back.hoverBrightness, 5.0);
    EXPECT_EQ(back.tone2, 0x405060);
  }
}

TEST(ColorData, DamagedRecordLeavesTheRecordAsItWas) {
  CDynamicColorData source(2, true);
  source.compute(0x102030, -1, -1, 3.0, 0.3, 0.7, 5.0);
  const std::vector<uint8_t> good = written(source);
  std::vector<uint8_t> huge = good;
  huge[44] = 0xff;  // ramp count far beyond the bytes
  huge[45] = 0xff;
  std::vector<uint8_t> negative = good;
  negative[47] = 0x80;
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>(good.begin(), good.end() - 1),
        std::vector<uint8_t>(good.begin(), good.begin() + 900), huge, negative}) {
    CDynamicColorData d(1, false);
    d.compute(0xabcdef, -1, -1, 1.0, 0.5, 1.0, 0.0);
    CColorRamp* kept = d.ramps[0];
    CMemoryReader in(bytes.data(), int32_t(bytes.size()));
    EXPECT_NE(test::message(d.read(in)), "");
    EXPECT_EQ(d.rampCount(), 1);
    EXPECT_EQ(d.ramps[0], kept);
    EXPECT_EQ(d.hoverRamp, nullptr);
    EXPECT_EQ(d.tone, 0xabcdef);
    EXPECT_DOUBLE_EQ(d.brightness, 1.0);
  }
}

}  // namespace
}  // namespace zun
