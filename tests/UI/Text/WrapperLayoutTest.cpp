// The wrapper's model and vertical layout: metrics at the window scale, the position
// pass with line-height modifier, spacing and centring, the "[N/A]" prefix, the length
// limit, hit testing by line top, the debug dump and the calls that reach the owner.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CListTexts.h"
#include "CTextWrapper.h"
#include "support/TextFixtures.h"

namespace zun {
namespace wrapper_layout_test {

using textfixtures::CRecordingOwner;
using textfixtures::CTextWorld;
using textfixtures::text;
using textfixtures::utf8;

constexpr double kTol = 1e-9;

class WrapperLayout : public textfixtures::WrapperFixture {
protected:
  std::vector<std::string> dump() {
    CStringList lines;
    wrapper.dumpLayout(lines);
    std::vector<std::string> out;
    for (const CString* line : lines) out.push_back(utf8(*line));
    return out;
  }

};

TEST_F(WrapperLayout, MetricsAndLineBoxAtScaleOne) {
  wrapper.addParagraph(text("ab"));
  wrapper.updateLayout();
  EXPECT_NEAR(wrapper.ascent, 9.998, kTol);
  EXPECT_NEAR(wrapper.descent, 3.0, kTol);
  EXPECT_NEAR(wrapper.fontHeight, 13.0, kTol);
  const CTextWrapper::CLine& line = *wrapper.paragraph(0).lines[0];
  EXPECT_NEAR(line.contentHeight, 12.998, kTol);
  EXPECT_EQ(line.height, 13.0);
  EXPECT_NEAR(line.top, 0.001, kTol);
  double w = 0, h = 0;
  wrapper.getTextSize(w, h);
  EXPECT_EQ(w, 16.0);
  EXPECT_EQ(h, 13.0);
}

// h = content + 2r with r = round(modifier * s / 2); the line is ceil(h) high with the
// content centred in it.
TEST_F(WrapperLayout, LineHeightModifierTable) {
  struct Case {
    double modifier, scale, r;
  } cases[] = {{3, 2, 3}, {3, 1, 2}, {1, 1, 1}, {0, 1.5, 0}, {-2, 1, -1}, {5, 1.5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modifier " << c.modifier << " scale " << c.scale);
    owner.scale = c.scale;
    wrapper.invalidateFontMetrics();
    wrapper.setLineHeightModifier(c.modifier);
    wrapper.clear();
    wrapper.addParagraph(text("a"));
    wrapper.addParagraph(text("b"));
    wrapper.updateLayout();
    const double content = 10 * c.scale * 0.9998 + 3 * c.scale;
    const double h = content + 2 * c.r;
    const double H = std::ceil(h);
    const CTextWrapper::CLine& first = *wrapper.paragraph(0).lines[0];
    const CTextWrapper::CLine& second = *wrapper.paragraph(1).lines[0];
    EXPECT_NEAR(first.contentHeight, content, kTol);
    EXPECT_EQ(first.height, H);
    EXPECT_NEAR(first.top, (H - h) / 2, kTol);
    EXPECT_NEAR(second.top, H + (H - h) / 2, kTol);
    EXPECT_EQ(wrapper.totalHeight, 2 * H);
  }
}

TEST_F(WrapperLayout, ParagraphSpacingAtScaleOneAndAHalf) {
  owner.scale = 1.5;
  wrapper.setParagraphSpacing(4);
  wrapper.addParagraph(text("a"));
  wrapper.addParagraph(text("b"));
  wrapper.updateLayout();
  const CTextWrapper::CParagraph& p0 = wrapper.paragraph(0);
  const CTextWrapper::CParagraph& p1 = wrapper.paragraph(1);
  const double content = 15 * 0.9998 + 4.5;
  const double centring = (std::ceil(content) - content) / 2;
  EXPECT_EQ(p0.top, 0.0);
  EXPECT_EQ(p0.height, 20.0);
  EXPECT_EQ(p1.top, p0.top + p0.height);
  EXPECT_NEAR(p1.lines[0]->top, p1.top + 6 + centring, kTol);
  EXPECT_EQ(wrapper.totalHeight, 46.0);
}

TEST_F(WrapperLayout, VerticalCentringMovesEveryTop) {
  wrapper.setTopAligned(0);
  wrapper.setAvailableHeight(10);
  wrapper.addParagraph(text("a"));
  wrapper.addParagraph(text("b"));
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.totalHeight, 26.0);
  EXPECT_EQ(wrapper.paragraph(0).top, -8.0);
  EXPECT_NEAR(wrapper.paragraph(0).lines[0]->top, -7.999, kTol);
  EXPECT_NEAR(wrapper.paragraph(1).lines[0]->top, 5.001, kTol);
  // The index holds the final tops.
  EXPECT_EQ(wrapper.lineAt(-7.0, false), nullptr);  // negative y with two lines
  EXPECT_EQ(wrapper.lineAt(5.5, false), wrapper.paragraph(1).lines[0]);

  wrapper.setAvailableHeight(100);
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.paragraph(0).top, 37.0);
}

TEST_F(WrapperLayout, DisabledPrefixIsExactAndCaseSensitive) {
  struct Case {
    const char* given;
    bool disabled;
    const char* display;
  } cases[] = {{"[N/A]Item", true, "Item"}, {"[N/A]", true, ""},
               {"[n/a]Item", false, "[n/a]Item"}, {" [N/A]Item", false, " [N/A]Item"},
               {"[N/A", false, "[N/A"},           {"Item[N/A]", false, "Item[N/A]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const int32_t i = wrapper.addParagraph(text(c.given));
    EXPECT_EQ(wrapper.paragraph(i).disabled, c.disabled);
    EXPECT_EQ(utf8(wrapper.paragraph(i).text), c.display);
    EXPECT_EQ(utf8(wrapper.paragraph(i).rawText), c.given);
  }
  // A prefixed text always counts as changed; an equal display text does not.
  const int32_t i = wrapper.addParagraph(text("[N/A]x"));
  EXPECT_TRUE(wrapper.setParagraphTextIfChanged(i, text("[N/A]x")));
  EXPECT_FALSE(wrapper.setParagraphTextIfChanged(i, text("x")));
  EXPECT_FALSE(wrapper.setParagraphTextIfChanged(99, text("x")));
}

TEST_F(WrapperLayout, LengthLimitCutsTheDisplayTextOnly) {
  wrapper.maxParagraphLength = 5;
  const int32_t a = wrapper.addParagraph(text("abcdefghij"));
  const int32_t b = wrapper.addParagraph(text("[N/A]abcdefghij"));
  EXPECT_EQ(utf8(wrapper.paragraph(a).text), "abcde");
  EXPECT_EQ(utf8(wrapper.paragraph(a).rawText), "abcdefghij");
  EXPECT_EQ(utf8(wrapper.paragraph(b).text), "abcde");
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.paragraph(a).lines[0]->items.count(), 5);
}

TEST_F(WrapperLayout, LineAtByTopAndHeight) {
  wrapper.addParagraph(text("a"));
  wrapper.updateLayout();
  CTextWrapper::CLine* only = wrapper.paragraph(0).lines[0];
  // One line: anything above its bottom hits it.
  EXPECT_EQ(wrapper.lineAt(-1, false), only);
  EXPECT_EQ(wrapper.lineAt(-500, false), only);
  EXPECT_EQ(wrapper.lineAt(13.0, false), only);
  EXPECT_EQ(wrapper.lineAt(13.001, false), nullptr);

  wrapper.addParagraph(text("b"));
  wrapper.addParagraph(text(CListTexts::kRuleLine));
  wrapper.updateLayout();
  CTextWrapper::CLine* first = wrapper.paragraph(0).lines[0];
  CTextWrapper::CLine* second = wrapper.paragraph(1).lines[0];
  CTextWrapper::CLine* rule = wrapper.paragraph(2).lines[0];
  struct Case {
    double y;
    bool includeRules;
    CTextWrapper::CLine* expected;
  } cases[] = {{-1, false, nullptr},  {0.0, false, nullptr}, {0.0005, false, nullptr},
               {0.001, false, first}, {13.0, false, first},  {13.001, false, second},
               {25.9, false, second}, {26.0, false, nullptr}, {26.0, true, rule},
               {26.5, false, nullptr}, {26.5, true, rule},
               {28.0, true, nullptr}, {1e9, true, nullptr}, {NAN, true, nullptr}};
  // The rule line: content 2 px (the rule picture), so 2 px high from 26.
  EXPECT_EQ(rule->height, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << " rules " << c.includeRules);
    EXPECT_EQ(wrapper.lineAt(c.y, c.includeRules), c.expected);
  }
}

TEST_F(WrapperLayout, EmptyWrapperKeepsOneParagraphUnlessAllowed) {
  wrapper.addParagraph(text("a"));
  wrapper.removeParagraph(0);
  wrapper.updateLayout();
  ASSERT_EQ(wrapper.paragraphCount(), 1);
  EXPECT_EQ(utf8(wrapper.paragraph(0).text), "");
  EXPECT_EQ(wrapper.totalHeight, 13.0);

  wrapper.allowNoParagraphs = true;
  wrapper.removeParagraph(0);
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.paragraphCount(), 0);
  EXPECT_NEAR(wrapper.totalHeight, 12.998, kTol);  // no line: ascent + descent
  EXPECT_EQ(wrapper.lineAt(0, true), nullptr);
  // An index out of range reads the null paragraph.
  EXPECT_EQ(wrapper.paragraph(3).lines.count(), 0);
  EXPECT_FALSE(wrapper.paragraph(-1).disabled);
}

TEST_F(WrapperLayout, InsertAndRemoveRenumberLines) {
  wrapper.addParagraph(text("a"));
  wrapper.addParagraph(text("c"));
  wrapper.updateLayout();
  wrapper.insertParagraph(1, text("b"));
  wrapper.updateLayout();
  ASSERT_EQ(wrapper.paragraphCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(wrapper.paragraph(i).lines[0]->paragraph, uint32_t(i));
  EXPECT_EQ(utf8(wrapper.paragraph(2).text), "c");
  wrapper.removeParagraph(0);
  wrapper.updateLayout();
  EXPECT_EQ(utf8(wrapper.paragraph(0).text), "b");
  EXPECT_EQ(wrapper.paragraph(1).lines[0]->paragraph, 1u);
  EXPECT_NEAR(wrapper.paragraph(1).lines[0]->top, 13.001, kTol);
  // The chain links every line in text order.
  EXPECT_EQ(wrapper.getFirstLine(), wrapper.paragraph(0).lines[0]);
  EXPECT_EQ(wrapper.getFirstLine()->next, wrapper.paragraph(1).lines[0]);
  EXPECT_EQ(wrapper.getLastLine()->prev, wrapper.getFirstLine());
  EXPECT_EQ(wrapper.getLastLine()->next, nullptr);
}

TEST_F(WrapperLayout, DumpOfTwoParagraphs) {
  wrapper.setLineHeightModifier(3);
  wrapper.setParagraphSpacing(2);
  wrapper.addParagraph(text("ab"));
  wrapper.addParagraph(text("[SUP]c"));
  const std::vector<std::string> expected = {
      "FontAscent 10.00",
      "FontDescent 3.00",
      "FontHeight 13.00",
      "LineHeightModifier 4.00 (original 3.00, winscale 1.00)",
      "TextSize 16.00 x 36.00",
      "AvailableHeight 0.00",
      "AlignOffsetY 0.00",
      "Paragraph[0].StartY 0.00",
      "Paragraph[0].Line[0].StartY 0.00",
      "Paragraph[0].Line[0].Height 17.00",
      "Paragraph[0].Line[0].Char[0].ShiftY 12.00",
      "Paragraph[0].Line[0].Char[1].ShiftY 12.00",
      "Paragraph[1].StartY 17.00",
      "Paragraph[1].Line[0].StartY 19.00",
      "Paragraph[1].Line[0].Height 17.00",
      "Paragraph[1].Line[0].Char[0].ShiftY 5.50",
  };
  EXPECT_EQ(dump(), expected);
}

TEST_F(WrapperLayout, WithoutARegularFaceOnlyTheFacesThatExistLayOut) {
  // A font object with a bold face only (borrowed from the world's font).
  auto* boldOnly = poolNew<CFontObject>();
  for (int32_t i = 0; i < CFontObject::kFaceCount; ++i) boldOnly->faces.add(nullptr);
  boldOnly->faces[CFontObject::kBold] = world.font->getFace(CFontObject::kBold);
  CRecordingOwner other;
  CTextWrapper bare(&other);
  bare.setWidth(100);
  bare.setTextAlignment(1);
  ASSERT_EQ(bare.setFontObject(boldOnly), nullptr);
  bare.addParagraph(text("a[B]b"));
  CStringList lines;
  bare.dumpLayout(lines);
  EXPECT_EQ(lines.count(), 0);
  bare.updateLayout();
  EXPECT_TRUE(bare.metricsDirty);
  ASSERT_EQ(bare.paragraph(0).lines.count(), 1);
  const CTextWrapper::CLine& line = *bare.paragraph(0).lines[0];
  ASSERT_EQ(line.items.count(), 1);
  EXPECT_EQ(line.items[0].width, 10.0);
  EXPECT_EQ(line.items[0].textIndex, 4u);
  boldOnly->faces[CFontObject::kBold] = nullptr;
  boldOnly->destroy();
}

TEST_F(WrapperLayout, NullFontObjectIsAnError) {
  CError* e = wrapper.setFontObject(nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->lines().count(), 2);
  EXPECT_EQ(utf8(e->lines().at(0)), "Font object is empty.");
  EXPECT_EQ(utf8(e->lines().at(1)).rfind("Sources/UI/CTextWrapper( ", 0), 0u);
  CError::free(e);
  // The faces stay.
  EXPECT_EQ(wrapper.faces[CFontObject::kRegular], world.font->getFace(CFontObject::kRegular));
}

TEST_F(WrapperLayout, SettersMarkOnlyRealChanges) {
  wrapper.addParagraph(text("ab"));
  wrapper.updateLayout();
  CTextWrapper::CLine* before = wrapper.paragraph(0).lines[0];
  // Unchanged values (within the rounding of their magnitude) leave the layout alone.
  wrapper.setWidth(200 * (1 + 1e-17));
  wrapper.setTextAlignment(1);
  wrapper.setTextWrapped(false);
  wrapper.setLineHeightModifier(0);
  wrapper.setAvailableHeight(50);  // top-aligned: no relayout
  EXPECT_FALSE(wrapper.metricsDirty);
  EXPECT_FALSE(wrapper.positionsDirty);
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.paragraph(0).lines[0], before);
  wrapper.setWidth(150);
  EXPECT_TRUE(wrapper.metricsDirty);
  wrapper.updateLayout();
  EXPECT_FALSE(wrapper.metricsDirty);
}

TEST_F(WrapperLayout, ActiveParagraphRelaysBothAndAsksForALayoutPass) {
  wrapper.activePrefix = text("> ");
  wrapper.addParagraph(text("a"));
  wrapper.addParagraph(text("b"));
  wrapper.updateLayout();
  owner.calls.clear();
  wrapper.setActiveParagraph(1);
  wrapper.setActiveParagraph(1);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"layout"});
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.paragraph(1).lines[0]->items.count(), 3);
  wrapper.setActiveParagraph(0);
  wrapper.updateLayout();
  EXPECT_EQ(wrapper.paragraph(0).lines[0]->items.count(), 3);
  EXPECT_EQ(wrapper.paragraph(1).lines[0]->items.count(), 1);
}

}  // namespace wrapper_layout_test
}  // namespace zun
