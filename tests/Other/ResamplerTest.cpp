#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "CImageResampler.h"
#include "CZunMemAllocator.h"

namespace zun {
namespace {

// Direct Lanczos resampling in double: output i of an axis is centred on
// phase + i * step, weights sinc(c t) sinc(c t / R) over the taps, edges repeated,
// weights normalised.
std::vector<double> referenceAxis(const std::vector<double>& in, int outLen, double step,
                                  double phase, double radius) {
  const double cutoff = step > 1 ? 1 / step : 1;
  const int h = int(std::ceil(radius / cutoff));
  auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); };
  std::vector<double> out(static_cast<size_t>(outLen));
  for (int i = 0; i < outLen; ++i) {
    const double pos = phase + i * step;
    const int ip = int(std::floor(pos));
    double sum = 0, wsum = 0;
    for (int j = ip - h + 1; j <= ip + h; ++j) {
      const double t = j - pos;
      const double w =
          std::fabs(t) > radius / cutoff ? 0 : sinc(cutoff * t) * sinc(cutoff * t / radius);
      sum += w * in[size_t(std::clamp(j, 0, int(in.size()) - 1))];
      wsum += w;
    }
    out[size_t(i)] = sum / wsum;
  }
  return out;
}

struct Context {
  CImageResampler* ctx = poolNew<CImageResampler>();
  ~Context() {
    CImageResampler::destroyChain(ctx);
    poolDelete(ctx);
  }
};

TEST(Resampler, SameSizeReproducesTheSource) {
  Context c;
  std::mt19937 rng(5);
  for (int ch : {1, 2, 3, 4}) {
    const int w = 13, h = 7;
    std::vector<uint8_t> src(size_t(w) * h * ch), dst(src.size());
    for (auto& b : src) b = uint8_t(rng());
    ASSERT_EQ(CImageResampler::resample(c.ctx, src.data(), w, h, dst.data(), w, h, ch, nullptr), h);
    EXPECT_EQ(src, dst) << ch;
  }
}

TEST(Resampler, RefusedCallsLeaveTheDestination) {
  Context c;
  std::vector<uint8_t> src(16, 100), dst(16, 7);
  CResampleParams p;
  p.radius = 1.99;
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 4, dst.data(), 4, 4, 1, &p), 0);
  EXPECT_EQ(dst, std::vector<uint8_t>(16, 7));
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 4, src.data(), 4, 4, 1, nullptr), 0);
  EXPECT_EQ(CImageResampler::resample(c.ctx, nullptr, 4, 4, dst.data(), 4, 4, 1, nullptr), 0);
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), -1, 4, dst.data(), 4, 4, 1, nullptr), 0);
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 4, dst.data(), 0, 4, 1, nullptr), 0);
  p.phaseX = 1e300;  // padding that no allocation could hold
  p.radius = 3.0;
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 4, dst.data(), 4, 4, 1, &p), 0);
  EXPECT_EQ(dst, std::vector<uint8_t>(16, 7));
  p = CResampleParams();
  p.stepX = 2000;  // a kernel thousands of taps wide
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 4, dst.data(), 4, 4, 1, &p), 0);
  p = CResampleParams();
  p.radius = 5000;
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 4, dst.data(), 4, 4, 1, &p), 0);
  EXPECT_EQ(dst, std::vector<uint8_t>(16, 7));
  p = CResampleParams();
  p.radius = 2.0;
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 4, dst.data(), 4, 4, 1, &p), 4);
  EXPECT_EQ(dst, std::vector<uint8_t>(16, 100));
  // No source pixels: rows of zeros.
  EXPECT_EQ(CImageResampler::resample(c.ctx, src.data(), 0, 4, dst.data(), 4, 4, 1, nullptr), 4);
  EXPECT_EQ(dst, std::vector<uint8_t>(16, 0));
}

TEST(Resampler, HalvingUsesTwelveTapsAndKeepsConstants) {
  Context c;
  std::vector<uint8_t> src = {77, 77, 77, 77}, dst(2);
  ASSERT_EQ(CImageResampler::resample(c.ctx, src.data(), 4, 1, dst.data(), 2, 1, 1, nullptr), 1);
  EXPECT_EQ(c.ctx->horizontal.taps, 12);
  EXPECT_EQ(dst, (std::vector<uint8_t>{77, 77}));
  // 2.0 to 1.5 needs 8 taps, enlarging 6.
  std::vector<uint8_t> big(12 * 12, 50), out(9 * 9);
  CImageResampler::resample(c.ctx, big.data(), 12, 12, out.data(), 9, 9, 1, nullptr);
  EXPECT_EQ(c.ctx->vertical.taps, 8);
  std::vector<uint8_t> up(24 * 24);
  CImageResampler::resample(c.ctx, big.data(), 12, 12, up.data(), 24, 24, 1, nullptr);
  EXPECT_EQ(c.ctx->vertical.taps, 6);
  EXPECT_EQ(up, std::vector<uint8_t>(24 * 24, 50));
}

TEST(Resampler, SharpEdgesAreClamped) {
  Context c;
  std::vector<uint8_t> src(16);
  for (int i = 8; i < 16; ++i) src[size_t(i)] = 255;
  std::vector<uint8_t> dst(40);
  CImageResampler::resample(c.ctx, src.data(), 16, 1, dst.data(), 40, 1, 1, nullptr);
  // Lanczos overshoots the edge: the result saturates instead of wrapping around.
  EXPECT_EQ(dst.front(), 0);
  EXPECT_EQ(dst.back(), 255);
  for (size_t i = 1; i < 20; ++i) EXPECT_LT(dst[i], 128) << i;
  for (size_t i = 21; i < 40; ++i) EXPECT_GE(dst[i], 128) << i;
}

TEST(Resampler, MatchesDirectLanczosReference) {
  Context c;
  const int sw = 37, sh = 23;
  std::vector<uint8_t> src(size_t(sw) * sh * 2);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      src[(size_t(y) * sw + x) * 2] = uint8_t(127.5 + 100 * std::sin(x * 0.31 + y * 0.17));
      src[(size_t(y) * sw + x) * 2 + 1] = uint8_t(127.5 + 90 * std::cos(x * 0.11 - y * 0.23));
    }
  struct Case {
    int dw, dh;
    double stepX, stepY, phaseX, phaseY;
  } cases[] = {{28, 17, 0, 0, 0, 0},
               {74, 46, 0, 0, 0, 0},
               {19, 12, 0, 0, 0, 0},
               {20, 12, -4.0 / 3, -4.0 / 3, 1.0 / 6, -0.5},
               {30, 20, 1.2, 1.1, 0.25, -0.3}};
  for (const Case& k : cases) {
    CResampleParams p;
    p.stepX = k.stepX;
    p.stepY = k.stepY;
    p.phaseX = k.phaseX;
    p.phaseY = k.phaseY;
    std::vector<uint8_t> dst(size_t(k.dw) * k.dh * 2);
    ASSERT_EQ(CImageResampler::resample(c.ctx, src.data(), sw, sh, dst.data(), k.dw, k.dh, 2, &p),
              k.dh);
    auto axis = [](double step, double phase, int s, int d, double& st, double& ph) {
      if (step < 0) {
        st = -step;
        ph = phase;
      } else {
        st = step == 0 ? double(s) / d : step;
        ph = phase + 0.5 * st - 0.5;
      }
    };
    double sx, px, sy, py;
    axis(k.stepX, k.phaseX, sw, k.dw, sx, px);
    axis(k.stepY, k.phaseY, sh, k.dh, sy, py);
    for (int ch = 0; ch < 2; ++ch) {
      // Vertical then horizontal, as separable filtering allows.
      std::vector<std::vector<double>> cols(static_cast<size_t>(sw));
      for (int x = 0; x < sw; ++x) {
        std::vector<double> col(static_cast<size_t>(sh));
        for (int y = 0; y < sh; ++y) col[size_t(y)] = src[(size_t(y) * sw + x) * 2 + ch];
        cols[size_t(x)] = referenceAxis(col, k.dh, sy, py, 3.0);
      }
      for (int y = 0; y < k.dh; ++y) {
        std::vector<double> row(static_cast<size_t>(sw));
        for (int x = 0; x < sw; ++x) row[size_t(x)] = cols[size_t(x)][size_t(y)];
        std::vector<double> out = referenceAxis(row, k.dw, sx, px, 3.0);
        for (int x = 0; x < k.dw; ++x) {
          const double want = std::clamp(out[size_t(x)], 0.0, 255.0);
          // Phases are quantised to 1/1000 pixel and sums run in float.
          ASSERT_NEAR(dst[(size_t(y) * k.dw + x) * 2 + ch], want, 1.0)
              << k.dw << "x" << k.dh << " ch " << ch << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Resampler, SameRatioSharesFiltersAndRebuildsTables) {
  Context c;
  std::vector<uint8_t> a(20 * 20, 9), b(40 * 40, 9), out(30 * 30);
  CImageResampler::resample(c.ctx, a.data(), 20, 20, out.data(), 15, 15, 1, nullptr);
  const float* filters = c.ctx->vertical.blocks[0].data();
  const float* phase0 = c.ctx->vertical.phaseCache[0];
  const int32_t fill = c.ctx->vertical.blockFill;
  EXPECT_FALSE(CImageResampler::setupFilter(c.ctx->vertical, 1, 3.0, 4.0 / 3));
  CImageResampler::resample(c.ctx, b.data(), 40, 40, out.data(), 30, 30, 1, nullptr);
  EXPECT_EQ(c.ctx->vertical.blocks[0].data(), filters);
  EXPECT_EQ(c.ctx->vertical.phaseCache[0], phase0);
  EXPECT_GE(c.ctx->vertical.blockFill, fill);
  EXPECT_EQ(c.ctx->verticalTaps.keySourceLength, 40);
  EXPECT_EQ(c.ctx->verticalTaps.keyOutputLength, 30);
}

}  // namespace
}  // namespace zun
