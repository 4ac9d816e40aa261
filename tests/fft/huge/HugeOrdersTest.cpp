// The real FFT at orders 22 to 28 in every variant: order 22, the orders whose rows are split
// again (variants 0 and 1 from 24, variants 2 and 3 from 26, variant 4 from 27) and the
// largest transforms the setup accepts. Each case needs up to about 7 GiB and runs only
// with ZUN_FFT_HUGE=1 in the environment.

#include "setup/FftSpecSizes.h"
#include "Fft.h"
#include "support/DirectDft.h"
#include "support/SelectVariant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace zun {
namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;

// cos(2 pi k / N) for k = 0 .. N/4 in long double, so that one bin of the direct DFT
// costs N table reads instead of N sines.
class CQuarterCosines {
public:
  explicit CQuarterCosines(std::int64_t n) : m_n(n), m_cos(static_cast<std::size_t>(n / 4 + 1)) {
    const std::int64_t q = n / 4;
    for (std::int64_t k = 0; k <= q / 2; ++k) {
      const long double a = kTwoPi * static_cast<long double>(k) / static_cast<long double>(n);
      m_cos[static_cast<std::size_t>(k)] = std::cos(a);
      m_cos[static_cast<std::size_t>(q - k)] = std::sin(a);
    }
  }
  // cos and sin of 2 pi a / N for any a in 0 .. N-1.
  void at(std::int64_t a, long double& c, long double& s) const {
    const std::int64_t q = m_n / 4, r = a % q;
    const long double cr = m_cos[static_cast<std::size_t>(r)];
    const long double sr = m_cos[static_cast<std::size_t>(q - r)];
    switch (a / q) {
      case 0:
        c = cr, s = sr;
        break;
      case 1:
        c = -sr, s = cr;
        break;
      case 2:
        c = -cr, s = -sr;
        break;
      default:
        c = sr, s = -cr;
        break;
    }
  }

private:
  std::int64_t m_n;
  std::vector<long double> m_cos;
};

// Bin k of the real DFT of x by direct summation in long double.
void directBin(const double* x, std::int64_t n, std::int64_t k, const CQuarterCosines& t,
               long double& re, long double& im) {
  re = im = 0;
  std::int64_t a = 0;
  for (std::int64_t j = 0; j < n; ++j, a = (a + k) & (n - 1)) {
    long double c, s;
    t.at(a, c, s);
    re += x[j] * c;
    im -= x[j] * s;
  }
}

// Caller memory of one setup, released as soon as possible (the initialisation buffer
// right after the setup is built).
struct CHugeSpec {
  std::unique_ptr<std::uint8_t[]> mem, work;
  CFFTSpec* spec = nullptr;
  CHugeSpec(std::int32_t order, std::int32_t flag) {
    std::uint32_t specBytes = 0, initBytes = 0;
    std::int32_t workBytes = 0;
    EXPECT_EQ(fftGetSizes(order, flag, 1, &specBytes, &initBytes, &workBytes), statusOk);
    mem.reset(new std::uint8_t[specBytes]);
    work.reset(new std::uint8_t[static_cast<std::size_t>(workBytes)]);
    std::unique_ptr<std::uint8_t[]> init(new std::uint8_t[initBytes]);
    EXPECT_EQ(fftInitSpec(&spec, order, flag, 1, mem.get(), init.get()), statusOk);
    // The last table (two-level recombination: 512 + N/2048 complex values) ends inside
    // the reported size.
    const std::size_t recombBytes = 16 * (512 + (std::size_t(1) << order) / 2048);
    EXPECT_LE(reinterpret_cast<std::uint8_t*>(spec->recombInvTable) + recombBytes,
              mem.get() + specBytes);
  }
};

class HugeOrdersTest : public ::testing::TestWithParam<std::tuple<int, std::int32_t>> {
protected:
  void SetUp() override {
    const char* on = std::getenv("ZUN_FFT_HUGE");
    if (!on || std::strcmp(on, "1") != 0) GTEST_SKIP() << "set ZUN_FFT_HUGE=1 to run";
    if (std::get<0>(GetParam()) >= (__builtin_cpu_supports("avx") ? 5 : 4))
      GTEST_SKIP() << "no AVX on this processor";
    test::selectVariant(std::get<0>(GetParam()));
  }
  void TearDown() override { cpuSetIdProvider(nullptr); }
};

// Forward bins against the direct DFT (tolerance 1e-15 (log2 N + 1) max|X|), the
// unscaled round trip against N x, and in place against out of place, bit for bit.
TEST_P(HugeOrdersTest, ForwardBinsAndRoundTrip) {
  const std::int32_t order = std::get<1>(GetParam());
  const std::int64_t n = std::int64_t(1) << order;
  const std::vector<double> x = test::randomSignal(n, 900 + order);
  CHugeSpec h(order, 8);
  ASSERT_NE(h.spec, nullptr);

  std::vector<double> y(static_cast<std::size_t>(n));
  ASSERT_EQ(fftForwardReal(x.data(), y.data(), h.spec, h.work.get()), statusOk);
  long double largest = 0;
  for (double v : y) largest = std::max(largest, std::fabs(static_cast<long double>(v)));
  const double tol = test::fftTolerance(n, largest);
  {
    const CQuarterCosines table(n);
    const std::int64_t bins[] = {0, 1, 2, 3, n / 8 + 5, n / 4 - 1, n / 4, n / 3, n / 2 - 1, n / 2};
    for (std::int64_t k : bins) {
      long double re, im;
      directBin(x.data(), n, k, table, re, im);
      SCOPED_TRACE(k);
      if (k == 0) {
        EXPECT_LE(std::fabs(y[0] - re), tol);
      } else if (k == n / 2) {
        EXPECT_LE(std::fabs(y[1] - re), tol);
      } else {
        EXPECT_LE(std::fabs(y[static_cast<std::size_t>(2 * k)] - re), tol);
        EXPECT_LE(std::fabs(y[static_cast<std::size_t>(2 * k + 1)] - im), tol);
      }
    }
  }

  std::vector<double> z = x;
  ASSERT_EQ(fftForwardReal(z.data(), z.data(), h.spec, h.work.get()), statusOk);
  EXPECT_EQ(std::memcmp(z.data(), y.data(), y.size() * 8), 0) << "in place";
  y.clear();
  y.shrink_to_fit();
  ASSERT_EQ(fftInverseReal(z.data(), z.data(), h.spec, h.work.get()), statusOk);
  long double worst = 0;
  const long double bigN = static_cast<long double>(n);
  for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(z[i] - bigN * x[i]));
  EXPECT_LE(worst, test::fftTolerance(n, bigN) * 4);
}

INSTANTIATE_TEST_SUITE_P(VariantsAndOrders, HugeOrdersTest,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Range(22, 29)));

}  // namespace
}  // namespace zun
