#include <gtest/gtest.h>

#include <cmath>

#include "CGraphFill.h"

namespace zun {
namespace {

bool isSet(const CLinearBitmap& c, int x, int y) {
  return c.at(x, y).red != 0;
}

std::vector<std::pair<int, int>> setPixels(const CLinearBitmap& c) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (isSet(c, x, y)) out.push_back({x, y});
  return out;
}

TEST(GraphLine, EndPixelsAndMajorAxis) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(10, 10, true), nullptr);
  drawLine(c, 2, 2, 6, 2, 255, 0, 0);
  EXPECT_EQ(setPixels(c), (std::vector<std::pair<int, int>>{{2, 2}, {3, 2}, {4, 2}, {5, 2}}));
  ASSERT_EQ(c.resize(10, 11, true), nullptr);
  drawLine(c, 2, 2, 9, 2, 255, 0, 0);  // ends on the border: drawn to the end
  EXPECT_EQ(setPixels(c).size(), 8u);
  EXPECT_TRUE(isSet(c, 9, 2));
  ASSERT_EQ(c.resize(10, 10, true), nullptr);
  drawLine(c, 3, 3, 4, 4, 255, 0, 0);  // adjacent ends: only the first pixel
  EXPECT_EQ(setPixels(c), (std::vector<std::pair<int, int>>{{3, 3}}));
  ASSERT_EQ(c.resize(10, 11, true), nullptr);
  drawLine(c, 1, 1, 5, 5, 255, 0, 0);  // a tie is walked y-major, one pixel per row
  EXPECT_EQ(setPixels(c), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  // Every pixel of a shallow line stays within half a pixel of the ideal line.
  ASSERT_EQ(c.resize(40, 11, true), nullptr);
  drawLine(c, 30, 8, 2, 1, 255, 0, 0);
  for (auto [x, y] : setPixels(c))
    EXPECT_LE(std::fabs(y - (8 + (x - 30) * 7.0 / 28)), 0.5 + 1e-9) << x << "," << y;
  EXPECT_EQ(setPixels(c).size(), 28u);
}

TEST(GraphLine, AlphaFloorsTowardTheColour) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(5, 5, true), nullptr);
  for (int x = 0; x < 5; ++x) c.at(x, 1) = CPixel32{100, 200, 0, 7};
  drawLineAlpha(c, 0, 1, 4, 1, 0, 255, 255, 16384);
  // 100 + floor(-100 / 2) = 50; 200 + floor(55 / 2) = 227; 0 + floor(255 / 2) = 127.
  EXPECT_EQ(c.at(2, 1).red, 50);
  EXPECT_EQ(c.at(2, 1).green, 227);
  EXPECT_EQ(c.at(2, 1).blue, 127);
  EXPECT_EQ(c.at(2, 1).alpha, 7);
}

TEST(GraphClip, CohenSutherland) {
  const CClipWindow w{0, 0, 8, 8};
  struct Case {
    double x1, y1, x2, y2;
    bool rejected;
    double rx1, ry1, rx2, ry2;
  } cases[] = {
      {-10, 5, 10, 5, false, 0, 5, 8, 5}, {-10, -5, -1, 20, true, 0, 0, 0, 0},
      {1, 1, 7, 7, false, 1, 1, 7, 7},    {4, -4, 4, 12, false, 4, 0, 4, 8},
      {-4, 0, 4, 8, false, 0, 4, 4, 8},   {9, 9, 20, 30, true, 0, 0, 0, 0},
      {0, 8, 8, 0, false, 0, 8, 8, 0},  // on the border: inside
  };
  for (const Case& c : cases) {
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ASSERT_EQ(clipSegment(w, x1, y1, x2, y2), c.rejected) << c.x1 << "," << c.y1;
    if (c.rejected) continue;
    EXPECT_NEAR(x1, c.rx1, 1e-12);
    EXPECT_NEAR(y1, c.ry1, 1e-12);
    EXPECT_NEAR(x2, c.rx2, 1e-12);
    EXPECT_NEAR(y2, c.ry2, 1e-12);
  }
}

struct Graph {
  CColorRamp ramp;
  std::vector<CGraphPoint> pts;
  CGraphFill fill;
  explicit Graph(std::vector<CGraphPoint> p) : pts(std::move(p)) {
    CColor::buildLinearRamp(ramp, 255, 255, 255);
    fill.points = pts.data();
    fill.count = int32_t(pts.size());
    fill.ramp = &ramp;
  }
};

TEST(GraphRenderers, PolylineSharesVerticesAndSetsTheLastPoint) {
  Graph g({{1.5, 1.5}, {6.5, 1.5}, {6.5, 6.5}});
  CLinearBitmap c;
  ASSERT_EQ(c.resize(10, 10, true), nullptr);
  drawGraphLines(c, g.fill, 0, 0, {0, 0, 10, 10});
  std::vector<std::pair<int, int>> want;
  for (int x = 1; x <= 6; ++x) want.push_back({x, 1});
  for (int y = 2; y <= 6; ++y) want.push_back({6, y});
  std::sort(want.begin(), want.end(), [](auto a, auto b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  EXPECT_EQ(setPixels(c), want);
  // Clipped: nothing outside the clip rectangle.
  CLinearBitmap clipped;
  ASSERT_EQ(clipped.resize(10, 10, true), nullptr);
  drawGraphLines(clipped, g.fill, 0, 0, {0, 0, 4, 4});
  // The last segment lies outside, so no end pixel is completed.
  EXPECT_EQ(setPixels(clipped), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
}

TEST(GraphRenderers, ColumnLineSpans) {
  Graph g({{0, 10}, {1, 20}, {2, 10}});
  CLinearBitmap c;
  ASSERT_EQ(c.resize(3, 30, true), nullptr);
  drawGraphColumnLine(c, g.fill, 0, 0, {0, 0, 3, 30});
  const int spans[3][2] = {{10, 15}, {15, 21}, {10, 16}};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 30; ++y)
      EXPECT_EQ(isSet(c, x, y), y >= spans[x][0] && y < spans[x][1]) << x << "," << y;
  // Nothing when the graph starts right of the clip, or too few points remain.
  CLinearBitmap fresh;
  ASSERT_EQ(fresh.resize(3, 30, true), nullptr);
  drawGraphColumnLine(fresh, g.fill, 5, 0, {0, 0, 3, 30});
  Graph one({{0, 10}});
  drawGraphColumnLine(fresh, one.fill, 0, 0, {0, 0, 3, 30});
  EXPECT_TRUE(setPixels(fresh).empty());
}

TEST(GraphRenderers, GradientFillFactors) {
  // A flat line at row 2 over 20 rows; the fill below it shows the row factors.
  std::vector<CGraphPoint> pts;
  for (int i = 0; i < 4; ++i) pts.push_back({double(i), 2.0});
  struct Case {
    double split, edge, splitFactor;
  } cases[] = {{1.0, 1.0, 0.5}, {0.0, 1.0, 0.5}, {0.5, 0.8, 0.8}};
  for (const Case& k : cases) {
    Graph g(pts);
    CColor::buildLinearRamp(g.ramp, 200, 200, 200);
    g.fill.scale = 20;
    g.fill.offset = 0;
    g.fill.split = k.split;
    g.fill.edgeFactor = k.edge;
    g.fill.splitFactor = k.splitFactor;
    CLinearBitmap c;
    ASSERT_EQ(c.resize(4, 30, true), nullptr);
    fillGraphGradient(c, g.fill, 0, 0, {0, 0, 4, 30});
    for (int y = 3; y < 30; ++y) {
      // f runs linearly from the edge factor at the range's top to the split factor at
      // the split row, then back to the edge factor at the range's bottom.
      const double splitRow = 20 * k.split;
      double f;
      if (y < splitRow)
        f = k.splitFactor + (k.edge - k.splitFactor) * (splitRow - y) / splitRow;
      else
        f = k.split < 1
                ? k.splitFactor + (k.edge - k.splitFactor) * (y - splitRow) / (20 - splitRow)
                : k.splitFactor;  // below the range it stays at the split factor
      EXPECT_EQ(c.at(1, y).red, std::clamp(std::floor(200 * f + 0.5), 0.0, 255.0))
          << k.split << " row " << y;
    }
    EXPECT_EQ(c.at(1, 1).red, 0);  // above the curve
  }
}

TEST(GraphRenderers, TwoCurveFillStaysBetweenTheCurves) {
  std::vector<CGraphPoint> upper, lower;
  for (int i = 0; i < 8; ++i) {
    upper.push_back({double(i), 5.0});
    lower.push_back({double(i), 15.0});
  }
  for (bool alphaTable : {false, true}) {
    Graph g(upper);
    CColor::buildLinearRamp(g.ramp, 200, 200, 200);
    g.fill.secondPoints = lower.data();
    g.fill.twoCurves = 1;
    g.fill.alphaTable = alphaTable;
    g.fill.scale = 20;
    g.fill.split = 0.5;
    g.fill.edgeFactor = g.fill.splitFactor = 1.0;
    CLinearBitmap c;
    ASSERT_EQ(c.resize(8, 20, true), nullptr);
    fillGraphGradient(c, g.fill, 0, 0, {0, 0, 8, 20});
    // Rows 6..15: from below the upper curve down to the lower curve's row.
    for (int y = 0; y < 20; ++y)
      EXPECT_EQ(c.at(3, y).red != 0, y >= 6 && y <= 15) << alphaTable << " row " << y;
    // With the edge ramp the span at the upper curve grows by one row upward and fades in.
    g.fill.edgeRamp = 1;
    CLinearBitmap e;
    ASSERT_EQ(e.resize(8, 20, true), nullptr);
    fillGraphGradient(e, g.fill, 0, 0, {0, 0, 8, 20});
    EXPECT_GT(e.at(3, 4).red, 0) << alphaTable;
    EXPECT_LT(e.at(3, 4).red, 200) << alphaTable;
    EXPECT_EQ(e.at(3, 3).red, 0) << alphaTable;
  }
}

}  // namespace
}  // namespace zun
