// IIR filter module: pass-through, stage states, the biquad glide inside the module, an
// index change, and the frequency response of every recursive generator measured through
// the module against the analytic response of its coefficients.

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "CAudioFilterGenObjects.h"
#include "CAudioProcess.h"
#include "CModFilterIIR.h"
#include "support/ProcessTestSupport.h"
#include "support/ResponseMeasure.h"

namespace zun::test {
namespace {

class FilterIIR : public ProcessTest {
protected:
  struct Run {
    std::vector<double> out;
    CModFilterIIRModule* module = nullptr;
  };

  static CModFilterIIRModule* iirModule(GraphDriver& driver) {
    auto* main = dynamic_cast<CAudioProcess*>(driver.main());
    CAudioProcessChild* c = main ? main->findChildRecord(CString("iir")) : nullptr;
    auto* t = c ? dynamic_cast<CAudioProcessTerminalBase*>(c->process) : nullptr;
    if (!t || t->unitCount() < 1) return nullptr;
    return dynamic_cast<CModFilterIIRModule*>(t->unit(0)->current);
  }

  static const CAudioFilterGen* generator(const char* array, int32_t index) {
    auto* a = dynamic_cast<CAudioFilterGenArrayObject*>(
        s_shared->findObject(CString((std::string("audio.fltarray.") + array).c_str())));
    return a ? a->array().getGen(index) : nullptr;
  }

  // The chain a generator appends for freq, gain, bw at rate (no kernel sets).
  static void designChain(CAudioFilterChain& chain, const CAudioFilterGen* gen, double freq,
                          double gain, double bw, double rate) {
    CMap<CString, int32_t> names;
    names.findOrInsert(CString("freq"))->value = 0;
    names.findOrInsert(CString("gain"))->value = 1;
    names.findOrInsert(CString("bw"))->value = 2;
    const double v[3] = {freq, gain, bw};
    CAudioFilterValues values{3, v};
    CAudioFilterParams params;
    params.names = &names;
    params.values = &values;
    gen->appendStages(&chain, &params, nullptr, rate);
  }
};

// Direct-form difference equation of one biquad (b0 b1 b2 a1 a2) from zero state.
std::vector<double> biquad(const std::vector<double>& x, const double c[5]) {
  std::vector<double> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    const double v = c[0] * x[n] + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
    x2 = x1, x1 = x[n], y2 = y1, y1 = v;
    y[n] = v;
  }
  return y;
}

TEST_F(FilterIIR, BypassIndexPassesTheBlockOnUnchanged) {
  GraphDriver driver;
  ASSERT_EQ(driver.build("shared::audio.iirMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  setParam(driver, "plugin.modMain.index", 0.0);
  const std::vector<double> x = whiteNoise(1500, 2);
  const auto out = render(driver, {x}, 512);
  EXPECT_EQ(iirModule(driver)->stageStateCount(), 0);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(out[0][i], x[i]) << i;
}

TEST_F(FilterIIR, SerialGeneratorRunsTwoStageStatesInSeries) {
  GraphDriver driver;
  ASSERT_EQ(driver.build("shared::audio.lp1Main"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  setParam(driver, "plugin.modMain.index", 2.0);
  render(driver, {whiteNoise(512, 3)}, 512);
  EXPECT_EQ(iirModule(driver)->stageStateCount(), 2);
}

TEST_F(FilterIIR, FrequencyChangeGlidesOverTheBiquadCrossfade) {
  struct Case {
    double rate;
    int32_t length;  // round(0.025 fs)
  };
  for (const Case& c : {Case{44100.0, 1103}, Case{48000.0, 1200}}) {
    SCOPED_TRACE(c.rate);
    GraphDriver driver;
    driver.env()->sampleRate = c.rate;
    ASSERT_EQ(driver.build("shared::audio.iirMain"), nullptr);
    ASSERT_EQ(driver.setInputFormat(1), nullptr);
    const int32_t change = 1024, frames = 4096;
    const std::vector<double> x = whiteNoise(frames, 9);
    std::vector<double> y;
    const std::vector<double> head(x.begin(), x.begin() + change);
    const std::vector<double> tail(x.begin() + change, x.end());
    y = render(driver, {head}, 256)[0];
    setParam(driver, "plugin.modMain.freq", 3000.0);
    const std::vector<double> y2 = render(driver, {tail}, 256)[0];
    y.insert(y.end(), y2.begin(), y2.end());
    EXPECT_EQ(iirModule(driver)->stageStateCount(), 1);

    const CAudioFilterGen* lp = generator("std", 4);
    ASSERT_NE(lp, nullptr);
    CAudioFilterChain oldChain, newChain;
    designChain(oldChain, lp, 1000.0, 2.0, 1.0, c.rate);
    designChain(newChain, lp, 3000.0, 2.0, 1.0, c.rate);
    double co[5], cn[5];
    for (int i = 0; i < 3; ++i) co[i] = oldChain.stages[0]->b[i], cn[i] = newChain.stages[0]->b[i];
    for (int i = 0; i < 2; ++i)
      co[3 + i] = oldChain.stages[0]->a[i], cn[3 + i] = newChain.stages[0]->a[i];
    const std::vector<double> old = biquad(x, co);
    // Up to the change, and at its first sample, the old filter's output.
    for (int32_t n = 0; n <= change; ++n) ASSERT_NEAR(y[size_t(n)], old[size_t(n)], 1e-12) << n;
    // Residual of the new difference equation: zero once the crossfade is over, not yet
    // just before its end.
    auto residual = [&](int32_t n) {
      return std::fabs(y[size_t(n)] -
                       (cn[0] * x[size_t(n)] + cn[1] * x[size_t(n - 1)] + cn[2] * x[size_t(n - 2)] -
                        cn[3] * y[size_t(n - 1)] - cn[4] * y[size_t(n - 2)]));
    };
    const int32_t end = change + c.length;
    for (int32_t n = end + 2; n < frames; ++n) ASSERT_LT(residual(n), 1e-12) << n;
    EXPECT_GT(residual(end - 20), 1e-9);
    EXPECT_GT(residual(change + c.length / 2), 1e-6);
  }
}

// The channels of one filter run together (two per vector step, four as two such pairs
// interleaved, the single-channel kernels while a stage glides): each channel's output is,
// bit for bit, that of a mono render, over a frequency change and in blocks of an odd length.
// Two first-order stages and one biquad.
TEST_F(FilterIIR, StereoFourAndSixChannelsGiveTheBitsOfMonoRenders) {
  const struct {
    const char* graph;
    double index;
  } cases[] = {{"shared::audio.lp1Main", 2.0},
               {"shared::audio.iirMain", 4.0},
               {"shared::audio.hbfMain", 0.0},
               {"shared::audio.hbfMain", 1.0}};
  const std::vector<double> left = whiteNoise(3000, 21), right = whiteNoise(3000, 22);
  const std::vector<double> third = whiteNoise(3000, 23), fourth = whiteNoise(3000, 24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph);
    auto renderAll = [&](std::vector<std::vector<double>> in) {
      GraphDriver driver;
      EXPECT_EQ(driver.build(c.graph), nullptr);
      EXPECT_EQ(driver.setInputFormat(uint32_t(in.size())), nullptr);
      setParam(driver, "plugin.modMain.index", c.index);
      std::vector<std::vector<double>> head, tail;
      for (const auto& x : in) {
        head.emplace_back(x.begin(), x.begin() + 1000);
        tail.emplace_back(x.begin() + 1000, x.end());
      }
      auto y = render(driver, head, 77);
      setParam(driver, "plugin.modMain.freq", 3000.0);
      const auto y2 = render(driver, tail, 77);
      for (size_t k = 0; k < y.size(); ++k) y[k].insert(y[k].end(), y2[k].begin(), y2[k].end());
      return y;
    };
    const auto stereo = renderAll({left, right});
    ASSERT_EQ(stereo.size(), 2u);
    EXPECT_EQ(stereo[0], renderAll({left})[0]);
    EXPECT_EQ(stereo[1], renderAll({right})[0]);
    EXPECT_NE(stereo[0], stereo[1]);
    // Four channels run as one group (two pairs of lanes, interleaved).
    const auto four = renderAll({left, right, third, fourth});
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], stereo[0]);
    EXPECT_EQ(four[1], stereo[1]);
    EXPECT_EQ(four[2], renderAll({third})[0]);
    EXPECT_EQ(four[3], renderAll({fourth})[0]);
    // Six channels run as one group (three pairs of lanes, interleaved).
    const std::vector<double> fifth = whiteNoise(3000, 25), sixth = whiteNoise(3000, 26);
    const auto six = renderAll({left, right, third, fourth, fifth, sixth});
    ASSERT_EQ(six.size(), 6u);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(six[k], four[k]) << k;
    EXPECT_EQ(six[4], renderAll({fifth})[0]);
    EXPECT_EQ(six[5], renderAll({sixth})[0]);
  }
}

TEST_F(FilterIIR, IndexChangeStartsTheNewStageFromZeroMemory) {
  GraphDriver driver;
  ASSERT_EQ(driver.build("shared::audio.iirMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  const std::vector<double> x = whiteNoise(2048, 4);
  const std::vector<double> head(x.begin(), x.begin() + 1024), tail(x.begin() + 1024, x.end());
  render(driver, {head}, 512);
  setParam(driver, "plugin.modMain.index", 2.0);  // low shelf
  const std::vector<double> y = render(driver, {tail}, 512)[0];
  EXPECT_EQ(iirModule(driver)->currentIndex(), 2);
  EXPECT_EQ(iirModule(driver)->stageStateCount(), 1);
  CAudioFilterChain chain;
  designChain(chain, generator("std", 2), 1000.0, 2.0, 1.0, 44100.0);
  double c[5] = {chain.stages[0]->b[0], chain.stages[0]->b[1], chain.stages[0]->b[2],
                 chain.stages[0]->a[0], chain.stages[0]->a[1]};
  const std::vector<double> want = biquad(tail, c);
  for (size_t n = 0; n < tail.size(); ++n) ASSERT_NEAR(y[n], want[n], 1e-12) << n;
}

TEST_F(FilterIIR, MeasuredResponseMatchesTheCoefficients) {
  struct Case {
    const char* def;
    const char* array;
    int32_t index;
  };
  const Case cases[] = {
      {"shared::audio.iirMain", "std", 1},  // Nyquist-matched peak
      {"shared::audio.iirMain", "std", 2},  // low shelf
      {"shared::audio.iirMain", "std", 3},  // high shelf
      {"shared::audio.iirMain", "std", 4},  // low-pass
      {"shared::audio.iirMain", "std", 5},  // high-pass
      {"shared::audio.lp1Main", "lp1", 1},  // first-order low-pass
      {"shared::audio.lp1Main", "lp1", 2},  // two first-order low-passes, adjusted
  };
  constexpr int32_t kM = 2048, kFrames = 8192;
  for (const Case& c : cases) {
    CAudioFilterChain chain;
    designChain(chain, generator(c.array, c.index), 1000.0, 2.0, 1.0, 44100.0);
    ASSERT_FALSE(chain.stages.isEmpty());
    for (int32_t bin : {3, 20, 46, 100, 300, 700, 1000}) {
      SCOPED_TRACE(testing::Message() << c.array << " " << c.index << " bin " << bin);
      GraphDriver driver;
      ASSERT_EQ(driver.build(c.def), nullptr);
      ASSERT_EQ(driver.setInputFormat(1), nullptr);
      setParam(driver, "plugin.modMain.index", double(c.index));
      const double w = 2.0 * M_PI * bin / kM;
      const std::vector<double> y = render(driver, {binCosine(bin, kM, kFrames)}, 512)[0];
      const std::complex<double> want = chainResponse(chain, w);
      EXPECT_LT(std::abs(measuredResponse(y, w, kM) - want), 1e-9 * std::max(1.0, std::abs(want)));
    }
  }
}

// 0.5 (A(z^2) + z^-1 B(z^2)) with A, B products of (c + z^-2) / (1 + c z^-2).
std::complex<double> halfBandResponse(const CAudioFilterStage& s, double w) {
  const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
  std::complex<double> a(1.0, 0.0), b(1.0, 0.0);
  for (int32_t k = 0; k < s.b.count(); ++k) a *= (s.b[k] + z2) / (1.0 + s.b[k] * z2);
  for (int32_t k = 0; k < s.a.count(); ++k) b *= (s.a[k] + z2) / (1.0 + s.a[k] * z2);
  return 0.5 * (a + std::polar(1.0, -w) * b);
}

TEST_F(FilterIIR, MeasuredHalfBandResponseMatchesTheAllpassPair) {
  constexpr int32_t kM = 2048, kFrames = 16384;
  for (int32_t index : {0, 1}) {
    CAudioFilterChain chain;
    designChain(chain, generator("hbf-oversample", index), 1000.0, 2.0, 1.0, 44100.0);
    ASSERT_EQ(chain.stages.count(), 1);
    for (int32_t bin : {5, 100, 400, 500, 520, 600, 900}) {
      SCOPED_TRACE(testing::Message() << "hbf " << index << " bin " << bin);
      GraphDriver driver;
      ASSERT_EQ(driver.build("shared::audio.hbfMain"), nullptr);
      ASSERT_EQ(driver.setInputFormat(1), nullptr);
      setParam(driver, "plugin.modMain.index", double(index));
      const double w = 2.0 * M_PI * bin / kM;
      const std::vector<double> y = render(driver, {binCosine(bin, kM, kFrames)}, 512)[0];
      const std::complex<double> want = halfBandResponse(*chain.stages[0], w);
      EXPECT_LT(std::abs(measuredResponse(y, w, kM) - want), 1e-9);
    }
  }
}

}  // namespace
}  // namespace zun::test
