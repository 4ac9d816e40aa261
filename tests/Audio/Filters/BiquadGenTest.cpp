#include <gtest/gtest.h>

#include <cmath>

#include "CAudioFilterMagnusGen.h"
#include "CAudioFilterRBJGen.h"
#include "CAudioFilterSerialGen.h"
#include "support/FilterResponse.h"

namespace zun {
namespace {

using test::CParamSet;
using test::kPi;

double gainAt(const double* c, double freq, double rate) {
  return std::abs(test::biquadResponse(c, 2 * kPi * freq / rate));
}

TEST(CookbookGen, ConfigureReadsTypeAndFlags) {
  CAudioFilterRBJGen gen;
  EXPECT_EQ(gen.configure(CString(""), true, false, true, false, CString()), nullptr);
  EXPECT_EQ(gen.type, 0);
  EXPECT_TRUE(gen.isQ);
  EXPECT_TRUE(gen.isInverted);
  EXPECT_EQ(gen.configure(CString("10"), false, false, false, false, CString()), nullptr);
  EXPECT_EQ(gen.type, 10);
  CError* error = gen.configure(CString("11"), false, false, false, false, CString("x"));
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(CError::getText(error).narrowData(),
               "Invalid filter type '11' specified.\n"
               "Sources/Audio/Filters/CAudioFilterRBJGen( 36 ) // x\n");
  CError::free(error);
  EXPECT_EQ(gen.type, 10);
}

// The cookbook's defining gains of every type, with bw a Q (is-q) of 2 and a gain of 4.
TEST(CookbookGen, EveryTypeHasItsDefiningGains) {
  const double rate = 48000, f = 3000, Q = 2.0, G = 4.0;
  struct CPoint {
    double freq;
    double gain;
  };
  const struct {
    int32_t type;
    int32_t kind;
    std::vector<CPoint> points;
  } cases[] = {
      {0, 1, {{0, 1}, {f, Q}, {24000, 0}}},
      {1, 2, {{0, 0}, {f, Q}, {24000, 1}}},
      {2, 3, {{0, 0}, {f, 1}, {24000, 0}}},
      {3, 3, {{0, 0}, {f, Q}, {24000, 0}}},
      {4, 4, {{0, 1}, {f, 0}, {24000, 1}}},
      {5, 0, {{0, 1}, {100, 1}, {f, 1}, {15000, 1}, {24000, 1}}},
      {6, 0, {{0, 1}, {f, G}, {24000, 1}}},
      {7, 0, {{0, G}, {f, 2}, {24000, 1}}},  // shelf midpoint: sqrt(gain)
      {8, 0, {{0, 1}, {f, 2}, {24000, G}}},
      {9, 0, {{0, 1}, {f, 1}, {9000, 1}, {24000, 1}}},
  };
  for (const auto& c : cases) {
    CAudioFilterRBJGen gen;
    gen.type = c.type;
    gen.isQ = true;
    double co[5];
    int32_t kind = -1;
    const double bw = c.type == 9 ? 1.0 : Q;  // type 9 takes q as its pole radius
    ASSERT_TRUE(gen.design(f, G, bw, rate, co, &kind));
    EXPECT_EQ(kind, c.kind) << c.type;
    for (const CPoint& p : c.points)
      EXPECT_NEAR(gainAt(co, p.freq, rate), p.gain, 1e-9) << "type " << c.type << " at " << p.freq;
  }
  // Type 10: 1 at 0 and half the rate, sin w0 / alpha at w0.
  CAudioFilterRBJGen t10;
  t10.type = 10;
  t10.isQ = true;
  double co[5];
  int32_t kind;
  ASSERT_TRUE(t10.design(f, G, Q, rate, co, &kind));
  EXPECT_NEAR(gainAt(co, 0, rate), 1.0, 1e-12);
  EXPECT_NEAR(gainAt(co, 24000, rate), 1.0, 1e-12);
  EXPECT_NEAR(gainAt(co, f, rate), 2 * Q, 1e-9);  // s / alpha = 2 Q
}

TEST(CookbookGen, BandwidthForms) {
  const double rate = 44100;
  for (double f : {200.0, 2000.0, 15000.0}) {
    const double w0 = 2 * kPi * f / rate;
    CAudioFilterRBJGen gen;
    gen.type = 2;
    double c[5];
    int32_t kind;
    // alpha from the normalised a2 = (1 - alpha) / (1 + alpha).
    auto alphaOf = [&]() { return (1 - c[4]) / (1 + c[4]); };
    gen.isType2 = true;
    ASSERT_TRUE(gen.design(f, 1.0, 1.0, rate, c, &kind));
    EXPECT_NEAR(alphaOf(), std::sinh(0.34657359027997264) * std::sin(w0), 1e-12) << f;
    gen.isType2 = false;
    ASSERT_TRUE(gen.design(f, 1.0, 1.0, rate, c, &kind));
    EXPECT_NEAR(alphaOf(), std::sinh(0.34657359027997264 * w0 / std::sin(w0)) * std::sin(w0), 1e-12)
        << f;
    gen.isGainQ = true;  // the gain is the Q
    ASSERT_TRUE(gen.design(f, 3.0, 1.0, rate, c, &kind));
    EXPECT_NEAR(alphaOf(), std::sin(w0) / 6.0, 1e-12) << f;
  }
}

TEST(CookbookGen, InvertedPolarityAndLinkwitzRiley) {
  const double rate = 48000;
  CAudioFilterRBJGen lp, inv;
  lp.isQ = inv.isQ = true;
  inv.isInverted = true;
  double a[5], b[5];
  int32_t ka, kb;
  ASSERT_TRUE(lp.design(1000, 1.0, 0.7071, rate, a, &ka));
  ASSERT_TRUE(inv.design(1000, 1.0, 0.7071, rate, b, &kb));
  EXPECT_EQ(ka, kb);  // still the low-pass kernel
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i], -a[i]);
  EXPECT_EQ(a[3], b[3]);
  // Butterworth section: half power at the corner; two in series: -6 dB.
  const std::complex<double> H = test::biquadResponse(a, 2 * kPi * 1000 / rate);
  EXPECT_NEAR(std::norm(H), 0.5, 1e-4);
  CAudioFilterSerialGenItem item(&lp);
  CAudioFilterSerialGen lr4;
  lr4.addItem(&item);
  lr4.addItem(&item);
  CDCDAWContext context;
  CAudioFilterChain chain;
  CParamSet set{{"freq", 1000.0}, {"gain", 1.0}, {"bw", 0.7071}};
  lr4.appendStages(&chain, set.get(), &context, rate);
  ASSERT_EQ(chain.stages.count(), 2);
  EXPECT_NEAR(std::abs(test::measureResponse(chain, rate, 2 * kPi * 1000 / rate)), 0.5, 1e-4);
}

TEST(CookbookGen, FrequencyLimitAndMissingParameters) {
  CAudioFilterRBJGen gen;
  gen.isQ = true;
  CAudioFilterChain chain;
  CParamSet nyquist{{"freq", 24000.0}, {"gain", 1.0}, {"bw", 1.0}};
  gen.appendStages(&chain, nyquist.get(), nullptr, 48000);
  EXPECT_EQ(chain.stages.count(), 1);  // exactly half the rate is accepted
  CParamSet above{{"freq", 24001.0}, {"gain", 1.0}, {"bw", 1.0}};
  gen.appendStages(&chain, above.get(), nullptr, 48000);
  CParamSet noBw{{"freq", 1000.0}, {"gain", 1.0}};
  gen.appendStages(&chain, noBw.get(), nullptr, 48000);
  EXPECT_EQ(chain.stages.count(), 1);
}

TEST(CookbookGen, StagesRunOnTheirShapedKernelsWithTheAnalyticResponse) {
  const double rate = 44100;
  for (int32_t type = 0; type < CAudioFilterRBJGen::kTypeCount; ++type) {
    CAudioFilterRBJGen gen;
    gen.type = type;
    gen.isQ = true;
    CDCDAWContext context;
    CAudioFilterChain chain;
    CParamSet set{{"freq", 2500.0}, {"gain", 2.0}, {"bw", type == 9 ? 0.9 : 1.5}};
    gen.appendStages(&chain, set.get(), &context, rate);
    ASSERT_EQ(chain.stages.count(), 1) << type;
    const CAudioFilterStage& stage = *chain.stages[0];
    double c[5];
    int32_t kind;
    ASSERT_TRUE(gen.design(2500, 2.0, type == 9 ? 0.9 : 1.5, rate, c, &kind));
    EXPECT_EQ(stage.kernelSet, lookupKernelSet(&context, uint32_t(kKernelSetBiquad + kind)));
    EXPECT_EQ(test::coefficientVector(stage), std::vector<double>(c, c + 5));
    for (double f : {0.0, 300.0, 2500.0, 9000.0, 22050.0}) {
      const double w = 2 * kPi * f / rate;
      EXPECT_LT(std::abs(test::measureResponse(chain, rate, w) - test::biquadResponse(c, w)), 1e-9)
          << "type " << type << " at " << f;
    }
  }
}

TEST(MatchedGen, ConfigureReadsTheType) {
  CAudioFilterMagnusGen gen;
  EXPECT_EQ(gen.configure(CString(""), CString()), nullptr);
  EXPECT_EQ(gen.type, 0);
  CError* error = gen.configure(CString("6"), CString("peak"));
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(CError::getText(error).narrowData(),
               "Invalid filter type '6' specified.\n"
               "Sources/Audio/Filters/CAudioFilterMagnusGen( 19 ) // peak\n");
  CError::free(error);
}

TEST(MatchedGen, DesignsHitTheirGainsAtZeroTheCentreAndTheBandEdge) {
  const double rate = 48000, f = 1000, G = 2, bw = 1, edge = f / std::sqrt(2.0);
  for (int32_t type = 0; type < 6; ++type) {
    CAudioFilterMagnusGen gen;
    gen.type = type;
    double c[5];
    ASSERT_TRUE(gen.design(f, type == 3 ? 1.0 : G, bw, rate, c)) << type;
    const bool peaking = type < 3;
    const double dc = gainAt(c, 0, rate), centre = gainAt(c, f, rate);
    const double band = gainAt(c, edge, rate), nyquist = gainAt(c, 24000, rate);
    SCOPED_TRACE(testing::Message() << "type " << type << ": " << dc << " " << centre << " " << band
                                    << " " << nyquist);
    EXPECT_NEAR(dc, peaking ? 1.0 : 0.0, 1e-9);
    EXPECT_NEAR(centre, peaking ? 2.0 : 1.0, 1e-9);
    if (peaking) {
      EXPECT_GT(nyquist, 1.0);
      EXPECT_LT(nyquist, 1.01);
    }
    if (type == 0 || type == 2) {
      EXPECT_NEAR(band, std::sqrt(2.0), 1e-3);
    } else if (type == 1) {
      EXPECT_GT(band, std::sqrt(2.0) + 2e-2);
    } else if (type == 3 || type == 5) {
      EXPECT_NEAR(band, 1 / std::sqrt(2.0), 1e-3);
    } else {
      EXPECT_GT(band, 1 / std::sqrt(2.0) + 2e-2);
    }
  }
}

TEST(MatchedGen, GainHandling) {
  const double rate = 48000;
  CAudioFilterMagnusGen peak, band;
  double unity[5], near[5], designed[5];
  ASSERT_TRUE(peak.design(1000, 1.0, 1.0, rate, unity));
  ASSERT_TRUE(peak.design(1000, 1.0005, 1.0, rate, near));
  ASSERT_TRUE(peak.design(1000, 0.999, 1.0, rate, designed));
  EXPECT_EQ(std::vector<double>(unity, unity + 5), std::vector<double>(designed, designed + 5));
  EXPECT_EQ(std::vector<double>(near, near + 5), std::vector<double>(designed, designed + 5));
  band.type = 3;
  double g1[5], g2[5];
  ASSERT_TRUE(band.design(1000, 1.0, 1.0, rate, g1));
  ASSERT_TRUE(band.design(1000, 2.0, 1.0, rate, g2));
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(g2[i], 2 * g1[i]);
  for (int i = 3; i < 5; ++i) EXPECT_EQ(g2[i], g1[i]);
  // At a quarter of the rate types 1 and 4 move their frequencies off 0.5: still a
  // stable filter with finite coefficients.
  for (int32_t type : {1, 4}) {
    CAudioFilterMagnusGen gen;
    gen.type = type;
    double c[5];
    ASSERT_TRUE(gen.design(12000, 2.0, 1.0, rate, c));
    for (double v : c) EXPECT_TRUE(std::isfinite(v)) << type;
    EXPECT_LT(std::fabs(c[4]), 1.0) << type;
  }
}

TEST(MatchedGen, StagesShareTheGeneralKernelSetAndRunTheAnalyticResponse) {
  const double rate = 44100;
  CDCDAWContext context;
  for (int32_t type = 0; type < 6; ++type) {
    CAudioFilterMagnusGen gen;
    gen.type = type;
    CAudioFilterChain chain;
    CParamSet set{{"freq", 3000.0}, {"gain", 3.0}, {"bw", 0.8}};
    gen.appendStages(&chain, set.get(), &context, rate);
    ASSERT_EQ(chain.stages.count(), 1) << type;
    EXPECT_EQ(chain.stages[0]->kernelSet, lookupKernelSet(&context, kKernelSetBiquad));
    const std::vector<double> c = test::coefficientVector(*chain.stages[0]);
    for (double f : {0.0, 500.0, 3000.0, 12000.0, 22050.0}) {
      const double w = 2 * kPi * f / rate;
      EXPECT_LT(std::abs(test::measureResponse(chain, rate, w) - test::biquadResponse(c.data(), w)),
                1e-9)
          << "type " << type << " at " << f;
    }
  }
  CAudioFilterRBJGen peaking;
  peaking.type = 6;
  CAudioFilterChain chain;
  CParamSet set{{"freq", 3000.0}, {"gain", 3.0}, {"bw", 0.8}};
  peaking.appendStages(&chain, set.get(), &context, rate);
  EXPECT_EQ(chain.stages[0]->kernelSet, lookupKernelSet(&context, kKernelSetBiquad));
}

}  // namespace
}  // namespace zun
