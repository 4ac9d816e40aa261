// The scroller bar painted headless through the window's cell painter at scales 1 and 2,
// with the scroller image set the artwork build makes: a resizeable vertical bar with its
// thumb hovered (body and caps in "Scroll_Hilite", grips in "ScrollEdge") and a
// horizontal bar that is not resizeable, whose window (ratio 0.1) is shorter than the
// 40-unit thumb and is marked by the real-range strip. Chosen pixels are checked against
// the palette's shades (the artwork fills the bar with shade 215, exact at scale 2 and
// within 2 at scale 1 where the scale-2 artwork is resampled; the track shows the "Panel"
// backdrop), and the whole picture against the reference PNGs in data/
// (scroller-vertical-scale1.png and so on) within 1 per channel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CDynamicPalette.h"
#include "support/ScrollerScene.h"

namespace zun {
namespace {

using test::CBarAttrs;
using test::CScrollerScene;

struct Painted {
  Painted(bool vertical, double scale)
      : s(vertical, vertical ? CBarAttrs{{"is-resizeable", "true"}} : CBarAttrs{{"is-show-real-range", "true"}},
          scale) {
    if (vertical) {
      s.showWindow(0.25, 0.5);
      const auto [x, y] = s.at(0.5 * s.length());
      EXPECT_EQ(s.move(x, y), "");
      EXPECT_EQ(s.bar->hoveredPart(), CScrollerBar::kThumb);
    } else {
      s.showWindow(0.45, 0.1);
    }
    // The box has faded in (its state was set within the first second: at once).
    EXPECT_EQ(s.box->getAttrDouble("opacity"), 1.0);
    test::paintCells(s.main, 0, 0);
    view = test::copyCells(s.main, scale);
    picture = test::pictureOf(view);
  }
  ~Painted() { objc_release(view); }
  std::vector<int> at(double x, double y) const {
    const size_t i = size_t((int64_t(y) * picture.width + int64_t(x)) * 3);
    return {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]};
  }
  std::vector<int> shade(const char* name, int k) {
    const CPixel32 p = s.palette->getColor(CString(name), 0.0)->shades[k];
    return {p.red, p.green, p.blue};
  }
  CScrollerScene s;
  NSView* view = nullptr;
  test::CPicture picture;
};

TEST(ScrollerPaint, BarsAtBothScales) {
  for (bool vertical : {true, false}) {
    for (int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " scale " << scale);
      Painted p(vertical, scale);
      ASSERT_EQ(p.picture.width, 200 * scale);
      ASSERT_EQ(p.picture.height, 120 * scale);
      const CViewRect& bar = p.s.bar->lastTotal;
      const double mid = (vertical ? bar.x + bar.width / 2 : bar.y + bar.height / 2);
      // The artwork is made at scale 2; at scale 1 it is resampled, which moves shades by
      // up to 2.
      const int tol = scale == 2 ? 0 : 2;
      auto near = [&](const std::vector<int>& got, const std::vector<int>& want) {
        for (int c = 0; c < 3; ++c)
          if (std::abs(got[c] - want[c]) > tol) return false;
        return true;
      };
      auto along = [&](double f) {  // the pixel at fraction f of the bar, in the middle across
        const double a = (vertical ? bar.y : bar.x) + f * p.s.length();
        return vertical ? p.at(mid, a) : p.at(a, mid);
      };
      if (vertical) {
        // Thumb 0.25 .. 0.75 hovered; the track before and after it shows the backdrop.
        EXPECT_TRUE(near(along(0.5), p.shade("Scroll_Hilite", 215)));
        EXPECT_EQ(along(0.1), p.shade("Panel", 255));
        EXPECT_EQ(along(0.9), p.shade("Panel", 255));
      } else {
        // The 40-unit thumb around the window 0.45 .. 0.55 (0.2 of the 200-unit bar):
        // 0.4 .. 0.6, in the normal colour; beyond it the backdrop.
        EXPECT_NEAR(p.s.bar->thumbPos(), 0.4, 1e-12);
        EXPECT_TRUE(near(along(0.42), p.shade("Scroll", 215)));
        EXPECT_TRUE(near(along(0.58), p.shade("Scroll", 215)));
        EXPECT_EQ(along(0.3), p.shade("Panel", 255));
        EXPECT_EQ(along(0.7), p.shade("Panel", 255));
        // The real-range strip (0.4 .. 0.6 of the thickness) inverts the thumb's pixels.
        const std::vector<int> body = along(0.42);
        const std::vector<int> strip = along(0.5);
        EXPECT_TRUE(near(body, p.shade("Scroll", 215)));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(strip[c], 255 - body[c]) << c;
      }
      const std::string stem =
          std::string("scroller-") + (vertical ? "vertical" : "horizontal") + "-scale" + std::to_string(scale);
      const std::filesystem::path reference = std::filesystem::path(ZUN_SCROLLER_TEST_DATA) / (stem + ".png");
      EXPECT_EQ(test::compareToReference(p.picture, p.view, reference.string(), 1, stem + "_err.png"), "");
    }
  }
}

}  // namespace
}  // namespace zun
