// FIR filter module: latency in both modes, output against a direct convolution with the
// generator's taps, pass-through cases, the design rate, and the render-thread hand-over.

#include <cmath>
#include <complex>
#include <string>
#include <thread>
#include <vector>

#include "CAudioFilterFIRLPGen.h"
#include "CAudioProcess.h"
#include "CAudioBuilder.h"
#include "CModFilterFIR.h"
#include "support/ProcessTestSupport.h"
#include "support/ResponseMeasure.h"

namespace zun::test {
namespace {

constexpr uint32_t kTestLatency = 3;  // of the test latency module before the filter

class FilterFIR : public ProcessTest {};

// The fixture's helpers for free functions.
struct ProcessTestAccess : ProcessTest {
  using ProcessTest::render;
  using ProcessTest::setParam;
};

std::vector<double> designTaps(double length, double freq, double beta, double rate,
                               uint32_t* delay) {
  CMap<CString, int32_t> names;
  names.findOrInsert(CString("length"))->value = 0;
  names.findOrInsert(CString("freq"))->value = 1;
  names.findOrInsert(CString("beta"))->value = 2;
  const double v[3] = {length, freq, beta};
  CAudioFilterValues values{3, v};
  CAudioFilterParams params;
  params.names = &names;
  params.values = &values;
  CAudioFilterChain chain;
  CAudioFilterFIRLPGen().appendStages(&chain, &params, nullptr, rate);
  *delay = chain.latency;
  if (chain.stages.isEmpty()) return {};
  const CAudioFilterStage* s = chain.stages[0];
  return std::vector<double>(s->b.data(), s->b.data() + s->b.count());
}

// y[n] = sum h[j] x[n - delay - j], x zero before its start.
std::vector<double> directConvolution(const std::vector<double>& x, const std::vector<double>& h,
                                      int32_t delay) {
  std::vector<double> y(x.size(), 0.0);
  for (int32_t n = 0; n < int32_t(x.size()); ++n) {
    long double acc = 0.0L;
    for (int32_t j = 0; j < int32_t(h.size()); ++j) {
      const int32_t m = n - delay - j;
      if (m >= 0) acc += static_cast<long double>(h[size_t(j)]) * x[size_t(m)];
    }
    y[size_t(n)] = double(acc);
  }
  return y;
}

std::vector<double> delayed(const std::vector<double>& x, int32_t d) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t i = size_t(d); i < x.size(); ++i) y[i] = x[i - size_t(d)];
  return y;
}

CModFilterFIRModule* firModule(GraphDriver& driver) {
  auto* main = dynamic_cast<CAudioProcess*>(driver.main());
  CAudioProcessChild* c = main ? main->findChildRecord(CString("fir")) : nullptr;
  auto* t = c ? dynamic_cast<CAudioProcessTerminalBase*>(c->process) : nullptr;
  if (!t || t->unitCount() < 1) return nullptr;
  return dynamic_cast<CModFilterFIRModule*>(t->unit(0)->current);
}

double relativeError(const std::vector<double>& got, const std::vector<double>& want) {
  double err = 0.0, peak = 0.0;
  for (size_t i = 0; i < want.size(); ++i) {
    err = std::max(err, std::fabs(got[i] - want[i]));
    peak = std::max(peak, std::fabs(want[i]));
  }
  return err / peak;
}

struct Rendered {
  std::vector<std::vector<double>> out;
  int32_t latency = 0;
  uint32_t taps = 0;
  bool convolver = false;
  bool direct = false;
  bool delayedDirect = false;
  int32_t firstBlock = 0;
};

Rendered renderFIR(const char* def, double rate,
                   const std::vector<std::pair<const char*, double>>& params,
                   const std::vector<std::vector<double>>& in, int32_t chunk) {
  Rendered r;
  GraphDriver driver;
  driver.env()->sampleRate = rate;
  EXPECT_EQ(driver.build(def), nullptr);
  EXPECT_EQ(driver.setInputFormat(int32_t(in.size())), nullptr);
  for (const auto& p : params)
    ProcessTestAccess::setParam(driver, (std::string("plugin.modMain.") + p.first).c_str(),
                                p.second);
  r.out = ProcessTestAccess::render(driver, in, chunk);
  r.latency = driver.outputLatency();
  if (CModFilterFIRModule* m = firModule(driver)) {
    if (const CFIRFilterSet* set = m->filterSet()) {
      r.taps = set->taps();
      r.convolver = set->convolver(0) != nullptr;
      r.direct = set->direct(0) != nullptr;
      r.delayedDirect = set->delayed(0) != nullptr;
      r.firstBlock = r.convolver ? set->convolver(0)->latency() : 0;
    }
  }
  return r;
}

TEST_F(FilterFIR, OutputIsTheDirectConvolutionDelayedByTheReportedLatency) {
  struct Case {
    const char* def;
    double length, freq, beta;
    int32_t fixsr;
    uint32_t block;  // latency the FFT engine adds outside zero-latency mode
    uint32_t taps;
    bool convolver, direct;
  };
  const Case cases[] = {
      // 661 taps, first block 2^7.
      {"shared::audio.firMain", 0.015, 11025.0, 18.0, 1, 128, 661, true, false},
      // Zero latency: 64 direct taps, a convolver over the other 57 with a first block of 64.
      {"shared::audio.firZeroMain", 0.002, 8000.0, 8.0, 0, 0, 121, true, true},
      // Zero latency, 31 taps: the direct filter alone.
      {"shared::audio.firZeroMain", 0.0005, 8000.0, 8.0, 0, 0, 31, false, true},
  };
  const std::vector<double> a = whiteNoise(5000, 7), b = whiteNoise(5000, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.def << " length " << c.length);
    uint32_t delay = 0;
    const std::vector<double> h = designTaps(c.length, c.freq, c.beta, 44100.0, &delay);
    ASSERT_EQ(h.size(), c.taps);
    const std::vector<std::pair<const char*, double>> params = {
        {"length", c.length}, {"freq", c.freq}, {"beta", c.beta}, {"fixsr", double(c.fixsr)}};
    const Rendered r = renderFIR(c.def, 44100.0, params, {a, b}, 512);
    EXPECT_EQ(r.latency, int32_t(kTestLatency + delay + c.block));
    EXPECT_EQ(r.taps, c.taps);
    EXPECT_EQ(r.convolver, c.convolver);
    EXPECT_EQ(r.direct, c.direct);
    if (c.convolver) {
      EXPECT_EQ(r.firstBlock, c.block ? int32_t(c.block) : 64);
    }
    const int32_t shift = int32_t(kTestLatency + c.block);
    EXPECT_LT(relativeError(r.out[0], directConvolution(a, h, shift)), 1e-12);
    EXPECT_LT(relativeError(r.out[1], directConvolution(b, h, shift)), 1e-12);
    // Other chunk sizes give the same output.
    const Rendered small = renderFIR(c.def, 44100.0, params, {a, b}, 37);
    EXPECT_LT(relativeError(small.out[0], r.out[0]), 1e-14);
  }
}

// Marked as taking zero-stuffed input, the module runs a short response direct-form behind the
// same latency as the FFT engine would add; its output is the direct convolution whether or
// not the input really is zero-stuffed (the zeros fall on either phase: the test latency
// module before the filter delays by an odd count). A long response keeps the FFT engine.
TEST_F(FilterFIR, ZeroStuffedInputRunsAShortResponseDirectBehindTheSameLatency) {
  const struct {
    double length;
    uint32_t taps;
    bool delayedDirect;
  } cases[] = {{0.0016, 65, true}, {0.0029, 117, true}, {0.015, 607, false}};
  std::vector<double> stuffed = whiteNoise(5000, 9);
  for (size_t i = 1; i < stuffed.size(); i += 2) stuffed[i] = 0.0;
  const std::vector<double> plain = whiteNoise(5000, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.taps << " taps");
    uint32_t delay = 0;
    const std::vector<double> h = designTaps(c.length, 12000.0, 18.0, 44100.0, &delay);
    ASSERT_EQ(h.size(), c.taps);
    const std::vector<std::pair<const char*, double>> params = {
        {"length", c.length}, {"freq", 12000.0}, {"beta", 18.0}, {"fixsr", 1.0}};
    const Rendered r =
        renderFIR("shared::audio.firStuffedMain", 44100.0, params, {stuffed, plain}, 512);
    const Rendered fft = renderFIR("shared::audio.firMain", 44100.0, params, {stuffed, plain}, 512);
    EXPECT_EQ(r.latency, int32_t(kTestLatency + delay + 128));
    EXPECT_EQ(r.latency, fft.latency);
    EXPECT_EQ(r.taps, c.taps);
    EXPECT_EQ(r.delayedDirect, c.delayedDirect);
    EXPECT_EQ(r.convolver, !c.delayedDirect);
    EXPECT_FALSE(fft.delayedDirect);
    const int32_t shift = int32_t(kTestLatency + 128);
    EXPECT_LT(relativeError(r.out[0], directConvolution(stuffed, h, shift)), 1e-12);
    EXPECT_LT(relativeError(r.out[1], directConvolution(plain, h, shift)), 1e-12);
    const Rendered small =
        renderFIR("shared::audio.firStuffedMain", 44100.0, params, {stuffed, plain}, 37);
    EXPECT_EQ(small.out, r.out);
  }
}

// What a decimator after the filter hands on: in each block of `chunk` samples, the samples
// at even positions of y, delayed by one sample first where the filter's latency is odd.
std::vector<double> decimatedAsTheDecimatorDoes(const std::vector<double>& y, int32_t chunk,
                                                int32_t latency) {
  const std::vector<double> z = latency & 1 ? delayed(y, 1) : y;
  std::vector<double> out;
  for (size_t pos = 0; pos < z.size(); pos += size_t(chunk)) {
    const size_t n = std::min(size_t(chunk), z.size() - pos);
    for (size_t i = 0; i < n / 2; ++i) out.push_back(z[pos + 2 * i]);
  }
  return out;
}

// Marked as followed by a decimator, the module runs a short response direct-form and computes
// only the samples the decimator keeps (the odd ones where the latency into the decimator is
// odd): what comes out of the decimator is the direct convolution, at the latency the FFT
// engine would give, and blocks of any even length give the same bits. Odd blocks (not seen at
// oversampled rates) are computed whole. A long response keeps the FFT engine.
TEST_F(FilterFIR, AheadOfADecimatorAShortResponseComputesOnlyTheKeptSamples) {
  const struct {
    const char* def;
    int32_t testLatency;  // of the test latency module in the definition
    double length;
    uint32_t taps;
    bool decimating;
  } cases[] = {
      {"shared::audio.firDecimOddMain", 3, 0.0016, 65, true},
      {"shared::audio.firDecimEvenMain", 4, 0.0016, 65, true},
      {"shared::audio.firDecimOddMain", 3, 0.0029, 117, true},
      {"shared::audio.firDecimEvenMain", 4, 0.015, 607, false},
  };
  const std::vector<double> x = whiteNoise(5000, 11);
  for (const auto& c : cases) {
    uint32_t delay = 0;
    const std::vector<double> h = designTaps(c.length, 12000.0, 18.0, 44100.0, &delay);
    ASSERT_EQ(h.size(), c.taps);
    const std::vector<double> y = directConvolution(x, h, c.testLatency + 128);
    const int32_t filterLatency = c.testLatency + int32_t(delay) + 128;
    std::vector<double> even512;
    for (int32_t chunk : {512, 36, 2, 37, 7}) {
      SCOPED_TRACE(testing::Message() << c.def << ", " << c.taps << " taps, blocks of " << chunk);
      TestProbeModule::clear();
      GraphDriver driver;
      driver.env()->sampleRate = 88200.0;
      ASSERT_EQ(driver.build(c.def), nullptr);
      ASSERT_EQ(driver.setInputFormat(1), nullptr);
      for (const auto& p : std::vector<std::pair<const char*, double>>{
               {"length", c.length}, {"freq", 12000.0}, {"beta", 18.0}, {"fixsr", 1.0}})
        ProcessTestAccess::setParam(driver, (std::string("plugin.modMain.") + p.first).c_str(),
                                    p.second);
      ProcessTestAccess::render(driver, {x}, chunk, false);
      CModFilterFIRModule* m = firModule(driver);
      ASSERT_NE(m, nullptr);
      ASSERT_NE(m->filterSet(), nullptr);
      EXPECT_EQ(m->filterSet()->decimating(), c.decimating);
      EXPECT_EQ(m->filterSet()->delayed(0) != nullptr, c.decimating);
      EXPECT_EQ(driver.outputLatency(), (filterLatency + 1) / 2);
      const std::vector<double>& got = TestProbeModule::s_samples;
      const std::vector<double> want = decimatedAsTheDecimatorDoes(y, chunk, filterLatency);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_LT(relativeError(got, want), 1e-12);
      if (chunk == 512) even512 = got;
      if (chunk % 2 == 0 && c.decimating) {
        EXPECT_EQ(got, even512);
      }
    }
  }
}

// "points" parameters reach the generator as stored: their values one after another, the
// element size and counts as further values after the generator parameters.
TEST_F(FilterFIR, PointsDataReachesTheGeneratorAsStored) {
  TestPointsGen::s_seen = PointsSeen();
  const std::vector<double> a = whiteNoise(2000, 3);
  GraphDriver driver;
  driver.env()->sampleRate = 48000;
  ASSERT_EQ(driver.build("shared::audio.pointsMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  const std::vector<std::vector<double>> out = ProcessTestAccess::render(driver, {a}, 256);
  CModFilterFIRModule* m = firModule(driver);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->generatorParamCount(), 3);  // scale, points, points2
  EXPECT_EQ(m->extraValueCount(), 3u);     // element-size, element-count, element-count2

  const PointsSeen& seen = TestPointsGen::s_seen;
  ASSERT_GE(seen.calls, 1);
  EXPECT_TRUE(seen.hasData);
  EXPECT_EQ(seen.elementSize, 2.0);
  EXPECT_EQ(seen.elementCount, 3.0);
  EXPECT_EQ(seen.elementCount2, 1.0);
  EXPECT_EQ(seen.scale, 0.5);
  const std::vector<double> stored = {0.5, 0.25, 0.125, -0.5, 1, 2, -1, 0.75};
  EXPECT_EQ(seen.data, stored);

  // The response the generator designed from it: zero latency, the direct filter's
  // history starting from the first sample.
  std::vector<double> h;
  for (double v : stored) h.push_back(0.5 * v);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), a.size());
  for (size_t n = 0; n < a.size(); ++n) {
    double want = 0.0;
    for (size_t j = 0; j < h.size(); ++j) want += h[j] * (n >= j ? a[n - j] : a[0]);
    ASSERT_NEAR(out[0][n], want, 1e-12) << n;
  }
  EXPECT_EQ(driver.outputLatency(), 0);
}

TEST_F(FilterFIR, ChannelsPassThroughWithTheInputLatencyWhenNothingIsBuilt) {
  struct Case {
    const char* what;
    double index;
  };
  // Index 0 is the bypass generator; index 2 a serial pair of FIR generators, two
  // coefficient stages that are not combined; index 5 selects no generator.
  const Case cases[] = {{"bypass", 0.0}, {"two stages", 2.0}, {"no generator", 5.0}};
  const std::vector<double> a = whiteNoise(3000, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rendered r = renderFIR("shared::audio.firMain", 44100.0, {{"index", c.index}}, {a}, 512);
    EXPECT_EQ(r.latency, int32_t(kTestLatency));
    const std::vector<double> want = delayed(a, int32_t(kTestLatency));
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(r.out[0][i], want[i]) << i;
  }
}

TEST_F(FilterFIR, FixedRateDesignsAt44100WhateverTheModuleRate) {
  const std::vector<double> a(1024, 0.0);
  const Rendered fixed = renderFIR("shared::audio.firMain", 48000.0, {{"fixsr", 1.0}}, {a}, 512);
  const Rendered own = renderFIR("shared::audio.firMain", 48000.0, {{"fixsr", 0.0}}, {a}, 512);
  EXPECT_EQ(fixed.taps, 661u);  // 44100^2 / 8 * 0.015 / 11025 = 330.75: M 330
  EXPECT_EQ(own.taps, 783u);    // 48000^2 / 8 * 0.015 / 11025 = 391.8: M 391
  EXPECT_EQ(fixed.latency, int32_t(kTestLatency + 330 + 128));
  EXPECT_EQ(own.latency, int32_t(kTestLatency + 391 + 128));
}

TEST_F(FilterFIR, ConstantInputGivesConstantOutputFromTheFirstSample) {
  uint32_t delay = 0;
  const std::vector<double> h = designTaps(0.002, 8000.0, 8.0, 44100.0, &delay);
  long double sum = 0.0L;
  for (double v : h) sum += v;
  CMap<CString, int32_t> names;
  names.findOrInsert(CString("length"))->value = 0;
  names.findOrInsert(CString("freq"))->value = 1;
  names.findOrInsert(CString("beta"))->value = 2;
  CAudioFilterGenArray array;
  CAudioFilterFIRLPGen gen;
  array.setItem(0, &gen);
  for (uint8_t zero : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(zero));
    CFIRBuildRequest r;
    r.array = &array;
    r.valueCount = 3;
    r.filterCount = 1;
    r.filters[0] = {0, 44100.0, {0.002, 8000.0, 8.0}};
    r.zeroLatency = zero;
    r.latencyOrder = 6;
    r.channels = 1;
    CFIRFilterSet* set = CFIRFilterSet::build(r, names);
    ASSERT_TRUE(set->filters(0));
    std::vector<double> y(300, 0.0);
    for (double x0 : {0.75, -0.5}) {
      const std::vector<double> x(300, x0);
      set->process(0, x.data(), y.data(), 300, 0);
      for (double v : y) ASSERT_NEAR(v, x0 * double(sum), 1e-13);
      set->reset();  // a reset starts again from the next first sample
    }
    poolDelete(set);
  }
}

TEST_F(FilterFIR, MeasuredResponseMatchesTheTapsDelayedByTheLatency) {
  constexpr int32_t kM = 2048, kFrames = 8192;
  uint32_t delay = 0;
  const std::vector<double> h = designTaps(0.015, 11025.0, 18.0, 44100.0, &delay);
  for (int32_t bin : {7, 200, 480, 512, 530, 800}) {
    SCOPED_TRACE(bin);
    const double w = 2.0 * M_PI * bin / kM;
    const Rendered r =
        renderFIR("shared::audio.firMain", 44100.0, {}, {binCosine(bin, kM, kFrames)}, 512);
    std::complex<double> want(0.0, 0.0);
    for (size_t k = 0; k < h.size(); ++k) want += h[k] * std::polar(1.0, -w * double(k));
    want *= std::polar(1.0, -w * double(kTestLatency + 128));
    EXPECT_LT(std::abs(measuredResponse(r.out[0], w, kM) - want), 1e-9);
  }
}

TEST_F(FilterFIR, RebuildsRunOnTheBuilderAndTheRenderThreadSwapsTheResultIn) {
  BuilderByHand scope;
  GraphDriver driver;
  driver.env()->sampleRate = 44100.0;
  ASSERT_EQ(driver.build("shared::audio.firMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  const std::vector<double> a = whiteNoise(512, 11);
  ProcessTestAccess::render(driver, {a}, 512);
  CModFilterFIRModule* m = firModule(driver);
  ASSERT_NE(m, nullptr);
  // Nothing built on the render thread: the channel passes through meanwhile.
  EXPECT_TRUE(m->buildPending());
  EXPECT_EQ(m->filterSet(), nullptr);
  EXPECT_EQ(driver.outputLatency(), int32_t(kTestLatency));

  // A change while the build runs is posted again once the running build is taken.
  ProcessTestAccess::setParam(driver, "plugin.modMain.length", 0.01);
  ProcessTestAccess::render(driver, {a}, 512);
  EXPECT_EQ(scope.builder.runPending(), 1);
  ProcessTestAccess::render(driver, {a}, 512);
  ASSERT_NE(m->filterSet(), nullptr);
  EXPECT_EQ(m->filterSet()->taps(), 661u);
  EXPECT_TRUE(m->buildPending());
  // The new latency is announced with the next block.
  ProcessTestAccess::render(driver, {a}, 512);
  EXPECT_EQ(driver.outputLatency(), int32_t(kTestLatency + 330 + 128));

  EXPECT_EQ(scope.builder.runPending(), 1);
  ProcessTestAccess::render(driver, {a}, 512);
  ProcessTestAccess::render(driver, {a}, 512);
  EXPECT_FALSE(m->buildPending());
  ASSERT_NE(m->filterSet(), nullptr);
  // 44100^2 / 8 * 0.01 / 11025 = 220.5: M 220.
  EXPECT_EQ(m->filterSet()->taps(), 441u);
  EXPECT_EQ(driver.outputLatency(), int32_t(kTestLatency + 220 + 128));
}

TEST_F(FilterFIR, AModuleGoneWhileItsBuildRunsLeavesTheResultToTheBuilder) {
  BuilderByHand scope;
  {
    GraphDriver driver;
    driver.env()->sampleRate = 44100.0;
    ASSERT_EQ(driver.build("shared::audio.firMain"), nullptr);
    ASSERT_EQ(driver.setInputFormat(2), nullptr);
    ProcessTestAccess::render(driver, {whiteNoise(64, 1), whiteNoise(64, 2)}, 64);
    ASSERT_TRUE(firModule(driver)->buildPending());
  }
  // The builder frees the abandoned slot and its set (the sanitizer build checks it).
  EXPECT_EQ(scope.builder.runPending(), 1);
  EXPECT_EQ(scope.builder.runPending(), 0);
}

}  // namespace
}  // namespace zun::test
