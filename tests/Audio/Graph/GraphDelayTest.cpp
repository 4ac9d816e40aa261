// The block delay line: identity at delay 0, ring sizes, priming, and the raised-cosine
// crossfade between delays checked against the closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CDSPModDelay.h"

namespace zun {
namespace {

std::vector<double> signal(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = 1.0 + std::sin(0.37 * i) + 0.01 * i;
  return v;
}

// Runs x through the line in chunks of the given size, in place.
std::vector<double> run(CDSPModDelay& d, std::vector<double> x, int chunk) {
  for (size_t at = 0; at < x.size(); at += size_t(chunk)) {
    const int n = int(std::min(x.size() - at, size_t(chunk)));
    d.process(x.data() + at, x.data() + at, n);
  }
  return x;
}

TEST(BlockDelay, DelaysByWholeSamplesAcrossBlocks) {
  struct Case {
    int delay;
    int chunk;
  };
  for (const Case c : {Case{0, 512}, Case{1, 7}, Case{100, 512}, Case{769, 300}, Case{1500, 1}}) {
    SCOPED_TRACE(c.delay);
    CAudioBufferPool pool;
    CDSPModDelay d;
    d.init(&pool, 1024, 662, false, 662);
    d.setTap(c.delay, 0.5);
    d.clearPrimePending();
    const std::vector<double> x = signal(5000);
    const std::vector<double> y = run(d, x, c.chunk);
    for (int i = 0; i < 5000; ++i)
      ASSERT_EQ(y[size_t(i)], i < c.delay ? 0.0 : x[size_t(i - c.delay)]) << i;
  }
}

TEST(BlockDelay, RingHoldsTheLongestDelayPlusSlack) {
  struct Case {
    int delay;
    int blocks;
  };
  for (const Case c : {Case{0, 1}, Case{100, 1}, Case{768, 1}, Case{769, 2}, Case{3000, 4}}) {
    CAudioBufferPool pool;
    CDSPModDelay d;
    d.init(&pool, 1024, 662, false, 662);
    d.setTap(c.delay, 0.5);
    EXPECT_EQ(d.blockCount(), c.blocks) << c.delay;
  }
}

TEST(BlockDelay, PrimingTakesTheFirstSampleAsHistory) {
  for (bool prime : {false, true}) {
    CAudioBufferPool pool;
    CDSPModDelay d;
    d.init(&pool, 1024, 662, prime, 662);
    d.setTap(10, 0.5);
    std::vector<double> x = signal(64);
    // What input preparation does with the first block.
    if (d.primesWithFirst()) d.setFillValue(x[0]);
    d.clearPrimePending();
    const std::vector<double> y = run(d, x, 64);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(y[size_t(i)], prime ? x[0] : 0.0);
    EXPECT_EQ(y[10], x[0]);
    // After a reset the line waits for a first block again and reads its fill value.
    d.reset();
    EXPECT_TRUE(d.primePending());
  }
}

TEST(BlockDelay, DelayChangeCrossfadesAlongARaisedCosine) {
  const int kN = 662;
  CAudioBufferPool pool;
  CDSPModDelay d;
  d.init(&pool, 1024, kN, false, kN);
  d.setTap(10, 0.5);
  d.clearPrimePending();
  const std::vector<double> x = signal(6000);
  std::vector<double> y(x);
  d.process(y.data(), y.data(), 1000);
  d.setTap(20, 0.5);
  // A second change during the crossfade waits for its end.
  d.process(y.data() + 1000, y.data() + 1000, 100);
  d.setTap(40, 0.5);
  EXPECT_EQ(d.readTap().pendingDelay, 40);
  for (int at = 1100; at < 6000; at += 173) {
    const int n = std::min(173, 6000 - at);
    d.process(y.data() + at, y.data() + at, n);
  }
  const double pi = 3.141592653589793;
  for (int i = 1000; i < 6000; ++i) {
    double expected;
    int k = i - 1000;
    if (k < kN) {
      const double w = 0.5 + 0.5 * std::cos(pi * k / kN);
      expected = w * x[size_t(i - 10)] + (1 - w) * x[size_t(i - 20)];
    } else if ((k -= kN) < kN) {
      const double w = 0.5 + 0.5 * std::cos(pi * k / kN);
      expected = w * x[size_t(i - 20)] + (1 - w) * x[size_t(i - 40)];
    } else {
      expected = x[size_t(i - 40)];
    }
    ASSERT_NEAR(y[size_t(i)], expected, 1e-9) << i;
  }
  EXPECT_FALSE(d.readTap().crossfading);
}

TEST(BlockDelay, SettingTheSameDelayChangesNothing) {
  CAudioBufferPool pool;
  CDSPModDelay d;
  d.init(&pool, 1024, 662, false, 662);
  d.setTap(10, 0.5);
  d.clearPrimePending();
  d.setTap(10, 0.5);
  EXPECT_FALSE(d.readTap().crossfading);
  d.setTap(11, 0.5);
  EXPECT_TRUE(d.readTap().crossfading);
}

}  // namespace
}  // namespace zun
