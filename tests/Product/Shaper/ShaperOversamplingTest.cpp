// Oversampling in the whole graph: with the shaper passing its input ("Precise B" at 0 dB),
// the impulse response of 2x, 4x and 8x, half-band and linear-phase, peaks at the latency
// the graph reports, and the output moved back by it mixed half and half with the input
// combs by no more than 1.5 dB from 1 to 10 kHz; switching oversampling on while rendering leaves no step in a slow sine
// that starts its period at the switch (the new stages start from rest), and switching it off
// steps no further than the cut between the oversampled and the direct path.

#include <algorithm>
#include <cmath>

#include "support/ShaperRig.h"

namespace zun::test {
namespace shaper_oversampling_test {

using ShaperOversampling = ShaperTest;

constexpr double kRate = 48000.0;

void passThrough(ShaperRig& rig) {
  rig.set("modSurgewinder.mainalgo", 3);
  rig.set("modSurgewinder.surgewind", 1.0);
}

struct Mode {
  const char* name;
  double oversampling;  // "Auto;1X;2X;4X;8X"
  double linearPhase;
};
const Mode kModes[] = {{"1X", 1, 0},
                       {"2X half-band", 2, 0},
                       {"4X half-band", 3, 0},
                       {"8X half-band", 4, 0},
                       {"2X linear-phase", 2, 1},
                       {"4X linear-phase", 3, 1},
                       {"8X linear-phase", 4, 1}};

TEST_F(ShaperOversampling, ImpulseResponsePeaksAtTheReportedLatency) {
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    ShaperRig rig(kRate);
    passThrough(rig);
    rig.set("lp-oversampling-enable", m.linearPhase);
    rig.set("oversampling", m.oversampling);
    const int n = 8192, at = 1000;
    Signal x(size_t(n), 0.0);
    x[size_t(at)] = 1.0;
    const Channels out = rig.run(stereo(x), {256});
    const int32_t latency = rig.latency();
    // Both kinds of stages report their delay (the half-band ones the whole samples nearest
    // their group delay, which rises with frequency).
    if (m.oversampling == 1) {
      EXPECT_EQ(latency, 0);
    } else {
      EXPECT_GT(latency, 0);
    }
    for (const Signal& y : out) {
      std::string where;
      ASSERT_TRUE(clean(y, &where)) << where;
      size_t peak = 0;
      for (size_t i = 0; i < y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[peak])) peak = i;
      // Linear-phase filters are symmetric about their delay: the peak lies at the latency.
      // The causal IIR response starts at the impulse and peaks within a sample of it.
      if (m.linearPhase || m.oversampling == 1) {
        EXPECT_EQ(int(peak) - at, latency);
        EXPECT_NEAR(y[peak], 1.0, 0.05);
      } else {
        EXPECT_NE(y[size_t(at)], 0.0);
        EXPECT_NEAR(int(peak) - at, latency, 1);
      }
      // Nothing comes out before the impulse went in.
      for (int i = 0; i < at; ++i) ASSERT_EQ(y[size_t(i)], 0.0) << i;
    }
  }
}

TEST_F(ShaperOversampling, LowFrequenciesPassAtTheirLevel) {
  // A 500 Hz sine keeps its RMS level (0.5 / sqrt 2) through every mode; through the
  // linear-phase and 1x paths it lines up with the input shifted by the reported latency.
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    ShaperRig rig(kRate);
    passThrough(rig);
    rig.set("lp-oversampling-enable", m.linearPhase);
    rig.set("oversampling", m.oversampling);
    const Signal x = sine(int(kRate * 0.3), 500.0, kRate, 0.5);
    const Channels out = rig.run(stereo(x));
    const size_t latency = size_t(rig.latency());
    // 96 whole periods from sample 4000 (the signal holds 14400).
    double sum = 0.0;
    const size_t from = 4000, count = 96 * 96;
    for (size_t i = from; i < from + count; ++i) sum += out[0][i] * out[0][i];
    EXPECT_NEAR(std::sqrt(sum / count), 0.5 / std::sqrt(2.0), 0.5 / std::sqrt(2.0) * 0.005);
    if (m.linearPhase || m.oversampling == 1) {
      double worst = 0.0;
      for (size_t i = from; i < x.size(); ++i)
        worst = std::max(worst, std::fabs(out[0][i] - x[i - latency]));
      EXPECT_LT(worst, 2e-3);
    }
  }
}

// Ratio of the averaged periodograms of y and x (Hann-windowed segments of kSegment samples,
// half overlapping, each bin a direct DFT) at the bins from lo to hi Hz: the smallest, in dB.
double deepestDipDb(const Signal& y, const Signal& x, double lo, double hi) {
  constexpr size_t kSegment = 1024;
  const size_t first = size_t(std::ceil(lo * kSegment / kRate));
  const size_t last = size_t(std::floor(hi * kSegment / kRate));
  std::vector<double> window(kSegment), cosine(kSegment), sine(kSegment), py(last + 1, 0.0),
      px(last + 1, 0.0);
  for (size_t i = 0; i < kSegment; ++i) {
    const double w = 2 * M_PI * double(i) / double(kSegment);
    window[i] = 0.5 - 0.5 * std::cos(w);
    cosine[i] = std::cos(w);
    sine[i] = std::sin(w);
  }
  for (size_t start = 0; start + kSegment <= x.size(); start += kSegment / 2) {
    for (size_t k = first; k <= last; ++k) {
      double yr = 0, yi = 0, xr = 0, xi = 0;
      for (size_t i = 0; i < kSegment; ++i) {
        const size_t j = k * i % kSegment;
        const double c = cosine[j] * window[i], sn = sine[j] * window[i];
        yr += y[start + i] * c;
        yi -= y[start + i] * sn;
        xr += x[start + i] * c;
        xi -= x[start + i] * sn;
      }
      py[k] += yr * yr + yi * yi;
      px[k] += xr * xr + xi * xi;
    }
  }
  double deepest = 0.0;
  for (size_t k = first; k <= last; ++k) deepest = std::min(deepest, 10 * std::log10(py[k] / px[k]));
  return deepest;
}

// The effect's output moved back by the latency it reports, mixed half and half with its
// input (a parallel blend in a host that compensates the latency): on white noise the mix
// falls by at most 1.5 dB anywhere from 1 to 10 kHz; the estimate sees the comb of the mix
// left unaligned by the half-band stages' few samples.
TEST_F(ShaperOversampling, MixWithTheInputAtTheReportedLatencyDoesNotComb) {
  for (const Mode& m : kModes) {
    if (m.oversampling == 1) continue;
    SCOPED_TRACE(m.name);
    ShaperRig rig(kRate);
    passThrough(rig);
    rig.set("lp-oversampling-enable", m.linearPhase);
    rig.set("oversampling", m.oversampling);
    const Signal x = noise(int(kRate), 7, 0.5);
    const Channels out = rig.run(stereo(x));
    const size_t latency = size_t(rig.latency());
    const size_t settle = 4096;
    const size_t n = x.size() - settle - latency;
    Signal dry(x.begin() + long(settle), x.begin() + long(settle + n));
    Signal aligned(n), unaligned(n);
    for (size_t i = 0; i < n; ++i) {
      aligned[i] = 0.5 * (out[0][settle + latency + i] + dry[i]);
      unaligned[i] = 0.5 * (out[0][settle + i] + dry[i]);
    }
    const double dip = deepestDipDb(aligned, dry, 1000.0, 10000.0);
    EXPECT_GT(dip, -1.5) << "latency " << latency;
    if (!m.linearPhase) {
      EXPECT_LT(deepestDipDb(unaligned, dry, 1000.0, 10000.0), -10.0) << "latency " << latency;
    }
  }
}

// Renders a 100 Hz sine at 0.5 in three parts of 0.2 s: 1x, then `factor`, then 1x again;
// gives the largest step between neighbouring samples in [from, to).
double largestStep(double linearPhase, double factor, size_t from, size_t to, size_t* at) {
  ShaperRig rig(kRate);
  passThrough(rig);
  rig.set("lp-oversampling-enable", linearPhase);
  const int part = int(kRate * 0.2);
  const Signal x = sine(part * 3, 100.0, kRate, 0.5);
  Signal y;
  for (int k = 0; k < 3; ++k) {
    if (k == 1) rig.set("oversampling", factor);
    if (k == 2) rig.set("oversampling", 1);
    const Signal piece(x.begin() + k * part, x.begin() + (k + 1) * part);
    const Channels out = rig.run(stereo(piece), {480});
    y.insert(y.end(), out[0].begin(), out[0].end());
  }
  double step = 0.0;
  for (size_t i = std::max<size_t>(from, 1); i < std::min(to, y.size()); ++i)
    if (std::fabs(y[i] - y[i - 1]) > step) {
      step = std::fabs(y[i] - y[i - 1]);
      *at = i;
    }
  return step;
}

// A 100 Hz sine at 0.5 moves at most 0.0066 per sample. Switching on happens at the start of
// a period and the new stages start from rest, so the output rises from zero; the half-band
// stages' settling may overshoot the sine's slope by about 1 / (15 ms) per sample.
const double kAllowedStep = 0.5 * 6.283185307179586 * 100.0 / kRate + 1.0 / (0.015 * kRate) + 1e-3;

TEST_F(ShaperOversampling, SwitchingOnWhileRenderingLeavesNoStep) {
  for (double linearPhase : {0.0, 1.0}) {
    for (double factor : {2.0, 3.0, 4.0}) {
      SCOPED_TRACE(std::to_string(int(linearPhase)) + " " + std::to_string(int(factor)));
      size_t at = 0;
      EXPECT_LT(largestStep(linearPhase, factor, 0, size_t(kRate * 0.4), &at), kAllowedStep)
          << "at " << at;
    }
  }
}

// Renders a 100 Hz sine at 0.5 in three parts of 0.2 s with the oversampling given per part;
// gives the left channel.
Signal renderParts(double linearPhase, const double (&factors)[3]) {
  ShaperRig rig(kRate);
  passThrough(rig);
  rig.set("lp-oversampling-enable", linearPhase);
  const int part = int(kRate * 0.2);
  const Signal x = sine(part * 3, 100.0, kRate, 0.5);
  Signal y;
  for (int k = 0; k < 3; ++k) {
    rig.set("oversampling", factors[k]);
    const Signal piece(x.begin() + k * part, x.begin() + (k + 1) * part);
    const Channels out = rig.run(stereo(piece), {480});
    y.insert(y.end(), out[0].begin(), out[0].end());
  }
  return y;
}

// Going back to 1x takes both resamplers out of the chain between two blocks: the output
// leaves the oversampled path (half-band phase delay, or the linear-phase latency) for the
// direct one at once, with no ramp. The step it may make is therefore the cut between the two
// paths, computed here from a run that stays oversampled and one that never was: the cut
// itself, |direct[s] - oversampled[s - 1]|, and elsewhere no step beyond either path's own.
TEST_F(ShaperOversampling, SwitchingOffWhileRenderingStepsNoFurtherThanTheCutBetweenPaths) {
  const size_t s = size_t(kRate * 0.4);  // first sample of the block after the switch
  for (double linearPhase : {0.0, 1.0}) {
    for (double factor : {2.0, 3.0, 4.0}) {
      SCOPED_TRACE(std::to_string(int(linearPhase)) + " " + std::to_string(int(factor)));
      const Signal y = renderParts(linearPhase, {1.0, factor, 1.0});
      const Signal stayed = renderParts(linearPhase, {1.0, factor, factor});
      const Signal direct = renderParts(linearPhase, {1.0, 1.0, 1.0});
      ASSERT_EQ(y.size(), stayed.size());
      ASSERT_EQ(y.size(), direct.size());
      // Up to the switch the output is the oversampled path's, from it on the direct path's.
      for (size_t i = size_t(kRate * 0.2); i < s; ++i) ASSERT_NEAR(y[i], stayed[i], 1e-12) << i;
      for (size_t i = s; i < y.size(); ++i) ASSERT_NEAR(y[i], direct[i], 1e-9) << i;

      const size_t to = size_t(kRate * 0.6);
      double ownSteps = 0.0;
      for (size_t i = s - 1000; i < to; ++i) {
        ownSteps = std::max(ownSteps, std::fabs(stayed[i] - stayed[i - 1]));
        ownSteps = std::max(ownSteps, std::fabs(direct[i] - direct[i - 1]));
      }
      const double cut = std::fabs(direct[s] - stayed[s - 1]);
      const double bound = std::max(cut, ownSteps) + 1e-9;
      size_t at = 0;
      EXPECT_LE(largestStep(linearPhase, factor, s, to, &at), bound) << "at " << at;
    }
  }
}

}  // namespace shaper_oversampling_test
}  // namespace zun::test
