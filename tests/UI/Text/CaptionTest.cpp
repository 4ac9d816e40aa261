// The caption line: measuring (whole-pixel and fine), the outline and shadow passes,
// placement by alignment, margin and inset, pictures and their colours, the malformed
// "[" that logs and is skipped, and drawing into a sector's canvas.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CLinearBitmap.h"
#include "CLog.h"
#include "CTextCaption.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

using textfixtures::CRecordingCaptionOwner;
using textfixtures::CTextWorld;
using textfixtures::text;

class CaptureConsole : public CConsole {
public:
  CaptureConsole() { CConsole::setCurrent(this); }
  ~CaptureConsole() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class Caption : public ::testing::Test {
protected:
  void SetUp() override {
    caption.fontObject = world.font;
    caption.owner = &owner;
    caption.hAlign = 2;
    caption.vAlign = 2;
    caption.boxWidth = 100;
    caption.boxHeight = 30;
  }
  void setUp(const char* s, double scale) {
    caption.text = text(s);
    caption.scale = scale;
    owner.scale = scale;
    caption.measure(caption.width, caption.height, false);
  }
  CImageLayerData* glyphLayer(uint32_t c) {
    return world.font->getFace(CFontObject::kRegular)->getImage(int32_t(c))->layers[0];
  }

  CTextWorld world;
  CRecordingCaptionOwner owner;
  CTextCaption caption;
};

TEST_F(Caption, MeasureTable) {
  struct Case {
    const char* text;
    double scale;
    bool fine;
    double width, height;
  } cases[] = {
      {"Gain", 1, false, 32, 13},
      {"Gain", 2, false, 64, 26},
      // floor of every advance but the last, which is rounded (to 1/1000 when fine)
      {"ww", 1, false, 8 + 9, 13},
      {"ww", 1, true, 8 + 8.5, 13},
      {"ww", 1.3, false, 11 + 11, 16.9},
      {"ww", 1.3, true, 11 + 11.05, 16.9},
      // pictures: round((width + extra) * q); a taller picture sets the height
      {"a[IMG=is.button#Color:Action]", 1, false, 8 + 10, 13},
      {"a[IMG=is.button#ListArrow]", 1, false, 8 + 9, 20},
      {"", 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.scale << " fine " << c.fine);
    caption.text = text(c.text);
    caption.scale = c.scale;
    double w = -1, h = -1;
    caption.measure(w, h, c.fine);
    EXPECT_NEAR(w, c.width, 1e-9);
    EXPECT_NEAR(h, c.height, 1e-9);
  }
  caption.fontObject = nullptr;
  caption.text = text("Gain");
  double w = -1, h = -1;
  caption.measure(w, h, false);
  EXPECT_EQ(w, 0.0);
  EXPECT_EQ(h, 0.0);
  EXPECT_FALSE(caption.layout());
  EXPECT_EQ(caption.items.count(), 0);
}

TEST_F(Caption, OutlineAndShadowPasses) {
  struct Pass {
    int32_t x, y;
    const CColorRamp* colour;
  };
  caption.textColourIndex = 0;
  caption.outlineColourIndex = 1;
  const CColorRamp* o = owner.table[1];
  const CColorRamp* t = owner.table[0];
  // Baseline at y0 + dy + ascent; every position snapped to 1/128, then to whole pixels.
  const std::vector<Pass> atOne = {{-1, 10, o}, {0, 9, o}, {1, 10, o}, {0, 11, o},
                                   {1, 11, o},  {0, 10, t}};
  const std::vector<Pass> atTwo = {{-1, 20, o}, {0, 19, o}, {1, 20, o}, {0, 21, o},
                                   {1, 21, o},  {2, 22, o}, {0, 20, t}};
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    setUp("Gain", scale);
    ASSERT_TRUE(caption.layout());
    const std::vector<Pass>& passes = scale == 1 ? atOne : atTwo;
    ASSERT_EQ(caption.items.count(), int32_t(passes.size() * 4));
    for (size_t pass = 0; pass < passes.size(); ++pass) {
      for (int32_t j = 0; j < 4; ++j) {
        const CTextCaption::CItem& item = caption.items[int32_t(pass * 4) + j];
        EXPECT_EQ(item.x, passes[pass].x + j * int32_t(8 * scale)) << pass << "/" << j;
        EXPECT_EQ(item.y, passes[pass].y) << pass << "/" << j;
        EXPECT_EQ(item.drawItem->ramp, passes[pass].colour) << pass << "/" << j;
      }
    }
  }
}

TEST_F(Caption, PlacementTable) {
  caption.boxX = 10;
  caption.boxY = 4;
  caption.boxWidth = 200;
  caption.boxHeight = 40;
  caption.rightInset = 5;
  caption.rightMargin = 3;
  struct Case {
    uint32_t hAlign, vAlign;
    double scale;
    const char* text;
    int32_t x, y;
  } cases[] = {
      // right: margin 3 at scale 2 is 6 px, then the inset: ends at 210 - 6 - 5
      {1, 2, 2, "ab", 210 - 6 - 5 - 32, 4 + 20},
      {1, 2, 1, "ab", 210 - 3 - 5 - 16, 4 + 10},
      {0, 0, 1, "ab", 10 + 92, 4 + 10 + 14},  // centred: (200 - 16) / 2, (40 - 13) / 2
      {2, 1, 1, "ab", 10, 4 + 27 + 10},       // left, bottom
      {0, 2, 1, "abcdefghijklmnopqrstuvwxyzabcd", 10, 14},  // wider than the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.hAlign << " v " << c.vAlign << " s " << c.scale);
    caption.hAlign = c.hAlign;
    caption.vAlign = c.vAlign;
    setUp(c.text, c.scale);
    ASSERT_TRUE(caption.layout());
    EXPECT_EQ(caption.items[0].x, c.x);
    EXPECT_EQ(caption.items[0].y, c.y);
  }
}

TEST_F(Caption, PicturesAndTheirColours) {
  caption.textColourIndex = 2;
  struct Case {
    const char* text;
    bool palette;
    const CColorRamp* expected;
  } cases[] = {
      {"[IMG=is.button#Color]", true, owner.table[2]},
      {"[IMG=is.button#Color:Text]", true, owner.table[2]},
      {"[IMG=is.button#Color:Action]", true, owner.action},
      {"[IMG=is.button#Color:Other]", true, owner.table[0]},
      {"[IMG=is.button#Color:Action]", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    owner.hasPalette = c.palette;
    setUp(c.text, 1);
    ASSERT_TRUE(caption.layout());
    ASSERT_EQ(caption.items.count(), 1);
    EXPECT_EQ(caption.items[0].drawItem->ramp, c.expected);
  }
  // Centred in the box whatever the vertical alignment; glyphs follow the measured height.
  owner.hasPalette = true;
  caption.vAlign = 0;
  setUp("a[IMG=is.button#ListArrow]", 1);
  ASSERT_TRUE(caption.layout());
  ASSERT_EQ(caption.items.count(), 2);
  EXPECT_EQ(caption.items[0].y, 19);  // (30 - 20) / 2 + 10 + (20 - 13) / 2, half away
  EXPECT_EQ(caption.items[1].x, 8);
  EXPECT_EQ(caption.items[1].y, 5);
}

TEST_F(Caption, ParsingTable) {
  struct Case {
    const char* text;
    std::vector<uint32_t> glyphs;  // 0 stands for a picture
    int32_t errors;
  } cases[] = {
      {"[B]x", {'x'}, 1},
      // a ":" after the tag's end is text, not a colour
      {"[IMG=is.button#Color] Gain: 3", {0, ' ', 'G', 'a', 'i', 'n', ':', ' ', '3'}, 0},
      {"a]b[IMG=is.button#Color]", {'a', ']', 'b', 0}, 0},
      {"[IMG=is.none#x]b", {'b'}, 0},
      // no "#": skipped to the next "]"
      {"[IMG=is.button]b", {'b'}, 1},
      {"[IMG=is.button]b]c", {'b', ']', 'c'}, 1},
      {"ab[IMG", {'a', 'b'}, 1},
      {"a[", {'a'}, 1},
      {"[IMG=is.button#Color:Action", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CaptureConsole console;
    setUp(c.text, 1);  // one parse
    ASSERT_TRUE(caption.layout());  // one more
    const std::string line = std::string("Errors in caption: ") + c.text;
    EXPECT_EQ(console.lines, std::vector<std::string>(size_t(2 * c.errors), line));
    ASSERT_EQ(size_t(caption.items.count()), c.glyphs.size());
    for (size_t k = 0; k < c.glyphs.size(); ++k) {
      if (c.glyphs[k] == 0)
        EXPECT_EQ(owner.layers[owner.layers.size() - c.glyphs.size() + k]->width, 20) << k;
      else
        EXPECT_EQ(owner.layers[owner.layers.size() - c.glyphs.size() + k], glyphLayer(c.glyphs[k]))
            << k;
    }
  }
  // With an outline every pass parses again.
  CaptureConsole console;
  caption.outlineColourIndex = 0;
  setUp("[B]x", 1);
  ASSERT_TRUE(caption.layout());
  EXPECT_EQ(console.lines.size(), 1u + 6u);
  EXPECT_EQ(caption.items.count(), 6);
}

TEST_F(Caption, FindChar) {
  caption.text = text("a#b#");
  const struct {
    uint32_t c;
    int32_t from, expected;
  } cases[] = {{'#', 0, 1}, {'#', 2, 3}, {'#', 4, -1}, {'#', 9, -1}, {'a', -3, 0}, {'z', 0, -1}};
  for (const auto& c : cases) EXPECT_EQ(caption.findChar(c.c, c.from), c.expected) << c.from;
}

TEST_F(Caption, DrawsIntoTheSectorAtItsOrigin) {
  setUp("a", 1);
  ASSERT_TRUE(caption.layout());
  ASSERT_EQ(caption.items.count(), 1);
  // The glyph block is 4 x 6 px at scale 1, drawn from the baseline item position.
  struct Case {
    int32_t sectorX, sectorY;
  } cases[] = {{0, 0}, {-3, 2}};
  for (const Case& c : cases) {
    CLinearBitmap canvas;
    ASSERT_EQ(canvas.resize(20, 20, true), nullptr);
    caption.draw(canvas, c.sectorX, c.sectorY, CRect32{0, 0, 20, 20});
    int32_t minX = 99, minY = 99, maxX = -1, maxY = -1;
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x)
        if (canvas.row(y)[x].red != 0) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    const int32_t x0 = caption.items[0].x - c.sectorX, y0 = caption.items[0].y - c.sectorY;
    EXPECT_EQ(minX, x0);
    EXPECT_EQ(minY, y0);
    EXPECT_EQ(maxX, x0 + 3);
    EXPECT_EQ(maxY, y0 + 5);
  }
}

}  // namespace
}  // namespace zun
