// Rendering as demanding hosts do: every common sample rate with block sizes from 1 to
// 4096 frames and blocks larger than announced; test signals from silence to full-scale
// noise, and noise with NaN and infinities; output free of NaN, infinity and subnormals and
// independent of the block size.

#include <gtest/gtest.h>

#include <cmath>

#include "GainComponent.h"
#include "support/HostSuite.h"

namespace hosttest {
namespace host_render_test {

using HostRender = HostSuite;

constexpr size_t kFrames = 9000;  // not a multiple of any block size below
// The sanitized builds (ZUN_SANITIZED_TESTS) take the lowest and the highest rate, every
// signal and block size at each; the plain build every rate.
#ifdef ZUN_SANITIZED_TESTS
const double kRates[] = {44100, 96000};
#else
const double kRates[] = {44100, 48000, 88200, 96000};
#endif
const UInt32 kBlocks[] = {1, 16, 64, 512, 1024, 4096};
const Signal kSignals[] = {Signal::silence, Signal::noise, Signal::sine, Signal::impulses,
                           Signal::nonFinite};

TEST_P(HostRender, EveryRateAndBlockSizeGivesCleanOutputIndependentOfTheBlockSize) {
  const double tolerance = noiseTolerance(GetParam());
  for (double rate : kRates) {
    for (Signal signal : kSignals) {
      const Planes in = makeSignal(signal, 2, kFrames, rate);
      Planes reference;
      {
        zun::CHostUnit unit;
        openUnit(unit, rate, 2, 512);
        CError* e = renderAll(unit, in, 512, reference);
        ASSERT_EQ(e, nullptr) << errorText(e);
      }
      for (UInt32 block : kBlocks) {
        SCOPED_TRACE(testing::Message()
                     << rate << " Hz, " << signalName(signal) << ", block " << block);
        // No parameter moves, so the output is the same up to the noise floor.
        expectCleanRender([&](zun::CHostUnit& unit) { openUnit(unit, rate, 2, block); }, in,
                          block, reference, tolerance);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_P(HostRender, BlockLargerThanAnnouncedIsRefusedOrRenderedWhole) {
  const Planes in = makeSignal(Signal::noise, 2, 4096, 48000);
  Planes reference;
  {
    zun::CHostUnit unit;
    openUnit(unit, 48000, 2, 4096);
    ASSERT_EQ(renderAll(unit, in, 4096, reference), nullptr);
  }
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  Planes out;
  CError* e = renderAll(unit, in, 4096, out);
  if (e) {
    // Refused: the unit must still render announced blocks afterwards.
    CError::free(e);
    ASSERT_EQ(unit.unit() != nullptr, true);
    Planes again;
    e = renderAll(unit, in, 512, again);
    ASSERT_EQ(e, nullptr) << errorText(e);
    for (auto& c : again) EXPECT_EQ(firstUnclean(c), -1);
  } else {
    EXPECT_EQ(out, reference);
  }
}

TEST_P(HostRender, MonoAndStereoBusesRender) {
  for (UInt32 channels : {1u, 2u}) {
    zun::CHostUnit unit;
    openUnit(unit, 44100, channels, 256);
    Planes out;
    CError* e = renderAll(unit, makeSignal(Signal::sine, channels, 4000, 44100), 256, out);
    ASSERT_EQ(e, nullptr) << errorText(e);
    ASSERT_EQ(out.size(), channels);
    for (auto& c : out) EXPECT_EQ(firstUnclean(c), -1);
  }
}

// The test component's output is its input delayed by its latency and scaled by the gain:
// checked against that closed form, which also proves the host feeds and collects the
// right samples in every block size.
TEST(HostRenderTestComponent, OutputIsDelayedScaledInput) {
  std::string why;
  AudioComponent c = loadComponent(suiteComponents()[0], zun::EHostEntry::entry, why);
  ASSERT_NE(c, nullptr) << why;
  const Planes in = makeSignal(Signal::noise, 2, 5000, 48000, 7);
  for (UInt32 block : {1u, 64u, 1000u}) {
    zun::CHostUnit unit;
    ASSERT_EQ(unit.open(c), nullptr);
    ASSERT_EQ(unit.configure(48000, 2, block), nullptr);
    float norm = 0;
    ASSERT_EQ(unit.textToValue(gaintest::kGainParam, "-6", norm), nullptr);
    ASSERT_EQ(unit.setParameter(gaintest::kGainParam, norm), nullptr);
    UInt32 latency = 0;
    ASSERT_EQ(unit.latencyFrames(latency), nullptr);
    ASSERT_EQ(latency, gaintest::kLatencyFrames);
    Planes out;
    ASSERT_EQ(renderAll(unit, in, block, out), nullptr);
    const double gain = std::pow(10.0, gaintest::normToDb(norm) / 20.0);
    EXPECT_NEAR(gaintest::normToDb(norm), -6.0, 1e-5);
    for (size_t ch = 0; ch < 2; ++ch) {
      for (size_t i = 0; i < in[ch].size(); ++i) {
        const double expected = i < latency ? 0.0 : in[ch][i - latency] * gain;
        ASSERT_NEAR(out[ch][i], expected, 1e-6) << "block " << block << " frame " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRender, testing::ValuesIn(suiteComponents()), caseName);

}  // namespace host_render_test
}  // namespace hosttest
