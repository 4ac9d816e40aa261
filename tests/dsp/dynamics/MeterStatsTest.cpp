#include "MeterStats.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <deque>
#include <random>
#include <vector>

namespace zun {
namespace {

TEST(MeterRecordPeriod, RatesAt44100) {
  struct Case {
    double fs, rate;
    std::uint32_t period;
  } cases[] = {
      {44100, 30, 1470},         {44100, 6, 7350},      {44100, 150, 294},
      {44100, 2000, 32},         {44100, 100, 442},  // 441 is odd: one sample more
      {48000, 30, 1600},         {44100, 1378.125, 32}, {44100, 1e9, 32},
      {44100, 0.0, 2147483646u},  // no finite period: held at the bound
      {44100, -5.0, 32},
  };
  for (const Case& c : cases) EXPECT_EQ(meterRecordPeriod(c.fs, c.rate), c.period) << c.rate;
}

// Records fall every period samples whatever the chunk sizes, each stamped with the middle of its
// period on the running time.
TEST(MeterRecordClock, RecordsIndependentOfChunking) {
  const double fs = 44100.0;
  for (int chunk : {1, 37, 512, 1470, 4096}) {
    CMeterRecordClock clock;
    clock.restart(fs, 30.0, 2.0);
    std::vector<long> at;
    std::vector<double> stamps;
    long pos = 0;
    while (pos < 10 * 1470 + 5) {
      int left = chunk;
      while (left > 0) {
        bool due = false;
        const int seg = clock.nextSegment(left, due);
        ASSERT_GT(seg, 0);
        pos += seg;
        left -= seg;
        if (due) at.push_back(pos), stamps.push_back(clock.recordStamp());
      }
    }
    ASSERT_GE(at.size(), 10u) << chunk;
    for (size_t r = 0; r < 10; ++r) {
      EXPECT_EQ(at[r], 1470L * long(r + 1)) << chunk;
      EXPECT_NEAR(stamps[r], 2.0 + (1470.0 * r + 735.0) / fs, 1e-12) << chunk;
    }
  }
  // A new rate takes effect from the record after which it is set.
  CMeterRecordClock clock;
  clock.restart(fs, 30.0, 0.0);
  bool due = false;
  EXPECT_EQ(clock.nextSegment(5000, due), 1470);
  EXPECT_TRUE(due);
  clock.setRate(150.0);
  EXPECT_EQ(clock.nextSegment(5000, due), 294);
  EXPECT_TRUE(due);
  EXPECT_EQ(clock.nextSegment(100, due), 100);
  EXPECT_FALSE(due);
  EXPECT_EQ(clock.toNext, 194u);
}

struct Meter {
  CMeterStats stats;
  std::vector<double> peak, loud;
  bool configure(const CMeterKind& k, const CMeterParams& p, double fs) {
    peak.assign(CMeterStats::peakEntries(p, fs), -1.0);
    loud.assign(CMeterStats::loudnessEntries(p, fs), -1.0);
    return stats.configure(k, p, fs, peak.data(), static_cast<std::uint32_t>(peak.size()),
                           loud.data(), static_cast<std::uint32_t>(loud.size()));
  }
};

TEST(MeterStats, BlockAndWindowSizes) {
  Meter m;
  ASSERT_TRUE(m.configure(CMeterKind{}, CMeterParams{}, 44100.0));
  EXPECT_EQ(m.stats.B, 1103);  // 25 ms, 1102.5 rounded up
  EXPECT_EQ(m.stats.N, 40u);
  CMeterParams p;
  p.peakTime = 0.0;
  EXPECT_EQ(CMeterStats::peakEntries(p, 44100.0), 1u);
  p.peakTime = 1e30;  // held at the bound, no unbounded ring
  EXPECT_EQ(CMeterStats::peakEntries(p, 44100.0), kMeterMaxRingEntries);
  p.loudness = true;
  p.rmsTime = 0.4;
  EXPECT_EQ(CMeterStats::loudnessEntries(p, 48000.0), 19200u);
  // Rings too small: refused, nothing changed.
  CMeterStats s;
  double one[1];
  EXPECT_FALSE(s.configure(CMeterKind{}, CMeterParams{}, 44100.0, one, 1, nullptr, 0));
  EXPECT_EQ(s.peakRing, nullptr);
}

// The peak window holds the extreme of the last N block values: checked against a brute-force
// window over the same random sequence, for the maximum and the minimum.
TEST(MeterStats, PeakWindowIsTheSlidingExtreme) {
  for (bool minimum : {false, true}) {
    CMeterParams p;
    p.peakTime = 0.25;  // N = 10 at 48 kHz
    CMeterKind k;
    k.isCompression = minimum;
    Meter m;
    ASSERT_TRUE(m.configure(k, p, 48000.0));
    const std::uint32_t N = m.stats.N;
    ASSERT_EQ(N, 10u);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(0.0, 1.0);
    std::deque<double> window(N, m.stats.z0);
    for (int i = 0; i < 2000; ++i) {
      // Runs of falling values make the window extreme expire often.
      double x = dist(rng);
      if (i % 50 > 30) x = minimum ? 0.001 * (i % 50) : 1.0 - 0.001 * (i % 50);
      m.stats.pushBlockExtreme(x, minimum);
      window.pop_front();
      window.push_back(x);
      const double want = minimum ? *std::min_element(window.begin(), window.end())
                                  : *std::max_element(window.begin(), window.end());
      ASSERT_EQ(m.stats.W, want) << minimum << " " << i;
    }
  }
}

std::vector<double> sine(int n, double amp, double hz, double fs) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = amp * std::sin(kTwoPi * hz * i / fs);
  return x;
}

TEST(MeterStats, LevelMeterReadsRmsAndPeak) {
  const double fs = 48000.0;
  Meter m;
  ASSERT_TRUE(m.configure(CMeterKind{}, CMeterParams{}, fs));
  const std::vector<double> x = sine(48000, 0.5, 1000.0, fs);
  // Segments of any length give the same statistics.
  for (int pos = 0, len = 1; pos < 48000; pos += len, len = len % 700 + 37)
    m.stats.analyse(x.data() + pos, x.data() + pos, std::min(len, 48000 - pos));
  const CMeterValues v = m.stats.values();
  EXPECT_NEAR(v.level, 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(v.peak, 0.5, 1e-12);  // 48 samples per period: the crest is sampled

  Meter whole;
  ASSERT_TRUE(whole.configure(CMeterKind{}, CMeterParams{}, fs));
  whole.stats.analyse(x.data(), x.data(), 48000);
  EXPECT_EQ(whole.stats.values().level, v.level);
  EXPECT_EQ(whole.stats.values().peak, v.peak);

  // A gain change scales the next values, the statistics continue.
  whole.stats.setGains(2.0, 3.0);
  EXPECT_EQ(whole.stats.values().level, 2.0 * v.level);
  EXPECT_NEAR(whole.stats.values().peak, 6.0 * v.peak, 1e-15);
}

TEST(MeterStats, ShortLevelTimeFollowsTheSquare) {
  CMeterParams p;
  p.rmsTime = 0.00005;
  Meter m;
  ASSERT_TRUE(m.configure(CMeterKind{}, p, 48000.0));
  EXPECT_EQ(m.stats.aL, 1.0);
  const double x[3] = {0.9, 0.1, 0.3};
  m.stats.analyse(x, x, 3);
  EXPECT_EQ(m.stats.S1, 0.09);
}

TEST(MeterStats, GainReductionAndDifferenceMeters) {
  const double fs = 48000.0;
  std::vector<double> g(48000, 0.5), x = sine(48000, 0.25, 440.0, fs), x2(48000);
  for (int i = 0; i < 48000; ++i) x2[i] = 2.0 * x[i];

  CMeterKind gr;
  gr.isCompression = true;
  Meter m;
  ASSERT_TRUE(m.configure(gr, CMeterParams{}, fs));
  EXPECT_EQ(m.stats.S1, 1.0);  // starts at 1
  m.stats.analyse(g.data(), g.data(), 48000);
  EXPECT_NEAR(m.stats.values().level, 0.5, 1e-9);
  EXPECT_NEAR(m.stats.values().peak, 0.5, 1e-9);

  CMeterKind diff;
  diff.isDiff = true;
  ASSERT_TRUE(m.configure(diff, CMeterParams{}, fs));
  m.stats.analyse(x.data(), x.data(), 48000);  // no second input: compared with itself
  EXPECT_NEAR(m.stats.values().level, 1.0, 1e-12);
  EXPECT_NEAR(m.stats.values().peak, 1.0, 1e-12);
  ASSERT_TRUE(m.configure(diff, CMeterParams{}, fs));
  m.stats.analyse(x.data(), x2.data(), 48000);
  EXPECT_NEAR(m.stats.values().level, 0.5, 1e-3);

  // Inverted: reciprocals; a silent inverted meter stays finite.
  diff.isInverted = true;
  ASSERT_TRUE(m.configure(diff, CMeterParams{}, fs));
  m.stats.analyse(x.data(), x2.data(), 48000);
  EXPECT_NEAR(m.stats.values().level, 2.0, 4e-3);
  CMeterKind inv;
  inv.isInverted = true;
  ASSERT_TRUE(m.configure(inv, CMeterParams{}, fs));
  std::vector<double> silence(4800, 0.0);
  m.stats.analyse(silence.data(), silence.data(), 4800);
  EXPECT_TRUE(std::isfinite(m.stats.values().level));
  EXPECT_TRUE(std::isfinite(m.stats.values().peak));
}

TEST(MeterStats, BiasMetersStayFiniteOnSilence) {
  for (bool isDiff : {false, true}) {
    CMeterKind k;
    k.isDiff = isDiff;
    k.isCompression = !isDiff;
    CMeterParams p;
    p.useBias = true;
    p.biasTime = 0.01;
    Meter m;
    ASSERT_TRUE(m.configure(k, p, 48000.0));
    std::vector<double> x(512, 0.0);
    x[0] = 1.0;
    for (int block = 0; block < 500; ++block) {
      m.stats.analyse(x.data(), x.data(), 512);
      x[0] = 0.0;
      const CMeterValues v = m.stats.values();
      ASSERT_TRUE(std::isfinite(v.level) && std::isfinite(v.peak)) << isDiff << " " << block;
      test::expectNoSubnormal({m.stats.S1, m.stats.S2, m.stats.S3, m.stats.S4, m.stats.P},
                              "bias meter");
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// |H(e^{jw})| of one biquad, from its coefficients on the unit circle.
double biquadMagnitude(const CMeterBiquad& b, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return std::abs((b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 - b.na1 * z1 - b.na2 * z2));
}

// Loudness mode: a full-scale 997 Hz sine reads its K-weighted RMS times 0.927414538975768. The
// K-weighting gain at 997 Hz is the filters' response evaluated in the frequency domain; the
// cookbook sections approximate the standard's filter, whose gain there is the +0.691 dB its
// offset cancels, and the meter's factor brings 997 Hz back to within 0.01 dB of unity.
TEST(MeterStats, LoudnessOfA997HzSine) {
  const double fs = 48000.0;
  CMeterBiquad hp, shelf;
  meterKWeighting(fs, hp, shelf);
  const double w = kTwoPi * 997.0 / fs;
  const double kGain = biquadMagnitude(hp, w) * biquadMagnitude(shelf, w);
  EXPECT_NEAR(20.0 * std::log10(kGain), 0.691, 0.05);
  EXPECT_NEAR(20.0 * std::log10(kGain * kLoudnessScale), 0.0, 0.01);
  // The high-pass kills DC, the shelf lifts high frequencies by about 4 dB.
  EXPECT_NEAR(biquadMagnitude(hp, 0.0), 0.0, 1e-12);
  EXPECT_NEAR(20.0 * std::log10(biquadMagnitude(shelf, kPi * 0.9)), 4.0, 0.1);

  CMeterParams p;
  p.loudness = true;
  p.rmsTime = 0.4;
  Meter m;
  ASSERT_TRUE(m.configure(CMeterKind{}, p, fs));
  ASSERT_EQ(m.stats.L, 19200u);
  ASSERT_EQ(m.stats.kernel, CMeterStats::kLoudness);
  const std::vector<double> x = sine(96000 + 1234, 1.0, 997.0, fs);
  m.stats.analyse(x.data(), x.data(), static_cast<int>(x.size()));
  const CMeterValues v = m.stats.values();
  EXPECT_NEAR(v.level, kLoudnessScale * kGain / std::sqrt(2.0), 1e-3 * v.level);
  EXPECT_NEAR(v.peak, 1.0, 1e-4);  // the largest sample of the window
}

TEST(MeterStats, SilenceTailLeavesNoSubnormalState) {
  for (bool loud : {false, true}) {
    CMeterParams p;
    p.loudness = loud;
    p.rmsTime = 0.01;
    p.release = 0.01;
    p.peakTime = 0.05;
    Meter m;
    ASSERT_TRUE(m.configure(CMeterKind{}, p, 48000.0));
    std::vector<double> x = sine(512, 1.0, 3000.0, 48000.0);
    for (int block = 0; block < 3000; ++block) {
      m.stats.analyse(x.data(), x.data(), 512);
      std::fill(x.begin(), x.end(), 0.0);
      const CMeterStats& s = m.stats;
      test::expectNoSubnormal(
          {s.S1, s.S3, s.P, s.W, s.E, s.highPass.w1, s.highPass.w2, s.shelf.w1, s.shelf.w2},
          loud ? "loudness" : "level");
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(m.stats.values().level, 0.0);
  }
}

}  // namespace
}  // namespace zun
