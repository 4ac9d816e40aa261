#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "CBrush.h"
#include "CGraphFill.h"
#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CStrokeMask.h"
#include "CWriteSeqBuffer.h"

namespace zun {
namespace {

std::vector<uint8_t> stampRow(const CBrush& b, int phase, int row) {
  const uint32_t s = b.stampSize, stride = s << b.subPixelBits;
  const uint8_t* p = b.stamps() + size_t(row) * stride + size_t(phase) * s;
  return std::vector<uint8_t>(p, p + s);
}

TEST(Brush, BuildSizesAndStamps) {
  CBrush two;
  two.build(0, 2.0);
  EXPECT_EQ(two.stampSize, 3u);
  EXPECT_EQ(two.centre, 0.5);
  EXPECT_EQ(stampRow(two, 0, 0), (std::vector<uint8_t>{200, 200, 0}));
  EXPECT_EQ(stampRow(two, 0, 1), (std::vector<uint8_t>{200, 200, 0}));
  EXPECT_EQ(stampRow(two, 0, 2), (std::vector<uint8_t>{0, 0, 0}));

  CBrush three;
  three.build(0, 3.0);
  EXPECT_EQ(three.stampSize, 4u);
  EXPECT_EQ(stampRow(three, 0, 0), (std::vector<uint8_t>{139, 248, 139, 0}));
  EXPECT_EQ(stampRow(three, 0, 1), (std::vector<uint8_t>{248, 255, 248, 0}));
  EXPECT_EQ(stampRow(three, 0, 2), (std::vector<uint8_t>{139, 248, 139, 0}));
  EXPECT_EQ(stampRow(three, 0, 3), (std::vector<uint8_t>{0, 0, 0, 0}));

  CBrush big;
  big.build(4, 20.0);
  EXPECT_EQ(big.stampSize, 16u);
  EXPECT_EQ(big.centre, 7.0);
  EXPECT_EQ(big.stampBlock.size(), 16u * 16u * 256u);

  // The total coverage of any phase is the disc's area (255 per pixel).
  CBrush disc;
  disc.build(2, 6.0);
  for (int py = 0; py < 4; ++py)
    for (int px = 0; px < 4; ++px) {
      double sum = 0;
      for (uint32_t k = 0; k < disc.stampSize; ++k)
        for (uint8_t v : stampRow(disc, px, int(py * disc.stampSize + k))) sum += v;
      EXPECT_NEAR(sum / 255.0, M_PI * 9.0, 0.3) << px << "," << py;
    }
}

TEST(Brush, RenderDiscMatchesTheStamp) {
  CBrush b;
  b.build(0, 5.0);
  std::vector<uint8_t> disc(36);
  CBrush::renderDisc(6, disc.data(), 6, 5.0, 2.5, 2.5);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(std::vector<uint8_t>(disc.begin() + k * 6, disc.begin() + k * 6 + 6),
              stampRow(b, 0, k));
}

TEST(Brush, CacheKeepsOneBrushPerExactSize) {
  CBrushCache cache;
  CBrush* a = CBrush::getCached(cache, 3.0);
  EXPECT_EQ(CBrush::getCached(cache, 3.0), a);
  CBrush* b = CBrush::getCached(cache, 3.5);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->subPixelBits, 4u);
  EXPECT_EQ(a->stampBlock.size(), a->stampSize * a->stampSize * 256u);
}

TEST(BrushCacheThread, ConcurrentRequestsBuildOnce) {
  CBrushCache cache;
  CBrush* got[6] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] { got[t] = CBrush::getCached(cache, 4.0 + (t % 2)); });
  for (auto& th : threads) th.join();
  for (int t = 2; t < 6; ++t) EXPECT_EQ(got[t], got[t % 2]);
  EXPECT_EQ(cache.map->count(), 2);
}

TEST(Brush, StoredFormRoundTripAndRefusals) {
  CBrush b;
  b.build(1, 2.5);
  CWriteSeqBuffer sink;
  ASSERT_EQ(b.write(sink), nullptr);
  CByteBuffer out;
  sink.copyTo(out);
  ASSERT_EQ(out.size(), 8u + 8 + 4 + 4 + 4 + b.stampBlock.size());
  CBrush back;
  CMemoryReaderStatic in(out.data(), int32_t(out.size()));
  ASSERT_EQ(back.read(in), nullptr);
  EXPECT_EQ(back.centre, b.centre);
  EXPECT_EQ(back.size, 2.5);
  EXPECT_EQ(back.externalStamps, out.data() + 28);  // read in place
  EXPECT_EQ(std::memcmp(back.stamps(), b.stamps(), b.stampBlock.size()), 0);

  std::vector<uint8_t> bytes(out.data(), out.data() + out.size());
  struct Case {
    size_t at;
    uint32_t value;
  } bad[] = {{16, 0}, {16, 17}, {20, 7}, {24, 3}, {24, 0xFFFFFFFF}};
  for (const Case& c : bad) {
    std::vector<uint8_t> edited = bytes;
    std::memcpy(&edited[c.at], &c.value, 4);
    CBrush kept;
    kept.build(0, 2.0);
    CMemoryReaderStatic e(edited.data(), int32_t(edited.size()));
    CError* err = kept.read(e);
    ASSERT_NE(err, nullptr) << c.at << " " << c.value;
    CError::free(err);
    EXPECT_EQ(kept.stampSize, 3u);
    EXPECT_EQ(kept.externalStamps, nullptr);
  }
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    CBrush kept;
    CMemoryReaderStatic e(bytes.data(), int32_t(cut));
    CError* err = kept.read(e);
    ASSERT_NE(err, nullptr) << cut;
    CError::free(err);
  }
}

// A one-pixel brush (S = 1, b = 0) of the given size, read from its stored form.
CBrush dotBrush(double size, std::vector<uint8_t>& storage) {
  CWriteSeqBuffer sink;
  EXPECT_EQ(CStreamFields::writeF64(sink, 0.0), nullptr);
  EXPECT_EQ(CStreamFields::writeF64(sink, size), nullptr);
  EXPECT_EQ(CStreamFields::writeU32(sink, 1), nullptr);
  EXPECT_EQ(CStreamFields::writeU32(sink, 0), nullptr);
  const uint8_t one = 255;
  EXPECT_EQ(CStreamFields::writeByteBuffer(sink, &one, 1), nullptr);
  CByteBuffer out;
  sink.copyTo(out);
  storage.assign(out.data(), out.data() + out.size());
  CBrush b;
  CMemoryReaderStatic in(storage.data(), int32_t(storage.size()));
  EXPECT_EQ(b.read(in), nullptr);
  return b;
}

int coveredInRow(CStrokeMask& m, int canvasRow) {
  const int r = canvasRow + 16;
  if (m.spanFirst(r) == -1) return 0;
  int n = 0;
  for (int c = m.spanFirst(r); c < m.spanEnd(r); ++c) n += m.rowBytes(r)[c] != 0;
  return n;
}

TEST(Stroke, StepsAlongASegment) {
  std::vector<uint8_t> storage;
  CBrush dot = dotBrush(10.0, storage);
  CLinearBitmap canvas;
  ASSERT_EQ(canvas.resize(60, 10, true), nullptr);
  CStrokeMask& m = CStrokeMask::attach(canvas);
  // 37 pixels with a brush of size 10: floor(37 * 3.7 / 10) = 13 steps and the end stamp.
  const CGraphPoint line[] = {{0.5, 2.5}, {37.5, 2.5}};
  m.strokePolyline(line, 2, dot, 0, 0);
  EXPECT_EQ(coveredInRow(m, 2), 14);
  // A segment shorter than size / 3.7: one stamp at its start, the end stamp at its end.
  const CGraphPoint shortLine[] = {{3.5, 4.5}, {5.5, 4.5}};
  m.strokePolyline(shortLine, 2, dot, 0, 0);
  EXPECT_EQ(coveredInRow(m, 2), 0);  // a new stroke clears the mask
  EXPECT_EQ(coveredInRow(m, 4), 2);
  EXPECT_NE(m.rowBytes(20)[3 + 16], 0);
  EXPECT_NE(m.rowBytes(20)[5 + 16], 0);
  // A last segment wholly outside the window gets no end stamp.
  const CGraphPoint away[] = {{3.5, 4.5}, {8.5, 4.5}, {500, 4.5}, {600, 4.5}};
  m.strokePolyline(away, 4, dot, 0, 0);
  EXPECT_EQ(m.rowBytes(20)[8 + 16] != 0, true);  // the middle segment reached its end
  int covered = coveredInRow(m, 4);
  EXPECT_GE(covered, 2);
  EXPECT_LE(covered, 60);
}

TEST(Stroke, OverlapKeepsTheMaximumAndCompositeBlends) {
  CBrush b;
  b.build(4, 4.0);
  CLinearBitmap canvas;
  ASSERT_EQ(canvas.resize(30, 20, true), nullptr);
  CStrokeMask& m = CStrokeMask::attach(canvas);
  const CGraphPoint pts[] = {{5.3, 5.2}, {20.7, 14.1}, {5.3, 14.0}, {18.0, 3.0}};
  m.strokePolyline(pts, 4, b, 0, 0);
  uint8_t maxStamp = 0;
  for (uint32_t i = 0; i < b.stampBlock.size(); ++i)
    maxStamp = std::max(maxStamp, b.stampBlock.data()[i]);
  int covered = 0;
  for (int r = 0; r < 20 + 32; ++r) {
    if (m.spanFirst(r) == -1) continue;
    for (int c = m.spanFirst(r); c < m.spanEnd(r); ++c) {
      ASSERT_LE(m.rowBytes(r)[c], maxStamp);
      covered += m.rowBytes(r)[c] > 0;
    }
  }
  EXPECT_GT(covered, 60);

  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 255, 0, 0);
  m.composite(canvas, {0, 0, 30, 20}, &ramp, 255, 0.0);  // opacity 0: unchanged
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(canvas.at(x, y).red, 0);
  m.composite(canvas, {0, 0, 30, 20}, &ramp, 255, 1.0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const int r = y + 16, c = x + 16;
      int mb = 0;
      if (m.spanFirst(r) != -1 && c >= m.spanFirst(r) && c < m.spanEnd(r)) mb = m.rowBytes(r)[c];
      const int want = mb >= 3 ? (255 * mb * 128 + 16384) >> 15 : 0;  // from 0 toward 255
      ASSERT_EQ(canvas.at(x, y).red, want) << x << "," << y;
    }
}

TEST(Stroke, GraphRenderersAndLargeCanvases) {
  CBrushCache cache;
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 0, 255, 0);
  std::vector<CGraphPoint> pts;
  for (int i = 0; i < 100; ++i) pts.push_back({double(i), 10 + 5 * std::sin(i * 0.2)});
  CGraphFill g;
  g.points = pts.data();
  g.count = int32_t(pts.size());
  g.ramp = &ramp;
  g.brush = CBrush::getCached(cache, 2.5);
  EXPECT_EQ(CGraphFill::selectRenderer(g.count, false, true, false, g.brush), &strokeGraphColumns);
  EXPECT_EQ(CGraphFill::selectRenderer(g.count, false, false, false, g.brush), &strokeGraph);
  EXPECT_EQ(CGraphFill::selectRenderer(g.count, false, true, false, nullptr), nullptr);
  EXPECT_EQ(CGraphFill::selectRenderer(1, true, true, true, nullptr), nullptr);

  CLinearBitmap a, b;
  ASSERT_EQ(a.resize(100, 20, true), nullptr);
  ASSERT_EQ(b.resize(100, 20, true), nullptr);
  strokeGraph(a, g, 0, 0, {0, 0, 100, 20});
  // The column renderer culls points far outside the clip and draws the same pixels.
  strokeGraphColumns(b, g, 0, 0, {40, 0, 30, 20});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(b.at(x, y).green, x >= 40 && x < 70 ? a.at(x, y).green : 0) << x << "," << y;

  // Positions far beyond 2048 pixels stay exact in 64-bit fixed point.
  CLinearBitmap wide;
  ASSERT_EQ(wide.resize(5000, 4, true), nullptr);
  const CGraphPoint far[] = {{4000.5, 1.5}, {4990.5, 1.5}};
  CGraphFill h = g;
  h.points = far;
  h.count = 2;
  strokeGraph(wide, h, 0, 0, {0, 0, 5000, 4});
  EXPECT_GT(wide.at(4500, 1).green, 0);
  EXPECT_EQ(wide.at(100, 1).green, 0);
  EXPECT_EQ(wide.at(3990, 1).green, 0);
}

}  // namespace
}  // namespace zun
