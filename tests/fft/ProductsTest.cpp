// Spectrum products of every variant against a direct complex product. The products
// fix their rounding (each multiplication rounded before it is added), so the expected
// values below are computed with exactly that bracketing and compared bit for bit.
// (Plain x86-64 code has no fused multiply-add to contract these expressions into.)

#include "vector/FftVector.h"
#include "dispatch/FftVariants.h"
#include "support/DirectDft.h"
#include "support/GuardedArea.h"
#include "support/VariantParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zun {
namespace products_test {

using MulPackedFn = FftStatus (*)(const double*, const double*, double*, std::int32_t);
using MulAccFn = FftStatus (*)(const double*, const double*, double*, std::int32_t);
using MulAccManyFn = FftStatus (*)(const double*, const double* const*, double* const*,
                                   const std::uint8_t*, std::int32_t, std::int32_t);

struct CProductFns {
  int variant;
  MulPackedFn mulPacked;
  MulAccFn mulAcc;
  MulAccManyFn mulAccMany;
};

const CProductFns productFns[] = {
#define ZUN_PRODUCT_ROW(index, ns) \
  {index, ns::vecMulPacked, ns::vecMulAccComplex, ns::vecMulAccPackedMany},
    ZUN_FFT_ROWS_PER_VARIANT(ZUN_PRODUCT_ROW)
#undef ZUN_PRODUCT_ROW
};

// Doubles starting `offset` bytes past a 64-byte boundary, with guard values around.
class CGuarded : public test::CGuardedArea {
public:
  CGuarded(std::size_t count, std::size_t offset) : CGuardedArea(8 * count, offset) {}
  double* data() { return doubles(); }
};

// Packed product: real DC (and Nyquist when n is even), then complex pairs.
std::vector<double> expectedPacked(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = a.size();
  std::vector<double> out(n);
  out[0] = a[0] * b[0];
  std::size_t start = 1;
  if (n % 2 == 0) {
    out[1] = a[1] * b[1];
    start = 2;
  }
  for (std::size_t k = start; k + 1 < n; k += 2) {
    const double rr = a[k] * b[k], ii = a[k + 1] * b[k + 1];
    const double ir = a[k + 1] * b[k], ri = a[k] * b[k + 1];
    out[k] = rr - ii;
    out[k + 1] = ir + ri;
  }
  return out;
}

// Multiply-accumulate: accumulate-first in variants 0 to 3, product-first in variant 4.
std::vector<double> expectedMulAcc(int variant, const std::vector<double>& a,
                                   const std::vector<double>& b, std::vector<double> acc) {
  for (std::size_t k = 0; k + 1 < acc.size(); k += 2) {
    const double rr = a[k] * b[k], ii = a[k + 1] * b[k + 1];
    const double ir = a[k + 1] * b[k], ri = a[k] * b[k + 1];
    if (variant == 4) {
      const double pr = rr - ii, pi = ir + ri;
      acc[k] = acc[k] + pr;
      acc[k + 1] = acc[k + 1] + pi;
    } else {
      acc[k] = (acc[k] + rr) - ii;
      acc[k + 1] = (acc[k + 1] + ir) + ri;
    }
  }
  return acc;
}

class Products : public test::CVariantParam {
protected:
  const CProductFns& fns() const { return productFns[GetParam()]; }
};

TEST_P(Products, MulPackedMatchesDirectProductForEvenAndOddLengths) {
  for (int n = 1; n <= 67; ++n) {
    // Offset 4: doubles off their natural alignment are accepted too.
    for (std::size_t offset : {std::size_t{0}, std::size_t{8}, std::size_t{4}}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", offset " + std::to_string(offset));
      const auto a = test::randomSignal(n, 1u + static_cast<std::uint32_t>(n));
      const auto b = test::randomSignal(n, 100u + static_cast<std::uint32_t>(n));
      const auto want = expectedPacked(a, b);
      CGuarded ga(n, offset), gb(n, 0), dst(n, offset);
      ga.fill(a);
      gb.fill(b);
      // Out of place dst is never read: NaN in it must not matter.
      dst.fill(std::vector<double>(n, std::numeric_limits<double>::quiet_NaN()));
      ASSERT_EQ(statusOk, fns().mulPacked(ga.data(), gb.data(), dst.data(), n));
      EXPECT_EQ(0, std::memcmp(want.data(), dst.data(), 8 * static_cast<std::size_t>(n)));
      EXPECT_TRUE(dst.guardsIntact());
      EXPECT_EQ(0, std::memcmp(a.data(), ga.data(), 8 * static_cast<std::size_t>(n)))
          << "a modified";
      EXPECT_EQ(0, std::memcmp(b.data(), gb.data(), 8 * static_cast<std::size_t>(n)))
          << "b modified";

      // dst equal to b, dst equal to a: the same bits.
      CGuarded inB(n, offset);
      inB.fill(b);
      ASSERT_EQ(statusOk, fns().mulPacked(ga.data(), inB.data(), inB.data(), n));
      EXPECT_EQ(0, std::memcmp(want.data(), inB.data(), 8 * static_cast<std::size_t>(n)));
      EXPECT_TRUE(inB.guardsIntact());
      CGuarded inA(n, offset);
      inA.fill(a);
      ASSERT_EQ(statusOk, fns().mulPacked(inA.data(), gb.data(), inA.data(), n));
      EXPECT_EQ(0, std::memcmp(want.data(), inA.data(), 8 * static_cast<std::size_t>(n)));

      // All three equal: every element squared.
      CGuarded self(n, offset);
      self.fill(a);
      ASSERT_EQ(statusOk, fns().mulPacked(self.data(), self.data(), self.data(), n));
      const auto square = expectedPacked(a, a);
      EXPECT_EQ(0, std::memcmp(square.data(), self.data(), 8 * static_cast<std::size_t>(n)));
    }
  }
}

TEST_P(Products, MulPackedLayoutOfSmallLengths) {
  // n = 3: DC, then one complex pair at elements 1 and 2 (no Nyquist value).
  const double a[4] = {2.0, 3.0, 5.0, 7.0};
  const double b[4] = {11.0, 13.0, 17.0, 19.0};
  double dst[4] = {0, 0, 0, -1.0};
  ASSERT_EQ(statusOk, fns().mulPacked(a, b, dst, 3));
  EXPECT_EQ(22.0, dst[0]);
  EXPECT_EQ(3.0 * 13.0 - 5.0 * 17.0, dst[1]);
  EXPECT_EQ(5.0 * 13.0 + 3.0 * 17.0, dst[2]);
  EXPECT_EQ(-1.0, dst[3]);
  // n = 2: two real products only.
  ASSERT_EQ(statusOk, fns().mulPacked(a, b, dst, 2));
  EXPECT_EQ(22.0, dst[0]);
  EXPECT_EQ(39.0, dst[1]);
}

TEST_P(Products, MulAccMatchesDirectProduct) {
  // Lengths around the unrolled steps and the variant-4 prefetch threshold (682/683),
  // accumulators 0, 16, 32 and 48 bytes past a cache line (the variant-4 head).
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 64, 101, 682, 683, 1000}) {
    for (std::size_t accOffset : {std::size_t{0}, std::size_t{16}, std::size_t{32}, std::size_t{48},
                                  std::size_t{8}, std::size_t{4}}) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", acc offset " + std::to_string(accOffset));
      const auto a = test::randomSignal(2 * n, 7u + static_cast<std::uint32_t>(n));
      const auto b = test::randomSignal(2 * n, 9u + static_cast<std::uint32_t>(n));
      const auto acc0 = test::randomSignal(2 * n, 11u + static_cast<std::uint32_t>(n));
      const auto want = expectedMulAcc(GetParam(), a, b, acc0);
      // Offsets 8 and 4 put every operand off a 16-byte (or 8-byte) boundary.
      const std::size_t sourceOffset = accOffset == 8 || accOffset == 4 ? accOffset : 0;
      CGuarded ga(2 * n, sourceOffset), gb(2 * n, accOffset == 4 ? 4 : 8), acc(2 * n, accOffset);
      ga.fill(a);
      gb.fill(b);
      acc.fill(acc0);
      ASSERT_EQ(statusOk, fns().mulAcc(ga.data(), gb.data(), acc.data(), n));
      EXPECT_EQ(0, std::memcmp(want.data(), acc.data(), 16 * static_cast<std::size_t>(n)));
      EXPECT_TRUE(acc.guardsIntact());
      EXPECT_EQ(0, std::memcmp(a.data(), ga.data(), 16 * static_cast<std::size_t>(n)));
      EXPECT_EQ(0, std::memcmp(b.data(), gb.data(), 16 * static_cast<std::size_t>(n)));
    }
  }
}

TEST_P(Products, MulAccWithAccumulatorEqualToASource) {
  const int n = 37;
  const auto a = test::randomSignal(2 * n, 3u);
  const auto b = test::randomSignal(2 * n, 4u);
  const auto want = expectedMulAcc(GetParam(), a, b, a);
  CGuarded acc(2 * n, 16), gb(2 * n, 0);
  acc.fill(a);
  gb.fill(b);
  ASSERT_EQ(statusOk, fns().mulAcc(acc.data(), gb.data(), acc.data(), n));
  EXPECT_EQ(0, std::memcmp(want.data(), acc.data(), 16 * static_cast<std::size_t>(n)));
}

// Several spectra in one call: each accumulator gets the bits of the product (fresh) or of the
// direct multiply-accumulate with DC and Nyquist added as acc + a*b; a is never written.
TEST_P(Products, MulAccManyMatchesDirectProducts) {
  constexpr int kMax = 5;
  // Fresh patterns: none, all, only the last (the convolver's steady state), alternating.
  const std::uint8_t patterns[][kMax] = {
      {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 1}, {1, 0, 1, 0, 1}};
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 64, 67, 256}) {
    for (int count : {0, 1, 3, 5}) {
      for (const auto& fresh : patterns) {
        for (std::size_t offset : {std::size_t{0}, std::size_t{8}, std::size_t{4}}) {
          SCOPED_TRACE("n = " + std::to_string(n) + ", count " + std::to_string(count) +
                       ", offset " + std::to_string(offset) + ", fresh[0] " +
                       std::to_string(fresh[0]));
          const auto seed = static_cast<std::uint32_t>(n * 16 + count);
          const auto a = test::randomSignal(n, 31u + seed);
          CGuarded ga(n, offset);
          ga.fill(a);
          std::vector<std::vector<double>> b, acc0;
          std::vector<CGuarded> gb, gacc;
          gb.reserve(kMax);
          gacc.reserve(kMax);
          const double* bp[kMax] = {};
          double* accp[kMax] = {};
          for (int j = 0; j < count; ++j) {
            b.push_back(test::randomSignal(n, 41u + seed + 100u * j));
            acc0.push_back(test::randomSignal(n, 51u + seed + 100u * j));
            gb.emplace_back(n, offset);
            gacc.emplace_back(n, (offset + 8 * j) % 16);
            gb[j].fill(b[j]);
            gacc[j].fill(acc0[j]);
            bp[j] = gb[j].data();
            accp[j] = gacc[j].data();
          }
          ASSERT_EQ(statusOk, fns().mulAccMany(ga.data(), bp, accp, fresh, count, n));
          for (int j = 0; j < count; ++j) {
            std::vector<double> want;
            if (fresh[j]) {
              want = expectedPacked(a, b[j]);
            } else {
              const std::size_t start = n % 2 == 0 ? 2 : 1;
              want = acc0[j];
              want[0] = want[0] + a[0] * b[j][0];
              if (start == 2) want[1] = want[1] + a[1] * b[j][1];
              const std::vector<double> tailA(a.begin() + start, a.end());
              const std::vector<double> tailB(b[j].begin() + start, b[j].end());
              const std::vector<double> tailAcc(want.begin() + start, want.end());
              const auto tail = expectedMulAcc(GetParam(), tailA, tailB, tailAcc);
              std::copy(tail.begin(), tail.end(), want.begin() + start);
            }
            EXPECT_EQ(0, std::memcmp(want.data(), gacc[j].data(), 8 * static_cast<std::size_t>(n)))
                << "spectrum " << j;
            EXPECT_TRUE(gacc[j].guardsIntact());
            EXPECT_EQ(0, std::memcmp(b[j].data(), gb[j].data(), 8 * static_cast<std::size_t>(n)));
          }
          EXPECT_EQ(0, std::memcmp(a.data(), ga.data(), 8 * static_cast<std::size_t>(n)));
        }
      }
    }
  }
}

TEST_P(Products, StatusesLeaveTheDestinationUntouched) {
  double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, d[4] = {9, 9, 9, 9};
  const auto& f = fns();
  // A null pointer gives -8 whatever n is, on every route of the packed product.
  for (int n : {-1, 0, 4}) {
    EXPECT_EQ(statusNullPointer, f.mulPacked(nullptr, b, d, n));
    EXPECT_EQ(statusNullPointer, f.mulPacked(a, nullptr, d, n));
    EXPECT_EQ(statusNullPointer, f.mulPacked(a, b, nullptr, n));
    EXPECT_EQ(statusNullPointer, f.mulPacked(nullptr, d, d, n));
    EXPECT_EQ(statusNullPointer, f.mulPacked(d, nullptr, d, n));
    EXPECT_EQ(statusNullPointer, f.mulAcc(nullptr, b, d, n));
    EXPECT_EQ(statusNullPointer, f.mulAcc(a, nullptr, d, n));
    EXPECT_EQ(statusNullPointer, f.mulAcc(a, b, nullptr, n));
  }
  // Several spectra: a null list, or a null entry in one, is -8 before anything is written.
  const double* bs[2] = {b, nullptr};
  double* accs[2] = {d, d + 2};
  const std::uint8_t fresh[2] = {1, 1};
  EXPECT_EQ(statusNullPointer, f.mulAccMany(a, bs, accs, fresh, 2, 2));
  EXPECT_EQ(statusNullPointer, f.mulAccMany(nullptr, bs, accs, fresh, 1, 2));
  EXPECT_EQ(statusNullPointer, f.mulAccMany(a, nullptr, accs, fresh, 1, 2));
  EXPECT_EQ(statusNullPointer, f.mulAccMany(a, bs, nullptr, fresh, 1, 2));
  EXPECT_EQ(statusNullPointer, f.mulAccMany(a, bs, accs, nullptr, 1, 2));
  EXPECT_EQ(statusBadLength, f.mulAccMany(a, bs, accs, fresh, 1, 0));
  EXPECT_EQ(statusBadLength, f.mulAccMany(a, bs, accs, fresh, -1, 2));
  for (int n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(statusBadLength, f.mulPacked(a, b, d, n));
    EXPECT_EQ(statusBadLength, f.mulPacked(a, d, d, n));
    EXPECT_EQ(statusBadLength, f.mulPacked(d, b, d, n));
    EXPECT_EQ(statusBadLength, f.mulAcc(a, b, d, n));
  }
  for (double v : d) EXPECT_EQ(9.0, v);
}

INSTANTIATE_TEST_SUITE_P(Variants, Products, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// The packed product is the same in every variant; the multiply-accumulate of variant 4
// may differ from the others only in its rounding order.
TEST(ProductsAcrossVariants, PackedProductIsIdentical) {
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP();
  const int n = 1024;
  const auto a = test::randomSignal(n, 21u);
  const auto b = test::randomSignal(n, 22u);
  std::vector<double> first(n), other(n);
  ASSERT_EQ(statusOk, productFns[0].mulPacked(a.data(), b.data(), first.data(), n));
  for (const auto& f : productFns) {
    ASSERT_EQ(statusOk, f.mulPacked(a.data(), b.data(), other.data(), n));
    EXPECT_EQ(0, std::memcmp(first.data(), other.data(), 8 * n)) << "variant " << f.variant;
  }
}

}  // namespace products_test
}  // namespace zun
