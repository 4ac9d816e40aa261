#include "kernels/FftKernels.h"
#include "support/DirectDft.h"
#include "support/GuardedArea.h"
#include "support/VariantParam.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zun {
namespace kernel_real_test {

using test::LongVec;
using test::sameBits;

// n doubles, offsetDoubles past a 64-byte boundary, with guards on both sides.
class CGuarded : public test::CGuardedArea {
public:
  CGuarded(int n, int offsetDoubles = 0)
      : CGuardedArea(8 * static_cast<std::size_t>(n), 8 * static_cast<std::size_t>(offsetDoubles)) {
  }
  double* data() { return doubles(); }
};

struct CRun {
  std::vector<double> out;
  bool guardsIntact;
};

CRun runPlain(FftKernel k, const std::vector<double>& in) {
  const int n = static_cast<int>(in.size());
  CGuarded dst(n);
  k(in.data(), dst.data());
  return {dst.values(), dst.guardsIntact()};
}

CRun runScaled(FftKernelScaled k, const std::vector<double>& in, double scale) {
  const int n = static_cast<int>(in.size());
  CGuarded dst(n);
  k(in.data(), dst.data(), scale);
  return {dst.values(), dst.guardsIntact()};
}

class KernelRealVariant : public zun::test::CVariantParam {
protected:
  const CFftKernelTables& tables() const { return *fftGetKernelTables(GetParam()); }
};

// Forward members against the long-double DFT in packed layout; tolerance
// 1e-15 * (log2 N + 1) * max|X|.
TEST_P(KernelRealVariant, ForwardMatchesDirectDft) {
  for (int slot = 0; slot < 6; ++slot) {
    const int n = 1 << slot;
    const auto x = test::randomSignal(n, 100 + slot);
    const LongVec ref = test::referenceRealPacked(x.data(), n);
    const CRun r = runPlain(tables().realFwd[slot], x);
    EXPECT_LE(test::maxAbsDiff(r.out.data(), ref), test::fftTolerance(n, test::maxAbs(ref)))
        << "N=" << n;
    EXPECT_TRUE(r.guardsIntact) << "N=" << n;
  }
}

TEST_P(KernelRealVariant, InverseMatchesDirectTransform) {
  for (int slot = 0; slot < 6; ++slot) {
    const int n = 1 << slot;
    const auto spectrum = test::randomSignal(n, 200 + slot);
    const LongVec ref = test::referenceRealInverse(spectrum.data(), n);
    const CRun r = runPlain(tables().realInv[slot], spectrum);
    EXPECT_LE(test::maxAbsDiff(r.out.data(), ref), test::fftTolerance(n, test::maxAbs(ref)))
        << "N=" << n;
    EXPECT_TRUE(r.guardsIntact) << "N=" << n;
  }
}

TEST_P(KernelRealVariant, ForwardThenInverseGivesNTimesInput) {
  for (int slot = 0; slot < 6; ++slot) {
    const int n = 1 << slot;
    const auto x = test::randomSignal(n, 300 + slot);
    const CRun fwd = runPlain(tables().realFwd[slot], x);
    const CRun back = runPlain(tables().realInv[slot], fwd.out);
    LongVec expect(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      expect[static_cast<std::size_t>(i)] =
          static_cast<long double>(n) * x[static_cast<std::size_t>(i)];
    EXPECT_LE(test::maxAbsDiff(back.out.data(), expect), test::fftTolerance(n, n)) << "N=" << n;
  }
}

// The factor enters at the first butterfly stage: 1 gives the plain bits, a power of two the
// plain result times that power exactly, any other factor the plain result times it up to rounding.
TEST_P(KernelRealVariant, ScaledMembersFollowTheirPlainTwins) {
  struct CDir {
    const FftKernel* plain;
    const FftKernelScaled* scaled;
  };
  const CDir dirs[2] = {{tables().realFwd, tables().realFwdScaled},
                        {tables().realInv, tables().realInvScaled}};
  for (const CDir& dir : dirs) {
    for (int slot = 0; slot < 6; ++slot) {
      const int n = 1 << slot;
      const auto x = test::randomSignal(n, 400 + slot);
      const CRun plain = runPlain(dir.plain[slot], x);

      const CRun one = runScaled(dir.scaled[slot], x, 1.0);
      EXPECT_TRUE(sameBits(one.out, plain.out)) << "N=" << n;
      EXPECT_TRUE(one.guardsIntact);

      const double pow2 = 1.0 / 64.0;
      const CRun p2 = runScaled(dir.scaled[slot], x, pow2);
      std::vector<double> expect = plain.out;
      for (double& v : expect) v *= pow2;
      EXPECT_TRUE(sameBits(p2.out, expect)) << "N=" << n;

      const CRun odd = runScaled(dir.scaled[slot], x, 0.37);
      LongVec ref(plain.out.begin(), plain.out.end());
      for (long double& v : ref) v *= 0.37L;
      EXPECT_LE(test::maxAbsDiff(odd.out.data(), ref), test::fftTolerance(n, test::maxAbs(ref)))
          << "N=" << n;
    }
  }
}

// In place gives the bits of out of place, for all twenty members; an odd offset of the
// arrays changes nothing either (there is no alignment path).
TEST_P(KernelRealVariant, InPlaceAndOffsetGiveSameBits) {
  const FftKernel* plains[2] = {tables().realFwd, tables().realInv};
  const FftKernelScaled* scaleds[2] = {tables().realFwdScaled, tables().realInvScaled};
  for (int dir = 0; dir < 2; ++dir) {
    for (int slot = 0; slot < 6; ++slot) {
      const int n = 1 << slot;
      const auto x = test::randomSignal(n, 500 + slot);
      const CRun ref = runPlain(plains[dir][slot], x);
      const CRun refScaled = runScaled(scaleds[dir][slot], x, 0.37);
      for (int offset : {0, 1, 3}) {
        CGuarded buf(n, offset);
        buf.fill(x);
        plains[dir][slot](buf.data(), buf.data());
        EXPECT_TRUE(sameBits(buf.values(), ref.out))
            << "dir " << dir << " N=" << n << " offset " << offset;
        EXPECT_TRUE(buf.guardsIntact());
        buf.fill(x);
        scaleds[dir][slot](buf.data(), buf.data(), 0.37);
        EXPECT_TRUE(sameBits(buf.values(), refScaled.out)) << "dir " << dir << " N=" << n;
        EXPECT_TRUE(buf.guardsIntact());
      }
    }
  }
}

// Every variant's copy gives the bits of variant 0, plain and scaled.
TEST_P(KernelRealVariant, BitsIdenticalToVariantZero) {
  const CFftKernelTables& base = *fftGetKernelTables(0);
  for (int slot = 0; slot < 6; ++slot) {
    const int n = 1 << slot;
    const auto x = test::randomSignal(n, 600 + slot);
    EXPECT_TRUE(
        sameBits(runPlain(tables().realFwd[slot], x).out, runPlain(base.realFwd[slot], x).out));
    EXPECT_TRUE(
        sameBits(runPlain(tables().realInv[slot], x).out, runPlain(base.realInv[slot], x).out));
    EXPECT_TRUE(sameBits(runScaled(tables().realFwdScaled[slot], x, 0.37).out,
                         runScaled(base.realFwdScaled[slot], x, 0.37).out));
    EXPECT_TRUE(sameBits(runScaled(tables().realInvScaled[slot], x, 0.37).out,
                         runScaled(base.realInvScaled[slot], x, 0.37).out));
  }
}

TEST_P(KernelRealVariant, TablesShareOneAndTwoPointMembers) {
  EXPECT_EQ(tables().realSlots, 6);
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_EQ(tables().realFwd[slot], tables().realInv[slot]);
    EXPECT_EQ(tables().realFwdScaled[slot], tables().realInvScaled[slot]);
  }
}

// Bins N/4 and N/2 of the forward members: energy only there lands in element 2*(N/4) and 1.
TEST_P(KernelRealVariant, QuarterAndNyquistBins) {
  for (int slot = 2; slot < 6; ++slot) {
    const int n = 1 << slot;
    std::vector<double> cosine(static_cast<std::size_t>(n)),
        alternating(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const int phase = i % 4;
      cosine[static_cast<std::size_t>(i)] = phase == 0 ? 1.0 : phase == 2 ? -1.0 : 0.0;
      alternating[static_cast<std::size_t>(i)] = (i % 2) ? -1.0 : 1.0;
    }
    const auto c = runPlain(tables().realFwd[slot], cosine).out;
    const auto a = runPlain(tables().realFwd[slot], alternating).out;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(c[static_cast<std::size_t>(i)], i == 2 * (n / 4) ? n / 2 : 0.0, 1e-14)
          << "N=" << n << " i=" << i;
      EXPECT_NEAR(a[static_cast<std::size_t>(i)], i == 1 ? n : 0.0, 1e-14)
          << "N=" << n << " i=" << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, KernelRealVariant, ::testing::Range(0, 5));

TEST(KernelReal, OnePointCopiesEveryBitPattern) {
  const double patterns[] = {std::bit_cast<double>(std::uint64_t(0x7ff80000deadbeefULL)), -0.0,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::infinity()};
  for (int v = 0; v < test::runnableVariants(); ++v) {
    for (double p : patterns) {
      double out = 1.0;
      fftGetKernelTables(v)->realFwd[0](&p, &out);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(out), std::bit_cast<std::uint64_t>(p))
          << "variant " << v;
    }
    const double x = 3.0;
    double out = 0.0;
    fftGetKernelTables(v)->realFwdScaled[0](&x, &out, 0.5);
    EXPECT_EQ(out, 1.5);
  }
}

TEST(KernelReal, SmallKnownValues) {
  for (int v = 0; v < test::runnableVariants(); ++v) {
    const CFftKernelTables& t = *fftGetKernelTables(v);
    EXPECT_EQ(runPlain(t.realFwd[1], {5.0, 2.0}).out, (std::vector<double>{7.0, 3.0}));
    EXPECT_EQ(runPlain(t.realFwd[2], {1.0, 2.0, 3.0, 4.0}).out,
              (std::vector<double>{10.0, -2.0, -2.0, 2.0}));
    EXPECT_EQ(runPlain(t.realInv[2], {10.0, -2.0, -2.0, 2.0}).out,
              (std::vector<double>{4.0, 8.0, 12.0, 16.0}));
  }
}

TEST(KernelReal, OutOfRangeVariantHasNoTables) {
  EXPECT_EQ(fftGetKernelTables(-1), nullptr);
  EXPECT_EQ(fftGetKernelTables(5), nullptr);
}

}  // namespace kernel_real_test
}  // namespace zun
