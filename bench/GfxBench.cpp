// One editor-sized frame (530 x 358 points) of fills, image layers, graph lines, a
// gradient fill, a brush stroke and text-sized glyph runs, at window scales 1 and 2.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CBrush.h"
#include "CFont.h"
#include "CGraphFill.h"
#include "CImageDrawItem.h"
#include "CImageLayerData.h"
#include "CLinearBitmap.h"
#include "CMemoryReader.h"
#include "CPixelBlend.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"

namespace zun {
namespace {

// A stored-style layer (scale 2.0, raw pixels) read from its record.
struct StoredLayer {
  std::vector<uint8_t> record;
  CImageLayerData layer;
  StoredLayer(int w, int h, int bpp, uint32_t seed) {
    CWriteSeqBuffer out;
    (void)CStreamFields::writeF64(out, 2.0);
    for (int v : {w, h, 0, 0, 0, 0, 0, -1}) (void)CStreamFields::writeI16(out, int16_t(v));
    (void)CStreamFields::writeF64(out, 0.0);
    (void)CStreamFields::writeI16(out, int16_t(bpp));
    (void)CStreamFields::writeU8(out, 0);
    std::vector<uint8_t> px(size_t(w) * h * bpp);
    const int ai = bpp == 1 ? 0 : (bpp == 2 ? 1 : 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &px[(size_t(y) * w + x) * bpp];
        const double dx = x - w / 2.0, dy = y - h / 2.0, r = std::sqrt(dx * dx + dy * dy);
        const double edge = std::clamp(w / 2.0 - r, 0.0, 1.0);
        for (int i = 0; i < bpp; ++i) p[i] = uint8_t((x * 3 + y * 5 + seed) & 0xFF);
        p[ai] = uint8_t(255 * edge);
      }
    (void)CStreamFields::writeByteBuffer(out, px.data(), uint32_t(px.size()));
    CByteBuffer all;
    out.copyTo(all);
    record.assign(all.data(), all.data() + all.size());
    CMemoryReaderStatic in(record.data(), int32_t(record.size()));
    CError::free(layer.read(in));
  }
};

struct Frame {
  CColorRamp panel, accent, text;
  std::vector<StoredLayer*> knobs, glyphs;
  std::vector<CGraphPoint> curve;
  CBrushCache brushes;
  Frame() {
    CColor::buildShadeRamp(panel, 52, 56, 60, 0.5, 1.0, 0.0);
    CColor::buildShadeRamp(accent, 240, 150, 40, 0.5, 1.0, 0.0);
    CColor::buildShadeRamp(text, 220, 220, 220, 0.5, 1.0, 0.0);
    for (int i = 0; i < 8; ++i) knobs.push_back(new StoredLayer(96, 96, i % 3 == 0 ? 4 : 2, i));
    for (int i = 0; i < 64; ++i) glyphs.push_back(new StoredLayer(14, 22, 1, i));
    for (int x = 0; x < 500; ++x) curve.push_back({15.0 + x, 300 + 30 * std::sin(x * 0.05)});
  }
  ~Frame() {
    for (auto* k : knobs) delete k;
    for (auto* g : glyphs) delete g;
  }

  void draw(CLinearBitmap& c, double s) {
    const CRect32 all{0, 0, c.width, c.height};
    c.fillRect(all, panel, 180, 1.0);
    c.fillRect({int32_t(10 * s), int32_t(10 * s), int32_t(510 * s), int32_t(120 * s)}, panel, 120,
               0.6);
    CImageDrawItem item;
    for (int i = 0; i < 8; ++i) {
      CImageLayerData* copy = knobs[size_t(i)]->layer.getScaled(s);
      CImageDrawItem::init(item, copy, &accent, false, i % 2 ? 1.0 : 0.8);
      c.drawImageLayer(item, int32_t((20 + i * 62) * s), int32_t(30 * s), all);
    }
    for (int line = 0; line < 6; ++line)
      for (int i = 0; i < 60; ++i) {
        CImageLayerData* copy = glyphs[size_t((i * 7 + line) % 64)]->layer.getScaled(s);
        CImageDrawItem::init(item, copy, &text, false, 1.0);
        c.drawImageLayer(item, int32_t((20 + i * 8) * s), int32_t((150 + line * 14) * s), all);
      }
    std::vector<CGraphPoint> scaled(curve.size());
    for (size_t i = 0; i < curve.size(); ++i) scaled[i] = {curve[i].x * s, curve[i].y * s};
    CGraphFill g;
    g.points = scaled.data();
    g.count = int32_t(scaled.size());
    g.ramp = &accent;
    drawGraphLines(c, g, 0, 0, all);
    std::vector<CGraphPoint> columns(size_t(500 * s));
    for (size_t i = 0; i < columns.size(); ++i)
      columns[i] = {15 * s + double(i), (320 + 20 * std::sin(i * 0.03 / s)) * s};
    g.points = columns.data();
    g.count = int32_t(columns.size());
    g.scale = 60 * s;
    g.offset = 290 * s;
    g.edgeFactor = 1.35;
    g.splitFactor = 0.85;
    g.split = 0.5;
    g.opacity = 0.7;
    fillGraphGradient(c, g, 0, 0, all);
    g.opacity = 1.0;
    g.brush = CBrush::getCached(brushes, 1.5 * s);
    strokeGraph(c, g, 0, 0, all);
  }
};

void BM_Frame(benchmark::State& state) {
  const double s = double(state.range(0));
  Frame frame;
  CLinearBitmap canvas;
  CError::free(canvas.resize(int32_t(530 * s), int32_t(358 * s), true));
  frame.draw(canvas, s);  // makes the scaled copies once, as a window does
  for (auto _ : state) {
    frame.draw(canvas, s);
    benchmark::DoNotOptimize(canvas.pixels);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Blend(benchmark::State& state) {
  std::vector<uint8_t> d(530 * 358 * 4, 10), s(d.size(), 200);
  const bool vector = state.range(0) != 0;
  if (vector && !CPixelBlend::cpuHasSsse3()) {
    state.SkipWithError("no SSSE3");
    return;
  }
  for (auto _ : state) {
    if (vector)
      CPixelBlend::blendBytesSsse3(d.data(), s.data(), d.size(), 9000);
    else
      CPixelBlend::blendBytesScalar(d.data(), s.data(), d.size(), 9000);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}
BENCHMARK(BM_Blend)->Arg(0)->Arg(1);

void BM_ScaledCopy(benchmark::State& state) {
  for (auto _ : state) {
    StoredLayer knob(96, 96, 2, 1);
    benchmark::DoNotOptimize(knob.layer.getScaled(1.5));
  }
}
BENCHMARK(BM_ScaledCopy)->Unit(benchmark::kMicrosecond);

// A font of 190 glyphs (14 x 22 coverage pixels each), as a stored resource.
std::vector<uint8_t> fontResource() {
  CFont font;
  font.ascent = 17.0;
  font.descent = 5.0;
  font.height = 22.0;
  std::vector<uint8_t> px(14 * 22);
  for (int g = 0; g < 190; ++g) {
    CImage* glyph = poolNew<CImage>();
    CImageLayer* layer = poolNew<CImageLayer>();
    glyph->layers.add(layer);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 13 + g * 7) % 97 < 40 ? 0 : i);
    layer->setPixels(0, 14, 22, 0, -17, 1, 0, 0, 1, -1, px.data(), 8, 2.0, 15.0);
    layer->data.resize(uint32_t(px.size()));
    std::memcpy(layer->data.data(), px.data(), px.size());
    font.setImage(g < 95 ? 32 + g : 161 + (g - 95), glyph);
  }
  CWriteSeqBuffer out;
  CError::free(font.write(out));
  CByteBuffer all;
  out.copyTo(all);
  return std::vector<uint8_t>(all.data(), all.data() + all.size());
}

// Loading a font resource: unpacking once and reading the glyph layers in place.
void BM_FontRead(benchmark::State& state) {
  const std::vector<uint8_t> resource = fontResource();
  for (auto _ : state) {
    CFont font;
    CMemoryReaderStatic in(resource.data(), int32_t(resource.size()));
    CError::free(font.read(in));
    benchmark::DoNotOptimize(font.imageCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(resource.size()));
}
BENCHMARK(BM_FontRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zun

BENCHMARK_MAIN();
