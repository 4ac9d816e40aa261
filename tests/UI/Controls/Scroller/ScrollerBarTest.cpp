// The scroller bar's model against a scrolled view beside it: the window it takes from
// the view, the drawn thumb with its 40-unit minimum, the ratio changes keeping either end
// or the centre, the parent's "shown" state, the part rectangles from the artwork's sizes,
// the two UI parameters, and "update-scroller" during a drag. Every case runs at window
// scales 1 and 2 where pixels matter; fractions are compared within 1e-12.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "CUIParam.h"
#include "CViewArea.h"
#include "CViewStateData.h"
#include "support/ScrollerScene.h"

namespace zun {
namespace {

using test::CBarAttrs;
using test::CScrollerScene;
constexpr double kTol = 1e-12;

TEST(ScrollerBar, TheTypeTableMakesTheBar) {
  CScrollerScene s(true, {});
  ASSERT_NE(s.bar, nullptr);
  EXPECT_EQ(std::string(CString::copyAsNarrow(s.bar->getTypeTag()).narrowData()), "ui:scroller-bar");
}

// The window the view shows is the bar's; a content that fits fills the bar and hides
// the bar's parent at once in the first second, with the fade afterwards.
TEST(ScrollerBar, ContentThatFitsFillsTheBarAndHidesIt) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CScrollerScene s(true, {}, scale);
    s.showWindow(0.25, 0.5);
    EXPECT_NEAR(s.bar->offset(), 0.25, kTol);
    EXPECT_NEAR(s.bar->ratio(), 0.5, kTol);
    ASSERT_NE(s.box->getStateData(), nullptr);
    EXPECT_NE(s.box->getStateData()->activeStates.find(CString("shown")), nullptr);
    EXPECT_EQ(s.box->getAttrDouble("opacity"), 1.0) << "no fade in the first second";

    s.showWindow(0.0, 1.0);
    EXPECT_EQ(s.bar->offset(), 0.0);
    EXPECT_EQ(s.bar->ratio(), 1.0);
    EXPECT_EQ(s.bar->thumbPos(), 0.0);
    EXPECT_EQ(s.bar->thumbLen(), 1.0);
    const auto& thumb = s.bar->partRect(CScrollerBar::kThumb);
    EXPECT_EQ(thumb.y, 0.0);
    EXPECT_EQ(thumb.h, 120.0 * scale);
    EXPECT_EQ(thumb.w, 8.0 * scale);
    EXPECT_EQ(s.box->getStateData()->activeStates.find(CString("shown")), nullptr);
    EXPECT_EQ(s.box->getAttrDouble("opacity"), 0.0);

    // Later changes fade: a second and a half on, showing starts a 0.25 s transition.
    s.tick(1.5);
    s.showWindow(0.0, 0.5);
    EXPECT_NE(s.box->getStateData()->activeStates.find(CString("shown")), nullptr);
    EXPECT_TRUE(s.box->getStateData()->isTransitioning);
    EXPECT_LT(s.box->getAttrDouble("opacity"), 1.0);
  }
}

// A resizeable bar shows its parent from the start and never hides it.
TEST(ScrollerBar, AResizeableBarIsAlwaysShown) {
  CScrollerScene s(true, {{"is-resizeable", "true"}});
  EXPECT_NE(s.box->getStateData()->activeStates.find(CString("shown")), nullptr);
  s.showWindow(0.0, 1.0);
  EXPECT_NE(s.box->getStateData()->activeStates.find(CString("shown")), nullptr);
}

// Ratio 0.1 of a 120-unit bar: the thumb is drawn 40 units long (1/3 of the bar) and
// moves by half of the window's movement, but never starts after the window when moving
// back nor ends before it when moving forward, so it touches both ends of the bar.
TEST(ScrollerBar, ALongContentDrawsAFortyUnitThumbAtHalfSpeed) {
  const double m = 1.0 / 3.0;
  struct Step {
    double offset, thumbPos;
  } steps[] = {
      {0.2, 0.1},            // + 0.2 / 2
      {0.8, 0.9 - m},        // + 0.3 would end at 0.7333 before the window's end 0.9
      {0.9, 1.0 - m},        // at the end: touches the bar's end
      {0.5, 1.0 - m - 0.2},  // - 0.4 / 2
      {0.0, 0.0},            // - 0.25 would start after the window: at its start
  };
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CScrollerScene s(true, {}, scale);
    s.showWindow(0.0, 0.1);
    EXPECT_NEAR(s.bar->minimumThumb(), m, kTol);
    EXPECT_NEAR(s.bar->thumbLen(), m, kTol);
    EXPECT_EQ(s.bar->thumbPos(), 0.0);
    EXPECT_NEAR(s.bar->partRect(CScrollerBar::kThumb).h, 40.0 * scale, 1e-9);
    for (const Step& st : steps) {
      SCOPED_TRACE(st.offset);
      ASSERT_EQ(test::takeMessage(s.bar->setOffset(st.offset, true, true)), "");
      EXPECT_NEAR(s.bar->offset(), st.offset, kTol);
      EXPECT_NEAR(s.viewOffset(), st.offset, kTol) << "written to the view";
      EXPECT_NEAR(s.bar->thumbPos(), st.thumbPos, kTol);
      EXPECT_NEAR(s.bar->partRect(CScrollerBar::kThumb).y, st.thumbPos * s.length(), 1e-9);
    }
  }
}

// setOffset keeps the window inside the content and ignores changes below the relative
// tolerance; values that are no number change nothing.
TEST(ScrollerBar, OffsetStaysInsideTheContent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value, expected;
  } cases[] = {{-0.5, 0.0}, {0.3, 0.3}, {0.95, 0.8}, {2.0, 0.8}, {nan, 0.4}, {0.4 + 1e-17, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CScrollerScene s(true, {});
    s.showWindow(0.4, 0.2);
    ASSERT_EQ(test::takeMessage(s.bar->setOffset(c.value, true, true)), "");
    EXPECT_NEAR(s.bar->offset(), c.expected, kTol);
    EXPECT_NEAR(s.viewOffset(), c.expected, kTol);
    EXPECT_FALSE(std::isnan(s.bar->thumbPos()));
  }
}

// The three ways a ratio change keeps the window in place.
TEST(ScrollerBar, RatioChangesKeepTheCentreTheStartOrTheEnd) {
  struct Case {
    const char* what;
    double offset, ratio;
    int32_t keep;
    double value;
    double expectedOffset, expectedRatio;
  } cases[] = {
      {"centre kept", 0.5, 0.1, CScrollerBar::kKeepCentre, 0.3, 0.4, 0.3},
      {"centre, shrinking", 0.2, 0.4, CScrollerBar::kKeepCentre, 0.2, 0.3, 0.2},
      {"centre near the end ends at 1", 0.85, 0.1, CScrollerBar::kKeepCentre, 0.3, 0.7, 0.3},
      {"centre, growing past the start", 0.02, 0.2, CScrollerBar::kKeepCentre, 0.5, 0.0, 0.5},
      {"start kept", 0.3, 0.2, CScrollerBar::kKeepStart, 0.4, 0.3, 0.4},
      {"start kept, stops at the end", 0.7, 0.2, CScrollerBar::kKeepStart, 0.5, 0.7, 0.3},
      {"end kept", 0.5, 0.2, CScrollerBar::kKeepEnd, 0.3, 0.4, 0.3},
      {"end kept, growing past the offset leaves 0", 0.05, 0.2, CScrollerBar::kKeepEnd, 0.5, 0.0, 0.25},
      {"above 1 is 1", 0.3, 0.2, CScrollerBar::kKeepCentre, 3.0, 0.0, 1.0},
      {"below the view's minimum is the minimum", 0.3, 0.2, CScrollerBar::kKeepStart, 0.0, 0.3, 0.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScrollerScene s(true, {{"is-resizeable", "true"}});
    s.showWindow(c.offset, c.ratio);
    ASSERT_EQ(test::takeMessage(s.bar->setRatio(c.value, c.keep, true)), "");
    EXPECT_NEAR(s.bar->offset(), c.expectedOffset, kTol);
    EXPECT_NEAR(s.bar->ratio(), c.expectedRatio, kTol);
    EXPECT_NEAR(s.viewOffset(), c.expectedOffset, kTol);
    EXPECT_NEAR(s.viewRatio(), c.expectedRatio, kTol);
    EXPECT_GE(s.bar->thumbPos(), 0.0);
    EXPECT_LE(s.bar->thumbPos() + s.bar->thumbLen(), 1.0 + kTol);
    EXPECT_NEAR(s.bar->thumbLen(), std::max(c.expectedRatio, s.bar->minimumThumb()), kTol);
  }
}

// A bar shorter than 0.1 pixel ignores ratio changes and computes no parts.
TEST(ScrollerBar, ABarWithoutLengthIgnoresRatioChanges) {
  CScrollerScene s(true, {});
  ASSERT_EQ(test::takeMessage(s.box->setAttr(CString("height"), CString("0"), true)), "");
  s.layout();
  ASSERT_LT(s.length(), 0.1);
  const double before = s.bar->ratio();
  ASSERT_EQ(test::takeMessage(s.bar->setRatio(0.3, CScrollerBar::kKeepCentre, true)), "");
  EXPECT_EQ(s.bar->ratio(), before);
}

// The part rectangles from the artwork's sizes: the edge images are 6 pixels long at
// scale 2 (3 at scale 1), so the grab zones are R(0.6 x 6) = 4 and R(0.6 x 3) = 2 pixels;
// a bar that is not resizeable has only the thumb.
TEST(ScrollerBar, PartsFollowTheThumbAndTheEdgeImages) {
  for (bool vertical : {true, false}) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " scale " << scale);
      const double g = scale == 1.0 ? 2.0 : 4.0;
      CScrollerScene s(vertical, {{"is-resizeable", "true"}}, scale);
      s.showWindow(0.25, 0.5);
      const double l = s.length(), a = 0.25 * l, b = 0.75 * l;
      EXPECT_EQ(l, (vertical ? 120.0 : 200.0) * scale);
      auto along = [&](int32_t part) {
        const auto& r = s.bar->partRect(part);
        return std::pair{vertical ? r.y : r.x, vertical ? r.h : r.w};
      };
      EXPECT_EQ(along(CScrollerBar::kStartEdge), (std::pair{a, g}));
      EXPECT_EQ(along(CScrollerBar::kThumb), (std::pair{a + g, b - a - 2 * g}));
      EXPECT_EQ(along(CScrollerBar::kEndEdge), (std::pair{b - g, g}));
      const auto& t = s.bar->partRect(CScrollerBar::kThumb);
      EXPECT_EQ(vertical ? t.w : t.h, 8.0 * scale) << "the whole bar across";

      CScrollerScene fixed(vertical, {}, scale);
      fixed.showWindow(0.25, 0.5);
      const auto& ft = fixed.bar->partRect(CScrollerBar::kThumb);
      EXPECT_EQ(vertical ? ft.y : ft.x, a);
      EXPECT_EQ(vertical ? ft.h : ft.w, b - a);
      EXPECT_EQ(fixed.bar->partRect(CScrollerBar::kEndEdge).w * fixed.bar->partRect(CScrollerBar::kEndEdge).h, 0.0);
    }
  }
}

// The window goes to the two parameters and back: a whole-parameter update applies the
// stored window to the view; without both parameters nothing happens.
TEST(ScrollerBar, TheWindowIsMirroredIntoTheParameters) {
  CScrollerScene s(true, {{"is-resizeable", "true"}}, 1.0, true);
  ASSERT_NE(s.offsetParam, nullptr);
  ASSERT_NE(s.ratioParam, nullptr);
  s.showWindow(0.2, 0.3);
  ASSERT_EQ(test::takeMessage(s.bar->setRatio(0.4, CScrollerBar::kKeepStart, true)), "");
  ASSERT_EQ(test::takeMessage(s.bar->setOffset(0.5, true, true)), "");
  EXPECT_NEAR(s.offsetParam->getNormalizedValue(0, -1).v[0], 0.5, 1e-4);
  EXPECT_NEAR(s.ratioParam->getNormalizedValue(0, -1).v[0], 0.4, 1e-4);

  // A stored window arrives: ratio first, then offset, both in the view and the bar.
  ASSERT_EQ(test::takeMessage(s.ratioParam->setAttr(CString("shared-attribute-value"), CString("0.25"), true)), "");
  ASSERT_EQ(test::takeMessage(s.offsetParam->setAttr(CString("shared-attribute-value"), CString("0.125"), true)), "");
  EXPECT_NEAR(s.viewRatio(), 0.25, kTol);
  EXPECT_NEAR(s.viewOffset(), 0.125, kTol);
  EXPECT_NEAR(s.bar->ratio(), 0.25, kTol);
  EXPECT_NEAR(s.bar->offset(), 0.125, kTol);

  // An update of single elements is not a stored window.
  CUIParamUpdate single;
  single.first = 0;
  single.count = 1;
  single.param = s.offsetParam;
  ASSERT_EQ(test::takeMessage(s.list->setAttrDouble(CString("offset-y"), 0.5, true)), "");
  ASSERT_EQ(test::takeMessage(s.bar->onUIParamUpdate(single)), "");
  EXPECT_NEAR(s.viewOffset(), 0.5, kTol);
}

TEST(ScrollerBar, WithoutParametersTheBarStillScrolls) {
  CScrollerScene s(true, {});
  EXPECT_FALSE(s.bar->isDisabled());
  s.showWindow(0.2, 0.3);
  CUIParamUpdate whole;
  ASSERT_EQ(test::takeMessage(s.bar->onUIParamUpdate(whole)), "");
  EXPECT_NEAR(s.viewOffset(), 0.2, kTol);
  ASSERT_EQ(test::takeMessage(s.bar->setOffset(0.4, true, true)), "");
  EXPECT_NEAR(s.viewOffset(), 0.4, kTol);
}

// While a part is pressed the view's reports are not taken in; after the release they are.
TEST(ScrollerBar, UpdateScrollerDuringADragIsIgnored) {
  CScrollerScene s(true, {});
  s.showWindow(0.2, 0.5);
  const auto [x, y] = s.at(0.3 * s.length());
  ASSERT_EQ(s.press(x, y), "");
  ASSERT_EQ(s.bar->pressedPart(), CScrollerBar::kThumb);
  s.showWindow(0.4, 0.5);
  EXPECT_NEAR(s.bar->offset(), 0.2, kTol);
  ASSERT_EQ(s.release(), "");
  ASSERT_EQ(s.run("update-scroller"), "");
  EXPECT_NEAR(s.bar->offset(), 0.4, kTol);
}

// Another scrolled view: the parameters' window is applied to it.
TEST(ScrollerBar, ARebindAppliesTheParametersToTheNewView) {
  CScrollerScene s(true, {}, 1.0, true);
  ASSERT_EQ(test::takeMessage(s.ratioParam->setAttr(CString("shared-attribute-value"), CString("0.5"), true)), "");
  ASSERT_EQ(test::takeMessage(s.offsetParam->setAttr(CString("shared-attribute-value"), CString("0.25"), true)), "");
  CView* other = dynamic_cast<CView*>(CScrollerScene::make(
      s.main, "ui:view", "other", {{"placement", "overlay"}, {"is-scrollable", "true"}}));
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(test::takeMessage(s.box->setAttr(CString("scrolled-view"), CString("ui.main.other"), true)), "");
  ASSERT_EQ(s.bar->scrolledView(), other);
  EXPECT_NEAR(other->getArea()->var(CViewArea::kRatioY), 0.5, kTol);
  EXPECT_NEAR(other->getArea()->var(CViewArea::kOffsetY), 0.25, kTol);
}

}  // namespace
}  // namespace zun
