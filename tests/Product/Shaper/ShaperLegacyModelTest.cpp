// The "Legacy" algorithm rendered through the whole graph at 1x against an independent
// per-sample model of it (support/LegacyModel): steady sines from 40 Hz to 5 kHz with the
// sustain gain at -12 and +12 dB and with the transient gain at +12 dB; 12 kHz bursts at
// +18 dB transient gain at 44.1, 48 and 96 kHz; two unequal channels sharing one detector.
// The render must follow the model sample by sample (1e-10 absolute on signals of 0.25
// peak); the gains the tables print are the model's, measured as output over input RMS of
// the settled last second or of the burst.
//
// The model shows where Legacy's steady-state gain comes from. A band's output is
// ((Gs - 1) y + 1) Gs' times its transient stage, ((Gt - 1) w + 1) Gt', where w and y are
// the transient and sustain controls and Gt', Gs' the mix gains: the user's gain in dB
// reshaped by -0.333 dB - 0.2 |dB| (transient) and -0.5 dB - 0.2 |dB| (sustain), e.g.
// +3.6 dB for a sustain gain of -12 dB. On a steady tone from a few hundred Hz up, w rests
// near 0 and y near 1, so the tone takes Gs Gs' (-8.4 dB for -12, +3.6 dB for +12) and
// Gt' (-6.4 dB for a transient gain of +12). On a low tone the fast detector energy
// follows the waveform within each period, the gliding gain dips once a period against
// its bias and the release shapers hold the dips: at 40 Hz w averages about 0.4 and y
// about 0.35, so a sustain cut of -12 dB gives ((0.25 - 1) 0.35 + 1) x 1.51, a rise of
// about +0.9 dB, and a transient gain of +12 dB gives about +0.5 dB.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/LegacyModel.h"
#include "support/ShaperRig.h"

namespace zun::test {
namespace shaper_legacy_model_test {

using ShaperLegacyModel = ShaperTest;

struct Render {
  Channels out;
  Channels model;  // the model's output for the same input
};

Render render(const Channels& x, const LegacyModelSettings& s) {
  ShaperRig rig(s.rate, int(x.size()));
  rig.set("oversampling", 1);  // "1X"
  rig.set("modSurgewinder.mainalgo", 0);
  rig.set("modSurgewinder.surgewind", s.transientGain);
  rig.set("modSurgewinder.susgain", s.sustainGain);
  const Channels out = rig.run(x, {512, 300, 77});
  EXPECT_EQ(rig.latency(), 0);
  return {out, legacyModel(x, s)};
}

// Largest difference between render and model, with where it is. The gain and mix stages
// were built with the defaults and take the test's gains through their 15 ms crossfade, so
// the comparison starts after it (the detectors and envelopes run from the first sample).
void expectFollowsModel(const Render& r, double rate, double tolerance) {
  ASSERT_EQ(r.out.size(), r.model.size());
  for (size_t c = 0; c < r.out.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "channel " << c);
    std::string where;
    ASSERT_TRUE(clean(r.out[c], &where)) << where;
    double worst = 0.0;
    size_t at = 0;
    for (size_t i = size_t(std::ceil(0.015 * rate)); i < r.out[c].size(); ++i) {
      const double d = std::fabs(r.out[c][i] - r.model[c][i]);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    EXPECT_LE(worst, tolerance) << "at sample " << at << ": render " << r.out[c][at]
                                << ", model " << r.model[c][at];
  }
}

// Output over input RMS in dB over [from, from + count).
double gainDb(const Signal& out, const Signal& in, size_t from, size_t count) {
  double eo = 0.0, ei = 0.0;
  for (size_t i = from; i < from + count; ++i) {
    eo += out[i] * out[i];
    ei += in[i] * in[i];
  }
  return 10.0 * std::log10(eo / ei);
}

constexpr double kTolerance = 1e-10;  // the two agree to about 1e-13
constexpr double kAmp = 0.25;  // -12 dBFS

TEST_F(ShaperLegacyModel, SteadySinesFollowTheModel) {
  struct Setting {
    double transientDb, sustainDb;
  };
  const Setting settings[] = {{0.0, -12.0}, {0.0, 12.0}, {12.0, 0.0}};
  const double freqs[] = {40.0, 80.0, 160.0, 400.0, 1000.0, 2000.0, 5000.0};
  const double rate = 48000.0;
  const int n = int(rate * 3.0);  // two seconds to settle, the last one measured
  for (const Setting& st : settings) {
    for (double f : freqs) {
      SCOPED_TRACE(testing::Message() << "transient " << st.transientDb << " dB, sustain "
                                      << st.sustainDb << " dB, " << f << " Hz");
      const Signal x = sine(n, f, rate, kAmp);
      const Render r =
          render(stereo(x), {rate, dbToGain(st.transientDb), dbToGain(st.sustainDb)});
      expectFollowsModel(r, rate, kTolerance);
      const size_t from = size_t(n) - size_t(rate);
      const double model = gainDb(r.model[0], x, from, size_t(rate));
      EXPECT_NEAR(gainDb(r.out[0], x, from, size_t(rate)), model, 1e-6);
      std::printf("  transient %+5.1f dB, sustain %+5.1f dB, %6.0f Hz: %+6.2f dB\n",
                  st.transientDb, st.sustainDb, f, model);
    }
  }
}

TEST_F(ShaperLegacyModel, HighBurstFollowsTheModelAtEveryRate) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    // A quiet noise bed keeps the detectors off zero; the burst starts at 0.5 s, lasts
    // 100 ms and has no fade-in, so its onset is a transient.
    const int n = int(rate * 1.0);
    const size_t at = size_t(rate * 0.5), length = size_t(rate * 0.1), first = size_t(rate * 0.003);
    Signal x = noise(n, 5u, 0.001);
    const Signal tone = sine(int(length), 12000.0, rate, kAmp);
    for (size_t i = 0; i < length; ++i) x[at + i] += tone[i];
    const Render r = render(stereo(x), {rate, dbToGain(18.0), 1.0});
    expectFollowsModel(r, rate, kTolerance);
    const Signal& y = r.model[0];
    const double whole = gainDb(y, x, at, length), onset = gainDb(y, x, at, first);
    EXPECT_NEAR(gainDb(r.out[0], x, at, length), whole, 1e-6);
    EXPECT_NEAR(gainDb(r.out[0], x, at, first), onset, 1e-6);
    std::printf("  12 kHz burst at %.0f Hz, +18 dB transient: %+6.2f dB, first 3 ms %+6.2f dB\n",
                rate, whole, onset);
  }
}

TEST_F(ShaperLegacyModel, UnequalChannelsShareTheLoudestDetector) {
  // Hits on a quiet bed beside a steady low tone, and beside silence. Each channel's gain
  // follows the detector of the loudest, so the tone is shaped by the hits beside it.
  const double rate = 48000.0;
  const int n = int(rate * 2.0);
  const Signal hits = drumHit(n, int(rate * 0.5), rate);
  const Signal tone = sine(n, 100.0, rate, kAmp);
  for (const Channels& x : {Channels{hits, tone}, Channels{Signal(size_t(n), 0.0), hits}}) {
    expectFollowsModel(render(x, {rate, dbToGain(12.0), dbToGain(-6.0)}), rate, kTolerance);
  }
}

}  // namespace shaper_legacy_model_test
}  // namespace zun::test
