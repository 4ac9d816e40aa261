#include <gtest/gtest.h>

#include <random>

#include "CImageLayerData.h"
#include "support/LayerFixtures.h"

namespace zun {
namespace {

using fixtures::CodeRun;
using fixtures::decodeRow;
using fixtures::LayerRecord;

using CopyingSource = fixtures::CCopyingStream;
using fixtures::takeBytes;

LayerRecord sampleRecord() {
  LayerRecord r;
  r.width = 3;
  r.height = 2;
  r.x = -4;
  r.y = -26;
  r.extraWidth = 1;
  r.extraHeight = 2;
  r.alignFlags = 5;
  r.background = -1;
  r.advance = 7.5;
  r.bytesPerPixel = 2;
  for (int i = 0; i < 12; ++i) r.pixels.push_back(uint8_t(i * 20));
  return r;
}

TEST(LayerRecordRead, FieldsInPlaceAndCopied) {
  const std::vector<uint8_t> bytes = sampleRecord().bytes();
  ASSERT_EQ(bytes.size(), 39u + 12u);

  CImageLayerData a;
  a.clear();
  CMemoryReaderStatic mem(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(a.read(mem), nullptr);
  EXPECT_EQ(a.scale, 2.0);
  EXPECT_EQ(a.invScale, 0.5);
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.height, 2);
  EXPECT_EQ(a.x, -4);
  EXPECT_EQ(a.y, -26);
  EXPECT_EQ(a.extraWidth, 1);
  EXPECT_EQ(a.extraHeight, 2);
  EXPECT_EQ(a.alignFlags, 5u);
  EXPECT_EQ(a.background, -1);  // stays negative
  EXPECT_EQ(a.advance, 7.5);
  EXPECT_EQ(a.bytesPerPixel, 2);
  EXPECT_EQ(a.compiled, 0);
  EXPECT_EQ(a.inPlaceData, bytes.data() + 39);
  EXPECT_EQ(a.data.size(), 0u);

  CImageLayerData b;
  b.clear();
  CopyingSource copying(bytes.data(), uint32_t(bytes.size()));
  ASSERT_EQ(b.read(copying), nullptr);
  EXPECT_EQ(b.inPlaceData, nullptr);
  ASSERT_EQ(b.data.size(), 12u);
  EXPECT_EQ(std::memcmp(b.data.data(), bytes.data() + 39, 12), 0);

  // Written back, either gives the same record.
  for (CImageLayerData* layer : {&a, &b}) {
    CWriteSeqBuffer out;
    ASSERT_EQ(layer->write(out), nullptr);
    ASSERT_EQ(takeBytes(out), bytes);
  }
}

TEST(LayerRecordRead, UntrustedRecordsAreRefusedAndKeepTheLayer) {
  struct Case {
    const char* what;
    void (*edit)(LayerRecord&);
  } cases[] = {
      {"compiled", [](LayerRecord& r) { r.compiled = 1; }},
      {"bytes per pixel 3", [](LayerRecord& r) { r.bytesPerPixel = 3; }},
      {"bytes per pixel 0", [](LayerRecord& r) { r.bytesPerPixel = 0; }},
      {"negative width", [](LayerRecord& r) { r.width = -3; }},
      {"negative height", [](LayerRecord& r) { r.height = -1; }},
      {"zero scale", [](LayerRecord& r) { r.scale = 0.0; }},
      {"negative scale", [](LayerRecord& r) { r.scale = -2.0; }},
      {"NaN scale", [](LayerRecord& r) { r.scale = std::nan(""); }},
      {"infinite scale", [](LayerRecord& r) { r.scale = INFINITY; }},
      {"tiny scale", [](LayerRecord& r) { r.scale = 1e-300; }},
      {"scale just below the least", [](LayerRecord& r) { r.scale = 0.4999; }},
      {"count too small", [](LayerRecord& r) { r.countOverride = 11; }},
      {"count beyond the data", [](LayerRecord& r) { r.countOverride = 0x7FFFFFFF; }},
      {"size beyond the data", [](LayerRecord& r) { r.width = 30000, r.height = 30000; }},
  };
  for (const Case& c : cases) {
    LayerRecord r = sampleRecord();
    c.edit(r);
    const std::vector<uint8_t> bytes = r.bytes();
    for (bool inPlace : {true, false}) {
      CImageLayerData layer;
      layer.clear();
      layer.width = 77;
      CMemoryReaderStatic mem(bytes.data(), int32_t(bytes.size()));
      CopyingSource copying(bytes.data(), uint32_t(bytes.size()));
      CError* e = inPlace ? layer.read(mem) : layer.read(copying);
      ASSERT_NE(e, nullptr) << c.what;
      CError::free(e);
      EXPECT_EQ(layer.width, 77) << c.what;
      EXPECT_EQ(layer.pixelData(), nullptr) << c.what;
    }
  }
  // Truncated anywhere: an error, never an overread.
  const std::vector<uint8_t> bytes = sampleRecord().bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    CImageLayerData layer;
    CMemoryReaderStatic mem(part.data(), int32_t(part.size()));
    CError* e = layer.read(mem);
    ASSERT_NE(e, nullptr) << cut;
    CError::free(e);
  }
}

TEST(LayerSetPixels, DerivedBackground) {
  std::vector<uint8_t> px(10 * 10 * 4);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) px[(y * 10 + x) * 4] = uint8_t(y * 10 + x);
  struct Case {
    int w, h, bits;
    int expected;
  } cases[] = {
      {1, 10, 32, 255},
      {10, 1, 32, 255},
      // 3 x 3 holding 1..9: rows 1-2, columns 1-2 are 5, 6, 8, 9 -> 7.
      {3, 3, 32, 7},
      // 10 x 10: rows and columns 1..6: the mean of 10 y + x is 38.5 -> 39.
      {10, 10, 32, 39},
      {10, 10, 8, 0},
      {0, 5, 16, 255},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> src = px;
    if (c.w == 3) {
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) src[(y * 3 + x) * 4] = uint8_t(y * 3 + x + 1);
    }
    CImageLayerData layer;
    layer.setPixels(2, c.w, c.h, 1, 2, 0, 0, 0, 4, -1, src.data(), c.bits, 1.0, 0.0);
    EXPECT_EQ(layer.background, c.expected) << c.w << "x" << c.h << "@" << c.bits;
    EXPECT_EQ(layer.colorSlot, 2);
  }
  CImageLayerData given;
  given.setPixels(0, 3, 3, 0, 0, 0, 0, 0, 4, 17, px.data(), 32, 1.0, 0.0);
  EXPECT_EQ(given.background, 17);
}

// Compiles one row of `width` source pixels of `bits` into a layer of p bytes per pixel.
std::vector<CodeRun> compileRow(const std::vector<uint8_t>& src, int width, int bits, int p,
                                CImageLayerData& layer) {
  layer.setPixels(0, width, 1, 0, 0, 0, 0, 0, p, 0, src.data(), bits, 1.0, 0.0);
  layer.compile(src.data(), bits);
  EXPECT_EQ(layer.compiled, 1);
  return decodeRow(layer.data.data(), 0, width, p);
}

TEST(LayerCompile, RunsOfTheFacts) {
  CImageLayerData layer;
  // 1-byte row 0, 0, 128, 255, 255: (2, kind 0), (1, kind 1, 128), (2, kind 3).
  auto runs = compileRow({0, 0, 128, 255, 255}, 5, 8, 1, layer);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].kind, 0);
  EXPECT_EQ(runs[0].length, 2);
  EXPECT_EQ(runs[1].kind, 1);
  EXPECT_EQ(runs[1].payload, std::vector<uint8_t>{128});
  EXPECT_EQ(runs[2].kind, 3);
  EXPECT_EQ(runs[2].length, 2);
  EXPECT_TRUE(runs[2].payload.empty());

  // 40 equal opaque 4-byte pixels (source blue, green, red, alpha 254):
  // 0x47 0x01, then red, green, blue, 255.
  std::vector<uint8_t> src;
  for (int i = 0; i < 40; ++i) src.insert(src.end(), {30, 20, 10, 254});
  compileRow(src, 40, 32, 4, layer);
  const uint8_t expected[] = {0x47, 0x01, 10, 20, 30, 255};
  ASSERT_EQ(layer.data.size(), 6u + 6u);
  EXPECT_EQ(std::memcmp(layer.data.data() + 6, expected, 6), 0);

  // 10000 opaque pixels alternating two colours: 8191 + 1809, both kind 2.
  src.clear();
  for (int i = 0; i < 10000; ++i) src.insert(src.end(), {uint8_t(i & 1 ? 200 : 100), 0, 0, 255});
  runs = compileRow(src, 10000, 32, 4, layer);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].kind, 2);
  EXPECT_EQ(runs[0].length, 8191);
  EXPECT_EQ(runs[1].kind, 2);
  EXPECT_EQ(runs[1].length, 1809);
  EXPECT_EQ(runs[1].payload[2], 200);  // pixel 8191 is odd

  // Alpha thresholds: 3 transparent, 4 partly covered, 253 partly, 254 opaque.
  runs = compileRow({0, 3, 0, 4, 0, 253, 0, 254}, 4, 16, 2, layer);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].kind, 0);
  EXPECT_EQ(runs[1].kind, 1);
  EXPECT_EQ(runs[1].length, 2);
  EXPECT_EQ(runs[2].kind, 3);

  // A 32-bit source into a 2-byte layer: index from byte 0, alpha from byte 3.
  runs = compileRow({7, 99, 98, 255, 9, 97, 96, 128}, 2, 32, 2, layer);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].kind, 3);
  EXPECT_EQ(runs[0].payload, std::vector<uint8_t>{7});
  EXPECT_EQ(runs[1].payload, (std::vector<uint8_t>{9, 128}));

  // Trailing transparent pixels end the row with a kind-0 run.
  runs = compileRow({255, 0, 0}, 3, 8, 1, layer);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].kind, 0);
}

TEST(LayerCompile, EmptyRowsAndEmptyLayers) {
  CImageLayerData layer;
  std::vector<uint8_t> src = {0, 0, 0, 255, 255, 255};  // row 0 transparent
  layer.setPixels(0, 3, 2, 0, 0, 0, 0, 0, 1, 0, src.data(), 8, 1.0, 0.0);
  layer.compile(src.data(), 8);
  uint32_t off0, off1;
  std::memcpy(&off0, layer.data.data() + 2, 4);
  std::memcpy(&off1, layer.data.data() + 6, 4);
  EXPECT_EQ(off0, 0u);
  EXPECT_EQ(off1, 10u);
  EXPECT_EQ(layer.data.data()[0], 2);

  layer.setPixels(0, 0, 3, 0, 0, 0, 0, 0, 1, 0, src.data(), 8, 1.0, 0.0);
  layer.compile(src.data(), 8);
  EXPECT_EQ(layer.data.size(), 2u + 12u);
  layer.setPixels(0, 3, 0, 0, 0, 0, 0, 0, 1, 0, src.data(), 8, 1.0, 0.0);
  layer.compile(src.data(), 8);
  EXPECT_EQ(layer.data.size(), 2u);
}

TEST(LayerCompile, DecodedRunsReproduceRandomPixels) {
  std::mt19937 rng(3);
  for (int p : {1, 2, 4}) {
    const int w = 97, h = 13;
    std::vector<uint8_t> src(size_t(w) * h * p);
    for (size_t i = 0; i < src.size(); ++i) {
      // Long stretches of one class and of one colour, with noise.
      uint32_t v = rng();
      src[i] = (v & 3) == 0 ? uint8_t(v >> 8) : uint8_t((i / (size_t(p) * 9)) * 37);
    }
    CImageLayerData layer;
    layer.setPixels(0, w, h, 0, 0, 0, 0, 0, p, 0, src.data(), p * 8, 1.0, 0.0);
    layer.compile(src.data(), p * 8);
    const int ai = p == 1 ? 0 : (p == 2 ? 1 : 3);
    for (int r = 0; r < h; ++r) {
      std::vector<CodeRun> runs = decodeRow(layer.data.data(), r, w, p);
      int x = 0;
      if (runs.empty()) {
        for (int i = 0; i < w; ++i) ASSERT_LT(src[(size_t(r) * w + i) * p + ai], 4);
        continue;
      }
      for (const CodeRun& run : runs) {
        for (int i = 0; i < run.length; ++i, ++x) {
          const uint8_t* s = &src[(size_t(r) * w + x) * p];
          const uint8_t a = s[ai];
          const int kind = a < 4 ? 0 : (a < 254 ? 1 : 2);
          ASSERT_EQ(run.kind == 3 ? 2 : run.kind, kind) << p << " " << r << " " << x;
          if (p == 1) continue;
          const uint8_t* d = run.kind == 1   ? &run.payload[size_t(i) * p]
                             : run.kind == 2 ? &run.payload[size_t(i) * (p == 4 ? 4 : 1)]
                                             : run.payload.data();
          if (kind == 0) continue;
          if (p == 2) {
            ASSERT_EQ(d[0], s[0]);
          } else {
            ASSERT_EQ(d[0], s[2]);
            ASSERT_EQ(d[1], s[1]);
            ASSERT_EQ(d[2], s[0]);
            ASSERT_EQ(d[3], kind == 2 ? 255 : a);
          }
        }
      }
      ASSERT_EQ(x, w);
    }
  }
}

}  // namespace
}  // namespace zun
