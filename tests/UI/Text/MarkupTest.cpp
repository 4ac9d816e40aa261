// One paragraph into lines: the bracket markup, glyph widths at the window scale, word
// wrap at spaces, alignment and justification, pictures and the rule line, passwords and
// the active prefix. Expected widths are worked by hand from the fixture font (advance
// 8 px at scale 1; "w" 8.5 px; bold 10, italic 9, bold-italic 11, superscript 6).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CListTexts.h"
#include "CTextWrapper.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

using textfixtures::CRecordingOwner;
using textfixtures::CTextWorld;
using textfixtures::text;
using textfixtures::utf8;

constexpr double kTol = 1e-9;

class Markup : public textfixtures::WrapperFixture {
protected:
  // The lines of a one-paragraph text.
  const CTextWrapper::CParagraph& layOut(const char* s) {
    wrapper.clear();
    wrapper.addParagraph(text(s));
    wrapper.updateLayout();
    return wrapper.paragraph(0);
  }
  static std::vector<double> widths(const CTextWrapper::CLine& line) {
    std::vector<double> out;
    for (const CTextWrapper::CGlyphItem& item : line.items) out.push_back(item.width);
    return out;
  }
  static std::vector<uint32_t> indices(const CTextWrapper::CLine& line) {
    std::vector<uint32_t> out;
    for (const CTextWrapper::CGlyphItem& item : line.items) out.push_back(item.textIndex);
    return out;
  }

};

TEST_F(Markup, ItemsWidthsAndTextIndicesTable) {
  struct Case {
    const char* text;
    std::vector<std::vector<double>> lineWidths;
    std::vector<std::vector<uint32_t>> lineIndices;
  } cases[] = {
      // floor(A), the last glyph round(A)
      {"ww", {{8, 9}}, {{0, 1}}},
      // before a line-break character the glyph is rounded, before "[BR]" floored
      {"w\nw", {{9}, {9}}, {{0}, {2}}},
      {"w[BR]w", {{8}, {9}}, {{0}, {5}}},
      // brackets that make no tag are text, character for character
      {"a[b", {{8, 8, 8}}, {{0, 1, 2}}},
      {"a[X]b", {{8, 8, 8, 8, 8}}, {{0, 1, 2, 3, 4}}},
      {"[]", {{8, 8}}, {{0, 1}}},
      {"[[B]a", {{8, 10}}, {{0, 4}}},
      // faces
      {"[B]a[/B] [I]b[/I]", {{10, 8, 9}}, {{3, 8, 12}}},
      {"[B][I]a", {{11}}, {{6}}},
      {"[SUP]a[/SUP]a", {{6, 8}}, {{5, 12}}},
      // switches are flags, not counts
      {"[B][B]a[/B]a", {{10, 8}}, {{6, 11}}},
      // control characters take no room; characters without a glyph take glyph 164
      {"a\tb", {{8, 8}}, {{0, 2}}},
      {"\x7F\xE2\x98\xBA", {{8, 8}}, {{0, 1}}},
      // a picture tag that finds nothing is text
      {"[IMG=is.none#x]", {std::vector<double>(15, 8.0)}, {{}}},
      // pictures: trunc((width + extra) * q); an unknown name takes the set's first image
      {"a[IMG=is.button#Color]b", {{8, 10, 8}}, {{0, 1, 22}}},
      {"[IMG=is.button#NoSuchName]", {{4}}, {{0}}},
      {"[IMG=is.button#ListArrow:Action]", {{9}}, {{0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CTextWrapper::CParagraph& p = layOut(c.text);
    ASSERT_EQ(size_t(p.lines.count()), c.lineWidths.size());
    for (int32_t l = 0; l < p.lines.count(); ++l) {
      EXPECT_EQ(widths(*p.lines[l]), c.lineWidths[size_t(l)]);
      if (!c.lineIndices[0].empty()) {
        EXPECT_EQ(indices(*p.lines[l]), c.lineIndices[size_t(l)]);
      }
    }
  }
}

TEST_F(Markup, FacesColoursAndShifts) {
  const CTextWrapper::CParagraph& p = layOut("[C1][C2]a[/C2]b[/C1]c[SUP]d");
  const CTextWrapper::CLine& line = *p.lines[0];
  ASSERT_EQ(line.items.count(), 4);
  const uint32_t colours[] = {2, 1, 0, 0};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(line.items[k].colourIndex, colours[k]) << k;
    EXPECT_TRUE(line.items[k].isGlyph);
    EXPECT_TRUE(line.items[k].useTextColour);
    EXPECT_EQ(line.items[k].colourNameIndex, -1);
  }
  // ceil(ascent + descent) - ceil(descent) = 13 - 3; superscript half a font height up
  EXPECT_EQ(line.items[0].shiftY, 10.0);
  EXPECT_EQ(line.items[3].shiftY, 3.5);
  EXPECT_EQ(line.items[0].image,
            world.font->getFace(CFontObject::kRegular)->getImage('a'));
  EXPECT_EQ(line.items[3].image,
            world.font->getFace(CFontObject::kSuperscript)->getImage('d'));
}

TEST_F(Markup, ShiftFollowsTheLineHeightModifier) {
  owner.scale = 2;
  wrapper.invalidateFontMetrics();
  wrapper.setLineHeightModifier(3);  // r = 3
  const CTextWrapper::CLine& line = *layOut("a[SUP]b").lines[0];
  // ceil(19.996 + 6) - ceil(6) + r; superscript less 13
  EXPECT_EQ(line.items[0].shiftY, 23.0);
  EXPECT_EQ(line.items[1].shiftY, 10.0);
  EXPECT_EQ(line.items[0].width, 16.0);
}

TEST_F(Markup, RuleParagraph) {
  const CTextWrapper::CParagraph& p = layOut(CListTexts::kRuleLine);
  ASSERT_EQ(p.lines.count(), 1);
  const CTextWrapper::CLine& line = *p.lines[0];
  EXPECT_EQ(line.contentHeight, 2.0);
  EXPECT_EQ(line.x, 0.0);
  EXPECT_EQ(line.baselineShift, 0.0);
  ASSERT_EQ(line.items.count(), 1);
  const CTextWrapper::CGlyphItem& rule = line.items[0];
  EXPECT_TRUE(rule.isRule);
  EXPECT_FALSE(rule.isGlyph);
  EXPECT_EQ(rule.width, 0.0);
  EXPECT_EQ(rule.shiftY, 0.0);
  EXPECT_FALSE(rule.useTextColour);
  ASSERT_EQ(p.colourNames.count(), 1);
  EXPECT_EQ(utf8(p.colourNames.at(rule.colourNameIndex)), "Action");
}

TEST_F(Markup, PicturesOnTheLine) {
  // Shorter than the text: centred on it, the line keeps the text height.
  const CTextWrapper::CParagraph& p = layOut("[IMG=is.button#Color:Action]a[IMG=is.button#Color]");
  const CTextWrapper::CLine& line = *p.lines[0];
  EXPECT_NEAR(line.contentHeight, 12.998, kTol);
  EXPECT_NEAR(line.items[0].shiftY, 12.998 / 2 - 5, kTol);
  EXPECT_FALSE(line.items[0].useTextColour);
  EXPECT_EQ(line.items[0].colourNameIndex, 0);
  EXPECT_TRUE(line.items[2].useTextColour);
  EXPECT_EQ(line.items[2].colourNameIndex, -1);
  EXPECT_EQ(line.width, 10.0 + 8 + 10);

  // Taller: the line takes its height and the baseline moves down.
  const CTextWrapper::CLine& tall = *layOut("a[IMG=is.button#ListArrow:Action]").lines[0];
  EXPECT_EQ(tall.contentHeight, 20.0);
  EXPECT_NEAR(tall.baselineShift, 10 + 6.5 - 9.998, kTol);
  EXPECT_NEAR(tall.items[1].shiftY, 12.998 / 2 - 10, kTol);
  wrapper.updateLayout();
  EXPECT_EQ(tall.height, 20.0);
}

TEST_F(Markup, WrappingTable) {
  struct Case {
    const char* text;
    double W;
    uint32_t alignment;
    std::vector<double> lineWidths;
    std::vector<double> extras;
    std::vector<uint32_t> starts;
  } cases[] = {
      // "aa bb" + a space that does not fit: the line keeps its items, the space goes
      {"aa bb cc dd", 44, 3, {41, 40}, {3, 0}, {0, 6}},
      {"aaa bbb ccc", 40, 1, {25, 25, 24}, {0, 0, 0}, {0, 4, 8}},
      // the breaking space is not kept: no space left to spread over
      {"aaa bbb ccc", 40, 3, {25, 25, 24}, {0, 0, 0}, {0, 4, 8}},
      {"a b ccc dd", 40, 3, {25, 25, 16}, {15, 0, 0}, {0, 4, 8}},
      // one word too long for the width overflows on its own line
      {"abcdefgh", 20, 1, {64}, {0}, {0}},
      {"ab abcdefgh", 20, 1, {17, 64}, {0, 0}, {0, 3}},
      // a break goes back to the style in force at the space
      {"aa bb[B]cc", 40, 1, {17, 36}, {0, 0}, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.W);
    wrapper.setWidth(c.W);
    wrapper.setTextWrapped(true);
    wrapper.setTextAlignment(c.alignment);
    const CTextWrapper::CParagraph& p = layOut(c.text);
    ASSERT_EQ(size_t(p.lines.count()), c.lineWidths.size());
    for (int32_t l = 0; l < p.lines.count(); ++l) {
      EXPECT_EQ(p.lines[l]->width, c.lineWidths[size_t(l)]) << "line " << l;
      EXPECT_EQ(p.lines[l]->justifyExtra, c.extras[size_t(l)]) << "line " << l;
      EXPECT_EQ(p.lines[l]->startIndex, c.starts[size_t(l)]) << "line " << l;
      EXPECT_EQ(p.lines[l]->x, 0.0);
    }
  }
  EXPECT_EQ(widths(*layOut("aa bb[B]cc").lines[1]), (std::vector<double>{8, 8, 10, 10}));
}

TEST_F(Markup, NoLineBelowOnePixelOfWrapWidth) {
  wrapper.setTextWrapped(true);
  wrapper.setWidth(10);
  wrapper.leftInset = 5;
  wrapper.rightInset = 4.5;
  wrapper.setParagraphSpacing(3);
  wrapper.invalidateFontMetrics();
  wrapper.addParagraph(text("abc"));
  wrapper.addParagraph(text(""));
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.paragraph(0).lines.count(), 0);
  EXPECT_EQ(wrapper.paragraph(1).lines.count(), 0);
  // No line at all: the text is one line box high; spacing alone adds no lines.
  EXPECT_NEAR(wrapper.totalHeight, 12.998, kTol);
}

TEST_F(Markup, AlignmentTable) {
  wrapper.leftInset = 3;
  wrapper.rightInset = 5;
  struct Case {
    uint32_t alignment;
    double scale;
    const char* text;
    double x;
  } cases[] = {
      {0, 1, "ab", (200 - 16) / 2.0}, {1, 1, "ab", 3},   {2, 1, "ab", 200 - 16 - 2 - 5},
      {3, 1, "ab", 3},                {2, 2, "ab", 200 - 32 - 4 - 5},
      {0, 1, "", 100},                {2, 1, "", 200 - 2 - 5}, {3, 1, "", 3},
      {7, 1, "ab", (200 - 16) / 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " scale " << c.scale
                                    << " '" << c.text << "'");
    owner.scale = c.scale;
    wrapper.setTextAlignment(c.alignment);
    wrapper.invalidateFontMetrics();
    EXPECT_EQ(layOut(c.text).lines[0]->x, c.x);
  }
}

TEST_F(Markup, PasswordMasksEverythingButThePrefix) {
  wrapper.isPassword = true;
  const CTextWrapper::CLine& line = *layOut("[B]x").lines[0];
  ASSERT_EQ(line.items.count(), 4);
  for (const CTextWrapper::CGlyphItem& item : line.items) {
    EXPECT_EQ(item.image, world.font->getFace(CFontObject::kRegular)->getImage('*'));
    EXPECT_EQ(item.width, 8.0);
  }
  wrapper.activePrefix = text("[B]>");
  wrapper.setActiveParagraph(0);
  wrapper.updateLayout();
  const CTextWrapper::CLine& active = *wrapper.paragraph(0).lines[0];
  // The prefix's switch holds to the end of the paragraph.
  EXPECT_EQ(widths(active), (std::vector<double>{10, 10, 10, 10, 10}));
  EXPECT_EQ(indices(active), (std::vector<uint32_t>{3, 4, 5, 6, 7}));
}

TEST_F(Markup, LayoutReplacesLinesAndColourNames) {
  wrapper.addParagraph(text("[IMG=is.button#Color:A][IMG=is.button#Color:B][IMG=is.button#Color:A]"));
  wrapper.updateLayout();
  const CTextWrapper::CParagraph& p = wrapper.paragraph(0);
  ASSERT_EQ(p.colourNames.count(), 2);
  EXPECT_EQ(p.lines[0]->items[2].colourNameIndex, 0);
  wrapper.setParagraphText(0, text("plain"));
  wrapper.updateLayout();
  EXPECT_EQ(p.colourNames.count(), 0);
  EXPECT_EQ(p.lines.count(), 1);
  EXPECT_EQ(p.lines[0]->items.count(), 5);
  // An index out of range is ignored.
  wrapper.layoutParagraph(5);
  wrapper.layoutParagraph(-1);
}

}  // namespace
}  // namespace zun
