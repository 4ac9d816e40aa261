// The ruler's layout beside a ruled view in a laid-out window: the axis extents and the
// visible window, the hairlines as painted along the ruled view's edge (at scales 1 and 2)
// and their positions along the axis, the visible end, given extents, hidden labels, and
// the caption boxes in the ruler area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/ParamsTestSupport.h"
#include "support/RulerScene.h"
#include "CValueList.h"

namespace zun {
namespace {

using test::CRulerScene;

using Hairlines = std::vector<CRulerScene::CPaintedHairline>;

// Where the painted hairlines of one length (pixels) stand along the axis.
std::vector<int64_t> placesOf(const Hairlines& lines, int64_t length) {
  std::vector<int64_t> out;
  for (const auto& h : lines)
    if (h.pixels == length) out.push_back(h.along);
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
  CArray<double> positions;
  r->getHairlinePositions(positions);
  bool position = false;
  for (double p : positions) position = position || std::fabs(p - 150.4) < 1e-9;
  EXPECT_TRUE(position);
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

// The hairlines as painted below the meter, at scales 1 and 2 (a unit is two pixels there):
// every one ends on the outer line, the gap (3 units) and the longest line (6) below the
// meter's lower edge (130 units); the step of 50.4 units puts a line of the third length (4)
// at 150.4 units from the window's left; the longest lines stand at the scale's ends, the
// minimum (the meter's left edge, 100) and the maximum (its last pixel), where zero, the
// minimum, adds nothing.
TEST(RulerLayout, BottomHairlinesAlongTheMetersEdge) {
  struct Case {
    int64_t scale;
    int64_t tick;
    std::vector<int64_t> ends;
  } cases[] = {{1, 150, {100, 300}}, {2, 301, {200, 601}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    CRulerScene scene("bottom", {{"ruler-stepping", "50.4/50.4"}, {"label-format", "%.1f"}}, "0 200");
    scene.paint(double(c.scale), 0);
    const Hairlines lines = scene.paintedHairlines();
    ASSERT_FALSE(lines.empty());
    for (const auto& h : lines) {
      EXPECT_EQ(h.last, (130 + 3 + 6) * c.scale - 1) << h.along;
      EXPECT_EQ(h.last - h.first + 1, h.pixels) << h.along;
    }
    const std::vector<int64_t> third = placesOf(lines, 4 * c.scale);
    EXPECT_NE(std::find(third.begin(), third.end(), c.tick), third.end());
    EXPECT_EQ(placesOf(lines, 6 * c.scale), c.ends);
  }
}

// Given extents are kept across layouts, and a hairline stands at the end of the ruled
// view's visible window but not half a pixel beyond. The meter ends 10 units before the
// ruler (an outer border), so a hairline just past the meter would still show.
TEST(RulerLayout, VisibleEndAndGivenExtents) {
  CRulerScene scene("bottom", {{"ruler-stepping", ""}}, "0 200", {{"outer-border", "r10"}});
  scene.tree.layoutAt(1.0);
  CRuler* r = scene.ruler;
  const double w = scene.meter->lastTotal.width;
  ASSERT_EQ(w, 191);
  struct Case {
    double maxPos;
    bool hairline;
  } cases[] = {{w, true}, {w + 0.5, false}, {w - 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxPos);
    r->isExtentsGiven = 1;
    r->scale.maxPos = c.maxPos;
    r->scale.minPos = 0;
    ASSERT_EQ(r->layoutRuler(), nullptr);
    scene.paint(1.0, 0);
    EXPECT_EQ(r->scale.maxPos, c.maxPos);  // kept across layouts
    const std::vector<int64_t> longest = placesOf(scene.paintedHairlines(), 6);
    const int64_t end = std::lround(100 + c.maxPos);
    ASSERT_FALSE(longest.empty());
    EXPECT_EQ(longest.front(), 100);
    EXPECT_EQ(std::find(longest.begin(), longest.end(), end) != longest.end(), c.hairline);
  }
}

TEST(RulerLayout, LabelsOffAndMissingArea) {
  CRulerScene scene("left", {{"is-show-labels", "false"}});
  scene.tree.layoutAt(1.0);
  const CRuler* r = scene.ruler;
  EXPECT_TRUE(r->isVertical);
  EXPECT_TRUE(scene.area->captions.isEmpty());
  // Hairlines left of the meter's edge (100): all end on the outer line, the gap (3) and
  // the longest line (6) left of it, and some are of the longest.
  scene.paint(1.0, 0);
  const Hairlines lines = scene.paintedHairlines();
  EXPECT_FALSE(placesOf(lines, 6).empty());
  for (const auto& h : lines) EXPECT_EQ(h.first, 100 - 3 - 6) << h.along;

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
  int heard = 0;
  for (const auto& s : test::CNoteView::seen()) heard += s.event == "title-changed";
  EXPECT_GE(heard, 1);
  lone.paint(1.0, 0);
  EXPECT_FALSE(placesOf(lone.paintedHairlines(), 6).empty());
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
