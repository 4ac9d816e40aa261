#include <gtest/gtest.h>

#include <cmath>

#include "CAudioFilterLPHP1Gen.h"
#include "support/FilterResponse.h"

namespace zun {
namespace {

using test::CParamSet;
using test::kPi;

TEST(FirstOrderGen, ConfigureReadsTheType) {
  CAudioFilterLPHP1Gen gen;
  EXPECT_EQ(gen.configure(CString(""), CString()), nullptr);
  EXPECT_EQ(gen.type, 0);
  EXPECT_EQ(gen.configure(CString("2"), CString()), nullptr);
  EXPECT_EQ(gen.type, 2);
  CError* error = gen.configure(CString("3"), CString("shared::audio.flt.lp1"));
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(CError::getText(error).narrowData(),
               "Invalid filter type '3' specified.\n"
               "Sources/Audio/Filters/CAudioFilterLPHP1Gen( 19 ) // shared::audio.flt.lp1\n");
  CError::free(error);
  error = gen.configure(CString("-1"), CString());
  EXPECT_NE(error, nullptr);
  CError::free(error);
}

TEST(FirstOrderGen, LowPassIsAtHalfPowerAtItsFrequency) {
  for (double rate : {44100.0, 48000.0, 96000.0})
    for (double freq : {20.0, 100.0, 1000.0, 5000.0, 15000.0, rate / 2}) {
      CAudioFilterLPHP1Gen gen;
      double c[3];
      ASSERT_TRUE(gen.design(freq, rate, c));
      const double w = 2 * kPi * freq / rate;
      const double k = 1.0 + c[2];
      // d = cos x - 1 + sqrt(...) cancels for low frequencies: about 1e-11 is lost at
      // 20 Hz and 96 kHz.
      EXPECT_NEAR(std::norm(test::onePoleLowPass(k, w)), 0.5, 1e-10) << rate << " " << freq;
      EXPECT_NEAR(std::abs(test::onePoleLowPass(k, 0.0)), 1.0, 1e-15);
    }
}

TEST(FirstOrderGen, GainNormalisedHighPassIsMinusThreeDecibels) {
  for (double freq : {50.0, 1000.0, 12000.0}) {
    const double rate = 48000, w = 2 * kPi * freq / rate;
    double c1[3], c2[3];
    CAudioFilterLPHP1Gen hp, hpg;
    hp.type = 1;
    hpg.type = 2;
    ASSERT_TRUE(hp.design(freq, rate, c1));
    ASSERT_TRUE(hpg.design(freq, rate, c2));
    // Input minus the low-pass, scaled by r = b1 / a1.
    const double k = 1.0 + c2[2];
    const std::complex<double> high = 1.0 - test::onePoleLowPass(k, w);
    EXPECT_NEAR(std::abs(high * (c2[1] / c2[2])), 0.7079457843841379, 1e-12) << freq;
    EXPECT_LT(std::abs(high), 0.7079457843841379) << freq;
    EXPECT_EQ(c1[2], c2[2]);
  }
}

TEST(FirstOrderGen, HalfTheRateIsAcceptedAndAboveIsNot) {
  CAudioFilterLPHP1Gen gen;
  double c[3];
  ASSERT_TRUE(gen.design(24000, 48000, c));
  EXPECT_NEAR(c[0], 2 * std::sqrt(2.0) - 2, 1e-15);
  CAudioFilterChain chain;
  CParamSet above{{"freq", 24000.5}};
  gen.appendStages(&chain, above.get(), nullptr, 48000);
  EXPECT_EQ(chain.stages.count(), 0);
  CParamSet none{{"gain", 1.0}};
  gen.appendStages(&chain, none.get(), nullptr, 48000);
  EXPECT_EQ(chain.stages.count(), 0);
}

TEST(FirstOrderGen, StagesRunOnTheirKernelsWithTheAnalyticResponse) {
  const struct {
    int32_t type;
    uint32_t key;
  } cases[] = {{0, kKernelSetLowPass1}, {1, kKernelSetHighPass1}, {2, kKernelSetHighPass1Gain}};
  for (const auto& c : cases) {
    CAudioFilterLPHP1Gen gen;
    gen.type = c.type;
    CDCDAWContext context;
    CAudioFilterChain chain;
    CParamSet set{{"freq", 800.0}};
    gen.appendStages(&chain, set.get(), &context, 44100);
    ASSERT_EQ(chain.stages.count(), 1);
    const CAudioFilterStage& stage = *chain.stages[0];
    EXPECT_EQ(stage.kernelSet, lookupKernelSet(&context, c.key));
    ASSERT_EQ(stage.b.count(), 2);
    ASSERT_EQ(stage.a.count(), 1);
    const double k = 1.0 + stage.a[0];
    const double r = c.type == 2 ? stage.b[1] / stage.a[0] : 1.0;
    for (double f : {0.0, 100.0, 800.0, 5000.0, 22050.0}) {
      const double w = 2 * kPi * f / 44100;
      const std::complex<double> lp = test::onePoleLowPass(k, w);
      const std::complex<double> expected = c.type == 0 ? lp : r * (1.0 - lp);
      EXPECT_LT(std::abs(test::measureResponse(chain, 44100, w) - expected), 1e-9)
          << c.type << " " << f;
    }
    CAudioFilterChain bare;
    gen.appendStages(&bare, set.get(), nullptr, 44100);
    EXPECT_EQ(bare.stages[0]->kernelSet, nullptr);
  }
}

}  // namespace
}  // namespace zun
