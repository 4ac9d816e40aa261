#include "CImageResampler.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

#include "CZunMemAllocator.h"

namespace zun {

namespace {

// Scratch lengths beyond this are refused rather than allocated.
constexpr int64_t kMaxPadded = int64_t{1} << 26;
// Kernels wider than this (a reduction by hundreds, or a huge radius) are refused: each
// filter bank holds 256 kernels of this many taps per channel.
constexpr double kMaxSupport = 1024.0;

inline uint8_t roundUp(float v) {
  v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
  return uint8_t(std::floor(v + 0.5f));
}

}  // namespace

bool CImageResampler::setupFilter(CResampleFilter& f, int32_t channels, double radius,
                                  double step) {
  if (f.keyRadius == radius && f.keyStep == step && f.keyChannels == channels) return false;
  double cutoff = step > 1.0 ? 1.0 / step : 1.0;
  f.freqA = M_PI * cutoff;
  f.freqB = M_PI * cutoff / radius;
  f.support = radius / cutoff;
  f.halfTaps = int32_t(std::ceil(f.support));
  f.taps = 2 * f.halfTaps;
  f.stride = (f.taps * channels + 3) & ~3;
  f.channels = channels;
  f.phaseCount = 1000;
  f.phaseCache.assign(1001, nullptr);
  size_t blockFloats = size_t(f.stride) * 256 + 16;
  if (f.blocks[0].size() < blockFloats) f.blocks[0].assign(blockFloats, 0.0f);
  f.blockIndex = 0;
  f.blockFill = 0;
  f.keyRadius = radius;
  f.keyStep = step;
  f.keyChannels = channels;
  return true;
}

void CImageResampler::computeKernel(const CResampleFilter& f, float* w, double d) {
  const int32_t h = f.halfTaps;
  const double t0 = d - h;
  // sin(a (t + 1)) = 2 cos(a) sin(a t) - sin(a (t - 1)), both frequencies at once.
  const double ca2 = 2.0 * std::cos(f.freqA), cb2 = 2.0 * std::cos(f.freqB);
  double sa = std::sin(f.freqA * t0), saPrev = std::sin(f.freqA * (t0 - 1.0));
  double sb = std::sin(f.freqB * t0), sbPrev = std::sin(f.freqB * (t0 - 1.0));
  for (int32_t j = 0; j < f.taps; ++j) {
    double t = t0 + j;
    w[j] = t != 0.0 ? float(sa * sb / (t * t)) : float(f.freqA * f.freqB);
    double sa1 = ca2 * sa - saPrev, sb1 = cb2 * sb - sbPrev;
    saPrev = sa;
    sa = sa1;
    sbPrev = sb;
    sb = sb1;
  }
  if (std::fabs(d) < 2.3e-13) w[h] = float(f.freqA * f.freqB);
  if (std::fabs(d - 1.0) < 2.3e-13) w[h - 1] = float(f.freqA * f.freqB);
  if (t0 < -f.support) w[0] = 0.0f;
  if (t0 + f.taps - 1 > f.support) w[f.taps - 1] = 0.0f;
  double sum = 0.0;
  for (int32_t j = 0; j < f.taps; ++j) sum += w[j];
  double inv = 1.0 / sum;
  for (int32_t j = 0; j < f.taps; ++j) w[j] = float(w[j] * inv);
}

const float* CImageResampler::getPhaseFilter(CResampleFilter& f, double fraction) {
  int32_t p = int32_t(std::floor(fraction * 1000.0 + 0.5));
  p = p < 0 ? 0 : (p > 1000 ? 1000 : p);
  if (f.phaseCache[p]) return f.phaseCache[p];
  if (f.blockFill == 256) {
    ++f.blockIndex;
    f.blockFill = 0;
    size_t blockFloats = size_t(f.stride) * 256 + 16;
    if (f.blocks[f.blockIndex].size() < blockFloats)
      f.blocks[f.blockIndex].assign(blockFloats, 0.0f);
  }
  float* slot = f.blocks[f.blockIndex].data() + size_t(f.blockFill) * f.stride;
  ++f.blockFill;
  f.phaseCache[p] = slot;
  computeKernel(f, slot, 1.0 - p / 1000.0);
  // Spread each weight over the channels so the filter applies to interleaved pixels
  // element by element.
  if (f.channels > 1) {
    for (int32_t j = f.taps - 1; j >= 0; --j)
      for (int32_t c = f.channels - 1; c >= 0; --c) slot[j * f.channels + c] = slot[j];
  }
  return slot;
}

void CImageResampler::buildTapTable(CResampleTapTable& t, int32_t sourceLength,
                                    int32_t outputLength, CResampleFilter& f, double phase) {
  if (t.valid && t.keySourceLength == sourceLength && t.keyOutputLength == outputLength &&
      t.keyPhase == phase)
    return;
  const int32_t h = f.halfTaps;
  const double step = f.keyStep;
  t.padBefore = std::max<int32_t>(0, h - int32_t(std::floor(phase)) - 1);
  const double last = (outputLength - 1) * step + phase;
  t.padAfter = std::max<int32_t>(0, h - sourceLength + int32_t(std::floor(last)) + 1);
  t.entries.resize(size_t(outputLength));
  for (int32_t i = 0; i < outputLength; ++i) {
    double pos = i < outputLength - 1 ? step * i + phase : last;
    double ip = std::floor(pos);
    t.entries[size_t(i)] = {getPhaseFilter(f, pos - ip), int32_t(ip) + t.padBefore - (h - 1)};
  }
  t.keySourceLength = sourceLength;
  t.keyOutputLength = outputLength;
  t.keyPhase = phase;
  t.valid = true;
}

int32_t CImageResampler::resample(CImageResampler* ctx, const uint8_t* source, int32_t sw,
                                  int32_t sh, uint8_t* destination, int32_t dw, int32_t dh,
                                  int32_t channels, const CResampleParams* params) {
  static const CResampleParams kDefaults;
  const CResampleParams& prm = params ? *params : kDefaults;
  if (!ctx || !source || !destination || source == destination || sw < 0 || sh < 0 || dw <= 0 ||
      dh <= 0 || channels <= 0 || !(prm.radius >= 2.0) || !std::isfinite(prm.radius))
    return 0;
  const int64_t srcStride = prm.sourceStride > 0 ? prm.sourceStride : int64_t{sw} * channels;
  const int64_t dstStride = prm.destStride > 0 ? prm.destStride : int64_t{dw} * channels;
  if (int64_t{dw} * channels > kMaxPadded) return 0;

  if (sw == 0 || sh == 0) {
    for (int32_t r = 0; r < dh; ++r)
      std::memset(destination + r * dstStride, 0, size_t(dw) * size_t(channels));
    return dh;
  }

  // Steps and phases; output sample i is centred on source position phase + i * step.
  auto axis = [](double step, double phase, int32_t src, int32_t dst, double& outStep,
                 double& outPhase) {
    if (step < 0) {
      outStep = -step;
      outPhase = phase;
      return;
    }
    outStep = step == 0 ? double(src) / double(dst) : step;
    outPhase = phase + 0.5 * outStep - 0.5;
  };
  double stepX, phaseX, stepY, phaseY;
  axis(prm.stepX, prm.phaseX, sw, dw, stepX, phaseX);
  axis(prm.stepY, prm.phaseY, sh, dh, stepY, phaseY);
  if (!std::isfinite(stepX) || !std::isfinite(stepY) || !std::isfinite(phaseX) ||
      !std::isfinite(phaseY))
    return 0;
  for (double step : {stepX, stepY})
    if (prm.radius * std::max(step, 1.0) > kMaxSupport) return 0;
  // The padding a phase asks for must stay a sane allocation.
  auto padOk = [](double phase, double step, int32_t src, int32_t dst, double radius) {
    double support = radius / (step > 1.0 ? 1.0 / step : 1.0) + 2.0;
    double lo = phase - support, hi = (dst - 1) * step + phase + support;
    return lo > -double(kMaxPadded) && hi < double(src) + double(kMaxPadded);
  };
  if (!padOk(phaseX, stepX, sw, dw, prm.radius) || !padOk(phaseY, stepY, sh, dh, prm.radius))
    return 0;

  if (setupFilter(ctx->vertical, channels, prm.radius, stepY)) {
    ctx->verticalTaps.valid = false;
    ctx->horizontalTaps.valid = false;
  }
  CResampleFilter* hf = &ctx->vertical;
  if (stepX != stepY) {
    if (setupFilter(ctx->horizontal, channels, prm.radius, stepX))
      ctx->horizontalTaps.valid = false;
    hf = &ctx->horizontal;
  }
  CResampleTapTable& vt = ctx->verticalTaps;
  CResampleTapTable& ht = ctx->horizontalTaps;
  buildTapTable(vt, sh, dh, ctx->vertical, phaseY);
  buildTapTable(ht, sw, dw, *hf, phaseX);

  const int64_t L = (int64_t{ht.padBefore} + sw + ht.padAfter) * channels;
  if (L > kMaxPadded) return 0;
  int64_t batch = int64_t(5500000.0 * dh / (double(srcStride) * sh + 1.0 + 4.0 * dh * double(L)));
  batch = std::max<int64_t>(batch, 8);
  batch = std::min<int64_t>(batch, dh);
  const int64_t vLen = (int64_t{vt.padBefore} + sh + vt.padAfter) * channels;
  const size_t lineFloats = size_t(std::max<int64_t>(vLen, int64_t{dw} * channels) + 16);
  if (ctx->line.size() < lineFloats) ctx->line.assign(lineFloats, 0.0f);
  if (ctx->rows.size() < size_t(batch * L + 16)) ctx->rows.assign(size_t(batch * L + 16), 0.0f);
  float* line = ctx->line.data();
  float* rows = ctx->rows.data();
  const int32_t vtaps = ctx->vertical.taps, htaps = hf->taps, ch = channels;

  const int prevRounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  for (int64_t r0 = 0; r0 < dh; r0 += batch) {
    const int64_t r1 = std::min<int64_t>(r0 + batch, dh);
    const int32_t lo = vt.entries[size_t(r0)].index;
    const int32_t hi = vt.entries[size_t(r1 - 1)].index + vtaps;
    // Vertical pass, one source column at a time through the padded line scratch.
    for (int32_t c = 0; c < sw; ++c) {
      for (int32_t k = lo; k < hi; ++k) {
        int32_t sr = std::clamp(k - vt.padBefore, 0, sh - 1);
        const uint8_t* s = source + sr * srcStride + int64_t{c} * ch;
        for (int32_t ci = 0; ci < ch; ++ci) line[(k - lo) * ch + ci] = s[ci];
      }
      for (int64_t r = r0; r < r1; ++r) {
        const CResampleTap& tap = vt.entries[size_t(r)];
        const float* in = line + int64_t(tap.index - lo) * ch;
        float* out = rows + (r - r0) * L + (int64_t{ht.padBefore} + c) * ch;
        for (int32_t ci = 0; ci < ch; ++ci) {
          float sum = 0.0f;
          for (int32_t j = 0; j < vtaps; ++j) sum += tap.filter[j * ch + ci] * in[j * ch + ci];
          out[ci] = sum;
        }
      }
    }
    // Horizontal pass, row by row, then back to bytes.
    for (int64_t r = r0; r < r1; ++r) {
      float* rowp = rows + (r - r0) * L;
      for (int32_t i = 0; i < ht.padBefore; ++i)
        std::memcpy(rowp + int64_t{i} * ch, rowp + int64_t{ht.padBefore} * ch, size_t(ch) * 4);
      const float* lastPixel = rowp + (int64_t{ht.padBefore} + sw - 1) * ch;
      for (int32_t i = 0; i < ht.padAfter; ++i)
        std::memcpy(rowp + (int64_t{ht.padBefore} + sw + i) * ch, lastPixel, size_t(ch) * 4);
      for (int32_t x = 0; x < dw; ++x) {
        const CResampleTap& tap = ht.entries[size_t(x)];
        const float* in = rowp + int64_t{tap.index} * ch;
        for (int32_t ci = 0; ci < ch; ++ci) {
          float sum = 0.0f;
          for (int32_t j = 0; j < htaps; ++j) sum += tap.filter[j * ch + ci] * in[j * ch + ci];
          line[int64_t{x} * ch + ci] = sum;
        }
      }
      uint8_t* d = destination + r * dstStride;
      const int64_t n = int64_t{dw} * ch, n4 = n & ~int64_t{3};
      for (int64_t i = 0; i < n4; ++i) {
        float v = std::clamp(line[i], 0.0f, 255.0f);
        d[i] = uint8_t(std::nearbyint(v));  // ties to even
      }
      for (int64_t i = n4; i < n; ++i) d[i] = roundUp(line[i]);
    }
  }
  std::fesetround(prevRounding);
  return dh;
}

void CImageResampler::freeBuffers(CImageResampler* ctx) {
  ctx->rows = {};
  ctx->line = {};
  for (CResampleFilter* f : {&ctx->vertical, &ctx->horizontal}) {
    for (auto& b : f->blocks) b = {};
    f->phaseCache = {};
    f->keyRadius = f->keyStep = 0.0;
    f->keyChannels = 0;
  }
  ctx->verticalTaps = {};
  ctx->horizontalTaps = {};
}

void CImageResampler::destroyChain(CImageResampler* ctx) {
  if (!ctx) return;
  if (ctx->next) {
    destroyChain(ctx->next);
    poolDelete(ctx->next);
    ctx->next = nullptr;
  }
  freeBuffers(ctx);
}

}  // namespace zun
