#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "CAudioFilterFIRLPGen.h"
#include "CFFTConvolver.h"
#include "support/FilterResponse.h"

namespace zun {
namespace {

using test::CParamSet;
using test::kPi;

// I0(x) = sum over k of ((x/2)^k / k!)^2, summed until the terms vanish.
long double besselSeries(long double x) {
  long double term = 1.0L, sum = 1.0L;
  for (int k = 1; k < 2000; ++k) {
    term *= (x / 2) / k;
    const long double t2 = term * term;
    sum += t2;
    if (t2 < sum * 1e-22L) break;
  }
  return sum;
}

TEST(BesselI0, PolynomialApproximationAgainstTheSeries) {
  // Abramowitz and Stegun give |error| < 1.6e-7 below 3.75 (I0 >= 1 there) and a
  // relative error below 1.9e-7 / 0.3989 above: 5e-7 relative bounds both.
  double worst = 0.0;
  for (double x = 0.0; x <= 700.0; x += (x < 10 ? 0.01 : 0.5)) {
    const long double ref = besselSeries(x);
    const double rel = double(std::fabs((long double)besselI0(x) - ref) / ref);
    worst = std::max(worst, rel);
    ASSERT_LT(rel, 5e-7) << x;
    EXPECT_EQ(besselI0(-x), besselI0(x));
  }
  EXPECT_GT(worst, 1e-9);  // it is the approximation, not the series itself
  EXPECT_EQ(besselI0(0.0), 1.0);
}

struct CDesigned {
  CAudioFilterChain chain;
  std::vector<double> taps() const {
    return chain.stages.isEmpty()
               ? std::vector<double>{}
               : std::vector<double>(chain.stages[0]->b.begin(), chain.stages[0]->b.end());
  }
};

void design(CDesigned& d, double rate, double length, double freq, double beta) {
  CParamSet set{{"length", length}, {"freq", freq}, {"beta", beta}};
  CAudioFilterFIRLPGen().appendStages(&d.chain, set.get(), nullptr, rate);
}

TEST(FirLowPassGen, SizesFollowTheHalfLength) {
  const struct {
    double rate, length, freq;
    int32_t taps;
    uint32_t latency;
  } cases[] = {
      {44100, 0.015, 11025, 661, 330},   // M_r = 330.75
      {88200, 0.015, 22050, 1323, 661},  // both doubled: M_r doubles
      {44100, 0.0001, 11025, 5, 2},      // M_r = 2.205
      {44100, 0.00001, 11025, 1, 0},     // M_r below 1: the centre tap alone
      {44100, 0.0, 11025, 1, 0},
  };
  for (const auto& c : cases) {
    CDesigned d;
    design(d, c.rate, c.length, c.freq, 8.0);
    ASSERT_EQ(d.chain.stages.count(), 1);
    EXPECT_EQ(d.chain.stages[0]->kernelSet, nullptr);
    EXPECT_EQ(d.chain.stages[0]->a.count(), 0);
    EXPECT_EQ(int32_t(d.taps().size()), c.taps) << c.rate << " " << c.length;
    EXPECT_EQ(d.chain.latency, c.latency);
  }
  CDesigned single;
  design(single, 44100, 0.00001, 11025, 8.0);
  EXPECT_NEAR(single.taps()[0], 2.0 * 11025 / 44100, 1e-15);
  // Two generators in one chain add both half-lengths.
  CDesigned twice;
  design(twice, 44100, 0.015, 11025, 8.0);
  design(twice, 44100, 0.015, 11025, 8.0);
  EXPECT_EQ(twice.chain.latency, 660u);
  EXPECT_EQ(twice.chain.stages.count(), 2);
}

TEST(FirLowPassGen, UnusableParametersDesignNothing) {
  const struct {
    double length, freq;
  } cases[] = {
      {1e6, 11025},     // half-length far beyond the bound (would overflow 32 bits)
      {100.0, 1.0},     // likewise
      {-0.015, 11025},  // negative length
      {0.015, 0.0},     // infinite half-length
      {0.015, -5.0},   {NAN, 11025},
  };
  for (const auto& c : cases) {
    CDesigned d;
    d.chain.latency = 7;
    design(d, 44100, c.length, c.freq, 8.0);
    EXPECT_EQ(d.chain.stages.count(), 0) << c.length << " " << c.freq;
    EXPECT_EQ(d.chain.latency, 7u);
  }
  CDesigned missing;
  CParamSet set{{"length", 0.015}, {"freq", 11025.0}};
  CAudioFilterFIRLPGen().appendStages(&missing.chain, set.get(), nullptr, 44100);
  EXPECT_EQ(missing.chain.stages.count(), 0);
}

TEST(FirLowPassGen, TapsAreTheKaiserWindowedSinc) {
  for (double beta : {0.5, 1.0, 5.0, 8.0, 20.0, 350.0, 1000.0}) {
    CDesigned d;
    const double rate = 44100, freq = 11025, length = 0.015;
    design(d, rate, length, freq, beta);
    const std::vector<double> h = d.taps();
    ASSERT_EQ(h.size(), 661u);
    const double Mr = rate * rate * 0.125 * length / freq;
    const double b = std::min(std::max(beta, 1.0), 350.0);
    const double w = 2 * kPi * freq / rate;
    const long double i0b = besselSeries(b);
    double peak = 0.0;
    for (double v : h) peak = std::max(peak, std::fabs(v));
    for (int k = -330; k <= 330; ++k) {
      const double t = k / Mr;
      const double window = double(besselSeries(b * std::sqrt(1 - t * t)) / i0b);
      const double ideal = k == 0 ? w / kPi : std::sin(k * w) / (kPi * k);
      // The window's polynomial I0 differs from the series by 5e-7 relative.
      ASSERT_NEAR(h[size_t(330 + k)], ideal * window, 2e-6 * peak) << beta << " " << k;
      ASSERT_EQ(h[size_t(330 + k)], h[size_t(330 - k)]);  // exactly symmetric
    }
    // Beta is held to 1 .. 350.
    if (beta == 0.5 || beta == 1000.0) {
      CDesigned held;
      design(held, rate, length, freq, beta == 0.5 ? 1.0 : 350.0);
      EXPECT_EQ(held.taps(), h);
    }
  }
}

TEST(FirLowPassGen, ResponseThroughTheConvolverIsTheTapsResponse) {
  CDesigned d;
  design(d, 44100, 0.015, 11025, 8.0);
  const std::vector<double> h = d.taps();
  double sum = 0.0;
  for (double v : h) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-3);  // unity gain at 0 Hz
  // Low-pass at a quarter of the rate: pass below, -6 dB at the cut-off, stop above.
  EXPECT_NEAR(std::abs(test::firResponse(h.data(), h.size(), 2 * kPi * 1000 / 44100)), 1.0, 1e-3);
  EXPECT_NEAR(std::abs(test::firResponse(h.data(), h.size(), kPi / 2)), 0.5, 1e-2);
  EXPECT_LT(std::abs(test::firResponse(h.data(), h.size(), 2 * kPi * 13000 / 44100)), 1e-3);

  // White noise through the convolver at a first block of 128, as the filter module
  // runs it: the spectrum ratio of output and input equals the taps' response.
  CFFTConvolver conv;
  ASSERT_EQ(conv.init(&CPooledSampleBuffers::shared(), 128, h.data(), uint32_t(h.size())), nullptr);
  const size_t n = 32768, settle = 2048;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(n + settle), y(n + settle);
  for (double& v : x) v = dist(rng);
  conv.processAll(x.data(), y.data(), int32_t(x.size()));
  // Periodic view: the output over [settle, settle + n) is the convolution of the input
  // delayed by 128; compare DFT bins of the exactly filtered input against it.
  // Output sample settle + k comes from the filtered input ending at settle + k - 128.
  const std::vector<long double> filtered = test::firFiltered(h, x, settle - 128, n);
  for (int bin : {100, 3000, 8000, 8192, 9000, 14000}) {
    const double w = 2 * kPi * bin / n;
    std::complex<long double> X = 0, Y = 0;
    for (size_t k = 0; k < n; ++k) {
      const std::complex<long double> e = std::polar(1.0L, (long double)(-w) * k);
      Y += (long double)y[settle + k] * e;
      X += filtered[k] * e;
    }
    EXPECT_LT(double(std::abs(Y - X) / (std::abs(X) + 1)), 1e-11) << bin;
  }
}

}  // namespace
}  // namespace zun
