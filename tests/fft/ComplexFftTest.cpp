// The complex FFT of the middle orders in every variant, against a long-double DFT.
// Tolerance: 1e-15 * (log2 n + 1) * max|X| (fftTolerance). Paths that must give the
// same bits (in place, out of place, aligned or not) are compared with memcmp.

#include "transforms/FftComplex.h"
#include "setup/FftTables.h"
#include "support/DirectDft.h"
#include "support/VariantParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using ComplexFn = void (*)(const double*, double*, std::int32_t, const double*,
                           const std::uint32_t*, double*);

struct CVariantFns {
  int variant;
  ComplexFn forward;
  ComplexFn inverse;
  int minOrder;  // log2 n
  int maxOrder;
};

const CVariantFns variants[] = {
    {0, v0::fftComplexForward, v0::fftComplexInverse, 3, 14},
    {1, v1::fftComplexForward, v1::fftComplexInverse, 3, 14},
    {2, v2::fftComplexForward, v2::fftComplexInverse, 3, 16},
    {3, v3::fftComplexForward, v3::fftComplexInverse, 3, 16},
    {4, v4::fftComplexForward, v4::fftComplexInverse, 4, 17},
};

bool variantRuns(int variant) {
  return variant < test::runnableVariants();
}

// A block of doubles whose start lies `offset` bytes past a 64-byte boundary.
class CBuffer {
public:
  CBuffer(std::size_t doubles, std::size_t offset,
          double fill = std::numeric_limits<double>::quiet_NaN())
      : mStore(new std::uint8_t[doubles * 8 + offset + 64]), mSize(doubles) {
    // Left uninitialised: every double of the block is filled just below.
    auto at = reinterpret_cast<std::uintptr_t>(mStore.get());
    at = ((at + 63) & ~std::uintptr_t{63}) + offset;
    mData = reinterpret_cast<double*>(at);
    for (std::size_t i = 0; i < doubles; ++i) mData[i] = fill;
  }
  double* data() { return mData; }
  std::size_t size() const { return mSize; }

private:
  std::unique_ptr<std::uint8_t[]> mStore;
  double* mData;
  std::size_t mSize;
};

// The start and twiddle tables a transform setup holds for order m, made by the
// library's builders. The memory is filled with NaN first, so that a transform reading
// a slot the builder did not write shows up in the result.
struct CTables {
  CBuffer memory;
  std::uint32_t* starts = nullptr;
  double* twiddles = nullptr;

  CTables(int variant, int m)
      : memory((std::size_t{1} << m) * 2 + (std::size_t{1} << m) / 4 + 64, 0) {
    if (m < 4) return;  // n = 8 uses no tables
    starts = reinterpret_cast<std::uint32_t*>(memory.data());
    twiddles = reinterpret_cast<double*>(fftMakeBitRevTable(m, starts));
    const double* sine = fftSineTable10;
    std::int32_t sineOrder = fftSineTable10Order;
    CBuffer sineTable(m > 10 ? (std::size_t{1} << m) / 4 + 1 : 1, 0);
    if (m > 10) {
      fftMakeSineTable(m, sineTable.data());
      sine = sineTable.data();
      sineOrder = m;
    }
    fftMakeTwiddleTable(variant, m, sine, sineOrder, twiddles);
  }
};

// Complex input (interleaved values) at a given byte offset.
CBuffer makeInput(const std::vector<double>& signal, std::size_t offset) {
  CBuffer in(signal.size(), offset);
  std::memcpy(in.data(), signal.data(), 8 * signal.size());
  return in;
}

// Random complex input of n elements at a given byte offset.
CBuffer makeInput(std::size_t n, std::size_t offset, std::uint32_t seed) {
  return makeInput(test::randomSignal(static_cast<std::int64_t>(2 * n), seed), offset);
}

class ComplexFftVariant : public ::testing::TestWithParam<int> {
protected:
  const CVariantFns& fns() const { return variants[GetParam()]; }
  void SetUp() override {
    if (!variantRuns(GetParam())) GTEST_SKIP() << "no AVX on this processor";
  }
};

// Every served order, both directions, against the reference; then the other buffer
// arrangements must reproduce the out-of-place result bit for bit.
TEST_P(ComplexFftVariant, MatchesDirectDftInEveryLayout) {
  const auto& f = fns();
  for (int m = f.minOrder; m <= f.maxOrder; ++m) {
    const std::size_t n = std::size_t{1} << m;
    CTables tables(f.variant, m);
    for (int inverse = 0; inverse <= 1; ++inverse) {
      SCOPED_TRACE("n = " + std::to_string(n) + (inverse ? " inverse" : " forward"));
      const ComplexFn fn = inverse ? f.inverse : f.forward;
      // One signal for every arrangement below.
      const std::vector<double> original =
          test::randomSignal(static_cast<std::int64_t>(2 * n), static_cast<std::uint32_t>(m * 2 + inverse));
      CBuffer in = makeInput(original, 0);

      // Out of place into an aligned destination: the work area stays untouched.
      CBuffer out(2 * n, 0);
      CBuffer work(2 * n, 0, 12345.0);
      fn(in.data(), out.data(), static_cast<std::int32_t>(n), tables.twiddles, tables.starts,
         work.data());
      EXPECT_EQ(0, std::memcmp(original.data(), in.data(), 16 * n)) << "source modified";
      if (m >= 4) {
        bool untouched = true;
        for (std::size_t i = 0; i < 2 * n; ++i) untouched = untouched && work.data()[i] == 12345.0;
        EXPECT_TRUE(untouched) << "work area used although the destination is aligned";
      }

      // Direct summation for the small sizes, the long-double FFT beyond (fast enough
      // to run under the sanitizers).
      const auto ref = n <= 512
                           ? test::directComplexDft(original.data(), static_cast<std::int64_t>(n),
                                                    inverse ? 1 : -1)
                           : test::longComplexFft(original.data(), static_cast<std::int64_t>(n),
                                                  inverse ? 1 : -1);
      const double tol = test::fftTolerance(static_cast<std::int64_t>(n), test::maxAbs(ref));
      EXPECT_LE(static_cast<double>(test::maxAbsDiff(out.data(), ref)), tol);

      // In place (as the inverse real transform calls it).
      CBuffer inPlace = makeInput(original, 0);
      CBuffer work2(2 * n, 0);
      fn(inPlace.data(), inPlace.data(), static_cast<std::int32_t>(n), tables.twiddles,
         tables.starts, work2.data());
      EXPECT_EQ(0, std::memcmp(out.data(), inPlace.data(), 16 * n)) << "in place differs";

      // Destination 8 and 16 bytes off its alignment, and an unaligned source.
      for (std::size_t offset : {std::size_t{8}, std::size_t{16}}) {
        CBuffer shifted(2 * n, offset);
        CBuffer work3(2 * n, 0);
        fn(in.data(), shifted.data(), static_cast<std::int32_t>(n), tables.twiddles, tables.starts,
           work3.data());
        EXPECT_EQ(0, std::memcmp(out.data(), shifted.data(), 16 * n)) << "dst offset " << offset;
      }
      CBuffer shiftedIn = makeInput(original, 8);
      CBuffer out2(2 * n, 0);
      CBuffer work4(2 * n, 0);
      fn(shiftedIn.data(), out2.data(), static_cast<std::int32_t>(n), tables.twiddles,
         tables.starts, work4.data());
      EXPECT_EQ(0, std::memcmp(out.data(), out2.data(), 16 * n)) << "unaligned source differs";
    }
  }
}

// Forward then inverse gives n times the input; an impulse at 0 gives exactly n ones,
// one at element 1 the unit-circle values.
TEST_P(ComplexFftVariant, RoundTripAndImpulses) {
  const auto& f = fns();
  for (int m = f.minOrder; m <= f.maxOrder; ++m) {
    const std::size_t n = std::size_t{1} << m;
    SCOPED_TRACE("n = " + std::to_string(n));
    CTables tables(f.variant, m);
    CBuffer work(2 * n, 0);

    CBuffer x = makeInput(n, 0, 77u + static_cast<std::uint32_t>(m));
    const std::vector<double> original(x.data(), x.data() + 2 * n);
    f.forward(x.data(), x.data(), static_cast<std::int32_t>(n), tables.twiddles, tables.starts,
              work.data());
    f.inverse(x.data(), x.data(), static_cast<std::int32_t>(n), tables.twiddles, tables.starts,
              work.data());
    double worst = 0.0;
    for (std::size_t i = 0; i < 2 * n; ++i)
      worst = std::max(worst, std::fabs(x.data()[i] - static_cast<double>(n) * original[i]));
    EXPECT_LE(worst,
              2 * test::fftTolerance(static_cast<std::int64_t>(n), static_cast<long double>(n)));

    CBuffer impulse(2 * n, 0, 0.0);
    impulse.data()[0] = 1.0;
    CBuffer out(2 * n, 0);
    f.forward(impulse.data(), out.data(), static_cast<std::int32_t>(n), tables.twiddles,
              tables.starts, work.data());
    bool ones = true;
    for (std::size_t k = 0; k < n; ++k)
      ones = ones && out.data()[2 * k] == 1.0 && out.data()[2 * k + 1] == 0.0;
    EXPECT_TRUE(ones);

    impulse.data()[0] = 0.0;
    impulse.data()[2] = 1.0;
    for (int inverse = 0; inverse <= 1; ++inverse) {
      (inverse ? f.inverse : f.forward)(impulse.data(), out.data(), static_cast<std::int32_t>(n),
                                        tables.twiddles, tables.starts, work.data());
      double err = 0.0;
      for (std::size_t k = 0; k < n; ++k) {
        const long double angle = 2.0L * 3.14159265358979323846264338327950288L * k / n;
        const double wantRe = static_cast<double>(std::cos(angle));
        const double wantIm = static_cast<double>((inverse ? 1 : -1) * std::sin(angle));
        err = std::max({err, std::fabs(out.data()[2 * k] - wantRe),
                        std::fabs(out.data()[2 * k + 1] - wantIm)});
      }
      EXPECT_LE(err, test::fftTolerance(static_cast<std::int64_t>(n), 1.0L))
          << "impulse at 1, inverse " << inverse;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ComplexFftVariant, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// Variants 0 and 1 run the same code; so do 2 and 3.
TEST(ComplexFftSharedCode, PairedVariantsGiveTheSameBits) {
  for (int m : {3, 6, 10, 14}) {
    const std::size_t n = std::size_t{1} << m;
    CBuffer in = makeInput(n, 0, 5u);
    const std::pair<int, int> pairs[] = {{0, 1}, {2, 3}};
    for (const auto& [a, b] : pairs) {
      CTables ta(a, m), tb(b, m);
      CBuffer outA(2 * n, 0), outB(2 * n, 0), work(2 * n, 0);
      variants[a].forward(in.data(), outA.data(), static_cast<std::int32_t>(n), ta.twiddles,
                          ta.starts, work.data());
      variants[b].forward(in.data(), outB.data(), static_cast<std::int32_t>(n), tb.twiddles,
                          tb.starts, work.data());
      EXPECT_EQ(0, std::memcmp(outA.data(), outB.data(), 16 * n))
          << "variants " << a << ", " << b << ", n " << n;
    }
  }
}

}  // namespace
}  // namespace zun
