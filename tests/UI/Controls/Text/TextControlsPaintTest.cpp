// A caption with outline and shadow and two edit boxes, one showing its caret and one a
// selection, painted headless through the window's cell painter at scales 1 and 2. The
// caption's glyph
// stands in the text colour with the outline colour one pixel left of it and the shadow
// below right; inside the caret and the selection every pixel is the one painted without
// them XOR white, outside them nothing changes. The whole picture is compared with the
// reference PNGs kept in data/ (text-controls-scale1.png, -scale2.png), exactly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CCaption.h"
#include "CDynamicPalette.h"
#include "CReadOutAlt.h"
#include "support/ControlsTestSupport.h"
#include "support/TextFixtures.h"
#include "support/TextPaintScene.h"

namespace zun {
namespace {

// Window pixels of a rectangle of a view's own coordinates.
CRect32 pixelsOf(const CView* v, const double r[4]) {
  return CView::rectToPixels(CViewRect{v->lastTotal.x + r[0], v->lastTotal.y + r[1], r[2], r[3]});
}

TEST(TextControlsPaint, OutlineShadowCaretAndSelection) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    test::CTextPaintScene plain(s, 0, false);
    test::CTextPaintScene edited(s, 0, true);
    ASSERT_EQ(edited.picture.width, 120 * s);

    // The caption: the last two items are the glyphs in their own colour (the text
    // colour); the outline colour stands one pixel left of the first glyph.
    const auto& items = edited.caption->caption.items;
    ASSERT_EQ(items.count(), 2 * (s == 1 ? 6 : 7));
    const auto& first = items[items.count() - 2];
    const auto& last = items[items.count() - 1];
    const int32_t fx = first.x + first.drawItem->x, fy = first.y + first.drawItem->y;
    const int32_t lx = last.x + last.drawItem->x, ly = last.y + last.drawItem->y;
    const int32_t w = last.drawItem->width, h = last.drawItem->height;
    ASSERT_GT(w, 1);
    EXPECT_EQ(edited.at(lx + w / 2, ly + h / 2), edited.shade("Button"));
    EXPECT_EQ(edited.at(fx - 1, fy + h / 2), edited.shade("ButtonAB"));
    // The last shadow copy of the last glyph lies down and right of it (by the snapped
    // offsets), its far corner outside the glyph.
    const auto& shadow = items[items.count() - 3];
    const int32_t sx = shadow.x + shadow.drawItem->x, sy = shadow.y + shadow.drawItem->y;
    EXPECT_GE(sx, lx);
    EXPECT_GE(sy, ly);
    EXPECT_GT(sx + sy, lx + ly);
    // (Its last row may fall outside the caption's box; the glyph's last row does not.)
    EXPECT_EQ(edited.at(sx + w - 1, ly + h - 1), edited.shade("ButtonAB"));
    EXPECT_EQ(edited.at(sx + w, ly + h - 1), edited.shade("Panel"));

    // Caret and selection: XOR white inside, nothing changed outside.
    const CRect32 caret = pixelsOf(edited.boxes[0], edited.boxes[0]->caretRect);
    const CRect32 selection = pixelsOf(edited.boxes[1], edited.boxes[1]->selectionRect);
    ASSERT_EQ(caret.width, 2 * s);
    ASSERT_EQ(selection.width, 16 * s);
    auto inside = [](const CRect32& r, int64_t x, int64_t y) {
      return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    int64_t inverted = 0, differing = 0;
    for (int64_t y = 0; y < edited.picture.height; ++y)
      for (int64_t x = 0; x < edited.picture.width; ++x) {
        std::vector<int> expected = plain.at(x, y);
        if (inside(caret, x, y) || inside(selection, x, y)) {
          for (int& c : expected) c ^= 255;
          ++inverted;
        }
        if (edited.at(x, y) != expected) ++differing;
      }
    EXPECT_EQ(inverted, int64_t(caret.width) * caret.height + int64_t(selection.width) * selection.height);
    EXPECT_EQ(differing, 0);

    const std::string stem = "text-controls-scale" + std::to_string(s);
    const std::filesystem::path reference = std::filesystem::path(ZUN_TEXT_CONTROLS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(edited.picture, edited.view, reference.string(), 0, stem + "_err.png"), "");
  }
}

}  // namespace
}  // namespace zun
