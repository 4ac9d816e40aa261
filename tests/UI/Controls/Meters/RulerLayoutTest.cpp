// The ruler's layout beside a ruled view in a laid-out window: the axis extents and the
// visible window, hairline points on the ruled view's edge and their positions along the
// axis, the visible end, given extents, hidden labels, and the caption boxes in the ruler
// area.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ParamsTestSupport.h"
#include "support/RulerScene.h"
#include "CValueList.h"

namespace zun {
namespace {

using test::CRulerScene;

std::vector<std::pair<int32_t, int32_t>> points(const CRuler* r, int32_t layer) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (uint64_t p : r->hairlinePoints[layer]) out.push_back({CRuler::pointX(p), CRuler::pointY(p)});
  return out;
}

TEST(RulerLayout, BottomRulerBesideTheMeter) {
  // 0 .. 200 with one step of 50.4: ticks at 50.4, 100.8 and 151.2 pixels from the left.
  CRulerScene scene("bottom", {{"ruler-stepping", "50.4/50.4"}, {"label-format", "%.1f"}}, "0 200");
  scene.tree.layoutAt(1.0);
  const CRuler* r = scene.ruler;
  const CViewRect& m = scene.meter->lastTotal;
  ASSERT_EQ(m.x, 100);
  ASSERT_EQ(m.y, 50);
  ASSERT_EQ(m.width, 201);
  ASSERT_EQ(m.height, 80);
  EXPECT_FALSE(r->isVertical);
  EXPECT_EQ(r->scale.maxPos, 200);
  EXPECT_EQ(r->scale.minPos, 0);
  EXPECT_EQ(r->scale.visibleFrom, 0);
  EXPECT_EQ(r->scale.visibleTo, 201);
  bool found = false;
  for (auto [x, y] : points(r, 2)) {
    EXPECT_EQ(y, 130);
    if (x == 150) found = true;
  }
  EXPECT_TRUE(found);
  CArray<double> positions;
  r->getHairlinePositions(positions);
  bool position = false;
  for (double p : positions) position = position || std::fabs(p - 150.4) < 1e-9;
  EXPECT_TRUE(position);
  // The edge ticks: the maximum (300), the minimum (100) and zero, which is the minimum.
  EXPECT_EQ(points(r, 3), (std::vector<std::pair<int32_t, int32_t>>{{300, 130}, {100, 130}, {100, 130}}));
  // Labels: one caption per label in the area, below the ruler's edge by the label shift.
  ASSERT_EQ(scene.area->captions.count(), r->scale.labels.count());
  for (const CTextCaption* c : scene.area->captions) {
    EXPECT_EQ(c->boxY, 130 + 8);
    EXPECT_EQ(c->boxWidth, 10);
    EXPECT_EQ(c->boxHeight, 30);
    EXPECT_EQ(c->fontObject, scene.world.font);
  }
  EXPECT_EQ(test::text(scene.area->captions[0]->text), "200.0");
  EXPECT_EQ(scene.area->captions[0]->boxX, 300 - 5);
}

TEST(RulerLayout, VisibleEndAndGivenExtents) {
  CRulerScene scene("bottom", {{"ruler-stepping", ""}}, "0 200");
  scene.tree.layoutAt(1.0);
  CRuler* r = scene.ruler;
  struct Case {
    double maxPos;
    bool hairline;
  } cases[] = {{201.0, true}, {201.5, false}, {200.0, true}};
  for (const Case& c : cases) {
    r->isExtentsGiven = 1;
    r->scale.maxPos = c.maxPos;
    r->scale.minPos = 0;
    ASSERT_EQ(r->layoutRuler(), nullptr);
    EXPECT_EQ(r->scale.maxPos, c.maxPos);  // kept across layouts
    bool atEnd = false;
    for (auto [x, y] : points(r, 3)) atEnd = atEnd || x == int32_t(std::round(100 + c.maxPos));
    EXPECT_EQ(atEnd, c.hairline) << c.maxPos;
  }
}

TEST(RulerLayout, LabelsOffAndMissingArea) {
  CRulerScene scene("left", {{"is-show-labels", "false"}});
  scene.tree.layoutAt(1.0);
  const CRuler* r = scene.ruler;
  EXPECT_TRUE(r->isVertical);
  EXPECT_TRUE(scene.area->captions.isEmpty());
  EXPECT_FALSE(points(r, 3).empty());
  for (auto [x, y] : points(r, 3)) EXPECT_EQ(x, 100);

  // No ruler area: the hairlines are still built and announced.
  test::CaptureLog quiet;
  CRulerScene lone("right", {{"label-area-path", "ui.nowhere"}});
  auto* listener = dynamic_cast<test::CNoteView*>(
      test::CControlTree::make(lone.tree.main, "test:note", "note", {{"placement", "overlay"}}));
  ASSERT_NE(listener, nullptr);
  listener->listenObject(lone.ruler->getFullName(), CString("hairlines-update"),
                           CString("title-changed"));  // a handler the note view has
  test::CNoteView::seen().clear();
  lone.tree.layoutAt(1.0);
  ASSERT_EQ(lone.ruler->layoutRuler(), nullptr);
  EXPECT_FALSE(points(lone.ruler, 3).empty());
  int heard = 0;
  for (const auto& s : test::CNoteView::seen()) heard += s.event == "title-changed";
  EXPECT_GE(heard, 1);
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

TEST(RulerLayout, ChannelLabelsFallBackToShortTitles) {
  struct Case {
    const char* side;
    const char* labelSize;
    std::vector<std::string> titles;
    std::vector<std::string> shown;
  } cases[] = {
      // Vertical: the first long title of two or more characters chooses the short ones.
      {"left", "10", {"Left;L", "Right;R"}, {"L", "R"}},
      {"left", "10", {"L", "C;c"}, {"L", "C"}},
      // Horizontal: only a long title wider than the box (10 px) does; "ab" is 16 px.
      {"bottom", "10", {"ab;A", "c"}, {"A", "c"}},
      {"bottom", "30", {"ab;A", "c"}, {"ab", "c"}},
      // Characters outside the font's glyph table measure as its replacement glyph (8 px).
      {"bottom", "10", {"\xe4\xb8\x80\xe4\xb8\x80;X", "c"}, {"X", "c"}},
  };
  for (const Case& c : cases) {
    CRulerScene scene(c.side, {{"is-labels-linear", "true"}, {"titles", "ui.channels"},
                               {"is-use-in-channel-labels", "true"}, {"label-size", c.labelSize}});
    auto* list = dynamic_cast<CValueList*>(test::makeChild(scene.tree.ui, "ui:value-list-manual", "channels", {}));
    ASSERT_NE(list, nullptr);
    CStringList v;
    for (const auto& t : c.titles) {
      CString s;
      s.setUTF8(t.c_str());
      v.add(s);
    }
    CError::free(list->setValues(v));
    scene.tree.layoutAt(1.0);
    ASSERT_EQ(scene.ruler->layoutRuler(), nullptr);
    std::vector<std::string> shown;
    for (const CTextCaption* cap : scene.area->captions) shown.push_back(test::text(cap->text));
    EXPECT_EQ(shown, c.shown) << c.side << " " << c.titles[0];
  }
}

}  // namespace
}  // namespace zun
