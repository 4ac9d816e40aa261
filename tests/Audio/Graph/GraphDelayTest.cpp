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

// A feedback comb written out: w[n] = x[n] + g w[n - D] (w zero before the start), and
// the line's output y[n] = w[n - R].
std::vector<double> feedbackComb(const std::vector<double>& x, int readDelay, int feedbackDelay,
                                 double gain) {
  std::vector<double> w(x.size()), y(x.size());
  for (size_t n = 0; n < x.size(); ++n) {
    const long m = long(n) - feedbackDelay;
    w[n] = x[n] + (m >= 0 ? gain * w[size_t(m)] : 0.0);
    const long r = long(n) - readDelay;
    y[n] = r >= 0 ? w[size_t(r)] : 0.0;
  }
  return y;
}

TEST(BlockDelay, FeedbackTapMakesACombFilter) {
  struct Case {
    int readDelay, feedbackDelay;
    double gain;
    int chunk;
  };
  // Feedback delays shorter than a step, across block edges, longer than the read tap,
  // and longer than one ring block; chunks of one sample up to whole blocks; in place.
  const Case cases[] = {{0, 1, 0.5, 64},     {0, 3, -0.9, 7},   {10, 100, 0.7, 300},
                        {5, 1500, 0.6, 1},   {700, 20, 0.95, 512}, {1, 257, -0.5, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.readDelay << "/" << c.feedbackDelay << " g " << c.gain);
    CAudioBufferPool pool;
    CDSPModDelay d;
    d.init(&pool, 1024, 662, false, 662);
    d.setFeedbackEnabled(true);
    d.setTap(c.readDelay, 0.5);
    d.setFeedbackTap(c.feedbackDelay, c.gain);
    d.clearPrimePending();
    EXPECT_GE(int64_t(d.ringLength()), int64_t(std::max(c.readDelay, c.feedbackDelay)) + 256);
    std::vector<double> x(6000, 0.0);
    x[0] = 1.0;  // an impulse, then a signal
    for (size_t i = 3000; i < x.size(); ++i) x[i] = std::sin(0.37 * double(i));
    const std::vector<double> want = feedbackComb(x, c.readDelay, c.feedbackDelay, c.gain);
    const std::vector<double> y = run(d, x, c.chunk);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], want[i], 1e-9) << i;
  }
}

TEST(BlockDelay, FeedbackTapChangesCrossfade) {
  // The written sample moves from the old delay and gain to the new ones along the raised
  // cosine: w[n] = (c + 0.5) g0 w[n - D0] + (0.5 - c) g1 w[n - D1] + x[n],
  // c = 0.5 cos(pi k / N). The ring is large enough that no change resizes it.
  const int kN = 300;
  CAudioBufferPool pool;
  CDSPModDelay d;
  d.init(&pool, 256, kN, false, 2000);
  d.setFeedbackEnabled(true);
  d.setTap(7, 0.5);
  d.setFeedbackTap(50, 0.8);
  d.clearPrimePending();
  const int blocks = d.blockCount();
  std::vector<double> x(4000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.21 * double(i)) + (i % 97 == 0);
  std::vector<double> y(x);
  d.process(y.data(), y.data(), 1000);
  d.setFeedbackTap(120, 0.5);
  EXPECT_TRUE(d.feedbackTap().crossfading);
  d.process(y.data() + 1000, y.data() + 1000, 100);
  d.setFeedbackTap(120, -0.6);  // a negative gain only, queued until the first change ends
  EXPECT_EQ(d.feedbackTap().pendingDelay, -1);
  EXPECT_EQ(d.feedbackTap().pendingGain, -0.6);
  for (size_t at = 1100; at < x.size(); at += 77) {
    const int n = int(std::min<size_t>(77, x.size() - at));
    d.process(y.data() + at, y.data() + at, n);
  }
  EXPECT_FALSE(d.feedbackTap().crossfading);
  EXPECT_EQ(d.blockCount(), blocks);

  const double pi = 3.141592653589793;
  std::vector<double> w(x.size());
  auto past = [&](long n, int delay) { return n - delay >= 0 ? w[size_t(n - delay)] : 0.0; };
  for (long n = 0; n < long(x.size()); ++n) {
    double fed;
    long k = n - 1000;
    if (k < 0) {
      fed = 0.8 * past(n, 50);
    } else if (k < kN) {
      const double c = 0.5 * std::cos(pi * double(k) / kN);
      fed = (c + 0.5) * 0.8 * past(n, 50) + (0.5 - c) * 0.5 * past(n, 120);
    } else if ((k -= kN) < kN) {
      const double c = 0.5 * std::cos(pi * double(k) / kN);
      fed = (c + 0.5) * 0.5 * past(n, 120) + (0.5 - c) * -0.6 * past(n, 120);
    } else {
      fed = -0.6 * past(n, 120);
    }
    w[size_t(n)] = x[size_t(n)] + fed;
  }
  for (size_t i = 7; i < x.size(); ++i) ASSERT_NEAR(y[i], w[i - 7], 1e-9) << i;
}

TEST(BlockDelay, FeedbackOffLeavesAPlainDelayAndResetSettlesTheTap) {
  CAudioBufferPool pool;
  CDSPModDelay d;
  d.init(&pool, 1024, 662, false, 662);
  EXPECT_FALSE(d.feedbackEnabled());
  d.setFeedbackTap(0, 0.9);  // at least one sample
  EXPECT_EQ(d.feedbackTap().delay, 1);
  d.setTap(30, 0.5);
  d.setFeedbackTap(3000, 0.9);
  EXPECT_EQ(d.blockCount(), 1);  // a disabled tap does not size the ring
  d.setFeedbackEnabled(true);
  EXPECT_EQ(d.blockCount(), 4);
  d.clearPrimePending();
  d.setFeedbackTap(40, 0.9);
  EXPECT_TRUE(d.feedbackTap().crossfading);
  d.setFeedbackTap(60, 0.9);
  d.reset();  // the queued change applies at once
  EXPECT_FALSE(d.feedbackTap().crossfading);
  EXPECT_EQ(d.feedbackTap().delay, 60);
  d.setFeedbackEnabled(false);
  d.clearPrimePending();
  const std::vector<double> x = signal(3000);
  const std::vector<double> y = run(d, x, 256);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], i < 30 ? 0.0 : x[i - 30]) << i;
}

}  // namespace
}  // namespace zun
