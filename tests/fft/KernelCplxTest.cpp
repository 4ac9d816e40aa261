#include "kernels/FftKernels.h"
#include "support/DirectDft.h"
#include "support/GuardedArea.h"
#include "support/VariantParam.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace zun {
namespace {

using test::LongVec;
using test::sameBits;

// Room for n complex values with guards on both sides, at a 64-byte boundary plus a byte offset.
class CCplxBuffer : public test::CGuardedArea {
public:
  CCplxBuffer(int n, int offsetBytes = 0)
      : CGuardedArea(16 * static_cast<std::size_t>(n), static_cast<std::size_t>(offsetBytes)) {}
  double* data() { return doubles(); }
};

// Same bits, except that a zero may carry the other sign.
bool sameBitsButZeroSign(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]) &&
        !(a[i] == 0.0 && b[i] == 0.0))
      return false;
  return true;
}

std::vector<double> conj(std::vector<double> v) {
  for (std::size_t i = 1; i < v.size(); i += 2) v[i] = -v[i];
  return v;
}

// One direction of one size of one variant.
struct CMember {
  FftKernel plain;
  FftKernelScaled scaled;
  int n;
  bool inverse;
};

CMember member(int variant, int slot, bool inverse) {
  const CFftKernelTables& t = *fftGetKernelTables(variant);
  return inverse ? CMember{t.cplxInv[slot], t.cplxInvScaled[slot], 1 << slot, true}
                 : CMember{t.cplxFwd[slot], t.cplxFwdScaled[slot], 1 << slot, false};
}

struct CRun {
  std::vector<double> out;
  bool guardsIntact;
};

// Out of place, source and destination aligned to 64 bytes plus the given offsets.
CRun run(const CMember& m, const std::vector<double>& in, const double* scale = nullptr,
         int srcOffset = 0, int dstOffset = 0) {
  CCplxBuffer src(m.n, srcOffset), dst(m.n, dstOffset);
  src.fill(in);
  if (scale)
    m.scaled(src.data(), dst.data(), *scale);
  else
    m.plain(src.data(), dst.data());
  EXPECT_TRUE(sameBits(src.values(), in)) << "the source changed";
  return {dst.values(), dst.guardsIntact() && src.guardsIntact()};
}

CRun runInPlace(const CMember& m, const std::vector<double>& in, const double* scale = nullptr,
                int offset = 0) {
  CCplxBuffer buf(m.n, offset);
  buf.fill(in);
  if (scale)
    m.scaled(buf.data(), buf.data(), *scale);
  else
    m.plain(buf.data(), buf.data());
  return {buf.values(), buf.guardsIntact()};
}

std::vector<double> impulse(int n, int at) {
  std::vector<double> v(static_cast<std::size_t>(2 * n), 0.0);
  v[static_cast<std::size_t>(2 * at)] = 1.0;
  return v;
}

class KernelCplxVariant : public zun::test::CVariantParam {
protected:
  int variant() const { return GetParam(); }
  int slots() const { return fftGetKernelTables(variant())->cplxSlots; }
};

// Against the long-double direct DFT; tolerance 1e-15 * (log2 N + 1) * max|X|.
TEST_P(KernelCplxVariant, MatchesDirectDft) {
  for (int slot = 0; slot < slots(); ++slot) {
    for (bool inverse : {false, true}) {
      const CMember m = member(variant(), slot, inverse);
      const auto x = test::randomSignal(2 * m.n, 1000 + slot);
      const LongVec ref = test::referenceComplexDft(x.data(), m.n, inverse ? 1 : -1);
      const CRun r = run(m, x);
      EXPECT_LE(test::maxAbsDiff(r.out.data(), ref), test::fftTolerance(m.n, test::maxAbs(ref)))
          << "N=" << m.n << " inverse " << inverse;
      EXPECT_TRUE(r.guardsIntact) << "N=" << m.n;
    }
  }
}

TEST_P(KernelCplxVariant, ForwardThenInverseGivesNTimesInput) {
  for (int slot = 0; slot < slots(); ++slot) {
    const CMember fwd = member(variant(), slot, false), inv = member(variant(), slot, true);
    const auto x = test::randomSignal(2 * fwd.n, 1100 + slot);
    const CRun back = run(inv, run(fwd, x).out);
    LongVec expect(x.begin(), x.end());
    for (long double& v : expect) v *= fwd.n;
    EXPECT_LE(test::maxAbsDiff(back.out.data(), expect), test::fftTolerance(fwd.n, fwd.n))
        << "N=" << fwd.n;
  }
}

// Factor 1 gives the plain bits; 1/64 the plain result times 1/64 exactly; 0.37 the plain
// result times 0.37 up to rounding.
TEST_P(KernelCplxVariant, ScaledMembersFollowTheirPlainTwins) {
  for (int slot = 0; slot < slots(); ++slot) {
    for (bool inverse : {false, true}) {
      const CMember m = member(variant(), slot, inverse);
      const auto x = test::randomSignal(2 * m.n, 1200 + slot);
      const CRun plain = run(m, x);

      const double one = 1.0;
      EXPECT_TRUE(sameBits(run(m, x, &one).out, plain.out)) << "N=" << m.n;

      const double pow2 = 1.0 / 64.0;
      std::vector<double> expect = plain.out;
      for (double& v : expect) v *= pow2;
      const CRun p2 = run(m, x, &pow2);
      EXPECT_TRUE(sameBits(p2.out, expect)) << "N=" << m.n;
      EXPECT_TRUE(p2.guardsIntact);

      const double f = 0.37;
      LongVec ref(plain.out.begin(), plain.out.end());
      for (long double& v : ref) v *= 0.37L;
      EXPECT_LE(test::maxAbsDiff(run(m, x, &f).out.data(), ref),
                test::fftTolerance(m.n, test::maxAbs(ref)))
          << "N=" << m.n;
    }
  }
}

// In place and every misalignment of source or destination give the bits of the aligned,
// out-of-place call: both alignment paths run the same arithmetic.
TEST_P(KernelCplxVariant, AlignmentAndInPlaceGiveSameBits) {
  for (int slot = 0; slot < slots(); ++slot) {
    for (bool inverse : {false, true}) {
      const CMember m = member(variant(), slot, inverse);
      const auto x = test::randomSignal(2 * m.n, 1300 + slot);
      const double f = 0.37;
      const CRun ref = run(m, x);
      const CRun refScaled = run(m, x, &f);
      for (int offset : {0, 8, 16, 24, 32}) {
        EXPECT_TRUE(sameBits(run(m, x, nullptr, offset, 0).out, ref.out))
            << "N=" << m.n << " src+" << offset;
        EXPECT_TRUE(sameBits(run(m, x, nullptr, 0, offset).out, ref.out))
            << "N=" << m.n << " dst+" << offset;
        EXPECT_TRUE(sameBits(run(m, x, &f, offset, offset).out, refScaled.out)) << "N=" << m.n;
        const CRun inPlace = runInPlace(m, x, nullptr, offset);
        EXPECT_TRUE(sameBits(inPlace.out, ref.out)) << "N=" << m.n << " in place +" << offset;
        EXPECT_TRUE(inPlace.guardsIntact);
        EXPECT_TRUE(sameBits(runInPlace(m, x, &f, offset).out, refScaled.out)) << "N=" << m.n;
      }
    }
  }
}

// inverse(x) = conj(forward(conj x)), bit for bit but for the sign of zeros.
TEST_P(KernelCplxVariant, InverseMirrorsForward) {
  for (int slot = 0; slot < slots(); ++slot) {
    const CMember fwd = member(variant(), slot, false), inv = member(variant(), slot, true);
    const auto x = test::randomSignal(2 * fwd.n, 1400 + slot);
    EXPECT_TRUE(sameBitsButZeroSign(run(inv, x).out, conj(run(fwd, conj(x)).out))) << "N=" << fwd.n;
    const double f = 0.37;
    EXPECT_TRUE(sameBitsButZeroSign(run(inv, x, &f).out, conj(run(fwd, conj(x), &f).out)))
        << "N=" << fwd.n;
  }
}

// Impulse at 0: all ones; constant input: N at bin 0; alternating input: N at bin N/2;
// exactly, zeros elsewhere.
TEST_P(KernelCplxVariant, ExactSimpleSpectra) {
  for (int slot = 0; slot < slots(); ++slot) {
    for (bool inverse : {false, true}) {
      const CMember m = member(variant(), slot, inverse);
      const int n = m.n;
      const auto ones = run(m, impulse(n, 0)).out;
      std::vector<double> constant(static_cast<std::size_t>(2 * n), 0.0), alternating = constant;
      for (int k = 0; k < n; ++k) {
        constant[static_cast<std::size_t>(2 * k)] = 1.0;
        alternating[static_cast<std::size_t>(2 * k)] = (k % 2) ? -1.0 : 1.0;
      }
      const auto c = run(m, constant).out;
      const auto a = run(m, alternating).out;
      for (int k = 0; k < n; ++k) {
        const auto re = static_cast<std::size_t>(2 * k), im = re + 1;
        EXPECT_EQ(ones[re], 1.0) << "N=" << n << " k=" << k;
        EXPECT_EQ(ones[im], 0.0) << "N=" << n << " k=" << k;
        EXPECT_EQ(c[re], k == 0 ? n : 0.0) << "N=" << n << " k=" << k;
        EXPECT_EQ(c[im], 0.0) << "N=" << n << " k=" << k;
        if (n > 1) {
          EXPECT_EQ(a[re], k == n / 2 ? n : 0.0) << "N=" << n << " k=" << k;
          EXPECT_EQ(a[im], 0.0) << "N=" << n << " k=" << k;
        }
      }
    }
  }
}

// An impulse at 1 gives the roots of unity: within 1e-15 of cos/sin, and exactly the
// kernels' own constants where one product or none forms them.
TEST_P(KernelCplxVariant, ImpulseAtOneGivesRootsOfUnity) {
  for (int slot = 1; slot < slots(); ++slot) {
    for (bool inverse : {false, true}) {
      const CMember m = member(variant(), slot, inverse);
      const auto X = run(m, impulse(m.n, 1)).out;
      const double sign = inverse ? 1.0 : -1.0;
      for (int k = 0; k < m.n; ++k) {
        const long double angle = 2.0L * 3.141592653589793238462643383279502884L * k / m.n;
        EXPECT_NEAR(X[static_cast<std::size_t>(2 * k)], std::cos(angle), 1e-15)
            << "N=" << m.n << " k=" << k;
        EXPECT_NEAR(X[static_cast<std::size_t>(2 * k + 1)], sign * std::sin(angle), 1e-15)
            << "N=" << m.n << " k=" << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, KernelCplxVariant, ::testing::Range(0, 5));

struct CExactBin {
  int n;
  int k;
  double re;
  double im;  // forward sign; the inverse gives the conjugate
};

TEST(KernelCplx, ImpulseAtOneHitsStoredConstantsExactly) {
  const CExactBin bins[] = {
      {4, 1, 0.0, -1.0},
      {8, 1, 0.7071067811865476, -0.7071067811865476},
      {8, 2, 0.0, -1.0},
      {16, 1, 0.9238795325112867, -0.3826834323650898},
      {16, 2, 0.7071067811865476, -0.7071067811865476},
      {16, 3, 0.3826834323650898, -0.9238795325112867},
      {16, 4, 0.0, -1.0},
      {16, 8, -1.0, 0.0},
      {32, 1, 0.9807852804032304, -0.19509032201612825},
      {32, 4, 0.7071067811865476, -0.7071067811865476},
      {32, 8, 0.0, -1.0},
      {32, 16, -1.0, 0.0},
      {64, 0, 1.0, 0.0},
      {64, 2, 0.9807852804032304, -0.19509032201612825},
      {64, 3, 0.9569403357322088, -0.29028467725446233},
      {64, 8, 0.7071067811865476, -0.7071067811865476},
      {64, 16, 0.0, -1.0},
      {64, 24, -0.7071067811865476, -0.7071067811865476},
      {64, 32, -1.0, 0.0},
      {64, 48, 0.0, 1.0},
  };
  for (int v = 0; v < test::runnableVariants(); ++v) {
    for (const CExactBin& b : bins) {
      const int slot = std::countr_zero(static_cast<unsigned>(b.n));
      if (slot >= fftGetKernelTables(v)->cplxSlots) continue;
      for (bool inverse : {false, true}) {
        const auto X = run(member(v, slot, inverse), impulse(b.n, 1)).out;
        EXPECT_EQ(X[static_cast<std::size_t>(2 * b.k)], b.re)
            << "variant " << v << " N=" << b.n << " k=" << b.k;
        EXPECT_EQ(X[static_cast<std::size_t>(2 * b.k + 1)], inverse ? -b.im : b.im)
            << "variant " << v << " N=" << b.n << " k=" << b.k;
      }
    }
  }
  // 64 points, k = 1..7: exactly (c, -s) of the stored constants.
  const double c64[8][2] = {{1.0, 0.0},
                            {0.9951847266721969, 0.0980171403295606},
                            {0.9807852804032304, 0.19509032201612825},
                            {0.9569403357322088, 0.29028467725446233},
                            {0.9238795325112867, 0.3826834323650898},
                            {0.881921264348355, 0.47139673682599764},
                            {0.8314696123025452, 0.5555702330196022},
                            {0.773010453362737, 0.6343932841636455}};
  if (test::runnableVariants() < 5) return;
  const auto X = run(member(4, 6, false), impulse(64, 1)).out;
  for (int k = 1; k < 8; ++k) {
    EXPECT_EQ(X[static_cast<std::size_t>(2 * k)], c64[k][0]) << "k=" << k;
    EXPECT_EQ(X[static_cast<std::size_t>(2 * k + 1)], -c64[k][1]) << "k=" << k;
  }
}

// Which members promise the same bits across variants: 1, 2 and 4 points everywhere;
// 8 and 16 points among variants 0 to 3; 32 points plain everywhere (zero signs aside) and
// scaled among variants 0 to 3, and with a power-of-two factor in variant 4 too.
TEST(KernelCplx, BitsAgreeAcrossVariants) {
  for (int slot = 0; slot < 6; ++slot) {
    for (bool inverse : {false, true}) {
      const CMember base = member(1, slot, inverse);
      const auto x = test::randomSignal(2 * base.n, 1500 + slot);
      const double f = 0.37, pow2 = 1.0 / 64.0;
      const auto plain = run(base, x).out;
      const auto scaled = run(base, x, &f).out;
      const auto scaledPow2 = run(base, x, &pow2).out;
      for (int v = 0; v < test::runnableVariants(); ++v) {
        const CMember m = member(v, slot, inverse);
        const bool sse = v < 4;
        if (slot <= 2 || sse) {
          EXPECT_TRUE(sameBits(run(m, x).out, plain)) << "variant " << v << " N=" << m.n;
          EXPECT_TRUE(sameBits(run(m, x, &f).out, scaled)) << "variant " << v << " N=" << m.n;
        } else if (slot == 5) {
          EXPECT_TRUE(sameBitsButZeroSign(run(m, x).out, plain)) << "variant " << v;
          EXPECT_TRUE(sameBitsButZeroSign(run(m, x, &pow2).out, scaledPow2)) << "variant " << v;
        }
      }
    }
  }
}

TEST(KernelCplx, OnePointCopiesEveryBitPattern) {
  const double in[2] = {std::bit_cast<double>(std::uint64_t(0x7ff80000deadbeefULL)), -0.0};
  for (int v = 0; v < test::runnableVariants(); ++v) {
    double out[2] = {1.0, 1.0};
    fftGetKernelTables(v)->cplxFwd[0](in, out);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0) << "variant " << v;
    const double y[2] = {1.5, -3.0};
    fftGetKernelTables(v)->cplxInvScaled[0](y, out, 2.0);
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(out[1], -6.0);
  }
}

TEST(KernelCplx, TableShapes) {
  for (int v = 0; v < 5; ++v) {
    const CFftKernelTables& t = *fftGetKernelTables(v);
    EXPECT_EQ(t.cplxSlots, v == 4 ? 7 : 6);
    for (int slot = 0; slot < 2; ++slot) {
      EXPECT_EQ(t.cplxFwd[slot], t.cplxInv[slot]);
      EXPECT_EQ(t.cplxFwdScaled[slot], t.cplxInvScaled[slot]);
    }
  }
  EXPECT_EQ(fftGetKernelTables(4)->cplxFwd[6], &v4::fftFwdCplx64);
  EXPECT_EQ(fftGetKernelTables(1)->cplxInv[5], &v1::fftInvCplx32);
}

}  // namespace
}  // namespace zun
