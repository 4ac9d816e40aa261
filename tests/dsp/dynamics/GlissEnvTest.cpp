#include "GlissEnv.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"
#include "SimdLevel.h"

#include <cmath>
#include <limits>
#include <vector>

namespace zun {
namespace gliss_env_test {

constexpr double kFs = 48000.0;

CGlissEnvDetector detector(std::int32_t type, double dyn, bool useBias = false,
                           double times = 0.01) {
  CGlissEnvParams p;
  p.type = type;
  p.dyn = dyn;
  p.useBias = useBias;
  p.attack = times;
  p.release = times;
  CGlissEnvDetector d;
  d.setup(p, kFs);
  d.reset();
  return d;
}

std::vector<double> runDetector(CGlissEnvDetector& d, const std::vector<double>& a,
                                const std::vector<double>& b) {
  std::vector<double> y(a.size());
  d.process(a.data(), b.data(), y.data(), static_cast<int>(a.size()));
  return y;
}

TEST(GlissEnvDetector, EqualInputsGiveUnityGain) {
  std::vector<double> x(20000);
  for (size_t n = 0; n < x.size(); ++n) x[n] = 0.5 * std::sin(0.01 * n) * std::sin(0.0003 * n);
  for (std::int32_t type : {0, 1}) {
    CGlissEnvDetector d = detector(type, 0.5);
    // The same buffer twice, as the module passes it without a second input.
    for (double v : runDetector(d, x, x)) ASSERT_NEAR(v, 1.0, 1e-6) << type;
  }
}

// v = sqrt(Q_s P_s / ((Q_l + 1e-10)(P_l + 1e-10))): with steady inputs 0.5 and 1 the energies
// settle at 0.25 and 1 and v at 0.25.
TEST(GlissEnvDetector, SteadyRatioOfTheEnergies) {
  std::vector<double> a(40000, 0.5), b(40000, 1.0);
  CGlissEnvDetector lin = detector(0, 1.0);
  EXPECT_NEAR(runDetector(lin, a, b).back(), 0.25, 1e-9);
  CGlissEnvDetector half = detector(0, 0.5);
  EXPECT_NEAR(runDetector(half, a, b).back(), 1.0 - 0.75 * 0.5, 1e-9);
  // Sides swap by the slow energies: the smaller one is always on top.
  CGlissEnvDetector swapped = detector(0, 1.0);
  EXPECT_NEAR(runDetector(swapped, b, a).back(), 0.25, 1e-9);
}

// With one input silent v reaches 0: the linear type floors at 1e-15 (d = 1), the exponential
// type with d = 0.5 gives z = 1 and 24 / 46.
TEST(GlissEnvDetector, SilentSideGivesTheFloorOrTheExponentialValue) {
  std::vector<double> a(200000, 0.0), b(200000, 1.0);
  CGlissEnvDetector lin = detector(0, 1.0, false, 0.001);
  EXPECT_EQ(runDetector(lin, a, b).back(), 1e-15);
  CGlissEnvDetector expo = detector(1, 0.5, false, 0.001);
  EXPECT_NEAR(runDetector(expo, a, b).back(), 24.0 / 46.0, 1e-15);
  test::expectNoSubnormal({expo.P[0], expo.P[1], expo.Q[0], expo.Q[1]}, "detector");
}

TEST(GlissEnvDetector, ExponentialFormValues) {
  // 24 / (z^4 + 3 z^3 + 6 z^2 + 12 z + 24) evaluated term by term.
  for (double z : {-3.0, -1.0, -0.5, 0.0, 0.25, 1.0, 2.0, 10.0}) {
    const double want =
        24.0 / (std::pow(z, 4) + 3.0 * std::pow(z, 3) + 6.0 * z * z + 12.0 * z + 24.0);
    EXPECT_NEAR(glissExpGain(z), want, 1e-15 * want) << z;
  }
  EXPECT_EQ(glissExpGain(0.0), 1.0);
}

TEST(GlissEnvDetector, BiasAbsorbsASteadyDifference) {
  std::vector<double> a(480000, 0.5), b(480000, 1.0);
  CGlissEnvParams p;
  p.dyn = 1.0;
  p.useBias = true;
  CGlissEnvDetector d;
  d.setup(p, kFs);
  d.reset();
  const std::vector<double> y = runDetector(d, a, b);
  EXPECT_LT(y[2400], 0.9);           // the difference shows first
  EXPECT_NEAR(y.back(), 1.0, 1e-6);  // then the bias has taken it over
  EXPECT_NEAR(d.bias, 0.25, 1e-6);
}

TEST(GlissEnvRelease, FallIsTakenAtOnceThenGlides) {
  CGlissEnvRelease r;
  r.setup(CGlissEnvRlsParams{}, kFs);
  r.reset();
  const int n = 4000;
  std::vector<double> x(n, 0.2), y(n);
  double out;
  r.process(x.data(), &out, 1);
  // s1 takes the fall at once; s2 glides, and s3, only ever lowered to s2, follows s2 (it does
  // not jump to 0.2 with s1).
  EXPECT_EQ(r.s[0], 0.2);
  EXPECT_NEAR(r.s[1], 1.0 - 0.8 * r.aA, 1e-15);
  EXPECT_EQ(r.s[2], r.s[1]);
  r.reset();
  r.process(x.data(), y.data(), n);
  // s2 = s3 is a one-pole from 1 to 0.2 and the output one more: direct convolution of the step.
  std::vector<double> drive(n, -0.8);
  const std::vector<double> h = test::onePoleImpulse(r.aA);
  const std::vector<double> s2 = test::convolve(drive, h);
  const std::vector<double> s4 = test::convolve(s2, h);
  for (int k = 0; k < n; ++k) ASSERT_NEAR(y[k], 1.0 + s4[k], 1e-12) << k;
  // Back at 1: s1 recovers with the release coefficient.
  std::vector<double> one(50, 1.0), y2(50);
  r.process(one.data(), y2.data(), 50);
  const double s1Start = 0.2;
  EXPECT_NEAR(r.s[0], 1.0 - (1.0 - s1Start) * std::pow(1.0 - r.aR, 50), 1e-12);
  for (int k = 1; k < 50; ++k) EXPECT_GE(y2[k], y2[k - 1]);
}

TEST(GlissEnvRelease, InvertAndTimeMultiplier) {
  CGlissEnvRlsParams p;
  p.invert = true;
  p.timeMult = 2.0;
  CGlissEnvRelease r;
  r.setup(p, kFs);
  r.reset();
  const double x = 1.0;
  double y;
  r.process(&x, &y, 1);
  EXPECT_EQ(y, 0.0);
  test::expectHalfPowerAt(r.aA, kTwoPi / (0.02 * kFs));
  test::expectHalfPowerAt(r.aR, kTwoPi / (0.2 * kFs));
}

TEST(GlissEnvSustain, ConstantInputSettlesOnTheTarget) {
  struct Case {
    std::int32_t type;
    double x, d, want;
  } cases[] = {
      {0, 0.6, 1.0, 0.6},  {0, 0.6, 0.5, 0.8},   {1, 0.6, 1.0, 0.36},
      {1, 0.6, 0.5, 0.68}, {0, 0.0, 1.0, 1e-15}, {1, 0.2, 2.0, 1e-15},
  };
  for (const Case& c : cases) {
    CGlissEnvSusParams p;
    p.type = c.type;
    p.dyn = c.d;
    CGlissEnvSustain s;
    s.setup(p, kFs);
    s.reset();
    std::vector<double> x(20000, c.x), y(20000);
    s.process(x.data(), y.data(), 20000);
    EXPECT_NEAR(y.back(), c.want, 1e-12) << c.type << " " << c.x << " " << c.d;
    test::expectNoSubnormal({s.y, s.q}, "sustain");
  }
}

// With invert the kernel works on 1 - x and outputs 1 - y: a mirror of the plain kernel.
TEST(GlissEnvSustain, InvertMirrorsThePlainKernel) {
  std::vector<double> x(3000), mirrored(3000), y(3000), yi(3000);
  for (int n = 0; n < 3000; ++n) {
    x[n] = 0.5 + 0.45 * std::sin(0.02 * n);
    mirrored[n] = 1.0 - x[n];
  }
  for (std::int32_t type : {0, 1}) {
    CGlissEnvSusParams p;
    p.type = type;
    p.dyn = 0.7;
    CGlissEnvSustain plain, inv;
    plain.setup(p, kFs);
    plain.reset();
    p.invert = true;
    inv.setup(p, kFs);
    inv.reset();
    plain.process(mirrored.data(), y.data(), 3000);
    inv.process(x.data(), yi.data(), 3000);
    for (int n = 0; n < 3000; ++n) ASSERT_NEAR(yi[n], 1.0 - y[n], 1e-15) << n;
  }
  // Zero depth: the target is 1 and the inverted output stays 0 from the reset on.
  CGlissEnvSusParams p;
  p.invert = true;
  p.dyn = 0.0;
  CGlissEnvSustain s;
  s.setup(p, kFs);
  s.reset();
  s.process(x.data(), yi.data(), 100);
  for (int n = 0; n < 100; ++n) EXPECT_EQ(yi[n], 0.0);
}

TEST(GlissEnvSustain, CutOffOfTheSmoother) {
  CGlissEnvSusParams p;
  p.lpFreq = 1200.0;
  CGlissEnvSustain s;
  s.setup(p, kFs);
  test::expectHalfPowerAt(s.a, kTwoPi * 1200.0 / kFs);
}

TEST(GlissEnv, SilenceTailLeavesNoSubnormalState) {
  std::vector<double> x(512, 0.0), y(512);
  x[0] = 1.0;
  CGlissEnvDetector d = detector(1, 0.5, true, 0.001);
  CGlissEnvRelease r;
  r.setup(CGlissEnvRlsParams{0, 0.0005, 0.0005, 1.0}, kFs);
  r.reset();
  for (int block = 0; block < 2000; ++block) {
    d.process(x.data(), x.data(), y.data(), 512);
    r.process(x.data(), y.data(), 512);
    x[0] = 0.0;
    test::expectNoSubnormal({d.P[0], d.P[1], d.Q[0], d.Q[1], d.bias}, "detector");
    test::expectNoSubnormal({r.s[0], r.s[1], r.s[2], r.s[3]}, "release");
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_EQ(d.P[0], 0.0);
  EXPECT_EQ(r.s[3], 0.0);
}

// The flush works per sample whatever the block length: a state that a step takes below
// 1e-250 is 0 after that very sample, one that stays above keeps its value. The detector runs
// single samples, pairs and longer blocks through different paths; all are checked.
TEST(GlissEnv, StateBelowTheFlushLevelIsZeroAfterItsSample) {
  const double justAbove = kStateFlush * 1.001, wellAbove = kStateFlush * 1e3;
  for (int count : {1, 2, 3, 9, 512}) {
    SCOPED_TRACE(count);
    std::vector<double> zeros(static_cast<size_t>(count), 0.0), y = zeros;
    for (double start : {justAbove, wellAbove}) {
      CGlissEnvDetector d = detector(1, 0.5, true);
      d.P[0] = d.P[1] = d.Q[0] = d.Q[1] = start;
      d.process(zeros.data(), zeros.data(), y.data(), 1);
      const bool flushed = start == justAbove;
      for (double v : {d.P[0], d.P[1], d.Q[0], d.Q[1]}) EXPECT_EQ(v == 0.0, flushed) << v;
      d.process(zeros.data(), zeros.data(), y.data(), count);
      if (flushed) {
        for (double v : {d.P[0], d.P[1], d.Q[0], d.Q[1]}) EXPECT_EQ(v, 0.0);
      }
      CGlissEnvRelease r;
      r.setup(CGlissEnvRlsParams{0, 0.01, 0.1, 1.0}, kFs);
      r.s[0] = r.s[1] = r.s[2] = r.s[3] = start;
      r.process(zeros.data(), y.data(), 1);
      EXPECT_EQ(r.s[0], 0.0);  // a fall is taken at once
      EXPECT_EQ(r.s[1] == 0.0, flushed) << r.s[1];
      EXPECT_EQ(r.s[3] == 0.0, flushed) << r.s[3];
    }
    // The sustain's previous input: a tiny input is kept as 0.
    CGlissEnvSustain s;
    s.setup(CGlissEnvSusParams{}, kFs);
    s.reset();
    const std::vector<double> tiny(static_cast<size_t>(count), justAbove * 0.5);
    s.process(tiny.data(), y.data(), count);
    EXPECT_EQ(s.q, 0.0);
  }
}

// Inputs for runs that must give the bits of single runs: loud noise, then silence long
// enough for the states to reach the flush level (at different samples in each input), fed
// in blocks of odd and even lengths.
struct CBurstInputs {
  static constexpr size_t total = 24000;
  std::vector<double> a, b, a2, b2;
  CBurstInputs() : a(total, 0.0), b(total, 0.0), a2(total, 0.0), b2(total, 0.0) {
    uint32_t seed = 1;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    for (size_t n = 0; n < 400; ++n) a[n] = next(), b[n] = 0.5 * next(), a2[n] = next();
    for (size_t n = 0; n < 300; ++n) b2[n] = 0.7 * next();
  }
  // run(at, count) over the whole length in blocks of 1, 2, 3, 77, 300, 512, 4 and 5.
  template <typename Run>
  static void blocks(Run&& run) {
    const size_t counts[] = {1, 2, 3, 77, 300, 512, 4, 5};
    for (size_t at = 0, k = 0; at < total; ++k) {
      size_t count = counts[k % std::size(counts)];
      if (at + count > total) count = total - at;
      run(at, int(count));
      at += count;
    }
  }
};

// Two channels in one pass give, bit for bit, the outputs and states of their own calls.
TEST(GlissEnv, PairsGiveTheBitsOfTheirOwnCalls) {
  const CBurstInputs sig;
  const size_t total = CBurstInputs::total;
  const std::vector<double>&a = sig.a, &b = sig.b, &a2 = sig.a2, &b2 = sig.b2;
  auto blocks = [](auto&& run) { CBurstInputs::blocks(run); };
  // The detectors' pairs run in the halves of 256-bit operations where the processor has
  // AVX, else (and with the seam set) in the two-lane kernels: both are checked here. The
  // second detector reads its main input again (as without a port-1 input) or one of its own.
  for (const bool narrow : {false, true})
    for (const std::vector<double>* secondB : {&b, &b2})
      for (const auto& [type, useBias] : {std::pair{0, false}, {1, false}, {0, true}, {1, true}}) {
        SCOPED_TRACE(type * 2 + useBias + (narrow ? 10 : 0) + (secondB == &b ? 0 : 100));
        const CSimdLimitScope cap(narrow ? ESimd::base : ESimd::avx512);
        CGlissEnvDetector pa = detector(type, 0.5, useBias, 0.0002);
        CGlissEnvDetector pb = detector(type, 0.8, useBias, 0.0003);
        CGlissEnvDetector sa = pa, sb = pb;
        std::vector<double> pya(total), pyb(total), sya(total), syb(total);
        blocks([&](size_t at, int count) {
          ASSERT_TRUE(CGlissEnvDetector::processPair(pa, &a[at], &a2[at], &pya[at], pb, &b[at],
                                                     &(*secondB)[at], &pyb[at], count));
          sa.process(&a[at], &a2[at], &sya[at], count);
          sb.process(&b[at], &(*secondB)[at], &syb[at], count);
        });
        EXPECT_EQ(pya, sya);
        EXPECT_EQ(pyb, syb);
        EXPECT_EQ(pa.P[0], 0.0);
        for (int i = 0; i < 2; ++i) {
          EXPECT_EQ(pa.P[i], sa.P[i]);
          EXPECT_EQ(pa.Q[i], sa.Q[i]);
          EXPECT_EQ(pb.P[i], sb.P[i]);
          EXPECT_EQ(pb.Q[i], sb.Q[i]);
        }
        EXPECT_EQ(pa.bias, sa.bias);
        EXPECT_EQ(pb.bias, sb.bias);
      }
  // A release pair runs in one 256-bit chain where the processor has AVX, else (and with the
  // seam set) as two interleaved two-lane runs.
  for (const auto& [invert, narrow] : {std::pair{false, false}, {true, false}, {false, true},
                                       {true, true}}) {
    SCOPED_TRACE(invert + 2 * narrow);
    const CSimdLimitScope cap(narrow ? ESimd::base : ESimd::avx512);
    CGlissEnvRelease pa, pb;
    pa.setup(CGlissEnvRlsParams{invert, 0.0002, 0.0004, 1.0}, kFs);
    pb.setup(CGlissEnvRlsParams{invert, 0.0003, 0.0002, 2.0}, kFs);
    pa.reset(), pb.reset();
    CGlissEnvRelease sa = pa, sb = pb;
    std::vector<double> pya(total), pyb(total), sya(total), syb(total);
    blocks([&](size_t at, int count) {
      CGlissEnvRelease::processPair(pa, &a[at], &pya[at], pb, &b[at], &pyb[at], count);
      sa.process(&a[at], &sya[at], count);
      sb.process(&b[at], &syb[at], count);
    });
    EXPECT_EQ(pya, sya);
    EXPECT_EQ(pyb, syb);
    // The four stages one sample at a time, each state flushed below 1e-250.
    double st[4] = {1.0, 1.0, 1.0, 1.0};
    auto flush = [](double v) { return std::fabs(v) < kStateFlush ? 0.0 : v; };
    for (size_t n = 0; n < total; ++n) {
      double x = a[n];
      for (int k = 0; k < 4; ++k) {
        const double c = k % 2 ? pa.aA : pa.aR;
        const double next = flush(st[k] + (x - st[k]) * c);
        st[k] = k % 2 || x > st[k] ? next : x;
        x = st[k];
      }
      ASSERT_EQ(sya[n], invert ? 1.0 - x : x) << n;
    }
    EXPECT_EQ(pa.s[3], 0.0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(pa.s[i], sa.s[i]);
      EXPECT_EQ(pb.s[i], sb.s[i]);
    }
  }
  for (const auto& [invert, type] : {std::pair{false, 0}, {false, 1}, {true, 0}, {true, 1}}) {
    CGlissEnvSustain pa, pb;
    pa.setup(CGlissEnvSusParams{invert, 1.0, type, 2000.0}, kFs);
    pb.setup(CGlissEnvSusParams{invert, 3.0, type, 500.0}, kFs);
    pa.reset(), pb.reset();
    CGlissEnvSustain sa = pa, sb = pb;
    std::vector<double> pya(total), pyb(total), sya(total), syb(total);
    blocks([&](size_t at, int count) {
      ASSERT_TRUE(
          CGlissEnvSustain::processPair(pa, &a[at], &pya[at], pb, &b[at], &pyb[at], count));
      sa.process(&a[at], &sya[at], count);
      sb.process(&b[at], &syb[at], count);
    });
    EXPECT_EQ(pya, sya);
    EXPECT_EQ(pyb, syb);
    EXPECT_EQ(pa.y, sa.y);
    EXPECT_EQ(pa.q, sa.q);
    EXPECT_EQ(pb.y, sb.y);
    EXPECT_EQ(pb.q, sb.q);
  }
  // Three and four sustain gains in one 256-bit vector (where the processor has AVX), with
  // their own depths, cut-offs and inputs: each gives the bits and states of its own calls.
  const bool wide = simdProcessorLevel() >= ESimd::avx;
  for (const int lanes : {3, 4})
    for (const auto& [invert, type] : {std::pair{false, 0}, {false, 1}, {true, 0}, {true, 1}}) {
      SCOPED_TRACE(lanes * 10 + invert * 2 + type);
      const std::vector<double>* inputs[4] = {&a, &b, &a2, &b2};
      CGlissEnvSustain group[4], single[4];
      std::vector<double> gy[4], sy[4];
      for (int k = 0; k < 4; ++k) {
        group[k].setup(CGlissEnvSusParams{invert, 1.0 + k, type, 500.0 * (k + 1)}, kFs);
        group[k].reset();
        single[k] = group[k];
        gy[k].assign(total, 0.0);
        sy[k].assign(total, 0.0);
      }
      blocks([&](size_t at, int count) {
        CGlissEnvSustain* g[4] = {&group[0], &group[1], &group[2], &group[3]};
        const double* in[4];
        double* out[4];
        for (int k = 0; k < 4; ++k) in[k] = &(*inputs[k])[at], out[k] = &gy[k][at];
        ASSERT_EQ(wide, CGlissEnvSustain::processWide(g, in, out, lanes, count));
        if (!wide)
          for (int k = 0; k < lanes; ++k) group[k].process(in[k], out[k], count);
        for (int k = 0; k < lanes; ++k) single[k].process(in[k], &sy[k][at], count);
      });
      for (int k = 0; k < lanes; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(gy[k], sy[k]);
        EXPECT_EQ(group[k].y, single[k].y);
        EXPECT_EQ(group[k].q, single[k].q);
      }
      // A lane past the group is left alone.
      if (lanes == 3) {
        EXPECT_EQ(gy[3], std::vector<double>(total, 0.0));
      }
    }
  // Instances of different forms do not pair.
  CGlissEnvDetector lin = detector(0, 0.5), expo = detector(1, 0.5), biased = detector(0, 0.5, true);
  std::vector<double> y(4), y2(4);
  EXPECT_FALSE(CGlissEnvDetector::processPair(lin, a.data(), a.data(), y.data(), expo, b.data(),
                                              b.data(), y2.data(), 4));
  EXPECT_FALSE(CGlissEnvDetector::processPair(lin, a.data(), a.data(), y.data(), biased, b.data(),
                                              b.data(), y2.data(), 4));
  CGlissEnvSustain plain, squared, inverted;
  plain.setup(CGlissEnvSusParams{false, 1.0, 0, 500.0}, kFs);
  squared.setup(CGlissEnvSusParams{false, 1.0, 1, 500.0}, kFs);
  inverted.setup(CGlissEnvSusParams{true, 1.0, 0, 500.0}, kFs);
  EXPECT_FALSE(CGlissEnvSustain::processPair(plain, a.data(), y.data(), squared, b.data(),
                                             y2.data(), 4));
  EXPECT_FALSE(CGlissEnvSustain::processPair(plain, a.data(), y.data(), inverted, b.data(),
                                             y2.data(), 4));
  // Nor do they share a vector, and a group of two or five is no group: nothing is written.
  std::vector<double> y3(4, 7.0);
  CGlissEnvSustain plain2 = plain, plain3 = plain;
  CGlissEnvSustain* mixed[3] = {&plain, &plain2, &squared};
  CGlissEnvSustain* same[3] = {&plain, &plain2, &plain3};
  const double* ins[3] = {a.data(), b.data(), a.data()};
  double* outs[3] = {y3.data(), y3.data(), y3.data()};
  EXPECT_FALSE(CGlissEnvSustain::processWide(mixed, ins, outs, 3, 4));
  EXPECT_FALSE(CGlissEnvSustain::processWide(same, ins, outs, 2, 4));
  EXPECT_EQ(y3, std::vector<double>(4, 7.0));
}

// The kernels the groups of the gliding envelopes run on: each group call of a scope goes to the
// widest the processor has up to the one chosen; back to the widest at the end of the scope.
enum class Kernels { k512, kAvx, kTwoLane };
struct CKernelChoice : CSimdLimitScope {
  explicit CKernelChoice(Kernels k)
      : CSimdLimitScope(k == Kernels::kTwoLane ? ESimd::base
                        : k == Kernels::k512   ? ESimd::avx512
                                               : ESimd::avx) {}
};

// Three and four detectors (the bands) in one call, and four and six release shapers: each
// gives, bit for bit, the outputs and states of its own calls, with its own times, depth and
// inputs, for every form, on each of the given kernels.
void expectGroupsGiveTheBitsOfTheirOwnCalls(std::initializer_list<Kernels> kernels) {
  const CBurstInputs sig;
  const size_t total = CBurstInputs::total;
  // Main and second inputs of each detector: one without a port-1 input reads its main again.
  const std::vector<double>* mains[4] = {&sig.a, &sig.b, &sig.a2, &sig.b2};
  const std::vector<double>* seconds[4] = {&sig.a2, &sig.b, &sig.b2, &sig.a};
  for (const Kernels kernel : kernels)
    for (const int n : {3, 4})
      for (const auto& [type, useBias] : {std::pair{0, false}, {1, false}, {0, true}, {1, true}}) {
        SCOPED_TRACE(::testing::Message() << "kernels " << int(kernel) << " n " << n << " type "
                                          << type << " bias " << useBias);
        const CKernelChoice choice(kernel);
        CGlissEnvDetector group[4], single[4];
        std::vector<double> gy[4], sy[4];
        for (int k = 0; k < 4; ++k) {
          group[k] = detector(type, 0.4 + 0.2 * k, useBias, 0.0002 + 0.0001 * k);
          single[k] = group[k];
          gy[k].assign(total, 0.0);
          sy[k].assign(total, 0.0);
        }
        CBurstInputs::blocks([&](size_t at, int count) {
          CGlissEnvDetector* g[4] = {&group[0], &group[1], &group[2], &group[3]};
          const double *main[4], *second[4];
          double* out[4];
          for (int k = 0; k < 4; ++k)
            main[k] = &(*mains[k])[at], second[k] = &(*seconds[k])[at], out[k] = &gy[k][at];
          ASSERT_TRUE(CGlissEnvDetector::processGroup(g, main, second, out, n, count));
          for (int k = 0; k < n; ++k) single[k].process(main[k], second[k], &sy[k][at], count);
        });
        for (int k = 0; k < n; ++k) {
          SCOPED_TRACE(k);
          EXPECT_EQ(gy[k], sy[k]);
          for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(group[k].P[i], single[k].P[i]);
            EXPECT_EQ(group[k].Q[i], single[k].Q[i]);
            EXPECT_EQ(group[k].P[i], 0.0);  // the silence took it through the flush
          }
          EXPECT_EQ(group[k].bias, single[k].bias);
        }
        // A detector past the group is left alone.
        if (n == 3) {
          EXPECT_EQ(gy[3], std::vector<double>(total, 0.0));
          EXPECT_EQ(group[3].P[0], single[3].P[0]);
        }
      }
  for (const Kernels kernel : kernels) {
    SCOPED_TRACE(int(kernel));
    const CKernelChoice choice(kernel);
    // The two shapers fed by each of three detectors' outputs, and one reading a raw input.
    const std::vector<double>* inputs[6] = {&sig.a, &sig.a, &sig.b, &sig.b, &sig.a2, &sig.b2};
    CGlissEnvRelease six[6], single[6];
    std::vector<double> gy[6], sy[6];
    for (int k = 0; k < 6; ++k) {
      six[k].setup(CGlissEnvRlsParams{k % 3 == 0, 0.0001 * (1 + k), 0.0005 - 0.00005 * k,
                                      0.5 + 0.5 * (k % 4)},
                   kFs);
      six[k].reset();
      single[k] = six[k];
      gy[k].assign(total, 0.0);
      sy[k].assign(total, 0.0);
    }
    CBurstInputs::blocks([&](size_t at, int count) {
      CGlissEnvRelease* g[6];
      const double* in[6];
      double* out[6];
      for (int k = 0; k < 6; ++k) g[k] = &six[k], in[k] = &(*inputs[k])[at], out[k] = &gy[k][at];
      CGlissEnvRelease::processSix(g, in, out, count);
      for (int k = 0; k < 6; ++k) single[k].process(in[k], &sy[k][at], count);
    });
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(gy[k], sy[k]);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(six[k].s[i], single[k].s[i]);
      EXPECT_EQ(six[k].s[3], 0.0);
    }
  }
  // Four release shapers in one call (in one 512-bit chain, or two per 256-bit chain, or as two
  // pairs), inverted and not, with their own times and inputs, the fourth reading the
  // first one's input: each gives the bits and states of its own calls.
  for (const Kernels kernel : kernels) {
    SCOPED_TRACE(int(kernel));
    const CKernelChoice choice(kernel);
    const std::vector<double>* inputs[4] = {&sig.a, &sig.b, &sig.a2, &sig.a};
    const CGlissEnvRlsParams params[4] = {{true, 0.0002, 0.0004, 1.0},
                                          {false, 0.0003, 0.0002, 2.0},
                                          {false, 0.0001, 0.0005, 1.5},
                                          {true, 0.0004, 0.0003, 0.5}};
    CGlissEnvRelease four[4], single[4];
    std::vector<double> fy[4], sy[4];
    for (int k = 0; k < 4; ++k) {
      four[k].setup(params[k], kFs);
      four[k].reset();
      single[k] = four[k];
      fy[k].assign(total, 0.0);
      sy[k].assign(total, 0.0);
    }
    CBurstInputs::blocks([&](size_t at, int count) {
      CGlissEnvRelease* g[4] = {&four[0], &four[1], &four[2], &four[3]};
      const double* in[4];
      double* out[4];
      for (int k = 0; k < 4; ++k) in[k] = &(*inputs[k])[at], out[k] = &fy[k][at];
      CGlissEnvRelease::processFour(g, in, out, count);
      for (int k = 0; k < 4; ++k) single[k].process(&(*inputs[k])[at], &sy[k][at], count);
    });
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(fy[k], sy[k]);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(four[k].s[i], single[k].s[i]);
      EXPECT_EQ(four[k].s[3], 0.0);
    }
  }
}

TEST(GlissEnv, GroupsGiveTheBitsOfTheirOwnCalls) {
  expectGroupsGiveTheBitsOfTheirOwnCalls({Kernels::kAvx, Kernels::kTwoLane});
  const CBurstInputs sig;
  // Detectors of different forms, or a group of one or five, are refused: nothing is written.
  CGlissEnvDetector lin = detector(0, 0.5), lin2 = lin, lin3 = lin, expo = detector(1, 0.5),
                    biased = detector(0, 0.5, true);
  std::vector<double> y(4, 7.0);
  const double* ins[5] = {sig.a.data(), sig.a.data(), sig.a.data(), sig.a.data(), sig.a.data()};
  double* outs[5] = {y.data(), y.data(), y.data(), y.data(), y.data()};
  CGlissEnvDetector* withExpo[4] = {&lin, &lin2, &lin3, &expo};
  CGlissEnvDetector* withBias[3] = {&lin, &biased, &lin2};
  CGlissEnvDetector* same[5] = {&lin, &lin2, &lin3, &lin, &lin2};
  EXPECT_FALSE(CGlissEnvDetector::processGroup(withExpo, ins, ins, outs, 4, 4));
  EXPECT_FALSE(CGlissEnvDetector::processGroup(withBias, ins, ins, outs, 3, 4));
  EXPECT_FALSE(CGlissEnvDetector::processGroup(same, ins, ins, outs, 1, 4));
  EXPECT_FALSE(CGlissEnvDetector::processGroup(same, ins, ins, outs, 5, 4));
  EXPECT_EQ(y, std::vector<double>(4, 7.0));
}

// The same on the AVX-512 kernels: four detectors or shapers in one 512-bit chain (a group of
// three, or the last two of six, with the last one run again in the unused lanes).
TEST(GlissEnv, GroupsOnAvx512GiveTheBitsOfTheirOwnCalls) {
  if (simdProcessorLevel() < ESimd::avx512)
    GTEST_SKIP() << "the processor has no AVX-512 F, DQ and VL: those kernels are never picked";
  expectGroupsGiveTheBitsOfTheirOwnCalls({Kernels::k512});
}

// Detector inputs that reach every branch: bursts and decays, silence down to the flush level,
// signed zeros, negative values, subnormals and huge values (their squares still finite); in
// the last eighth of the inputs past the second, infinities and a NaN.
std::vector<double> chainInput(int which, int length) {
  std::vector<double> x(static_cast<size_t>(length));
  unsigned r = 613u * unsigned(which + 1);
  for (int n = 0; n < length; ++n) {
    r = r * 1664525u + 1013904223u;
    const double noise = double(r >> 8) / 16777216.0 * 2.0 - 1.0;
    const int phase = (n / 211 + which) % 13;
    double v = noise * std::exp(-double(n % 1500) / (30.0 + 40.0 * which));
    if (phase == 3 || phase == 4) v = n % 2 ? 0.0 : -0.0;
    if (phase == 6) v = (n % 3) ? 4.9e-324 : -1e-310;
    if (phase == 9 && n % 17 == 0) v = which % 2 ? 1e150 : -1.3e154;
    x[size_t(n)] = v;
  }
  if (which >= 2) {
    x[size_t(length * 7 / 8)] = std::numeric_limits<double>::infinity();
    x[size_t(length * 7 / 8 + 50)] = -std::numeric_limits<double>::infinity();
    x[size_t(length * 15 / 16)] = std::numeric_limits<double>::quiet_NaN();
  }
  return x;
}

// A detector group and the release shapers fed by its outputs (shaper k by detector
// source[k]), run as a chain in one loop, give bit for bit the outputs and states of the
// detectors' own calls followed by the shapers' own calls on those outputs: for every form,
// shapes of three and four detectors with four to eight shapers, over blocks of 1 to 4096
// samples (every length up to past the lag, odd ones, render lengths). The chain's buffers
// start with values a shaper must not read: a shaper that ran ahead of its detector's output
// would take them.
TEST(GlissEnv, ChainsGiveTheBitsOfTheirDetectorsAndShapersOneByOne) {
  if (!CGlissEnvDetector::chainAvailable())
    GTEST_SKIP() << "the processor has no AVX-512 F, DQ and VL: chains are never run";
  std::vector<int> chunks;
  for (int c = 1; c <= 16; ++c) chunks.push_back(c);
  for (int c : {77, 300, 511, 512, 4096, 1, 4095, 2, 33, 513}) chunks.push_back(c);
  const std::vector<int> chunkLists[] = {chunks, {4096, 512, 77, 300, 3, 4096, 6, 7}};
  struct Shape {
    int detectors;
    std::vector<int> source;
  } shapes[] = {{3, {0, 0, 1, 1, 2, 2}},
                {3, {2, 1, 0, 0}},
                {4, {3, 2, 1, 0, 0}},
                {4, {0, 1, 2, 3, 3, 2, 1}},
                {4, {1, 1, 0, 0, 3, 3, 2, 2}}};
  const CGlissEnvRlsParams shaperParams[4] = {{true, 0.0002, 0.0004, 1.0},
                                              {false, 0.0003, 0.0002, 2.0},
                                              {false, 0.0001, 0.0005, 1.5},
                                              {true, 0.0004, 0.0003, 0.5}};
  for (const std::vector<int>& list : chunkLists) {
    int length = 0;
    for (int c : list) length += c;
    std::vector<double> x[4], x2[4];
    for (int k = 0; k < 4; ++k) x[k] = chainInput(k, length), x2[k] = chainInput(k + 4, length);
    for (const auto& [type, useBias] : {std::pair{0, false}, {1, false}, {0, true}, {1, true}})
      for (const Shape& shape : shapes) {
        const int n = shape.detectors, m = int(shape.source.size());
        SCOPED_TRACE(::testing::Message() << "chunks " << list.size() << " type " << type
                                          << " bias " << useBias << " " << n << " detectors "
                                          << m << " shapers");
        CGlissEnvDetector det[4], detAlone[4];
        CGlissEnvRelease rel[8], relAlone[8];
        std::vector<double> y[4], yAlone[4], z[8], zAlone[8];
        for (int k = 0; k < n; ++k) {
          det[k] = detector(type, 0.4 + 0.3 * k, useBias, 0.0002 + 0.0001 * k);
          detAlone[k] = det[k];
          y[k].assign(size_t(length), 3.25);
          yAlone[k].assign(size_t(length), 0.0);
        }
        for (int k = 0; k < m; ++k) {
          rel[k].setup(shaperParams[k % 4], kFs);
          rel[k].reset();
          relAlone[k] = rel[k];
          z[k].assign(size_t(length), -5.5);
          zAlone[k].assign(size_t(length), 0.0);
        }
        CGlissEnvDetector* g[4] = {&det[0], &det[1], &det[2], &det[3]};
        CGlissEnvRelease* r[8];
        for (int k = 0; k < 8; ++k) r[k] = &rel[k];
        int at = 0;
        for (const int c : list) {
          const double *main[4], *second[4];
          double* out[4];
          double* rOut[8];
          for (int k = 0; k < n; ++k) {
            main[k] = x[k].data() + at;
            // The last detector reads its main input again (as one without a port-1 input).
            second[k] = k == n - 1 ? main[k] : x2[k].data() + at;
            out[k] = y[k].data() + at;
            detAlone[k].process(main[k], second[k], yAlone[k].data() + at, c);
          }
          for (int k = 0; k < m; ++k) {
            rOut[k] = z[k].data() + at;
            relAlone[k].process(yAlone[size_t(shape.source[size_t(k)])].data() + at,
                                zAlone[k].data() + at, c);
          }
          ASSERT_TRUE(CGlissEnvDetector::processChain(g, main, second, out, n, r,
                                                      shape.source.data(), rOut, m, c));
          at += c;
        }
        for (int k = 0; k < n; ++k) {
          for (int i = 0; i < length; ++i)
            ASSERT_TRUE(test::sameBits(y[k][size_t(i)], yAlone[k][size_t(i)]))
                << "detector " << k << " sample " << i;
          for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(test::sameBits(det[k].P[i], detAlone[k].P[i]));
            EXPECT_TRUE(test::sameBits(det[k].Q[i], detAlone[k].Q[i]));
          }
          EXPECT_TRUE(test::sameBits(det[k].bias, detAlone[k].bias));
        }
        for (int k = 0; k < m; ++k) {
          for (int i = 0; i < length; ++i)
            ASSERT_TRUE(test::sameBits(z[k][size_t(i)], zAlone[k][size_t(i)]))
                << "shaper " << k << " sample " << i;
          for (int i = 0; i < 4; ++i) EXPECT_TRUE(test::sameBits(rel[k].s[i], relAlone[k].s[i]));
        }
      }
  }
}

// A chain out of shape, or below AVX-512, is refused with nothing done.
TEST(GlissEnv, ChainsOutOfShapeAreRefused) {
  const CBurstInputs sig;
  CGlissEnvDetector lin = detector(0, 0.5), lin2 = lin, lin3 = lin, lin4 = lin,
                    expo = detector(1, 0.5);
  CGlissEnvRelease rel[9];
  CGlissEnvRelease* r[9];
  for (int k = 0; k < 9; ++k) r[k] = &rel[k];
  std::vector<double> y(64, 7.0);
  const double* ins[5] = {sig.a.data(), sig.a.data(), sig.a.data(), sig.a.data(), sig.a.data()};
  double* outs[9];
  for (double*& o : outs) o = y.data();
  CGlissEnvDetector* same[5] = {&lin, &lin2, &lin3, &lin4, &lin};
  CGlissEnvDetector* mixed[3] = {&lin, &expo, &lin2};
  const int source[9] = {0, 0, 1, 1, 2, 2, 0, 1, 2};
  const int outside[6] = {0, 0, 1, 1, 2, 3};
  struct Case {
    CGlissEnvDetector* const* g;
    int n;
    const int* source;
    int m;
  } cases[] = {{same, 2, source, 4}, {same, 5, source, 6}, {same, 3, source, 3},
               {same, 3, source, 9}, {mixed, 3, source, 6}, {same, 3, outside, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " detectors " << c.m << " shapers");
    EXPECT_FALSE(
        CGlissEnvDetector::processChain(c.g, ins, ins, outs, c.n, r, c.source, outs, c.m, 64));
  }
  // Below AVX-512 no shape runs.
  const CKernelChoice avx(Kernels::kAvx);
  EXPECT_FALSE(CGlissEnvDetector::chainAvailable());
  EXPECT_FALSE(CGlissEnvDetector::processChain(same, ins, ins, outs, 3, r, source, outs, 6, 64));
  EXPECT_EQ(y, std::vector<double>(64, 7.0));
}

}  // namespace gliss_env_test
}  // namespace zun
