#include "GainKernel.h"
#include "SignalOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zun {
namespace {

TEST(GainSetting, EffectiveGainAndActiveTest) {
  struct Case {
    double gain;
    bool mute, invert;
    double G;
    bool active;
  } cases[] = {
      {1.0, false, false, 1.0, false},          // passes its input on
      {1.0, false, true, -1.0, true},           // polarity only
      {1.0 + 1e-17, false, false, 1.0, false},  // within the tolerance
      {1.0 + 1e-15, false, false, 1.0 + 1e-15, true},
      {0.5, false, true, -0.5, true},
      {3.0, true, false, 0.0, true},  // muted: the gain is not consulted
      {1.0, true, true, 0.0, true},
  };
  for (const Case& c : cases) {
    const CGainSetting g = gainSetting(c.gain, c.mute, c.invert);
    EXPECT_EQ(g.gain, c.G) << c.gain;
    EXPECT_EQ(g.active, c.active) << c.gain;
    EXPECT_EQ(g.muted, c.mute);
  }
}

TEST(GainKernel, MultipliesOrFillsWithNoise) {
  std::vector<double> in(100), out(100);
  for (int i = 0; i < 100; ++i) in[i] = std::sin(0.3 * i);
  const CGainSetting inv = gainSetting(0.5, false, true);
  applyGain(inv, in.data(), out.data(), 100, nullptr, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(out[i], -0.5 * in[i]);

  // Recording stand-in of the noise source: a small generator that keeps to the noise floor.
  struct Stand {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    int calls = 0, count = 0;
  } stand;
  auto fill = [](void* ctx, double* o, int n) {
    Stand& s = *static_cast<Stand*>(ctx);
    ++s.calls;
    s.count += n;
    for (int i = 0; i < n; ++i) {
      s.state = s.state * 6364136223846793005ull + 1442695040888963407ull;
      const std::uint16_t q = static_cast<std::uint16_t>(s.state >> 48);
      o[i] = q * 0x1p-57 - 0x1p-42;
    }
  };
  const CGainSetting mute = gainSetting(2.0, true, false);
  applyGain(mute, in.data(), out.data(), 100, fill, &stand);
  EXPECT_EQ(stand.calls, 1);
  EXPECT_EQ(stand.count, 100);
  int zeros = 0;
  for (double v : out) {
    EXPECT_GE(v, -0x1p-42);
    EXPECT_LT(v, 0x1p-42);
    zeros += v == 0.0;
  }
  EXPECT_LT(zeros, 3);  // near-silence, not exact zeros
}

TEST(SignalOps, AbsMaxSub) {
  const double a[5] = {-0.0, -2.0, 3.0, 1.0, -1e-300};
  const double b[5] = {0.0, -3.0, 4.0, 1.0, 1e-300};
  double o[5];
  signalAbs(a, o, 5);
  EXPECT_FALSE(std::signbit(o[0]));
  EXPECT_EQ(o[1], 2.0);
  EXPECT_EQ(o[4], 1e-300);
  signalMax(a, b, o, 5);
  const double wantMax[5] = {0.0, -2.0, 4.0, 1.0, 1e-300};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(o[i], wantMax[i]) << i;
  signalSub(a, b, o, 5);
  const double wantSub[5] = {-0.0, 1.0, -1.0, 0.0, -2e-300};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(o[i], wantSub[i]) << i;
}

TEST(SignalMix, GainShapedInDecibels) {
  const double log2Db = 20.0 * std::log10(2.0);
  struct Case {
    double gain, dbMult, dbMult2;
    double wantDb;
    bool active;
  } cases[] = {
      {2.0, 1.0, 0.0, log2Db, true},
      {2.0, -1.0, 0.0, -log2Db, true},  // G = 0.5
      {2.0, 0.0, 1.0, log2Db, true},    // absolute value of the dB gain
      {0.5, 0.0, 1.0, log2Db, true},
      {0.5, 1.0, 1.0, 0.0, false},  // D + |D| = 0 for a cut: back to unity
      {4.0, 0.5, 0.0, log2Db, true},
      {1.0, 5.0, 5.0, 0.0, false},  // unity: the factors are not applied
  };
  for (const Case& c : cases) {
    const CSignalMixGain g = signalMixGain(c.gain, c.dbMult, c.dbMult2);
    EXPECT_NEAR(20.0 * std::log10(g.gain), c.wantDb, 1e-12) << c.gain << " " << c.dbMult;
    EXPECT_EQ(g.active, c.active) << c.gain << " " << c.dbMult;
  }
  const CSignalMixGain tiny = signalMixGain(1.0 + 1e-17, 1000.0, 0.0);
  EXPECT_FALSE(tiny.active);
  EXPECT_EQ(tiny.gain, 1.0 + 1e-17);
}

TEST(SignalMix, CrossfadeUnderTheWeight) {
  const double A[4] = {1.0, 1.0, 1.0, -2.0};
  const double B[4] = {3.0, 3.0, 3.0, 6.0};
  const double W[4] = {1.0, 0.0, 0.5, 0.25};
  double o[4];
  const CSignalMixGain half = signalMixGain(2.0, -1.0, 0.0);
  signalMix(half, A, B, W, o, 4);
  const double want[4] = {0.5, 1.5, 1.0, 2.0};  // A G, B G, average G, ((A - B) W + B) G
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(o[i], want[i], 1e-15) << i;
  signalMix(CSignalMixGain{}, A, B, W, o, 4);
  const double plain[4] = {1.0, 3.0, 2.0, 4.0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o[i], plain[i]) << i;
}

}  // namespace
}  // namespace zun
