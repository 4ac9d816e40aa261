#include "DivezKernels.h"
#include "support/TestNoise.h"
#include "SimdLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace zun {
namespace {

constexpr double kPi = 3.141592653589793;

// One running stage: its state block and kernel set.
class CStageRun {
public:
  CStageRun(uint32_t key, double sampleRate) : m_rate(sampleRate) {
    EXPECT_TRUE(kernelSetForKey(key, &m_set));
    m_state.assign(m_set.stateSize / sizeof(double) + 1, 0.0);
  }
  void init(const std::vector<double>& c) { call(m_set.initRow, c); }
  void update(const std::vector<double>& c) { call(m_set.updateRow, c); }
  std::vector<double> run(const std::vector<double>& in) {
    std::vector<double> out(in.size());
    CDCDAWKernelCall k;
    k.count = int32_t(in.size());
    k.arg[0] = out.data();
    k.arg[1] = m_state.data();
    k.arg[2] = const_cast<double*>(in.data());
    m_set.processRow->kernel(&k);
    return out;
  }
  double runOne(double x) { return run({x})[0]; }
  const CDCDAWKernelSet& set() const { return m_set; }
  double* state() { return m_state.data(); }
  const std::vector<double>& stateBlock() const { return m_state; }

private:
  void call(const CDCDAWKernelDesc* row, const std::vector<double>& c) {
    CDCDAWKernelCall k;
    k.sampleRate = m_rate;
    k.count = int32_t(c.size());
    k.arg[0] = m_state.data();
    k.arg[1] = const_cast<double*>(c.data());
    row->kernel(&k);
  }
  double m_rate;
  CDCDAWKernelSet m_set;
  std::vector<double> m_state;
};

using test::uniformNoise;

// Direct-form difference equation of b0 b1 b2 a1 a2, in long double.
std::vector<double> referenceBiquad(const std::vector<double>& c, const std::vector<double>& x) {
  std::vector<double> y(x.size());
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    const long double v = c[0] * (long double)x[n] + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
    x2 = x1;
    x1 = x[n];
    y2 = y1;
    y1 = v;
    y[n] = double(v);
  }
  return y;
}

TEST(KernelTables, RowsAndSetsAreTheNamedOnes) {
  EXPECT_STREQ(kHalfBandKernelTable[8].name, "DIVEZ_flthbf10i");
  EXPECT_STREQ(kHalfBandKernelTable[15].name, "DIVEZ_flthbf16");
  EXPECT_EQ(kHalfBandKernelTable[16].kernel, nullptr);
  EXPECT_EQ(kMagnusKernelTable[2].kernel, kRbjKernelTable[2].kernel);
  const struct {
    uint32_t key;
    const char* init;
    const char* update;
    const char* process;
    uint32_t bytes;
  } cases[] = {{1, "DIVEZ_flthbf2i", "DIVEZ_flthbf2i", "DIVEZ_flthbf2", 160},
               {5, "DIVEZ_flthbf10i", "DIVEZ_flthbf10i", "DIVEZ_flthbf10", 480},
               {4, "DIVEZ_flthbf8i", "DIVEZ_flthbf8i", "DIVEZ_flthbf8", 400},
               {8, "DIVEZ_flthbf16i", "DIVEZ_flthbf16i", "DIVEZ_flthbf16", 720},
               {9, "DIVEZ_fltlphp1i", "DIVEZ_fltlphp1u", "DIVEZ_fltlp1", 128},
               {10, "DIVEZ_fltlphp1i", "DIVEZ_fltlphp1u", "DIVEZ_flthp1", 128},
               {11, "DIVEZ_fltbiqi", "DIVEZ_fltbiqu", "DIVEZ_fltbiqcommon", 224},
               {12, "DIVEZ_fltbiqi", "DIVEZ_fltbiqu", "DIVEZ_fltbiqlp", 224},
               {13, "DIVEZ_fltbiqi", "DIVEZ_fltbiqu", "DIVEZ_fltbiqhp", 224},
               {14, "DIVEZ_fltbiqi", "DIVEZ_fltbiqu", "DIVEZ_fltbiqbp", 224},
               {15, "DIVEZ_fltbiqi", "DIVEZ_fltbiqu", "DIVEZ_fltbiqnotch", 224},
               {16, "DIVEZ_fltlphp1i", "DIVEZ_fltlphp1u", "DIVEZ_flthp1g", 128}};
  for (const auto& c : cases) {
    CDCDAWKernelSet set;
    ASSERT_TRUE(kernelSetForKey(c.key, &set)) << c.key;
    EXPECT_STREQ(set.initRow->name, c.init) << c.key;
    EXPECT_STREQ(set.updateRow->name, c.update) << c.key;
    EXPECT_STREQ(set.processRow->name, c.process) << c.key;
    EXPECT_EQ(set.stateSize, c.bytes) << c.key;
    EXPECT_EQ(set.initRow->argumentCount, 2u);
    EXPECT_EQ(set.processRow->argumentCount, 3u);
  }
  CDCDAWKernelSet unused;
  EXPECT_FALSE(kernelSetForKey(0, &unused));
  EXPECT_FALSE(kernelSetForKey(17, &unused));
}

TEST(KernelTables, ContextHandsOutOneSetPerKey) {
  CDCDAWContext context;
  CDCDAWFilterWorkspace* workspace = context.getFilterWorkspace();
  EXPECT_EQ(context.getFilterWorkspace(), workspace);
  const CDCDAWKernelSet* a = lookupKernelSet(&context, 11);
  for (uint32_t key = 1; key <= 16; ++key) ASSERT_NE(lookupKernelSet(&context, key), nullptr);
  EXPECT_EQ(lookupKernelSet(&context, 11), a);  // the pointer stays valid as the map grows
  EXPECT_EQ(workspace->setCount(), 16);
  EXPECT_EQ(lookupKernelSet(&context, 99), nullptr);
  EXPECT_EQ(lookupKernelSet(nullptr, 11), nullptr);
}

TEST(BiquadKernels, SteadyStateIsTheDifferenceEquation) {
  const std::vector<double> c = {0.2, -0.3, 0.15, -1.2, 0.5};
  const std::vector<double> x = uniformNoise(5000, 1);
  CStageRun stage(11, 48000);
  stage.init(c);
  std::vector<double> y;
  for (size_t pos = 0; pos < x.size(); pos += 333) {
    const std::vector<double> part(x.begin() + pos, x.begin() + std::min(pos + 333, x.size()));
    const std::vector<double> out = stage.run(part);
    y.insert(y.end(), out.begin(), out.end());
  }
  const std::vector<double> ref = referenceBiquad(c, x);
  for (size_t n = 0; n < x.size(); ++n) ASSERT_NEAR(y[n], ref[n], 1e-12) << n;
  EXPECT_TRUE(stage.run({}).empty());  // a block of 0 samples
}

TEST(BiquadKernels, ShapedKernelsMatchTheGeneralOne) {
  const double b0 = 0.07;
  const struct {
    uint32_t key;
    std::vector<double> c;
  } cases[] = {{12, {b0, 2 * b0, b0, -1.1, 0.4}},
               {13, {b0, -2 * b0, b0, -1.1, 0.4}},
               {14, {b0, 0.0, -b0, -1.1, 0.4}},
               {15, {b0, -0.05, b0, -1.1, 0.4}}};
  const std::vector<double> x = uniformNoise(3000, 2);
  for (const auto& c : cases) {
    CStageRun shaped(c.key, 44100), general(11, 44100);
    shaped.init(c.c);
    general.init(c.c);
    // A glide to a second set of the same shape runs through both as well.
    std::vector<double> c2 = c.c;
    for (double& v : c2) v *= 0.9;
    std::vector<double> ys = shaped.run(std::vector<double>(x.begin(), x.begin() + 1000));
    std::vector<double> yg = general.run(std::vector<double>(x.begin(), x.begin() + 1000));
    shaped.update(c2);
    general.update(c2);
    const std::vector<double> rest(x.begin() + 1000, x.end());
    const std::vector<double> ys2 = shaped.run(rest), yg2 = general.run(rest);
    ys.insert(ys.end(), ys2.begin(), ys2.end());
    yg.insert(yg.end(), yg2.begin(), yg2.end());
    for (size_t n = 0; n < x.size(); ++n) ASSERT_NEAR(ys[n], yg[n], 1e-12) << c.key << " " << n;
  }
  // The low-pass kernel ignores b1 and b2.
  CStageRun lp(12, 44100), plain(12, 44100);
  lp.init({0.1, 5.0, -3.0, -0.5, 0.1});
  plain.init({0.1, 0.2, 0.1, -0.5, 0.1});
  EXPECT_EQ(lp.run(x), plain.run(x));
}

// Crossfade between two pure gains on a constant 1: with the fade weight
// u = 0.5 - 0.5 cos(k pi / L) the output is u (1 + u) + (1 - u) = 1 + u^2 until the
// fade ends, then exactly 2. The kernels step the cosine by a two-term recurrence, whose
// rounding grows to about 1e-12 over a fade: the tolerance is 1e-10.
TEST(BiquadKernels, CrossfadeFollowsARaisedCosineOverTwentyFiveMilliseconds) {
  for (const auto& [rate, length] : {std::pair{44100.0, 1103}, {48000.0, 1200}, {96000.0, 2400}}) {
    CStageRun stage(11, rate);
    stage.init({1, 0, 0, 0, 0});
    EXPECT_EQ(stage.runOne(1.0), 1.0);
    stage.update({2, 0, 0, 0, 0});
    const std::vector<double> y = stage.run(std::vector<double>(size_t(length) + 10, 1.0));
    for (int k = 0; k < length; ++k) {
      const double u = 0.5 - 0.5 * std::cos(k * kPi / length);
      ASSERT_NEAR(y[size_t(k)], 1.0 + u * u, 1e-10) << rate << " sample " << k;
      ASSERT_LT(y[size_t(k)], 2.0);
    }
    for (size_t k = size_t(length); k < y.size(); ++k) EXPECT_EQ(y[k], 2.0) << rate;
  }
}

TEST(BiquadKernels, FirstCrossfadeSampleIsTheOldFilterAndTheEndRunsTheNewState) {
  const std::vector<double> c1 = {0.3, 0.2, 0.1, -0.6, 0.2};
  const std::vector<double> c2 = {0.05, 0.1, 0.05, -1.5, 0.6};
  const std::vector<double> x = uniformNoise(4000, 3);
  CStageRun gliding(11, 44100), old(11, 44100);
  gliding.init(c1);
  old.init(c1);
  const std::vector<double> head(x.begin(), x.begin() + 500);
  EXPECT_EQ(gliding.run(head), old.run(head));
  gliding.update(c2);
  EXPECT_EQ(gliding.runOne(x[500]), old.runOne(x[500]));
  // After the fade the recursion goes on with the new coefficients on the faded state:
  // a unit impulse response of the new filter decays from there.
  gliding.run(std::vector<double>(x.begin() + 501, x.begin() + 1700));
  const std::vector<double> silence(20000, 0.0);
  const std::vector<double> tail = gliding.run(silence);
  EXPECT_LT(std::fabs(tail.back()), 1e-12);
}

TEST(BiquadKernels, UpdatesDuringACrossfadeLeaveOnlyTheLastWaiting) {
  const std::vector<double> c0 = {0.3, 0.2, 0.1, -0.6, 0.2};
  const std::vector<double> c1 = {0.05, 0.1, 0.05, -1.5, 0.6};
  const std::vector<double> c2 = {1.0, 0.0, 0.0, 0.0, 0.0};
  const std::vector<double> c3 = {0.5, 0.5, 0.0, 0.1, 0.0};
  const std::vector<double> c4 = {0.2, 0.2, 0.2, -0.3, 0.1};
  const std::vector<double> x = uniformNoise(6000, 4);
  CStageRun four(11, 44100), two(11, 44100);
  four.init(c0);
  two.init(c0);
  four.update(c1);
  two.update(c1);
  const std::vector<double> a(x.begin(), x.begin() + 100);
  EXPECT_EQ(four.run(a), two.run(a));
  four.update(c2);
  four.update(c3);
  four.update(c4);
  two.update(c4);
  const std::vector<double> rest(x.begin() + 100, x.end());
  EXPECT_EQ(four.run(rest), two.run(rest));
}

TEST(BiquadKernels, UpdateBelowTwentyHertzAppliesAtOnce) {
  // At 10 Hz the crossfade rounds to no sample at all; the new set must still apply.
  CStageRun stage(11, 10.0);
  stage.init({1, 0, 0, 0, 0});
  stage.update({3, 0, 0, 0, 0});
  EXPECT_EQ(stage.runOne(1.0), 3.0);
}

// One-pole low-pass with the glide of the first-order kernels.
TEST(FirstOrderKernels, LowPassIsTheOnePoleAndHighPassItsComplement) {
  const double d = 0.2;
  const std::vector<double> c = {d, 0.0, d - 1.0};
  const std::vector<double> x = uniformNoise(3000, 5);
  CStageRun lp(9, 48000), hp(10, 48000);
  lp.init(c);
  hp.init(c);
  const std::vector<double> ylp = lp.run(x), yhp = hp.run(x);
  double y1 = 0.0;
  for (size_t n = 0; n < x.size(); ++n) {
    y1 = y1 + d * (x[n] - y1);
    ASSERT_NEAR(ylp[n], y1, 1e-13) << n;
    ASSERT_EQ(yhp[n], x[n] - ylp[n]) << n;
  }
}

// With k = 0 (a1 = -1) the low-pass holds 0, so the gain-normalised high-pass gives
// r x: the glide of r from 1 to 2 reads r = 1.5 - 0.5 cos(k pi / L) and ends exactly.
TEST(FirstOrderKernels, GlideLastsFifteenMilliseconds) {
  for (const auto& [rate, length] : {std::pair{44100.0, 662}, {48000.0, 720}}) {
    CStageRun stage(16, rate);
    stage.init({0.0, -1.0, -1.0});  // r = b1 / a1 = 1
    EXPECT_EQ(stage.runOne(1.0), 1.0);
    stage.update({0.0, -2.0, -1.0});  // r = 2
    const std::vector<double> y = stage.run(std::vector<double>(size_t(length) + 5, 1.0));
    for (int k = 0; k < length; ++k)
      ASSERT_NEAR(y[size_t(k)], 1.5 - 0.5 * std::cos(k * kPi / length), 1e-10) << k;
    for (size_t k = size_t(length); k < y.size(); ++k) EXPECT_EQ(y[k], 2.0) << rate;
  }
}

TEST(FirstOrderKernels, QueuedUpdateStartsWhenTheGlideEnds) {
  CStageRun stage(16, 1000.0);  // L = 15
  stage.init({0.0, -1.0, -1.0});
  stage.update({0.0, -2.0, -1.0});
  stage.update({0.0, -5.0, -1.0});
  stage.update({0.0, -3.0, -1.0});  // replaces the waiting 5
  const std::vector<double> y = stage.run(std::vector<double>(40, 1.0));
  EXPECT_NE(y[14], 2.0);
  EXPECT_EQ(y[15], 2.0);  // first sample of the second glide: still the old value
  for (int k = 0; k < 15; ++k)
    EXPECT_NEAR(y[size_t(15 + k)], 2.5 - 0.5 * std::cos(k * kPi / 15), 1e-12) << k;
  EXPECT_EQ(y[30], 3.0);
  // Below 34 Hz the glide has no sample: updates apply at once.
  CStageRun slow(16, 20.0);
  slow.init({0.0, -1.0, -1.0});
  slow.update({0.0, -4.0, -1.0});
  EXPECT_EQ(slow.runOne(1.0), 4.0);
}

// Two channels of a stage in one pass: each gives, bit for bit, the output and the state of
// its own process call, over blocks of odd and even lengths; while either glides to new
// coefficients the pair form does nothing and the single calls run instead.
// Stage kinds with a vector form, each with the coefficients of two channels.
struct CLaneCase {
  uint32_t key;
  std::vector<double> a, b;
};
const std::vector<CLaneCase>& laneCases() {
  static const double b0 = 0.07;
  static const std::vector<CLaneCase> cases = {
      {9, {0.2, 0.0, -0.8}, {0.3, 0.0, -0.7}},
      {10, {0.2, 0.0, -0.8}, {0.05, 0.0, -0.95}},
      {16, {0.1, -0.9, -0.9}, {0.2, -1.6, -0.8}},
      {11, {0.2, -0.1, 0.05, -1.1, 0.4}, {0.3, 0.1, -0.05, -0.9, 0.3}},
      {12, {b0, 2 * b0, b0, -1.1, 0.4}, {b0, 2 * b0, b0, -1.2, 0.45}},
      {13, {b0, -2 * b0, b0, -1.1, 0.4}, {b0, -2 * b0, b0, -1.0, 0.35}},
      {14, {b0, 0.0, -b0, -1.1, 0.4}, {b0, 0.0, -b0, -1.3, 0.5}},
      {15, {b0, -0.05, b0, -1.1, 0.4}, {b0, -0.06, b0, -1.2, 0.4}}};
  return cases;
}

// Runs x and z through a pair in one call per block and through two solo stages, over blocks
// of odd and even lengths: outputs and states must match bit for bit.
void expectPairGivesTheSoloBits(CStageRun& pairA, CStageRun& pairB, CStageRun& soloA,
                                CStageRun& soloB, const std::vector<double>& x,
                                const std::vector<double>& z) {
  size_t at = 0;
  for (size_t count : {size_t(1), size_t(77), size_t(300), size_t(512), size_t(2), size_t(3)}) {
    const std::vector<double> inA(x.begin() + long(at), x.begin() + long(at + count));
    const std::vector<double> inB(z.begin() + long(at), z.begin() + long(at + count));
    at += count;
    std::vector<double> outA(count), outB(count);
    ASSERT_TRUE(divezProcessPair(pairA.set().processRow, int32_t(count), outA.data(),
                                 pairA.state(), inA.data(), outB.data(), pairB.state(),
                                 inB.data()));
    EXPECT_EQ(outA, soloA.run(inA)) << count;
    EXPECT_EQ(outB, soloB.run(inB)) << count;
    EXPECT_EQ(pairA.stateBlock(), soloA.stateBlock()) << count;
    EXPECT_EQ(pairB.stateBlock(), soloB.stateBlock()) << count;
  }
}

TEST(PairKernels, TwoChannelsGiveTheBitsOfTheirOwnCalls) {
  const std::vector<double> x = uniformNoise(2000, 7), z = uniformNoise(2000, 8);
  for (const auto& c : laneCases()) {
    CStageRun pairA(c.key, 48000), pairB(c.key, 48000), soloA(c.key, 48000), soloB(c.key, 48000);
    SCOPED_TRACE(c.key);
    pairA.init(c.a);
    soloA.init(c.a);
    pairB.init(c.b);
    soloB.init(c.b);
    expectPairGivesTheSoloBits(pairA, pairB, soloA, soloB, x, z);
    // A glide on one channel only: the pair form leaves everything to the single calls.
    pairB.update(c.a);
    const std::vector<double> before = pairA.stateBlock();
    std::vector<double> outA(64, -1.0), outB(64, -1.0);
    EXPECT_FALSE(divezProcessPair(pairA.set().processRow, 64, outA.data(), pairA.state(),
                                  x.data(), outB.data(), pairB.state(), z.data()))
        << c.key;
    EXPECT_EQ(pairA.stateBlock(), before);
    EXPECT_EQ(outA, std::vector<double>(64, -1.0));
  }
  // No row.
  CStageRun half(kKernelSetHalfBand1, 48000), other(kKernelSetHalfBand1, 48000);
  std::vector<double> out(8), out2(8);
  EXPECT_FALSE(divezProcessPair(nullptr, 8, out.data(), half.state(), x.data(), out2.data(),
                                other.state(), z.data()));
}

// Four channels of a stage in one pass (two pairs, interleaved): each gives, bit for bit, the
// output and the state of its own process call; a glide on any one leaves all four to the
// single calls, and rows without a vector form are refused.
TEST(PairKernels, FourChannelsGiveTheBitsOfTheirOwnCalls) {
  const std::vector<double> inputs[4] = {uniformNoise(2000, 7), uniformNoise(2000, 8), uniformNoise(2000, 9),
                                         uniformNoise(2000, 10)};
  for (const auto& c : laneCases()) {
    SCOPED_TRACE(c.key);
    const std::vector<double>* coefficients[4] = {&c.a, &c.b, &c.b, &c.a};
    std::vector<CStageRun> four, solo;
    for (int k = 0; k < 4; ++k) {
      four.emplace_back(c.key, 48000);
      solo.emplace_back(c.key, 48000);
      four.back().init(*coefficients[k]);
      solo.back().init(*coefficients[k]);
    }
    size_t at = 0;
    for (size_t count : {size_t(1), size_t(77), size_t(300), size_t(512), size_t(2), size_t(3)}) {
      std::vector<double> in[4], out[4];
      const double* inPtr[4];
      double* outPtr[4];
      void* states[4];
      for (int k = 0; k < 4; ++k) {
        in[k].assign(inputs[k].begin() + long(at), inputs[k].begin() + long(at + count));
        out[k].assign(count, 0.0);
        inPtr[k] = in[k].data(), outPtr[k] = out[k].data(), states[k] = four[size_t(k)].state();
      }
      at += count;
      ASSERT_TRUE(
          divezProcessFour(four[0].set().processRow, int32_t(count), outPtr, states, inPtr));
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(out[k], solo[size_t(k)].run(in[k])) << k << " " << count;
        EXPECT_EQ(four[size_t(k)].stateBlock(), solo[size_t(k)].stateBlock()) << k;
      }
    }
    four[2].update(c.a);
    std::vector<double> before[4], out[4];
    const double* inPtr[4];
    double* outPtr[4];
    void* states[4];
    for (int k = 0; k < 4; ++k) {
      before[k] = four[size_t(k)].stateBlock();
      out[k].assign(64, -1.0);
      inPtr[k] = inputs[k].data(), outPtr[k] = out[k].data(), states[k] = four[size_t(k)].state();
    }
    EXPECT_FALSE(divezProcessFour(four[0].set().processRow, 64, outPtr, states, inPtr));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(four[size_t(k)].stateBlock(), before[k]) << k;
      EXPECT_EQ(out[k], std::vector<double>(64, -1.0)) << k;
    }
  }
  CStageRun half(kKernelSetHalfBand1, 48000);
  std::vector<double> out(8);
  double* outPtr[4] = {out.data(), out.data(), out.data(), out.data()};
  const double* inPtr[4] = {inputs[0].data(), inputs[1].data(), inputs[2].data(), inputs[3].data()};
  void* states[4] = {half.state(), half.state(), half.state(), half.state()};
  EXPECT_FALSE(divezProcessFour(half.set().processRow, 8, outPtr, states, inPtr));
  EXPECT_FALSE(divezProcessFour(nullptr, 8, outPtr, states, inPtr));
}

// Channels of several pairs in one call (pair p on the kernel of keys[p]), against each
// channel's own process call: outputs and states bit for bit, over blocks of odd and even
// lengths. Two pairs may be of different kinds of one family; three share one kind.
struct CPairsCase {
  std::vector<uint32_t> keys;  // one per pair
};

const CLaneCase& laneCase(uint32_t key) {
  for (const auto& c : laneCases())
    if (c.key == key) return c;
  ADD_FAILURE() << key;
  return laneCases()[0];
}

// The channels of a group: two per key, on the key's two coefficient sets.
struct CPairsGroup {
  explicit CPairsGroup(const std::vector<uint32_t>& keys) {
    for (size_t p = 0; p < keys.size(); ++p) {
      const CLaneCase& c = laneCase(keys[p]);
      for (const std::vector<double>* coefficients : {&c.a, &c.b}) {
        group.emplace_back(keys[p], 48000);
        solo.emplace_back(keys[p], 48000);
        group.back().init(*coefficients);
        solo.back().init(*coefficients);
      }
      rows.push_back(group.back().set().processRow);
    }
  }
  // Runs count frames of in (one signal per channel, from at) in one call.
  bool run(const std::vector<std::vector<double>>& in, size_t at, size_t count,
           std::vector<std::vector<double>>& out) {
    std::vector<const double*> inPtr;
    std::vector<double*> outPtr;
    std::vector<void*> states;
    out.assign(group.size(), std::vector<double>(count, -1.0));
    for (size_t k = 0; k < group.size(); ++k) {
      inPtr.push_back(in[k].data() + at);
      outPtr.push_back(out[k].data());
      states.push_back(group[k].state());
    }
    return divezProcessPairs(int32_t(rows.size()), rows.data(), int32_t(count), outPtr.data(),
                             states.data(), inPtr.data());
  }
  std::vector<CStageRun> group, solo;
  std::vector<const CDCDAWKernelDesc*> rows;
};

TEST(PairKernels, SeveralPairsGiveTheBitsOfTheirOwnCalls) {
  std::vector<CPairsCase> cases;
  for (const auto& c : laneCases()) cases.push_back({{c.key, c.key, c.key}});
  const std::vector<CPairsCase> mixed = {{{9, 10}}, {{10, 16}}, {{16, 9}},  {{12, 13}},
                                         {{13, 12}}, {{11, 15}}, {{14, 12}}, {{13, 13}},
                                         {{10}},     {{12}}};
  cases.insert(cases.end(), mixed.begin(), mixed.end());
  std::vector<std::vector<double>> inputs;
  for (uint32_t k = 0; k < 6; ++k) inputs.push_back(uniformNoise(2000, 40 + k));
  for (const CPairsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.size() << " pairs from key " << c.keys[0] << ", "
                                    << c.keys.back());
    CPairsGroup g(c.keys);
    size_t at = 0;
    for (size_t count : {size_t(1), size_t(77), size_t(300), size_t(512), size_t(2), size_t(3)}) {
      std::vector<std::vector<double>> out;
      ASSERT_TRUE(g.run(inputs, at, count, out)) << count;
      for (size_t k = 0; k < g.group.size(); ++k) {
        const std::vector<double> in(inputs[k].begin() + long(at),
                                     inputs[k].begin() + long(at + count));
        EXPECT_EQ(out[k], g.solo[k].run(in)) << k << " " << count;
        EXPECT_EQ(g.group[k].stateBlock(), g.solo[k].stateBlock()) << k;
      }
      at += count;
    }
  }
}

// Mixes the pairs form does not take, and glides: nothing is written, no state moves.
TEST(PairKernels, SeveralPairsRefuseOtherMixesAndGlides) {
  std::vector<std::vector<double>> inputs;
  for (uint32_t k = 0; k < 8; ++k) inputs.push_back(uniformNoise(64, 60 + k));
  const struct {
    std::vector<uint32_t> keys;
    int glidingChannel;  // -1: none
    const char* why;
  } cases[] = {{{9, 12}, -1, "families mixed"},
               {{12, 10}, -1, "families mixed"},
               {{12, 12, 13}, -1, "three pairs of two kinds"},
               {{9, 9, 10}, -1, "three pairs of two kinds"},
               {{10, 10, 10, 10}, -1, "four pairs"},
               {{10, 10, 10}, 5, "a glide in the last channel"},
               {{12, 13}, 2, "a glide in the second pair"},
               {{11}, 1, "a glide in one channel of a pair"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    CPairsGroup g(c.keys);
    if (c.glidingChannel >= 0) {
      const CLaneCase& lc = laneCase(c.keys[size_t(c.glidingChannel / 2)]);
      g.group[size_t(c.glidingChannel)].update(c.glidingChannel % 2 ? lc.a : lc.b);
    }
    std::vector<std::vector<double>> before;
    for (const CStageRun& r : g.group) before.push_back(r.stateBlock());
    std::vector<std::vector<double>> out;
    EXPECT_FALSE(g.run(inputs, 0, 64, out));
    for (size_t k = 0; k < g.group.size(); ++k) {
      EXPECT_EQ(g.group[k].stateBlock(), before[k]) << k;
      EXPECT_EQ(out[k], std::vector<double>(64, -1.0)) << k;
    }
  }
  CPairsGroup g({10, 10});
  std::vector<std::vector<double>> out;
  g.rows[1] = nullptr;
  EXPECT_FALSE(g.run(inputs, 0, 64, out));
  g.rows.clear();
  EXPECT_FALSE(g.run(inputs, 0, 64, out));
  // Half-band stages run as single pairs only.
  std::vector<CStageRun> half;
  for (int k = 0; k < 4; ++k) half.emplace_back(kKernelSetHalfBand1, 48000);
  const CDCDAWKernelDesc* rows[2] = {half[0].set().processRow, half[2].set().processRow};
  std::vector<std::vector<double>> o(4, std::vector<double>(8, -1.0));
  double* outPtr[4] = {o[0].data(), o[1].data(), o[2].data(), o[3].data()};
  const double* inPtr[4] = {inputs[0].data(), inputs[1].data(), inputs[2].data(),
                            inputs[3].data()};
  void* states[4] = {half[0].state(), half[1].state(), half[2].state(), half[3].state()};
  EXPECT_FALSE(divezProcessPairs(2, rows, 8, outPtr, states, inPtr));
  for (const auto& v : o) EXPECT_EQ(v, std::vector<double>(8, -1.0));
  EXPECT_TRUE(divezProcessPairs(1, rows, 8, outPtr, states, inPtr));
}

// Two crossover splits as one chain: the second split's channels (4 .. 7) read the first
// split's outputs (channels 4 and 6 one lead channel, 5 and 7 another) and run a few samples
// behind. Against every channel's own process call, the second split's on the first split's
// solo outputs: outputs and states bit for bit, over blocks of every length up to past the lag,
// odd ones and render lengths, with signed zeros, subnormals, huge values and, late, infinities
// and a NaN in the input. The outputs start at -1: a follower that read ahead of its lead
// would take it.
TEST(PairKernels, CrossoverChainGivesTheBitsOfBothSplitsOneAfterTheOther) {
  if (simdProcessorLevel() < ESimd::avx) GTEST_SKIP() << "the chain runs only with AVX";
  std::vector<size_t> counts;
  for (size_t c = 1; c <= 12; ++c) counts.push_back(c);
  for (size_t c : {77, 300, 511, 512, 513, 4096, 2, 1, 3, 4095}) counts.push_back(c);
  size_t total = 0;
  for (size_t c : counts) total += c;
  std::vector<std::vector<double>> inputs;
  for (uint32_t k = 0; k < 2; ++k) {
    std::vector<double> x = uniformNoise(total, 90 + k);
    for (size_t n = 0; n < total; n += 97) x[n] = n % 2 ? 0.0 : -0.0;
    for (size_t n = 40; n < total; n += 131) x[n] = n % 3 ? 4.9e-324 : -2.2e-308;
    for (size_t n = 70; n < total; n += 509) x[n] = k ? 1e300 : -1.7e308;
    x[total * 7 / 8] = std::numeric_limits<double>::infinity();
    x[total * 15 / 16] = std::numeric_limits<double>::quiet_NaN();
    inputs.push_back(x);
  }
  const struct {
    uint32_t first, second;  // the kinds of the lead pairs, and of the following pairs
    int source[2];           // the lead channels the followers' two channels read
  } cases[] = {{12, 13, {2, 3}}, {13, 12, {0, 1}}, {12, 12, {3, 2}}, {13, 13, {1, 0}}};
  auto bits = [](const std::vector<double>& u, const std::vector<double>& v) {
    if (u.size() != v.size()) return false;
    for (size_t i = 0; i < u.size(); ++i)
      if (std::memcmp(&u[i], &v[i], sizeof(double)) != 0 && !(std::isnan(u[i]) && std::isnan(v[i])))
        return false;
    return true;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds " << c.first << " " << c.second << " from "
                                    << c.source[0]);
    std::vector<CStageRun> chain, solo;
    for (int k = 0; k < 8; ++k) {
      const CLaneCase& lc = laneCase(k % 4 < 2 ? c.first : c.second);
      chain.emplace_back(lc.key, 48000);
      solo.emplace_back(lc.key, 48000);
      chain.back().init((k + k / 4) % 2 ? lc.a : lc.b);
      solo.back().init((k + k / 4) % 2 ? lc.a : lc.b);
    }
    const CDCDAWKernelDesc* rows[4] = {chain[0].set().processRow, chain[2].set().processRow,
                                       chain[4].set().processRow, chain[6].set().processRow};
    size_t at = 0;
    for (size_t count : counts) {
      std::vector<std::vector<double>> out(8, std::vector<double>(count, -1.0)), want(8), in(2);
      for (int k = 0; k < 2; ++k)
        in[size_t(k)].assign(inputs[size_t(k)].begin() + long(at),
                             inputs[size_t(k)].begin() + long(at + count));
      const double* inPtr[8];
      double* outPtr[8];
      void* states[8];
      for (int k = 0; k < 8; ++k) {
        inPtr[k] = k < 4 ? in[size_t(k % 2)].data() : out[size_t(c.source[k % 2])].data();
        outPtr[k] = out[size_t(k)].data();
        states[k] = chain[size_t(k)].state();
        want[size_t(k)] = solo[size_t(k)].run(k < 4 ? in[size_t(k % 2)]
                                                    : want[size_t(c.source[k % 2])]);
      }
      ASSERT_TRUE(divezProcessPairsChain(rows, int32_t(count), outPtr, states, inPtr)) << count;
      for (size_t k = 0; k < 8; ++k) {
        ASSERT_TRUE(bits(out[k], want[k])) << "channel " << k << " block " << count;
        EXPECT_TRUE(bits(chain[k].stateBlock(), solo[k].stateBlock())) << k;
      }
      at += count;
    }
  }
}

// What the chain does not take: nothing is written, no state moves.
TEST(PairKernels, CrossoverChainRefusesOtherShapes) {
  std::vector<std::vector<double>> inputs;
  for (uint32_t k = 0; k < 2; ++k) inputs.push_back(uniformNoise(64, 95 + k));
  enum EFault { kNone, kFirstOrder, kOtherKinds, kRawInput, kOwnOutput, kGlide, kNoAvx };
  const struct {
    EFault fault;
    const char* why;
  } cases[] = {{kFirstOrder, "first-order stages"},
               {kOtherKinds, "followers of other kinds than their leads"},
               {kRawInput, "a follower reading an input"},
               {kOwnOutput, "a follower reading a follower's output"},
               {kGlide, "a glide in a follower"},
               {kNoAvx, "a processor without AVX"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const uint32_t low = c.fault == kFirstOrder ? 9 : 12, high = c.fault == kFirstOrder ? 10 : 13;
    std::vector<CStageRun> chain;
    for (int k = 0; k < 8; ++k) {
      const uint32_t key = (k % 4 < 2) != (c.fault == kOtherKinds && k >= 4) ? low : high;
      chain.emplace_back(key, 48000);
      chain.back().init(laneCase(key).a);
    }
    if (c.fault == kGlide) chain[5].update(laneCase(high).b);
    const CSimdLimitScope cap(c.fault == kNoAvx ? ESimd::base : ESimd::avx512);
    std::vector<std::vector<double>> out(8, std::vector<double>(64, -1.0));
    const double* inPtr[8];
    double* outPtr[8];
    void* states[8];
    std::vector<std::vector<double>> before;
    for (int k = 0; k < 8; ++k) {
      inPtr[k] = k < 4 ? inputs[size_t(k % 2)].data() : out[size_t(2 + k % 2)].data();
      outPtr[k] = out[size_t(k)].data();
      states[k] = chain[size_t(k)].state();
      before.push_back(chain[size_t(k)].stateBlock());
    }
    if (c.fault == kRawInput) inPtr[6] = inputs[0].data();
    if (c.fault == kOwnOutput) inPtr[7] = out[4].data();
    const CDCDAWKernelDesc* rows[4] = {chain[0].set().processRow, chain[2].set().processRow,
                                       chain[4].set().processRow, chain[6].set().processRow};
    EXPECT_FALSE(divezProcessPairsChain(rows, 64, outPtr, states, inPtr));
    for (size_t k = 0; k < 8; ++k) {
      EXPECT_EQ(chain[k].stateBlock(), before[k]) << k;
      EXPECT_EQ(out[k], std::vector<double>(64, -1.0)) << k;
    }
  }
}

// A pair of two kinds (a crossover's low- and high-pass side of one channel, any two
// first-order outputs): each lane gives the bits of its own kernel's call, NaN and infinity
// included; other mixes and glides are refused with nothing done.
TEST(PairKernels, MixedPairGivesTheBitsOfItsOwnCalls) {
  std::vector<double> x = uniformNoise(1500, 81), z = uniformNoise(1500, 82);
  // A stretch of non-finite input late in the block: its bits must match too.
  x[1300] = std::numeric_limits<double>::infinity();
  z[1350] = std::numeric_limits<double>::quiet_NaN();
  const struct {
    uint32_t a, b;
    bool taken;
  } cases[] = {{9, 10, true},   {10, 9, true},   {9, 16, true},   {16, 10, true},
               {12, 13, true},  {13, 12, true},  {12, 12, true},  {11, 12, false},
               {14, 15, false}, {13, 11, false}, {9, 12, false},  {13, 10, false}};
  auto sameBits = [](const std::vector<double>& u, const std::vector<double>& v) {
    return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " beside " << c.b);
    CStageRun pairA(c.a, 48000), pairB(c.b, 48000), soloA(c.a, 48000), soloB(c.b, 48000);
    pairA.init(laneCase(c.a).a);
    soloA.init(laneCase(c.a).a);
    pairB.init(laneCase(c.b).b);
    soloB.init(laneCase(c.b).b);
    size_t at = 0;
    for (size_t count : {size_t(1), size_t(77), size_t(300), size_t(1000), size_t(2), size_t(3)}) {
      const std::vector<double> inA(x.begin() + long(at), x.begin() + long(at + count));
      const std::vector<double> inB(z.begin() + long(at), z.begin() + long(at + count));
      at += count;
      std::vector<double> outA(count, -1.0), outB(count, -1.0);
      const std::vector<double> beforeA = pairA.stateBlock(), beforeB = pairB.stateBlock();
      const bool taken = divezProcessMixedPair(pairA.set().processRow, pairB.set().processRow,
                                               int32_t(count), outA.data(), pairA.state(),
                                               inA.data(), outB.data(), pairB.state(), inB.data());
      ASSERT_EQ(taken, c.taken) << count;
      if (!taken) {
        EXPECT_EQ(outA, std::vector<double>(count, -1.0));
        EXPECT_EQ(pairA.stateBlock(), beforeA);
        EXPECT_EQ(pairB.stateBlock(), beforeB);
        break;
      }
      EXPECT_TRUE(sameBits(outA, soloA.run(inA))) << count;
      EXPECT_TRUE(sameBits(outB, soloB.run(inB))) << count;
      EXPECT_TRUE(sameBits(pairA.stateBlock(), soloA.stateBlock()));
      EXPECT_TRUE(sameBits(pairB.stateBlock(), soloB.stateBlock()));
    }
    if (!c.taken) continue;
    // A glide on one side: refused, nothing done.
    pairB.update(laneCase(c.b).a);
    const std::vector<double> before = pairA.stateBlock();
    std::vector<double> outA(64, -1.0), outB(64, -1.0);
    EXPECT_FALSE(divezProcessMixedPair(pairA.set().processRow, pairB.set().processRow, 64,
                                       outA.data(), pairA.state(), x.data(), outB.data(),
                                       pairB.state(), z.data()));
    EXPECT_TRUE(sameBits(pairA.stateBlock(), before));
    EXPECT_EQ(outA, std::vector<double>(64, -1.0));
  }
}

// 0.5 (A(z^2) + z^-1 B(z^2)) with A, B products of (c + z^-2) / (1 + c z^-2).
std::complex<double> halfBandResponse(const std::vector<double>& a, const std::vector<double>& b,
                                      double w) {
  const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
  std::complex<double> A = 1.0, B = 1.0;
  for (double c : a) A *= (c + z2) / (1.0 + c * z2);
  for (double c : b) B *= (c + z2) / (1.0 + c * z2);
  return 0.5 * (A + std::polar(1.0, -w) * B);
}

TEST(HalfBandKernels, ImpulseResponseMatchesTheAllpassPair) {
  const std::vector<double> a = {0.0798664, 0.5453236, 0.8852741};
  const std::vector<double> b = {0.2838884, 0.7518457, 0.9685497};
  std::vector<double> c = a;
  c.insert(c.end(), b.begin(), b.end());
  CStageRun stage(3, 44100);
  stage.init(c);
  const size_t n = 8192;
  std::vector<double> impulse(n, 0.0);
  impulse[0] = 1.0;
  const std::vector<double> h = stage.run(impulse);
  EXPECT_NEAR(h[0], 0.5 * a[0] * a[1] * a[2], 1e-15);
  // The DTFT of the impulse response against the transfer function.
  for (double f : {0.01, 0.1, 0.2, 0.24, 0.25, 0.26, 0.3, 0.45, 0.5}) {
    const double w = 2 * kPi * f;
    std::complex<double> H = 0.0;
    for (size_t k = 0; k < n; ++k) H += h[k] * std::polar(1.0, -w * double(k));
    EXPECT_LT(std::abs(H - halfBandResponse(a, b, w)), 1e-9) << f;
  }
  // Half-band: |H|^2 at f and at 0.5 - f add up to 1, and 0.25 is at half power.
  EXPECT_NEAR(std::norm(halfBandResponse(a, b, 2 * kPi * 0.25)), 0.5, 1e-12);
  // Constant input settles to the same constant.
  CStageRun dc(3, 44100);
  dc.init(c);
  EXPECT_NEAR(dc.run(std::vector<double>(20000, 0.7)).back(), 0.7, 1e-12);
}

// Two channels of a half-band stage of every order in one pass: each gives, bit for bit, the
// output and the state of its own process call over blocks of odd and even lengths; channels
// whose rings stand at different positions (blocks of other lengths) are refused.
// Where the processor has AVX-512F the pairs of samples run in 512-bit vectors, else (and with
// the seam set) in the two-lane kernel: both are checked.
TEST(HalfBandKernels, PairGivesTheBitsOfTwoCalls) {
  const std::vector<double> x = uniformNoise(1500, 91), z = uniformNoise(1500, 92);
  for (const bool narrow : {true, false})
    for (uint32_t order = 1; order <= 8; ++order) {
      SCOPED_TRACE(::testing::Message() << "order " << order << " narrow " << narrow);
      const CSimdLimitScope choice(narrow ? ESimd::avx : ESimd::avx512);
      std::vector<double> c, d;
      for (uint32_t k = 0; k < 2 * order; ++k) {
        c.push_back(0.05 + 0.9 * k / (2 * order));
        d.push_back(0.07 + 0.85 * k / (2 * order));
      }
      CStageRun pairA(order, 48000), pairB(order, 48000), soloA(order, 48000), soloB(order, 48000);
      pairA.init(c);
      soloA.init(c);
      pairB.init(d);
      soloB.init(d);
      expectPairGivesTheSoloBits(pairA, pairB, soloA, soloB, x, z);
      // One more sample on one channel: the positions differ, nothing is done.
      pairA.run({0.5});
      const std::vector<double> before = pairB.stateBlock();
      std::vector<double> outA(8, -1.0), outB(8, -1.0);
      EXPECT_FALSE(divezProcessPair(pairA.set().processRow, 8, outA.data(), pairA.state(), x.data(),
                                    outB.data(), pairB.state(), z.data()));
      EXPECT_EQ(pairB.stateBlock(), before);
      EXPECT_EQ(outB, std::vector<double>(8, -1.0));
    }
}

// The bits of a block of doubles, every NaN as one quiet NaN: where NaNs of both signs meet in a
// sum, the one that comes out depends on the order the compiler gives the operands, and the
// scalar kernel and the pair kernels may differ there (they did before the pairs were widened).
std::vector<uint64_t> bitsOf(const std::vector<double>& v) {
  std::vector<uint64_t> bits(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const double x = std::isnan(v[i]) ? std::numeric_limits<double>::quiet_NaN() : v[i];
    std::memcpy(&bits[i], &x, sizeof(double));
  }
  return bits;
}

// The 512-bit pair against the two-lane pair and against two single calls, over a table of block
// lengths (each length many times, so the block starts at every ring position and both parities)
// and of inputs that reach the edges of the arithmetic: zeros of both signs, subnormals, huge
// values whose products overflow, infinities and NaNs (each past a stretch of noise, so they
// meet states of every size). Outputs and states must match bit for bit (any NaN as a NaN).
TEST(HalfBandKernels, WidePairGivesTheNarrowBitsOverBlockLengthsAndEdgeInputs) {
  if (simdProcessorLevel() < ESimd::avx512)
    GTEST_SKIP() << "the processor has no AVX-512F: the 512-bit pair is never picked";
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  struct CInput {
    const char* name;
    std::vector<double> specials;  // written over the noise, one every seven samples
  };
  const std::vector<CInput> inputs = {
      {"zeros", {0.0, -0.0}},
      {"subnormals", {kTiny, -3 * kTiny, 1e-310, -2.5e-308}},
      {"huge", {1e308, -1.7e308, 4e307}},
      {"infinities", {kInf, -kInf}},
      {"NaNs", {kNaN, -kNaN}},
      {"all", {0.0, kTiny, 1e308, kInf, kNaN, -kInf, -0.0}}};
  const std::vector<int32_t> lengths = {1,  2,  3,  4,  5,  6,  7,   8,   9,   15,  16,  17,
                                        31, 63, 64, 65, 77, 128, 255, 256, 300, 511, 512};
  for (uint32_t order : {1u, 4u, 5u, 8u})
    for (const CInput& input : inputs) {
      SCOPED_TRACE(::testing::Message() << "order " << order << ", " << input.name);
      std::vector<double> c, d;
      for (uint32_t k = 0; k < 2 * order; ++k) {
        c.push_back(0.05 + 0.9 * k / (2 * order));
        d.push_back(0.07 + 0.85 * k / (2 * order));
      }
      CStageRun wideA(order, 48000), wideB(order, 48000), narrowA(order, 48000),
          narrowB(order, 48000), soloA(order, 48000), soloB(order, 48000);
      for (CStageRun* s : {&wideA, &narrowA, &soloA}) s->init(c);
      for (CStageRun* s : {&wideB, &narrowB, &soloB}) s->init(d);
      uint32_t seed = 300;
      for (int round = 0; round < 3; ++round)
        for (const int32_t length : lengths) {
          SCOPED_TRACE(::testing::Message() << "round " << round << ", length " << length);
          std::vector<double> x = uniformNoise(size_t(length), ++seed);
          std::vector<double> z = uniformNoise(size_t(length), ++seed);
          // Specials only in the last round: before it the states run through plain noise.
          if (round == 2)
            for (size_t n = size_t(seed % 7); n < x.size(); n += 7) {
              x[n] = input.specials[(n / 7) % input.specials.size()];
              z[(n * 3) % z.size()] = input.specials[(n / 7 + 1) % input.specials.size()];
            }
          std::vector<double> outA(x.size()), outB(x.size()), narrowOutA(x.size()),
              narrowOutB(x.size());
          {
            const CSimdLimitScope choice(false ? ESimd::avx : ESimd::avx512);
            ASSERT_TRUE(divezProcessPair(wideA.set().processRow, length, outA.data(), wideA.state(),
                                         x.data(), outB.data(), wideB.state(), z.data()));
          }
          {
            const CSimdLimitScope choice(true ? ESimd::avx : ESimd::avx512);
            ASSERT_TRUE(divezProcessPair(narrowA.set().processRow, length, narrowOutA.data(),
                                         narrowA.state(), x.data(), narrowOutB.data(),
                                         narrowB.state(), z.data()));
          }
          const std::vector<double> soloOutA = soloA.run(x), soloOutB = soloB.run(z);
          ASSERT_EQ(bitsOf(outA), bitsOf(narrowOutA));
          ASSERT_EQ(bitsOf(outB), bitsOf(narrowOutB));
          ASSERT_EQ(bitsOf(outA), bitsOf(soloOutA));
          ASSERT_EQ(bitsOf(outB), bitsOf(soloOutB));
          ASSERT_EQ(bitsOf(wideA.stateBlock()), bitsOf(narrowA.stateBlock()));
          ASSERT_EQ(bitsOf(wideB.stateBlock()), bitsOf(narrowB.stateBlock()));
          ASSERT_EQ(bitsOf(wideA.stateBlock()), bitsOf(soloA.stateBlock()));
          ASSERT_EQ(bitsOf(wideB.stateBlock()), bitsOf(soloB.stateBlock()));
        }
    }
}

TEST(HalfBandKernels, EveryOrderRunsItsOwnSections) {
  for (uint32_t order = 1; order <= 8; ++order) {
    std::vector<double> a, b;
    for (uint32_t k = 0; k < order; ++k) {
      a.push_back(0.1 + 0.8 * k / order);
      b.push_back(0.15 + 0.8 * k / order);
    }
    std::vector<double> c = a;
    c.insert(c.end(), b.begin(), b.end());
    CStageRun stage(order, 48000);
    stage.init(c);
    std::vector<double> impulse(6000, 0.0);
    impulse[0] = 1.0;
    const std::vector<double> h = stage.run(impulse);
    for (double f : {0.05, 0.2, 0.4}) {
      const double w = 2 * kPi * f;
      std::complex<double> H = 0.0;
      for (size_t k = 0; k < h.size(); ++k) H += h[k] * std::polar(1.0, -w * double(k));
      EXPECT_LT(std::abs(H - halfBandResponse(a, b, w)), 1e-9) << order << " " << f;
    }
  }
}

}  // namespace
}  // namespace zun
