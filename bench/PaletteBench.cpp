// The colour scheme's start-up, side by side: a palette of 155 colours (gradients of one to
// four positions, some hoverable) started without a cache, where every ramp is computed,
// and started from the cache the first start wrote, where nothing is; the ratio is what the
// cache buys. Then one colour edit through to the bytes of the parameter write (the
// colour's recompute and the whole scheme serialised; the bridge's send is not part of it).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CWriteSeqBuffer.h"
#include "PaletteFuzzTree.h"

using namespace zun;

namespace {

constexpr int kColours = 155;

const std::vector<fuzzpalette::Shape>& shapes() {
  static const std::vector<fuzzpalette::Shape> list = [] {
    std::vector<fuzzpalette::Shape> out;
    for (int i = 0; i < kColours; ++i) {
      char tone[8];
      std::snprintf(tone, sizeof tone, "%06x", (i * 0x10305) & 0xFFFFFF);
      out.push_back({"Colour" + std::to_string(i), i % 3 ? "tcbo" : "", 1 + i % 4, i % 5 == 0, tone,
                     std::to_string(i % 7)});
    }
    return out;
  }();
  return list;
}

// A palette of 155 colours started with or without a cache: its first rebuild.
struct Scheme : fuzzpalette::Tree {
  explicit Scheme(const CByteBuffer* cache) : fuzzpalette::Tree(cache, shapes()) {
    if (palette->applyParamData(fuzzpalette::resetData())) std::abort();
  }
};

CByteBuffer cacheOfFirstStart() {
  Scheme s(nullptr);
  CWriteSeqBuffer out;
  s.palette->writeCache(out);
  CByteBuffer b;
  out.copyTo(b);
  return b;
}

void BM_PaletteStartWithoutCache(benchmark::State& state) {
  for (auto _ : state) {
    Scheme s(nullptr);
    benchmark::DoNotOptimize(s.palette);
  }
  state.counters["colours"] = kColours;
}
BENCHMARK(BM_PaletteStartWithoutCache)->Unit(benchmark::kMillisecond);

void BM_PaletteStartFromCache(benchmark::State& state) {
  const CByteBuffer cache = cacheOfFirstStart();
  for (auto _ : state) {
    Scheme s(&cache);
    benchmark::DoNotOptimize(s.palette);
  }
  state.counters["cache_bytes"] = double(cache.size());
}
BENCHMARK(BM_PaletteStartFromCache)->Unit(benchmark::kMillisecond);

void BM_PaletteEditToParameterBytes(benchmark::State& state) {
  Scheme s(nullptr);
  auto* colour = static_cast<CDynamicColor*>(s.palette->colors().find(CString("Colour1"))->value);
  double b = 0.0;
  size_t bytes = 0;
  for (auto _ : state) {
    b = b > 20.0 ? 0.0 : b + 1.0;
    if (colour->setAttrDouble(CString("brightness"), b, true)) std::abort();
    CWriteSeqBuffer out;
    if (s.palette->writeColorParams(out)) std::abort();
    bytes = out.getSize();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["param_bytes"] = double(bytes);
}
BENCHMARK(BM_PaletteEditToParameterBytes);

}  // namespace

BENCHMARK_MAIN();
