// Bypass switched on and off while rendering crossfades: no sample step is larger than
// the signals' own steps plus what a fade of at least 32 frames between them can add.

#include <gtest/gtest.h>

#include <cmath>

#include "support/HostSuite.h"
#include "support/StructuralChanges.h"

namespace hosttest {
namespace {

using HostBypass = HostSuite;

constexpr double kRate = 48000;
constexpr UInt32 kBlock = 64;
constexpr size_t kFrames = 48000;
constexpr size_t kOnAt = 12032;  // block boundaries
constexpr size_t kOffAt = 28800;
constexpr float kShortestFade = 32;

struct Rendered {
  Planes out;
  std::string error;
};

// Renders the sine with Bypass set per block by bypassAt(frame); with builds (the path of a
// component with a builder) it waits for the builder at each switch.
template <typename Fn>
Rendered render(AudioComponent component, const char* builds, const zun::SHostParam& bypass,
                const Planes& in, Fn bypassAt) {
  Rendered run;
  zun::CHostUnit unit;
  CError* e = unit.open(component);
  if (!e) e = unit.configure(kRate, 2, kBlock);
  // Something to tell the processed signal from the dry one, when the effect has it.
  zun::SHostParam gain;
  if (!e && unit.findParameter("Gain", gain)) e = unit.setParameter(gain.id, gain.minValue);
  run.out.assign(2, std::vector<float>(kFrames));
  for (size_t at = 0; !e && at < kFrames; at += kBlock) {
    e = unit.setParameter(bypass.id, bypassAt(at) ? bypass.maxValue : bypass.minValue);
    // Given on the render thread, the switch is set on the builder's thread: this host's
    // blocks come as fast as they render, not in real time, so it waits for that, also
    // after the next block (which posts what a build under way had looked past).
    const bool switched = at == kOnAt || at == kOffAt;
    const bool after = at == kOnAt + kBlock || at == kOffAt + kBlock;
    if (!e && builds && (switched || after)) waitForBuilds(builds);
    const float* ip[2] = {in[0].data() + at, in[1].data() + at};
    float* op[2] = {run.out[0].data() + at, run.out[1].data() + at};
    if (!e) e = unit.render(ip, op, kBlock);
  }
  if (e) run.error = errorText(e);
  return run;
}

TEST_P(HostBypass, SwitchingCrossfadesWithoutAClick) {
  zun::CHostUnit probe;
  openUnit(probe, kRate, 2, kBlock);
  zun::SHostParam bypass;
  if (!probe.findParameter("Bypass", bypass)) GTEST_SKIP() << "the effect has no Bypass parameter";

  Planes in(2, std::vector<float>(kFrames));
  for (size_t i = 0; i < kFrames; ++i) {
    in[0][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / kRate));
    in[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 660.0 * i / kRate));
  }
  const char* builds = GetParam().product ? GetParam().path : nullptr;
  const Rendered processed = render(component, builds, bypass, in, [](size_t) { return false; });
  const Rendered dry = render(component, builds, bypass, in, [](size_t) { return true; });
  const Rendered switched =
      render(component, builds, bypass, in, [](size_t at) { return at >= kOnAt && at < kOffAt; });
  ASSERT_EQ(processed.error, "");
  ASSERT_EQ(dry.error, "");
  ASSERT_EQ(switched.error, "");
  const size_t settle = 4096;  // past the start-up of each run
  for (size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(testing::Message() << "channel " << c);
    float gap = 0;
    for (size_t i = settle; i < kFrames; ++i)
      gap = std::fmax(gap, std::fabs(processed.out[c][i] - dry.out[c][i]));
    const float ownSteps = float(std::fmax(largestStep(processed.out[c], settle, kFrames),
                                           largestStep(dry.out[c], settle, kFrames)));
    const float allowed = ownSteps + gap / kShortestFade + 1e-6f;
    EXPECT_LE(largestStep(switched.out[c], settle, kFrames), allowed)
        << "gap between processed and dry " << gap;
    // Well after each switch the output is the one the setting gives.
    for (auto [from, ref] : {std::pair{kOnAt + 9600, &dry}, {kOffAt + 9600, &processed}}) {
      for (size_t i = from; i < from + 512; ++i)
        ASSERT_NEAR(switched.out[c][i], ref->out[c][i], 1e-4) << "frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostBypass, testing::ValuesIn(suiteComponents()), caseName);

}  // namespace
}  // namespace hosttest
