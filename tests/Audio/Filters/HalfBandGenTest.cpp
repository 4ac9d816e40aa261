#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "CAudioFilterHBFGen.h"
#include "support/FilterResponse.h"

namespace zun {
namespace {

TEST(HalfBandGen, CoefficientListsAndTheirErrors) {
  const struct {
    const char* a;
    const char* b;
    const char* error;  // null: accepted
    std::vector<double> aList;
  } cases[] = {
      {"0.1,0.5", "0.2,0.7", nullptr, {0.1, 0.5}},
      {"0.1,,0.5", "0.2,0.7", nullptr, {0.1, 0.5}},  // empty piece skipped
      {"0.1,x", "0.2,0.7", nullptr, {0.1, 0.0}},     // not a number: 0.0
      {"",
       "0.2",
       "Not enough 'a' coefficients defined.\n"
       "Sources/Audio/Filters/CAudioFilterHBFGen( 19 ) // hbf\n",
       {}},
      {",,",
       "0.2",
       "Not enough 'a' coefficients defined.\n"
       "Sources/Audio/Filters/CAudioFilterHBFGen( 19 ) // hbf\n",
       {}},
      {"0.1",
       "",
       "Not enough 'b' coefficients defined.\n"
       "Sources/Audio/Filters/CAudioFilterHBFGen( 36 ) // hbf\n",
       {0.1}},
      {"0.1,0.2",
       "0.3",
       "Coefficient count should match in 'a' and 'b' coefficient lists.\n"
       "Sources/Audio/Filters/CAudioFilterHBFGen( 50 ) // hbf\n",
       {0.1, 0.2}},
      {"1,2,3,4,5,6,7,8,9",
       "1,2,3,4,5,6,7,8,9",
       "At most 8 coefficients per list are supported.\n"
       "Sources/Audio/Filters/CAudioFilterHBFGen( 55 ) // hbf\n",
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    CAudioFilterHBFGen gen;
    CError* error = gen.setCoefficients(CString(c.a), CString(c.b), CString("hbf"));
    if (!c.error) {
      EXPECT_EQ(error, nullptr) << c.a;
    } else {
      ASSERT_NE(error, nullptr) << c.a;
      EXPECT_STREQ(CError::getText(error).narrowData(), c.error);
      CError::free(error);
    }
    // Within an ulp: the framework's number reader may round the last bit either way.
    ASSERT_EQ(gen.a().count(), int32_t(c.aList.size())) << c.a;
    for (size_t i = 0; i < c.aList.size(); ++i)
      EXPECT_NEAR(gen.a()[int32_t(i)], c.aList[i], 1e-15) << c.a << " [" << i << "]";
    // A generator whose lists were refused appends nothing.
    if (c.error) {
      CAudioFilterChain chain;
      gen.appendStages(&chain, nullptr, nullptr, 44100);
      EXPECT_EQ(chain.stages.count(), 0) << c.a;
    }
  }
}

// The delay a half-band stage is reported with goes onto the chain's latency, once per
// stage appended; a figure outside 0 to 64 samples is refused and the last one kept.
TEST(HalfBandGen, LatencyGoesOntoTheChainAndIsBounded) {
  const struct {
    int32_t samples;
    bool refused;
  } cases[] = {{0, false}, {6, false}, {64, false}, {-1, true}, {65, true}, {INT32_MIN, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    CAudioFilterHBFGen gen;
    ASSERT_EQ(gen.setCoefficients(CString("0.1,0.5"), CString("0.3,0.7"), CString()), nullptr);
    ASSERT_EQ(gen.setLatency(4, CString("hbf")), nullptr);
    CError* error = gen.setLatency(c.samples, CString("hbf"));
    if (c.refused) {
      ASSERT_NE(error, nullptr);
      EXPECT_STREQ(CError::getText(error).narrowData(),
                   "The 'latency' must lie between 0 and 64 samples.\n"
                   "Sources/Audio/Filters/CAudioFilterHBFGen( 62 ) // hbf\n");
      CError::free(error);
    } else {
      EXPECT_EQ(error, nullptr);
    }
    const uint32_t expected = c.refused ? 4u : uint32_t(c.samples);
    EXPECT_EQ(gen.latency(), expected);
    CDCDAWContext context;
    CAudioFilterChain chain;
    gen.appendStages(&chain, nullptr, &context, 44100);
    gen.appendStages(&chain, nullptr, &context, 44100);
    EXPECT_EQ(chain.latency, 2 * expected);
  }
}

TEST(HalfBandGen, StageCarriesBothListsAndTheKernelsOfItsOrder) {
  const struct {
    const char* a;
    const char* b;
    uint32_t key;
    uint32_t stateBytes;
    const char* process;
  } cases[] = {
      {"0.03,0.2,0.4,0.6,0.85", "0.1,0.3,0.5,0.75,0.95", 5, 480, "DIVEZ_flthbf10"},
      {"0.05,0.3,0.6,0.9", "0.15,0.45,0.75,0.95", 4, 400, "DIVEZ_flthbf8"},
      {"0.5", "0.2", 1, 160, "DIVEZ_flthbf2"},
  };
  for (const auto& c : cases) {
    CAudioFilterHBFGen gen;
    ASSERT_EQ(gen.setCoefficients(CString(c.a), CString(c.b), CString()), nullptr);
    CDCDAWContext context;
    CAudioFilterChain chain;
    gen.appendStages(&chain, nullptr, &context, 44100);
    ASSERT_EQ(chain.stages.count(), 1);
    const CAudioFilterStage& stage = *chain.stages[0];
    EXPECT_EQ(stage.kernelSet, lookupKernelSet(&context, c.key));
    EXPECT_EQ(stage.kernelSet->stateSize, c.stateBytes);
    EXPECT_STREQ(stage.kernelSet->processRow->name, c.process);
    EXPECT_EQ(stage.kernelSet->updateRow, stage.kernelSet->initRow);
    EXPECT_EQ(chain.latency, 0u);
    ASSERT_EQ(stage.b.count(), int32_t(c.key));
    EXPECT_EQ(stage.b[0], gen.a()[0]);
    EXPECT_EQ(stage.a[0], gen.b()[0]);

    // Impulse response through the kernels against 0.5 (A(z^2) + z^-1 B(z^2)).
    std::vector<double> impulse(6000, 0.0);
    impulse[0] = 1.0;
    const std::vector<double> h = test::runStages(chain, 44100, impulse);
    double product = 0.5;
    for (double v : gen.a()) product *= v;
    EXPECT_NEAR(h[0], product, 1e-15);
    for (double f : {0.02, 0.2, 0.25, 0.3, 0.48}) {
      const double w = 2 * test::kPi * f;
      const std::complex<double> z2 = std::polar(1.0, -2 * w);
      std::complex<double> A = 1.0, B = 1.0;
      for (double v : gen.a()) A *= (v + z2) / (1.0 + v * z2);
      for (double v : gen.b()) B *= (v + z2) / (1.0 + v * z2);
      const std::complex<double> expected = 0.5 * (A + std::polar(1.0, -w) * B);
      EXPECT_LT(std::abs(test::firResponse(h.data(), h.size(), w) - expected), 1e-9) << f;
    }
  }
}

}  // namespace
}  // namespace zun
