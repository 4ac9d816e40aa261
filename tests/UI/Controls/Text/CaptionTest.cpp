// Captions: the compact size from the measured text (none without a font), bad markup
// logged and skipped, inline pictures tinted by palette colour or the text colour, the
// outline and shadow copies at both scales, the right-side gap, and "title-changed" only
// for a new title. The fixture font's regular glyphs are 8 px wide at scale 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CCaption.h"
#include "CDynamicPalette.h"
#include "CFont.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "support/ParamsTestSupport.h"
#include "support/TextControlsFixture.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

using test::text;

struct CaptionTree {
  CaptionTree(test::CAttrs attrs, double scale = 1.0) {
    test::ensureTextControlTypes();
    caption = add("caption", std::move(attrs));
    tree.layoutAt(scale);
  }
  CCaption* add(const char* name, const test::CAttrs& attrs) {
    return dynamic_cast<CCaption*>(test::makeChild(tree.main, "ui:caption", name, attrs));
  }
  test::CControlTree tree{{{"width", "200"}, {"height", "60"}}};
  textfixtures::CTextWorld world;
  CCaption* caption = nullptr;
};

const test::CAttrs kFont = {{"font-name", "shared::font.base"}, {"placement", "top"}, {"width", "compact"},
                            {"height", "compact"}, {"text-color", "Panel"}};

test::CAttrs with(test::CAttrs base, const test::CAttrs& more) {
  for (const auto& m : more) base.push_back(m);
  return base;
}

TEST(Caption, CompactSizeFollowsTheFont) {
  CaptionTree t({{"title", "abc"}, {"placement", "top"}, {"width", "compact"}, {"height", "compact"}});
  EXPECT_DOUBLE_EQ(t.caption->getAttrDouble("compact-width"), 0.0);
  EXPECT_FALSE(t.caption->prepare());
  ASSERT_EQ(test::takeMessage(t.caption->setAttr(CString("font-name"), CString("shared::font.base"), true)), "");
  EXPECT_DOUBLE_EQ(t.caption->getAttrDouble("compact-width"), 24.0);
  EXPECT_DOUBLE_EQ(t.caption->getAttrDouble("compact-height"), 13.0);
  // A line of 15.3 px at scale 1 is 16 high.
  CFont* face = t.world.font->getFace(CFontObject::kRegular);
  face->ascent = 12.3;
  ASSERT_EQ(t.caption->updateCompactSize(), nullptr);
  EXPECT_DOUBLE_EQ(t.caption->getAttrDouble("compact-height"), 16.0);

  struct Case {
    const char* path;
    const char* message;
  } errors[] = {{"", "Attribute 'font-name' is empty"}, {"shared::font.none", "Font 'shared::font.none' not found."}};
  for (const Case& c : errors) {
    const std::string message = test::takeMessage(t.caption->setAttr(CString("font-name"), CString(c.path), true));
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(t.caption->caption.fontObject, t.world.font);
  }
}

TEST(Caption, BadMarkupIsLoggedAndSkipped) {
  test::CaptureLog log;
  CaptionTree t(with(kFont, {{"title", "[B]x"}}));
  ASSERT_TRUE(t.caption->prepare());
  EXPECT_EQ(t.caption->caption.items.count(), 1);
  EXPECT_DOUBLE_EQ(t.caption->getAttrDouble("compact-width"), 8.0);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Errors in caption: [B]x"), log.lines.end());
}

TEST(Caption, InlinePicturesAreTinted) {
  struct Case {
    const char* title;
    bool palette;
  } cases[] = {{"[IMG=is.button#HR:Selection]", true}, {"[IMG=is.button#HR]", false}};
  for (const Case& c : cases) {
    CaptionTree t(with(kFont, {{"title", c.title}}));
    CColorLookup* palette = t.tree.palette;
    ASSERT_TRUE(t.caption->prepare()) << c.title;
    ASSERT_EQ(t.caption->caption.items.count(), 1) << c.title;
    const CColorRamp* ramp = t.caption->caption.items[0].drawItem->ramp;
    const CColorRamp* expected =
        c.palette ? palette->getColor(CString("Selection"), 0.0) : t.caption->colorTable->getRamp(0);
    EXPECT_EQ(ramp, expected) << c.title;
  }
}

TEST(Caption, OutlineAndShadowCopies) {
  struct Case {
    double scale;
    int copies;
  } cases[] = {{1.0, 6}, {2.0, 7}};
  for (const Case& c : cases) {
    CaptionTree t(with(kFont, {{"title", "ab"}, {"shadow-color", "Shadow"}}), c.scale);
    ASSERT_TRUE(t.caption->prepare());
    ASSERT_EQ(t.caption->caption.items.count(), 2 * c.copies) << c.scale;
    // The last copy is the text itself, the ones before it the shadow and outline.
    const auto& items = t.caption->caption.items;
    const int32_t x0 = items[items.count() - 2].x, y0 = items[items.count() - 2].y;
    std::vector<std::pair<int, int>> offsets;
    for (int32_t i = 0; i + 2 < items.count(); i += 2) offsets.push_back({items[i].x - x0, items[i].y - y0});
    std::vector<std::pair<int, int>> expected = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    // Shadow offsets d = 0.75 x s x k / n (n = s), snapped to whole pixels: 0.75 -> 1 at
    // scale 1; 0.75 -> 1 and 1.5 -> 2 at scale 2.
    if (c.scale == 1.0)
      expected.push_back({1, 1});
    else
      expected.insert(expected.end(), {{1, 1}, {2, 2}});
    EXPECT_EQ(offsets, expected) << c.scale;
  }
}

TEST(Caption, RightAlignedWithAGap) {
  CaptionTree t(test::CAttrs{{"font-name", "shared::font.base"}, {"placement", "top"}, {"width", "100"},
                             {"height", "20"}, {"text-alignment", "right"}, {"right-side-gap", "2"},
                             {"inner-border", "r3"}, {"title", "a"}},
                2.0);
  ASSERT_TRUE(t.caption->prepare());
  ASSERT_EQ(t.caption->caption.items.count(), 1);
  const double border = t.caption->getArea()->var(CViewArea::kInnerBorderRight);
  EXPECT_DOUBLE_EQ(border, 6.0);
  // One 16 px glyph ending 4 px (gap 2 at scale 2) plus the border before the right edge.
  const double right = t.caption->lastTotal.x + t.caption->lastTotal.width;
  EXPECT_EQ(t.caption->caption.items[0].x + 16, int32_t(right - 4 - border));
}

TEST(Caption, TitleChangedOnlyForANewTitle) {
  CaptionTree t(with(kFont, {{"title", "one"}}));
  auto* listener = dynamic_cast<test::CListenerView*>(t.tree.make(t.tree.main, "test:listener", "l", {}));
  ASSERT_NE(listener, nullptr);
  listener->listenTo(t.caption);
  for (const char* title : {"one", "two", "two", "three"})
    ASSERT_EQ(test::takeMessage(t.caption->setAttr(CString("title"), CString(title), true)), "");
  t.tree.runPending();
  EXPECT_EQ(listener->heard.size(), 2u);
  // The same alignment twice changes nothing either.
  EXPECT_EQ(test::takeMessage(t.caption->setAttr(CString("text-alignment"), CString("left"), true)), "");
  EXPECT_EQ(t.caption->caption.hAlign, 2u);
}

}  // namespace
}  // namespace zun
