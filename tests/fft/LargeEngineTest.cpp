#include "setup/FftLargePlan.h"
#include "setup/FftTables.h"
#include "support/DirectDft.h"
#include "support/VariantParam.h"
#include "transforms/FftComplex.h"
#include "transforms/FftLarge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <vector>

namespace zun {
namespace {

// The engine's members of every variant, called directly.
struct CEngine {
  decltype(&v0::fftBitReverseInPlace) reverseInPlace;
  decltype(&v0::fftBitReverseCopy) reverseCopy;
  decltype(&v0::fftSwapPairs) swapPairs;
  decltype(&v0::fftTileGather) gather;
  decltype(&v0::fftTileScatter) scatter;
  decltype(&v0::fftBlockRadixFwd) blockFwd;
  decltype(&v0::fftBlockRadixInv) blockInv;
  decltype(&v0::fftComplexForward) complexFwd;
  decltype(&v0::fftComplexInverse) complexInv;
  decltype(&v0::fftLargeRadix4Fwd) radix4Fwd;
  decltype(&v0::fftLargeRadix4Inv) radix4Inv;
  decltype(&v0::fftLargeRadix8Fwd) radix8Fwd;
  decltype(&v0::fftLargeRadix8Inv) radix8Inv;
};
#define ZUN_ENGINE_ROW(index, ns)                                             \
  {&ns::fftBitReverseInPlace, &ns::fftBitReverseCopy, &ns::fftSwapPairs,      \
   &ns::fftTileGather,        &ns::fftTileScatter,    &ns::fftBlockRadixFwd,  \
   &ns::fftBlockRadixInv,     &ns::fftComplexForward, &ns::fftComplexInverse, \
   &ns::fftLargeRadix4Fwd,    &ns::fftLargeRadix4Inv, &ns::fftLargeRadix8Fwd, \
   &ns::fftLargeRadix8Inv},
const CEngine engines[] = {ZUN_FFT_ROWS_PER_VARIANT(ZUN_ENGINE_ROW)};
#undef ZUN_ENGINE_ROW

std::uint32_t reverseBits(std::uint32_t x, int bits) {
  std::uint32_t r = 0;
  for (int i = 0; i < bits; ++i) r |= ((x >> i) & 1u) << (bits - 1 - i);
  return r;
}

// Point i holds (i, -i - 0.5): every point tells where it came from.
std::vector<double> labelledPoints(std::size_t n) {
  std::vector<double> v(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    v[2 * i] = static_cast<double>(i);
    v[2 * i + 1] = -static_cast<double>(i) - 0.5;
  }
  return v;
}

// The first point of `got` that does not hold the label of point reverse(i) of
// labelledPoints, or -1.
std::ptrdiff_t firstNotBitReversed(const double* got, std::size_t n, int bits) {
  for (std::size_t i = 0; i < n; ++i) {
    const double from = reverseBits(static_cast<std::uint32_t>(i), bits);
    if (got[2 * i] != from || got[2 * i + 1] != -from - 0.5) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// Doubles at a chosen distance past a 64-byte boundary.
struct COffsetDoubles {
  std::vector<std::uint8_t> bytes;
  double* data;
  COffsetDoubles(std::size_t count, std::size_t offset) : bytes(8 * count + 128) {
    moveTo(offset);
  }
  // Starts the doubles at another offset (at most 64) in the same store.
  void moveTo(std::size_t offset) {
    const auto base = reinterpret_cast<std::uintptr_t>(bytes.data());
    data = reinterpret_cast<double*>(bytes.data() + (64 - base % 64) % 64 + offset);
  }
  void fill(const std::vector<double>& v) { std::memcpy(data, v.data(), 8 * v.size()); }
  std::vector<double> values(std::size_t count) const {
    std::vector<double> v(count);
    std::memcpy(v.data(), data, 8 * count);
    return v;
  }
};

class LargeEngineTest : public test::CVariantParam {
protected:
  const CEngine& engine() const { return engines[GetParam()]; }
  int variant() const { return GetParam(); }
};

// The pair table of 4 bits and what it swaps: the pair (4, 8) exchanges 2 <-> 4,
// 3 <-> 12, 10 <-> 5 and 11 <-> 13; the ending 0 exchanges 1 <-> 8; the single 12
// exchanges 7 <-> 14. Nothing else moves.
TEST_P(LargeEngineTest, TilePairTableOfFourBits) {
  std::vector<std::uint32_t> table(64, 0xFFFFFFFFu);
  fftMakeBitRevPairs(4, table.data());
  EXPECT_EQ(std::vector<std::uint32_t>(table.begin(), table.begin() + 5),
            (std::vector<std::uint32_t>{4, 8, 0, 12, 0}));
  std::vector<double> points = labelledPoints(16);
  engine().swapPairs(points.data(), 16, table.data());
  std::size_t expected[16];
  for (std::size_t i = 0; i < 16; ++i) expected[i] = i;
  const std::size_t swaps[][2] = {{2, 4}, {3, 12}, {10, 5}, {11, 13}, {1, 8}, {7, 14}};
  for (const auto& s : swaps) std::swap(expected[s[0]], expected[s[1]]);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(points[2 * i], expected[i]) << i;
}

// Every tile size from 2 to 12 bits, aligned and 8 bytes off: exactly the bit reversal.
TEST_P(LargeEngineTest, SwapPairsIsTheBitReversal) {
  for (int bits = 2; bits <= 12; ++bits) {
    const std::size_t n = std::size_t(1) << bits;
    std::vector<std::uint32_t> table(n / 4 + 16);
    fftMakeBitRevPairs(bits, table.data());
    for (std::size_t offset : {0u, 8u}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, offset " << offset);
      COffsetDoubles d(2 * n, offset);
      d.fill(labelledPoints(n));
      engine().swapPairs(d.data, static_cast<std::int64_t>(n), table.data());
      const std::vector<double> got = d.values(2 * n);
      ASSERT_EQ(firstNotBitReversed(got.data(), n, bits), -1) << "first misplaced point";
    }
  }
}

// Whole-array reversals for every m from 3 to 18 (the driver uses 15 to 18), in place
// and as a copy, aligned and 8 bytes off. The copy leaves its source alone.
TEST_P(LargeEngineTest, WholeArrayBitReversal) {
  // One store per role for the largest m; the copy's destination is filled with NaN
  // bytes before each call, so that a point it fails to write shows.
  constexpr int kLargestM = 18;
  const std::size_t largest = std::size_t(1) << kLargestM;
  COffsetDoubles inPlace(2 * largest, 0), src(2 * largest, 0), dst(2 * largest, 0);
  for (int m = 3; m <= kLargestM; ++m) {
    const std::size_t n = std::size_t(1) << m;
    std::vector<std::uint32_t> starts(n / 4 + 32);
    fftMakeBitRevTable(m, starts.data());
    const std::vector<double> input = labelledPoints(n);
    for (std::size_t offset : {0u, 8u}) {
      SCOPED_TRACE(testing::Message() << "m " << m << " offset " << offset);
      inPlace.moveTo(offset);
      src.moveTo(offset);
      dst.moveTo(offset);
      inPlace.fill(input);
      src.fill(input);
      std::memset(dst.data, 0xFF, 16 * n);
      engine().reverseInPlace(inPlace.data, static_cast<std::int64_t>(n), starts.data());
      engine().reverseCopy(src.data, dst.data, static_cast<std::int64_t>(n), starts.data());
      ASSERT_EQ(firstNotBitReversed(inPlace.data, n, m), -1) << "first misplaced point";
      EXPECT_EQ(std::memcmp(inPlace.data, dst.data, 16 * n), 0);
      EXPECT_EQ(std::memcmp(src.data, input.data(), 16 * n), 0) << "the copy's source changed";
    }
  }
}

// A rectangle copied out and back unchanged restores the array byte for byte; copied
// back with conversion, lane groups become interleaved points.
TEST_P(LargeEngineTest, TileCopies) {
  const int lanes = variant() == 4 ? 4 : 2;
  const std::int64_t stride = 96, rows = 5;
  const std::int32_t rowLen = 16;
  const std::vector<double> array = test::randomSignal(2 * stride * rows, 11);
  for (std::size_t offset : {0u, 8u}) {
    COffsetDoubles a(array.size(), offset);
    a.fill(array);
    std::vector<double> buffer(2 * rows * rowLen + 8);
    double* buf = buffer.data() + (4 - reinterpret_cast<std::uintptr_t>(buffer.data()) / 8 % 4) % 4;
    engine().gather(a.data + 2 * 24, buf, stride, rows, rowLen);
    for (std::int64_t r = 0; r < rows; ++r)
      EXPECT_EQ(
          std::memcmp(buf + 2 * r * rowLen, array.data() + 2 * (r * stride + 24), 16 * rowLen), 0);
    std::memset(a.data, 0, 8 * array.size());
    engine().scatter(a.data + 2 * 24, buf, stride, rows, rowLen, 0);
    for (std::int64_t r = 0; r < rows; ++r)
      EXPECT_EQ(std::memcmp(a.data + 2 * (r * stride + 24), array.data() + 2 * (r * stride + 24),
                            16 * rowLen),
                0);
    engine().scatter(a.data + 2 * 24, buf, stride, rows, rowLen, 1);
    const std::vector<double> got = a.values(array.size());
    for (std::int64_t r = 0; r < rows; ++r)
      for (std::int64_t p = 0; p < rowLen; ++p) {
        const double* group = buf + 2 * (r * rowLen + p / lanes * lanes);
        const std::size_t at = static_cast<std::size_t>(2 * (r * stride + 24 + p));
        EXPECT_EQ(got[at], group[p % lanes]);
        EXPECT_EQ(got[at + 1], group[lanes + p % lanes]);
      }
  }
}

// The block radix pass on input in bit-reversed order gives the bits of the middle-order
// complex FFT of the same variant on the input in natural order: interleaved (flag 1) or
// split by lanes (flag 0), with the data aligned or not, in both directions.
TEST_P(LargeEngineTest, BlockRadixEqualsTheComplexFft) {
  const int v = variant();
  const int lanes = v == 4 ? 4 : 2;
  const int firstRow = v == 4 ? 14 : 11;
  for (int m = firstRow; m <= fftLargeBlockLimit(v); ++m) {
    SCOPED_TRACE(testing::Message() << "rows of order " << m);
    const std::size_t n = std::size_t(1) << m;
    std::vector<double> sine((n / 2) + 1 + 64);
    fftMakeSineTable(m + 1, sine.data());
    // The passes read the twiddle table with aligned moves, as the setup places it.
    std::vector<double> twStore(2 * n + 64);
    double* tw =
        twStore.data() + (8 - reinterpret_cast<std::uintptr_t>(twStore.data()) / 8 % 8) % 8;
    fftMakeTwiddleTable(v, m, sine.data(), m + 1, tw);
    std::vector<std::uint32_t> starts(n / 4 + 32);
    fftMakeBitRevTable(m, starts.data());
    std::vector<double> work(2 * n + 8);
    double* w = work.data() + (8 - reinterpret_cast<std::uintptr_t>(work.data()) / 8 % 8) % 8;

    const std::vector<double> x = test::randomSignal(2 * static_cast<std::int64_t>(n), 40 + m);
    std::vector<double> reversed(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = reverseBits(static_cast<std::uint32_t>(i), m);
      reversed[2 * i] = x[2 * j];
      reversed[2 * i + 1] = x[2 * j + 1];
    }
    for (int dir = 0; dir < 2; ++dir) {
      std::vector<double> want(2 * n);
      (dir ? engine().complexInv : engine().complexFwd)(
          x.data(), want.data(), static_cast<std::int32_t>(n), tw, starts.data(), w);
      const auto block = dir ? engine().blockInv : engine().blockFwd;
      for (std::size_t offset : {0u, 8u, 16u}) {
        SCOPED_TRACE(testing::Message() << "dir " << dir << " offset " << offset);
        COffsetDoubles d(2 * n, offset);
        d.fill(reversed);
        block(d.data, static_cast<std::int64_t>(n), tw, w, 1);
        EXPECT_EQ(std::memcmp(d.data, want.data(), 16 * n), 0);
        d.fill(reversed);
        block(d.data, static_cast<std::int64_t>(n), tw, w, 0);
        const std::vector<double> split = d.values(2 * n);
        bool same = true;
        for (std::size_t p = 0; p < n; ++p) {
          const std::size_t g = 2 * (p / lanes * lanes), l = p % lanes;
          same = same && std::memcmp(&split[g + l], &want[2 * p], 8) == 0 &&
                 std::memcmp(&split[g + lanes + l], &want[2 * p + 1], 8) == 0;
        }
        EXPECT_TRUE(same) << "split layout";
      }
    }
  }
}

// The column passes against the butterflies evaluated in long double with the same
// factors, on random data and random unit factors in the variant's layout; groups below
// 1 leave the tile alone.
TEST_P(LargeEngineTest, ColumnPassesAreTheirButterflies) {
  const int lanes = variant() == 4 ? 4 : 2;
  using LC = std::complex<long double>;
  struct Case {
    int radix;
    std::int32_t cnt, groups;
  };
  const Case cases[] = {{4, 8, 4}, {4, 16, 1}, {4, 2 * lanes, 1}, {8, 8, 2}, {8, 16, 1}};
  for (const Case& c : cases) {
    for (int inv = 0; inv < 2; ++inv) {
      SCOPED_TRACE(testing::Message() << "radix " << c.radix << " cnt " << c.cnt << " groups "
                                      << c.groups << " inverse " << inv);
      const std::size_t points = static_cast<std::size_t>(c.radix * c.cnt * c.groups);
      const std::vector<double> data = test::randomSignal(2 * points, 3 + c.cnt);
      const std::vector<double> angles = test::randomSignal(16 * c.cnt, 9 + c.radix);
      std::vector<double> table(32 * c.cnt);
      for (std::size_t i = 0; i < table.size() / 2; ++i) {
        const std::size_t g = i / lanes, l = i % lanes;
        table[2 * g * lanes + l] = std::cos(3.0 * angles[i]);
        table[2 * g * lanes + lanes + l] = std::sin(3.0 * angles[i]);
      }
      // Complex value of point p in a lane-split buffer, and of entry e of the table.
      auto at = [&](const std::vector<double>& b, std::size_t p) {
        const std::size_t g = 2 * (p / lanes * lanes), l = p % lanes;
        return LC(b[g + l], b[g + lanes + l]);
      };
      auto factor = [&](std::size_t e) {
        const LC f = at(table, e);
        return inv ? std::conj(f) : f;
      };
      const long double pi = 3.141592653589793238462643383279502884L;
      const LC turn = std::polar(1.0L, (inv ? 2 : -2) * pi / c.radix);
      std::vector<double> got = data;
      const CEngine& e = engine();
      if (c.radix == 4)
        (inv ? e.radix4Inv : e.radix4Fwd)(got.data(), got.data(), c.cnt, c.groups, table.data());
      else
        (inv ? e.radix8Inv : e.radix8Fwd)(got.data(), got.data(), c.cnt, c.groups, table.data());
      long double worst = 0;
      for (std::int32_t g = 0; g < c.groups; ++g) {
        for (std::int32_t j = 0; j < c.cnt; ++j) {
          const std::size_t base = static_cast<std::size_t>(g * c.radix * c.cnt + j);
          LC z[8];
          for (int res = 0; res < c.radix; ++res) {
            const int leg = c.radix == 4 ? static_cast<int>(reverseBits(res, 2))
                                         : static_cast<int>(reverseBits(res, 3));
            LC f = 1;
            const std::size_t jg = static_cast<std::size_t>(j / lanes), jl = j % lanes;
            if (c.radix == 8 || c.groups > 1) {
              if (res > 0) f = factor((jg * (c.radix - 1) + res - 1) * lanes + jl);
            } else {
              // Last pass: T and U of the first half; the second half turned.
              const std::size_t j1 = static_cast<std::size_t>(j % (c.cnt / 2));
              LC t = at(table, (j1 / lanes * 2) * lanes + j1 % lanes);
              LC u = at(table, (j1 / lanes * 2 + 1) * lanes + j1 % lanes);
              if (j >= c.cnt / 2) {
                t *= std::polar(1.0L, -pi / 4);
                u *= LC(0, -1);
              }
              if (inv) t = std::conj(t), u = std::conj(u);
              f = res == 0 ? LC(1) : res == 1 ? t : res == 2 ? u : t * u;
            }
            z[res] = at(data, base + static_cast<std::size_t>(leg * c.cnt)) * f;
          }
          for (int u = 0; u < c.radix; ++u) {
            LC sum = 0, w = 1, step = std::pow(turn, u);
            for (int res = 0; res < c.radix; ++res, w *= step) sum += z[res] * w;
            const LC out = at(got, base + static_cast<std::size_t>(u * c.cnt));
            worst = std::max(worst, std::abs(out - sum));
          }
        }
      }
      EXPECT_LE(worst, 1e-14L);
      std::vector<double> untouched = data;
      (c.radix == 4 ? e.radix4Fwd : e.radix8Fwd)(untouched.data(), untouched.data(), c.cnt, 0,
                                                 table.data());
      EXPECT_EQ(untouched, data);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, LargeEngineTest, ::testing::Range(0, 5));

// The level tables of the large transform.
struct CLevelTables {
  std::vector<double> sine;
  std::vector<std::uint8_t> mem;
  CFFTSpec spec{};
  std::uint8_t* start = nullptr;
  std::uint8_t* end = nullptr;
  CLevelTables() = default;
  CLevelTables(int variant, std::int32_t m) { make(variant, m); }
  // Builds the tables of another order in the same stores (no reallocation within the
  // capacity held, so a sweep does not map fresh memory for each order).
  void make(int variant, std::int32_t m) {
    sine.assign((std::size_t(1) << (m + 1)) / 4 + 64, 0.0);
    fftMakeSineTable(m + 1, sine.data());
    mem.assign(16 * (std::size_t(1) << m) + 1024, 0xFF);  // NaN bytes where nothing is written
    spec = CFFTSpec{};
    const auto base = reinterpret_cast<std::uintptr_t>(mem.data());
    start = mem.data() + (64 - base % 64) % 64;
    end = fftLargeMakeTwiddles(variant, &spec, m, sine.data(), m + 1, 0, start);
  }
  // Values written in a level table: the doubles up to the last one that is not NaN.
  static std::size_t writtenDoubles(const double* t, std::size_t reserved) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < reserved; ++i)
      if (!std::isnan(t[i])) last = i + 1;
    return last;
  }
};

TEST(LargeTwiddles, FirstLargeOrderOfVariantZero) {
  CLevelTables t(0, 15);
  const double* level = t.spec.levelTwiddles[0];
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(t.spec.twiddleTable), t.start);
  EXPECT_EQ(t.spec.workBytes, 32768);
  EXPECT_EQ(t.end, reinterpret_cast<const std::uint8_t*>(level) + 262144);
  // 128 groups of 112 complex values; the first begins with j = 1, c = 0 and 1 of the
  // stage of span 2^13, the second with c = 16 and 17.
  EXPECT_EQ(CLevelTables::writtenDoubles(level, 262144 / 8), 2u * 14336);
  const long double pi = 3.141592653589793238462643383279502884L;
  EXPECT_EQ(level[0], 1.0);
  EXPECT_EQ(level[1], static_cast<double>(std::cos(2 * pi / 8192)));
  EXPECT_EQ(level[2], 0.0);
  EXPECT_FALSE(std::signbit(level[2]));
  EXPECT_EQ(level[3], static_cast<double>(-std::sin(2 * pi / 8192)));
  EXPECT_NEAR(level[224], std::cos(2 * M_PI * 16 / 8192), 1e-16);
  EXPECT_NEAR(level[225], std::cos(2 * M_PI * 17 / 8192), 1e-16);
}

TEST(LargeTwiddles, FirstLargeOrderOfVariantFour) {
  CLevelTables t(4, 18);
  const double* level = t.spec.levelTwiddles[0];
  const double l = 65536;
  for (int e = 0; e < 4; ++e) {
    EXPECT_NEAR(level[e], std::cos(2 * M_PI * e / l), 1e-16) << e;
    EXPECT_NEAR(level[4 + e], -std::sin(2 * M_PI * e / l), 1e-16) << e;
  }
  EXPECT_FALSE(std::signbit(level[4]));
  EXPECT_EQ(t.spec.workBytes, 16 << 14);
}

// Each level table holds exactly 2^(m-1) - 2^r complex values.
TEST(LargeTwiddles, LevelTableSizes) {
  CLevelTables t;
  t.sine.reserve((std::size_t(1) << 22) / 4 + 64);
  t.mem.reserve(16 * (std::size_t(1) << 21) + 1024);
  for (int v = 0; v < 5; ++v) {
    for (std::int32_t m = 15; m <= 21; ++m) {
      const CFftLargeSplit sp = fftLargeSplit(v, m);
      if (sp.split == 0) continue;
      SCOPED_TRACE(testing::Message() << "variant " << v << " m " << m);
      t.make(v, m);
      const std::size_t reserved = std::size_t(1) << m;  // doubles in 16 * 2^(m-1) bytes
      const std::size_t r = static_cast<std::size_t>(m - sp.split);
      EXPECT_EQ(CLevelTables::writtenDoubles(t.spec.levelTwiddles[0], reserved),
                2 * ((std::size_t(1) << (m - 1)) - (std::size_t(1) << r)));
    }
  }
}

// An order whose rows are split again: the innermost table first, then the inner
// level's table, then the outer one.
TEST(LargeTwiddles, TwoLevelsInVariantZero) {
  CLevelTables t(0, 23);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(t.spec.twiddleTable), t.start);
  ASSERT_NE(t.spec.levelTwiddles[1], nullptr);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(t.spec.levelTwiddles[1]),
            t.start + 16 * (std::size_t(1) << 11));
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(t.spec.levelTwiddles[0]),
            reinterpret_cast<std::uint8_t*>(t.spec.levelTwiddles[1]) + 16 * (std::size_t(1) << 14));
  EXPECT_EQ(t.end,
            reinterpret_cast<std::uint8_t*>(t.spec.levelTwiddles[0]) + 16 * (std::size_t(1) << 22));
  EXPECT_EQ(t.spec.workBytes, 16 << 14);
}

}  // namespace
}  // namespace zun
