// Every algorithm shapes at every sample rate the effect accepts. The detectors' fixed
// smoothing frequencies would lie above half the lowest rates without their limit
// ("Precise B" smooths its levels at 8 kHz, so at an 8 kHz rate it never saw a transient).
//
// A 4 Hz train of noise clicks (each rising over 3 ms and dying away, on a quiet noise bed)
// runs through each algorithm with the transient gain at +9 dB. The measures are independent
// of the effect: output over input energy of the same windows, the output taken the reported
// latency later. In the "Precise" algorithms each click's first 30 ms rise by 9 dB (within
// 1 dB: the detectors take a fraction of a millisecond to engage); in "Legacy", whose bands
// rotate the phase and whose gains scale with the mode, each click's first 30 ms rise
// against the bed 50 to 200 ms after it.

#include <cmath>
#include <string>

#include "support/ShaperRig.h"

namespace zun::test {
namespace {

using ShaperRates = ShaperTest;

constexpr double kSpacing = 0.25;  // s between clicks
constexpr int kClicks = 6;
constexpr double kRise = 0.003;  // s to the click's peak

Signal clickTrain(double rate, std::vector<int>* onsets) {
  const int n = int(rate * (0.1 + kSpacing * kClicks));
  Signal s = noise(n, 5u, 1e-4);
  for (int k = 0; k < kClicks; ++k) {
    const int at = int(rate * (0.1 + kSpacing * k));
    onsets->push_back(at);
    uint32_t x = 11u + uint32_t(k);
    for (int i = at; i < at + int(rate * 0.05); ++i) {
      x = x * 1664525u + 1013904223u;
      const double t = (i - at) / rate;
      s[size_t(i)] += 0.5 * ((x >> 8) * (2.0 / 16777216.0) - 1.0) * (t / kRise) *
                      std::exp(1.0 - t / kRise);
    }
  }
  return s;
}

double windowEnergy(const Signal& s, int from, int count) {
  double e = 0.0;
  for (int i = from; i < from + count && i < int(s.size()); ++i) e += s[size_t(i)] * s[size_t(i)];
  return e;
}

TEST_F(ShaperRates, TransientGainLiftsEveryClickAtEveryRate) {
  const double rates[] = {8000, 11025, 16000, 22050, 44100, 96000, 192000};
  const char* const names[] = {"Legacy", "Precise", "Precise U", "Precise B"};
  for (double rate : rates) {
    std::vector<int> onsets;
    const Signal x = clickTrain(rate, &onsets);
    const int attack = int(rate * 0.03), bedFrom = int(rate * 0.05), bed = int(rate * 0.15);
    for (int algorithm = 0; algorithm < 4; ++algorithm) {
      SCOPED_TRACE(std::string(names[algorithm]) + " at " + std::to_string(int(rate)) + " Hz");
      ShaperRig rig(rate, 1);
      rig.set("modSurgewinder.mainalgo", algorithm);
      rig.set("modSurgewinder.surgewind", dbToGain(9.0));
      const Signal y = rig.run({x})[0];
      const int latency = rig.latency();
      ASSERT_GE(latency, 0);
      std::string where;
      ASSERT_TRUE(clean(y, &where)) << where;
      for (int at : onsets) {
        SCOPED_TRACE("click at sample " + std::to_string(at));
        const double lift = 10.0 * std::log10(windowEnergy(y, at + latency, attack) /
                                              windowEnergy(x, at, attack));
        if (algorithm != 0) {
          EXPECT_NEAR(lift, 9.0, 1.0);
          continue;
        }
        const double bedLift = 10.0 * std::log10(windowEnergy(y, at + bedFrom + latency, bed) /
                                                 windowEnergy(x, at + bedFrom, bed));
        EXPECT_GT(lift - bedLift, 1.5) << "attack " << lift << " dB, bed " << bedLift << " dB";
      }
    }
  }
}

}  // namespace
}  // namespace zun::test
