#include "Leveler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zun {
namespace {

enum { kMax = 0, kMin = 1, kAvg = 0, kRms = 1, kLin = 0, kSqr = 1 };

struct Case {
  const char* what;
  std::vector<double> levels;  // one constant level per channel
  int mode;
  double mix, linking;
  int avgMode, outMode;
  std::vector<double> want;  // one value per output
};

TEST(Leveler, LinkedLevels) {
  const Case cases[] = {
      {"partial RMS link", {1, 3}, kMax, 0.0, 0.5, kRms, kLin, {std::sqrt(5.0), 3.0}},
      {"full link maximum", {1, 3}, kMax, 0.0, 1.0, kAvg, kLin, {3.0}},
      {"full link minimum", {1, 3}, kMin, 0.0, 1.0, kAvg, kLin, {1.0}},
      {"average", {1, 3}, kMax, 1.0, 1.0, kAvg, kLin, {2.0}},
      {"root mean square", {1, 3}, kMax, 1.0, 1.0, kRms, kLin, {std::sqrt(5.0)}},
      {"half way to the average", {1, 3}, kMax, 0.5, 1.0, kAvg, kLin, {2.5}},
      {"RMS kept squared", {1, 3}, kMax, 0.5, 1.0, kRms, kSqr, {7.0}},
      {"squared output", {1, 3}, kMax, 0.0, 1.0, kAvg, kSqr, {9.0}},
      {"partial link squared", {1, 3}, kMax, 0.0, 0.5, kAvg, kSqr, {4.0, 9.0}},
      {"partial link minimum", {1, 3, 5}, kMin, 0.0, 0.25, kAvg, kLin, {1.0, 2.5, 4.0}},
      {"no link", {1, 3}, kMin, 0.7, 0.0, kRms, kLin, {1.0, 3.0}},
      {"no link squared", {1, 3}, kMax, 0.0, 0.0, kAvg, kSqr, {1.0, 9.0}},
      {"one channel", {2}, kMax, 0.0, 1.0, kRms, kLin, {2.0}},
      {"five channels", {1, 2, 3, 4, 5}, kMax, 1.0, 1.0, kAvg, kLin, {3.0}},
      {"five channels RMS", {1, 2, 3, 4, 5}, kMax, 1.0, 1.0, kRms, kLin, {std::sqrt(11.0)}},
  };
  for (const Case& c : cases) {
    const CLevelerSetting s = levelerSetting(c.mode, c.mix, c.linking, c.avgMode, c.outMode);
    const int N = static_cast<int>(c.levels.size());
    ASSERT_EQ(levelerOutputCount(s, N), static_cast<int>(c.want.size())) << c.what;
    const int n = 8;
    std::vector<std::vector<double>> in(N), out(c.want.size(), std::vector<double>(n, -1.0));
    std::vector<const double*> inPtr;
    std::vector<double*> outPtr;
    for (int i = 0; i < N; ++i) in[i].assign(n, c.levels[i]), inPtr.push_back(in[i].data());
    for (auto& o : out) outPtr.push_back(o.data());
    levelerProcess(s, inPtr.data(), N, outPtr.data(), n);
    for (size_t o = 0; o < out.size(); ++o)
      for (int k = 0; k < n; ++k) EXPECT_NEAR(out[o][k], c.want[o], 1e-15) << c.what << " " << o;
  }
}

// The extreme is taken per sample, not per channel: channels that cross pick each sample's top.
TEST(Leveler, ExtremePerSample) {
  const double a[4] = {0.1, 0.9, 0.3, 0.0}, b[4] = {0.5, 0.2, 0.3, 0.7};
  const double* in[2] = {a, b};
  double y[4];
  double* out[1] = {y};
  levelerProcess(levelerSetting(kMax, 0.0, 1.0, kAvg, kLin), in, 2, out, 4);
  const double want[4] = {0.5, 0.9, 0.3, 0.7};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(y[k], want[k]);
}

TEST(Leveler, OutputCountFollowsLinking) {
  EXPECT_EQ(levelerOutputCount(levelerSetting(0, 0, 1.0, 0, 0), 4), 1);
  EXPECT_EQ(levelerOutputCount(levelerSetting(0, 0, 0.99, 0, 0), 4), 4);
  EXPECT_EQ(levelerOutputCount(levelerSetting(0, 0, 1.0 + 1e-17, 0, 0), 4), 1);
  EXPECT_EQ(levelerOutputCount(levelerSetting(0, 0, 0.0, 0, 0), 4), 4);
  // A mix that is not a number falls back to the extreme; the output stays defined.
  const CLevelerSetting s = levelerSetting(0, std::nan(""), 1.0, 0, 0);
  const double a[1] = {1.0}, b[1] = {3.0};
  const double* in[2] = {a, b};
  double y[1];
  double* out[1] = {y};
  levelerProcess(s, in, 2, out, 1);
  EXPECT_EQ(y[0], 3.0);
}

}  // namespace
}  // namespace zun
