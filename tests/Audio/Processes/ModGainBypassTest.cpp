// Gain, phase invert and mute; the bypass and group-solo switch.

#include <cmath>

#include "CModBypass.h"
#include "CModGain.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

constexpr double kNoise = 2.2737367544323206e-13;  // 2^-42

using GainBypass = ProcessTest;

bool isNoise(const Signal& y) {
  for (double v : y)
    if (!(v >= -kNoise && v < kNoise)) return false;
  int distinct = 0;
  for (size_t i = 1; i < y.size(); ++i) distinct += y[i] != y[i - 1];
  return distinct > int(y.size()) / 2;  // noise, not a constant
}

TEST_F(GainBypass, GainPhaseInvertAndMute) {
  struct Case {
    double gain, mute, invert;
    bool active;
    double factor;  // NAN: noise
  };
  const Case cases[] = {
      {1.0, 0, 0, false, 1.0},
      {1.0, 0, 1, true, -1.0},
      {0.5, 0, 1, true, -0.5},
      {1.0 + 1e-17, 0, 0, false, 1.0},
      {1.0 + 1e-15, 0, 0, true, 1.0 + 1e-15},
      {3.0, 1, 0, true, NAN},
      {3.0, 1, 1, true, NAN},
  };
  const Signal x = sine(3000, 440, 44100, 0.7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain + 10 * c.mute + 100 * c.invert);
    Rig rig("gain");
    rig.set("gain", c.gain);
    rig.set("mute", c.mute);
    rig.set("phase-invert", c.invert);
    const Signal y = rig.run({x}, {300, 512})[0];
    auto* m = unitModule<CModGainModule>(rig.find(""));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->setting().active, c.active);
    if (std::isnan(c.factor)) {
      EXPECT_TRUE(isNoise(y));
      continue;
    }
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i] * c.factor) << i;
  }
}

TEST_F(GainBypass, EveryMutedModuleHasItsOwnNoise) {
  Rig a("gain"), b("gain");
  a.set("mute", 1.0);
  b.set("mute", 1.0);
  const Signal ya = a.run({constant(256, 0.0)})[0];
  const Signal yb = b.run({constant(256, 0.0)})[0];
  EXPECT_TRUE(isNoise(ya));
  EXPECT_TRUE(isNoise(yb));
  EXPECT_NE(ya, yb);
}

TEST_F(GainBypass, BypassChoosesMainSecondOrSilence) {
  struct Case {
    const char* def;
    double enable;
    double factor;  // of the input; NAN: noise
  };
  const Case cases[] = {{"bypass", 0.0, 1.0},
                        {"bypass", 1.0, 0.1},  // the second input (the scaled copy)
                        {"bypassAlone", 0.0, 1.0},
                        {"bypassAlone", 1.0, NAN}};
  const Signal x = sine(1500, 440, 44100, 0.7);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.def) + (c.enable > 0 ? " on" : " off"));
    Rig rig(c.def);
    rig.set("bp.enable", c.enable);
    const Signal y = rig.run({x})[0];
    if (std::isnan(c.factor)) {
      EXPECT_TRUE(isNoise(y));
      continue;
    }
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i] * c.factor) << i;
  }
}

TEST_F(GainBypass, SoloSilencesTheGroupsThatAreNotSoloed) {
  struct Case {
    int32_t soloGroup;
    bool silent[2];  // channel 0 in group 0, channel 1 in group 2
  };
  const Case cases[] = {{-1, {false, false}}, {2, {true, false}}, {0, {false, true}}};
  const uint32_t groups[2] = {0, 2};
  const Signal x = sine(1000, 300, 44100, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soloGroup);
    Rig rig("bypass", 2, groups);
    if (c.soloGroup >= 0) rig.set("bp.group-solo", 1.0, c.soloGroup);
    rig.set("bp.enable", 1.0);  // the solo decides over the enable
    const std::vector<Signal> y = rig.run({x, x});
    for (int ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(ch);
      if (c.silent[ch]) {
        EXPECT_TRUE(isNoise(y[size_t(ch)]));
      } else {
        EXPECT_EQ(y[size_t(ch)][999], x[999] * 0.1);
      }
    }
  }
}

}  // namespace
}  // namespace zun::test
