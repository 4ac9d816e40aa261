#include "setup/FftTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace zun {
namespace {

constexpr long double twoPi = 6.283185307179586476925286766559005768L;
const double sentinel = 12345.678;

bool isNegativeZero(double d) {
  return d == 0.0 && std::signbit(d);
}

TEST(FftTables, BuiltInSineTable) {
  EXPECT_EQ(fftSineTable10[0], 0.0);
  EXPECT_FALSE(std::signbit(fftSineTable10[0]));
  EXPECT_EQ(fftSineTable10[256], 1.0);
  for (int k = 0; k <= 256; ++k) {
    const long double exact = std::sin(twoPi * k / 1024.0L);
    const double ulp = std::nextafter(static_cast<double>(exact), 2.0) - static_cast<double>(exact);
    EXPECT_LE(std::fabs(fftSineTable10[k] - exact), 2 * ulp) << k;
  }
}

TEST(FftTables, SineTableOfOrder11) {
  alignas(64) static double d[600];
  std::fill(std::begin(d), std::end(d), sentinel);
  std::uint8_t* next = fftMakeSineTable(11, d);
  EXPECT_EQ(next, reinterpret_cast<std::uint8_t*>(d) + 4160);
  const double w = 6.283185307179586 / 2048;
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[256], std::sin(256.0 * w));
  EXPECT_EQ(d[257], std::cos(255.0 * w));
  EXPECT_EQ(d[512], 1.0);
  EXPECT_EQ(d[513], sentinel);
}

// The stage plans as published, first stage first (bits per stage), for m = 6 .. 17;
// empty where an order is never built.
const char* const plans[3][12] = {
    {"222", "322", "332", "333", "3322", "3332", "3333", "33322", "33332", "", "", ""},
    {"33", "223", "233", "333", "2323", "3323", "3333", "33223", "33323", "33333", "333223", ""},
    {"", "322", "332", "333", "3322", "23222", "222222", "23332", "2222222", "233232", "22222222",
     "2332322"},
};

int planRow(int variant) {
  return variant <= 1 ? 0 : (variant <= 3 ? 1 : 2);
}

// Every twiddle table against its closed form: layout of groups of W cosines then W
// negated sines, for each stage after the first, nothing written behind the last block.
TEST(FftTables, TwiddleTablesFollowThePublishedPlans) {
  for (int v = 0; v < 5; ++v) {
    for (int m = 6; m <= 17; ++m) {
      const std::string plan = plans[planRow(v)][m - 6];
      if (plan.empty()) continue;
      SCOPED_TRACE(testing::Message() << "variant " << v << " m " << m);
      int bits[16];
      const int stages = fftTwiddlePlan(v, m, bits);
      ASSERT_EQ(stages, static_cast<int>(plan.size()));
      for (int s = 0; s < stages; ++s) EXPECT_EQ(bits[s], plan[static_cast<std::size_t>(s)] - '0');

      const std::size_t bigM = std::size_t(1) << m;
      std::vector<double> sine((std::size_t(1) << m) / 4 * 2 + 1);
      const double* sineTable = fftSineTable10;
      std::int32_t sineOrder = 10;
      if (m + 1 > 10) {
        sine.resize((std::size_t(1) << (m + 1)) / 4 + 1 + 8);
        fftMakeSineTable(m + 1, sine.data());
        sineTable = sine.data();
        sineOrder = m + 1;
      }
      std::vector<double> buf(2 * bigM + 16, sentinel);
      double* dest = reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(buf.data()) + 63) &
                                               ~std::uintptr_t(63));
      std::uint8_t* next = fftMakeTwiddleTable(v, m, sineTable, sineOrder, dest);
      EXPECT_EQ(next, reinterpret_cast<std::uint8_t*>(dest) + 16 * bigM);

      const int w = v == 4 ? 4 : 2;
      std::size_t pos = 0;
      int consumed = plan[0] - '0';
      bool ok = true;
      for (int s = 1; s < stages && ok; ++s) {
        const int radix = 1 << (plan[static_cast<std::size_t>(s)] - '0');
        consumed += plan[static_cast<std::size_t>(s)] - '0';
        const std::int64_t span = std::int64_t(1) << consumed;
        for (std::int64_t k0 = 0; k0 < span / radix; k0 += w) {
          for (int j = 1; j < radix; ++j) {
            for (int e = 0; e < w; ++e) {
              const long double angle = twoPi * (j * (k0 + e)) / span;
              const double c = dest[pos + static_cast<std::size_t>(e)];
              const double ms = dest[pos + static_cast<std::size_t>(w + e)];
              if (std::fabs(c - std::cos(angle)) > 3e-16L ||
                  std::fabs(ms + std::sin(angle)) > 3e-16L || isNegativeZero(c) ||
                  isNegativeZero(ms)) {
                ADD_FAILURE() << "stage " << s << " k " << k0 + e << " j " << j;
                ok = false;
              }
            }
            pos += 2 * static_cast<std::size_t>(w);
          }
        }
      }
      // M - 2^f complex values in all; the rest of the slot is not written.
      EXPECT_EQ(pos, 2 * (bigM - (std::size_t(1) << (plan[0] - '0'))));
      for (std::size_t i = pos; i < 2 * bigM; ++i) ASSERT_EQ(dest[i], sentinel) << i;
    }
  }
}

TEST(FftTables, TwiddleTableOfOrder6) {
  alignas(64) static double d[256];
  std::fill(std::begin(d), std::end(d), sentinel);
  EXPECT_EQ(fftMakeTwiddleTable(0, 6, fftSineTable10, 10, d),
            reinterpret_cast<std::uint8_t*>(d) + 1024);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], fftSineTable10[192]);  // cos(pi/8) = sin(3 pi/8)
  EXPECT_EQ(d[2], 0.0);
  EXPECT_FALSE(std::signbit(d[2]));
  EXPECT_EQ(d[3], 0.0 - fftSineTable10[64]);
  EXPECT_NE(d[119], sentinel);  // 60 complex values
  EXPECT_EQ(d[120], sentinel);
  std::fill(std::begin(d), std::end(d), sentinel);
  fftMakeTwiddleTable(2, 6, fftSineTable10, 10, d);
  EXPECT_NE(d[111], sentinel);  // 56 complex values in one block
  EXPECT_EQ(d[112], sentinel);
}

// Recombination tables against their closed forms.
void checkRecomb(int v, int n, bool expectTwoLevel) {
  SCOPED_TRACE(testing::Message() << "variant " << v << " order " << n);
  const std::size_t bigN = std::size_t(1) << n;
  std::vector<double> sine(bigN / 4 + 16);
  const double* s = fftSineTable10;
  std::int32_t so = 10;
  if (n > 10) {
    fftMakeSineTable(n, sine.data());
    s = sine.data();
    so = n;
  }
  const std::size_t entries = expectTwoLevel ? 512 + bigN / 2048 : bigN / 4;
  std::vector<double> fwd(2 * entries + 64, sentinel), inv(2 * entries + 64, sentinel);
  EXPECT_EQ(
      fftMakeRecombTableFwd(v, n, s, so, fwd.data()) - reinterpret_cast<std::uint8_t*>(fwd.data()),
      static_cast<std::ptrdiff_t>(
          (16 * entries + 63 + (reinterpret_cast<std::uintptr_t>(fwd.data()) % 64)) / 64 * 64 -
          reinterpret_cast<std::uintptr_t>(fwd.data()) % 64));
  fftMakeRecombTableInv(v, n, s, so, inv.data());
  EXPECT_EQ(fwd[2 * entries], sentinel);
  EXPECT_EQ(inv[2 * entries], sentinel);
  auto theta = [&](long double k, long double size) { return twoPi * k / size; };
  const long double tol = 3e-16L;
  if (!expectTwoLevel) {
    for (std::size_t g = 0; g < bigN / 8; ++g) {
      for (int e = 0; e < 2; ++e) {
        const long double t = theta(2 * g + 1 + e, bigN);
        ASSERT_NEAR(fwd[4 * g + e], 0.5L * std::cos(t), tol) << g;
        ASSERT_NEAR(fwd[4 * g + 2 + e], 0.5L - 0.5L * std::sin(t), tol) << g;
        ASSERT_NEAR(inv[4 * g + e], std::cos(t), tol) << g;
        ASSERT_NEAR(inv[4 * g + 2 + e], -std::sin(t), tol) << g;
      }
    }
    return;
  }
  for (std::size_t g = 0; g < 256; ++g)
    for (int e = 0; e < 2; ++e) {
      const long double t = theta(2 * g + 1 + e, bigN);
      ASSERT_NEAR(fwd[4 * g + e], std::cos(t), tol);
      ASSERT_NEAR(fwd[4 * g + 2 + e], -std::sin(t), tol);
    }
  for (std::size_t c = 0; c < bigN / 2048; ++c) {
    const long double t = theta(512.0L * c, bigN);
    ASSERT_NEAR(fwd[1024 + 2 * c], std::cos(t), tol);
    ASSERT_NEAR(fwd[1024 + 2 * c + 1], -std::sin(t), tol);
  }
  EXPECT_EQ(std::memcmp(fwd.data(), inv.data(), 16 * entries), 0);
}

TEST(FftTables, RecombinationForms) {
  checkRecomb(0, 5, false);
  checkRecomb(0, 6, false);
  checkRecomb(4, 12, false);
  checkRecomb(0, 17, false);
  checkRecomb(0, 18, true);
  checkRecomb(2, 17, true);
  checkRecomb(3, 18, false);
  checkRecomb(4, 17, true);

  // Order 6 forward ends with [0.5 cos(15), 0.0, 0.5 - 0.5 sin(15), 0.0].
  std::vector<double> t(64);
  fftMakeRecombTableFwd(0, 6, fftSineTable10, 10, t.data());
  EXPECT_EQ(t[29], 0.0);
  EXPECT_FALSE(std::signbit(t[29]));
  EXPECT_EQ(t[31], 0.0);
  EXPECT_EQ(t[28], fftSineTable10[16] * 0.5);
  EXPECT_EQ(t[30], 0.5 - fftSineTable10[240] * 0.5);
  fftMakeRecombTableInv(0, 6, fftSineTable10, 10, t.data());
  EXPECT_EQ(t[29], 0.0);
  EXPECT_EQ(t[31], -1.0);
}

TEST(FftTables, BitReversal) {
  std::uint32_t t[40];
  std::fill(std::begin(t), std::end(t), 0xDEADu);
  const std::uint32_t want[] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30, 0};
  fftMakeBitRevTable(6, t);
  EXPECT_EQ(std::memcmp(t, want, sizeof want), 0);
  EXPECT_EQ(t[17], 0xDEADu);

  std::fill(std::begin(t), std::end(t), 0xDEADu);
  fftMakeBitRevPairs(4, t);
  const std::uint32_t pairs4[] = {4, 8, 0, 12, 0};
  EXPECT_EQ(std::memcmp(t, pairs4, sizeof pairs4), 0);

  fftMakeBitRevPairs(6, t);
  const std::uint32_t pairs6[] = {4, 32, 8, 16, 12, 48, 20, 40, 28, 56, 44, 52, 0, 60, 36, 24, 0};
  EXPECT_EQ(std::memcmp(t, pairs6, sizeof pairs6), 0);

  std::vector<std::uint32_t> big(1100, 0xDEADu);
  fftMakeBitRevPairs(12, big.data());
  EXPECT_EQ(big[992], 0u);
  EXPECT_EQ(big[1024], 0u);
  for (int i = 993; i < 1024; ++i) EXPECT_NE(big[static_cast<std::size_t>(i)], 0u) << i;
  EXPECT_EQ(big[1023], 4u * 48);  // the smallest self-reversed 10-bit index, 0000110000
  EXPECT_EQ(big[1025], 0xDEADu);

  // Two-level: middle part rev'(k) * 2^g, then the pair list.
  std::vector<std::uint32_t> two(2000, 0xDEADu);
  fftMakeBitRevTable2(14, 5, two.data());
  for (std::uint32_t k = 0; k < 16; ++k) {
    std::uint32_t r = 0;
    for (int b = 0; b < 4; ++b) r |= ((k >> b) & 1u) << (3 - b);
    EXPECT_EQ(two[k], r << 5) << k;
  }
  std::vector<std::uint32_t> pairs10(300, 0xDEADu);
  fftMakeBitRevPairs(10, pairs10.data());
  EXPECT_EQ(std::memcmp(two.data() + 16, pairs10.data(), 4 * 257), 0);
}

}  // namespace
}  // namespace zun
