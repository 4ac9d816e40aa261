// The scroller bar's input, driven with synthetic mouse events and the test clock: paging
// after a press on the track with its hold time and rate limit, the auto-scroll of
// "scroll-start", thumb and edge drags (stopping at the ends), right-drag zoom, the
// wheel, snapshots, hover and the pan drag's cursor warps. Fractions within 1e-12; the
// pointer moves in whole pixels at window scales 1 and 2.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "CUIParam.h"
#include "CWindowSharedData.h"
#include "NSWindow.h"
#include "support/ScrollerScene.h"

namespace zun {
namespace {

using test::CBarAttrs;
using test::CScrollerScene;
constexpr double kNear = 1e-12;
const std::string kRight = std::to_string(int('R'));

std::string runNumber(CScrollerScene& s, const char* event, double delta) {
  CAttrMap map;
  map.findOrInsert(CString("delta"))->value.setDouble(delta);
  return test::takeMessage(s.bar->runEvent(CString(event), map));
}

// A press on the track before the thumb pages toward the start by 0.9 of the window at
// once; after the 0.2 s hold, by the same amount at most 8 times a second (the 17 ms ticks
// that pass 0.2, then each first tick 0.125 s after the last step: ticks 12, 20, 28, 36,
// 44, 52) until the window covers the pointer; the release disarms it.
TEST(ScrollerInput, TrackPressPagesWithHoldAndRateLimit) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CScrollerScene s(true, {{"scroll-frame-size", "0.9"}, {"scroll-step-size", "0.1"}, {"scroll-fast-fps", "8"},
                            {"scroll-hold-time", "0.2"}},
                     scale);
    s.showWindow(0.6, 0.1);
    ASSERT_NEAR(s.bar->thumbLen(), 1.0 / 3.0, kNear);
    const auto [x, y] = s.at(0.05 * s.length());
    ASSERT_EQ(s.press(x, y), "");
    EXPECT_EQ(s.bar->pressedPart(), CScrollerBar::kNoPart);
    EXPECT_NEAR(s.bar->offset(), 0.6 - 0.09, kNear);
    EXPECT_NEAR(s.viewOffset(), 0.51, kNear);
    std::vector<int> stepTicks;
    std::vector<double> offsets;
    double last = s.bar->offset();
    for (int k = 1; k <= 80; ++k) {
      s.tick(0.017);
      if (s.bar->offset() != last) {
        stepTicks.push_back(k);
        offsets.push_back(s.bar->offset());
        last = s.bar->offset();
      }
    }
    EXPECT_EQ(stepTicks, (std::vector<int>{12, 20, 28, 36, 44, 52}));
    const std::vector<double> expected = {0.42, 0.33, 0.24, 0.15, 0.06, 0.0};
    ASSERT_EQ(offsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(offsets[i], expected[i], 1e-9) << i;
    EXPECT_TRUE(s.bar->isScrollActive()) << "armed until the release";

    // Moving the pointer beyond the thumb's other side reverses the paging.
    const auto [fx, fy] = s.at(0.9 * s.length());
    ASSERT_EQ(s.move(fx, fy), "");
    EXPECT_GT(s.bar->stepOffset(), 0.0);
    EXPECT_NEAR(s.bar->scrollTarget(), 0.9, 1e-9);
    s.tick(0.2);
    EXPECT_NEAR(s.bar->offset(), 0.09, 1e-9);
    ASSERT_EQ(s.release(), "");
    EXPECT_FALSE(s.bar->isScrollActive());
    s.tick(0.2);
    EXPECT_NEAR(s.bar->offset(), 0.09, 1e-9);
  }
}

// "scroll-start" with delta 1, step 0.1, 4 screens a second and a 17 ms timer moves 0.1
// of the window at once and R(0.017 x 4 / 0.1) x 0.1 = 0.1 of it per tick; delta 0 runs
// toward the start; "scroll-stop" ends it.
TEST(ScrollerInput, ScrollStartMovesOneStepAtOnceAndPerTick) {
  struct Case {
    const char* delta;
    double direction;
  } cases[] = {{"1", 1.0}, {"0", -1.0}, {"-3", -1.0}, {"", -1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    CScrollerScene s(true, {{"scroll-step-size", "0.1"}, {"scroll-screens-per-second", "4"},
                            {"scroll-hold-time", "0.1"}});
    s.showWindow(0.4, 0.2);
    ASSERT_EQ(s.run("scroll-start", {{"delta", c.delta}}), "");
    EXPECT_NEAR(s.bar->offset(), 0.4 + 0.02 * c.direction, kNear);
    for (int k = 1; k <= 5; ++k) {  // up to 0.085 s: held
      s.tick(0.017);
      EXPECT_NEAR(s.bar->offset(), 0.4 + 0.02 * c.direction, kNear) << "held at tick " << k;
    }
    s.tick(0.017);  // 0.102 s
    EXPECT_NEAR(s.bar->offset(), 0.4 + 0.02 * c.direction * 2, 1e-9);
    s.tick(0.017);
    EXPECT_NEAR(s.bar->offset(), 0.4 + 0.02 * c.direction * 3, 1e-9);
    ASSERT_EQ(s.run("scroll-stop"), "");
    s.tick(0.017);
    EXPECT_NEAR(s.bar->offset(), 0.4 + 0.02 * c.direction * 3, 1e-9);
  }
}

// Without a positive step the movements are taken as they are (no division by zero);
// without a positive paging rate a press pages once.
TEST(ScrollerInput, StepSizeAndRateBelowOneAreSafe) {
  struct Case {
    const char* what;
    const char* step;
    const char* fps;
    double afterPress, afterTicks;
  } cases[] = {
      {"step 0: frame taken as it is", "0", "8", 0.5 - 0.036, 0.5 - 0.072},
      {"negative step", "-0.1", "8", 0.5 - 0.036, 0.5 - 0.072},
      {"not a number", "x", "8", 0.5 - 0.036, 0.5 - 0.072},
      {"fps 0: once", "0.1", "0", 0.5 - 0.04, 0.5 - 0.04},
      {"negative fps: once", "0.1", "-4", 0.5 - 0.04, 0.5 - 0.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScrollerScene s(true, {{"scroll-frame-size", "0.36"}, {"scroll-step-size", c.step}, {"scroll-fast-fps", c.fps},
                            {"scroll-hold-time", "0"}});
    s.showWindow(0.5, 0.1);
    const auto [x, y] = s.at(0.02 * s.length());
    ASSERT_EQ(s.press(x, y), "");
    EXPECT_NEAR(s.bar->offset(), c.afterPress, 1e-9);
    s.tick(0.017);
    EXPECT_NEAR(s.bar->offset(), c.afterTicks, 1e-9);
    EXPECT_FALSE(std::isnan(s.bar->offset()));
  }
}

// The step size set later (the text list sets it from its line height).
TEST(ScrollerInput, TheStepSizeCanBeSetLater) {
  CScrollerScene s(true, {{"scroll-screens-per-second", "4"}});
  s.showWindow(0.4, 0.2);
  ASSERT_EQ(test::takeMessage(s.bar->setAttrDouble(CString("scroll-step-size"), 0.25, true)), "");
  ASSERT_EQ(s.run("scroll-start", {{"delta", "1"}}), "");
  EXPECT_NEAR(s.bar->offset(), 0.4 + 0.25 * 0.2, kNear);
}

// Edge drags resize the window and stop at the content's ends; the release puts the
// hidden pointer back and shows it.
TEST(ScrollerInput, EdgeDragsStopAtTheEnds) {
  struct Case {
    const char* what;
    bool endEdge;
    double travel;  // fraction of the bar's length
    double offset, ratio;
  } cases[] = {
      {"end edge a little", true, 0.1, 0.3, 0.5},
      {"end edge past the end", true, 0.6, 0.3, 0.7},
      {"start edge a little", false, -0.1, 0.2, 0.5},
      {"start edge past the start", false, -0.8, 0.0, 0.7},
  };
  for (bool vertical : {true, false}) {
    for (double scale : {1.0, 2.0}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (vertical ? " vertical" : " horizontal") << " scale " << scale);
        CScrollerScene s(vertical, {{"is-resizeable", "true"}}, scale);
        s.showWindow(0.3, 0.4);  // longer than the 40-unit thumb
        const double l = s.length();
        const double start = c.endEdge ? 0.7 * l - 1.0 : 0.3 * l + 1.0;
        const auto [x, y] = s.at(start);
        ASSERT_EQ(s.press(x, y), "");
        ASSERT_EQ(s.bar->pressedPart(), c.endEdge ? CScrollerBar::kEndEdge : CScrollerBar::kStartEdge);
        const auto [mx, my] = s.at(start + c.travel * l);
        ASSERT_EQ(s.move(mx, my), "");
        EXPECT_NEAR(s.bar->offset(), c.offset, 1e-9);
        EXPECT_NEAR(s.bar->ratio(), c.ratio, 1e-9);
        EXPECT_NEAR(s.viewRatio(), c.ratio, 1e-9);
        // The hidden pointer is put back (in the middle of the edge zone) and shown.
        EXPECT_TRUE(s.data->cursorHidden);
        const size_t warps = CGStandInWarps().size();
        ASSERT_EQ(s.release(), "");
        EXPECT_EQ(CGStandInWarps().size(), warps + 1);
        EXPECT_FALSE(s.data->cursorHidden);
      }
    }
  }
}

// Dragging the thumb of a bar that is not resizeable past the end leaves the window at
// the end while the pointer stays beyond the point where the end was reached (0.7 of the
// bar here); back inside, the thumb follows again.
TEST(ScrollerInput, ThumbDragPastTheEndIsSwallowed) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CScrollerScene s(true, {}, scale);
    s.showWindow(0.2, 0.5);
    const double l = s.length();
    const auto at = [&](double f) { return s.at(f * l); };
    auto [x, y] = at(0.4);
    ASSERT_EQ(s.press(x, y), "");
    ASSERT_EQ(s.bar->pressedPart(), CScrollerBar::kThumb);
    struct Step {
      double pointer, offset;
    } steps[] = {{0.6, 0.4}, {0.9, 0.5}, {1.3, 0.5}, {0.8, 0.5}, {0.75, 0.5}};
    for (const Step& st : steps) {
      std::tie(x, y) = at(st.pointer);
      ASSERT_EQ(s.move(x, y), "");
      EXPECT_NEAR(s.bar->offset(), st.offset, 1e-9) << st.pointer;
    }
    std::tie(x, y) = at(0.6);
    ASSERT_EQ(s.move(x, y), "");
    EXPECT_LT(s.bar->offset(), 0.5);
    EXPECT_GE(s.bar->offset(), 0.0);
    EXPECT_NEAR(s.viewOffset(), s.bar->offset(), kNear);
    ASSERT_EQ(s.release(), "");
  }
}

// A right press on the track does nothing; a right drag of the thumb zooms about the
// window's centre (rightwards or upwards enlarges).
TEST(ScrollerInput, RightDragZoomsAboutTheCentre) {
  for (bool vertical : {true, false}) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " scale " << scale);
      CScrollerScene s(vertical, {{"is-resizeable", "true"}, {"scroll-frame-size", "0.5"}, {"scroll-fast-fps", "8"}},
                       scale);
      s.showWindow(0.4, 0.2);
      const double l = s.length();
      auto [tx, ty] = s.at(0.1 * l);
      ASSERT_EQ(s.pressR(tx, ty), "");
      EXPECT_EQ(s.bar->pressedPart(), CScrollerBar::kNoPart);
      EXPECT_NEAR(s.bar->offset(), 0.4, kNear);
      ASSERT_EQ(s.releaseR(), "");

      auto [x, y] = s.at(0.5 * l);
      ASSERT_EQ(s.pressR(x, y), "");
      ASSERT_EQ(s.bar->pressedPart(), CScrollerBar::kThumb);
      const double travel = vertical ? -0.1 * l : 0.1 * l;  // up, or right
      std::tie(x, y) = s.at(0.5 * l + travel);
      ASSERT_EQ(s.move(x, y, {{"button", kRight}}), "");
      EXPECT_NEAR(s.bar->ratio(), 0.3, kNear);
      EXPECT_NEAR(s.bar->offset(), 0.35, kNear);
      ASSERT_EQ(s.releaseR(), "");
      EXPECT_EQ(s.bar->pressedPart(), CScrollerBar::kNoPart);
    }
  }
}

// The wheel: a resizeable bar zooms by 0.1 a notch; another moves by half the visible
// fraction per notch toward the start; during a drag it does nothing; a notch that is no
// finite number does nothing either.
TEST(ScrollerInput, WheelZoomsOrScrolls) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    bool resizeable;
    double delta;
    double offset, ratio;
  } cases[] = {
      {"scroll up", false, 1.0, 0.3, 0.2},  // 0.4 - 0.5 x 0.2
      {"scroll down two", false, -2.0, 0.6, 0.2},
      {"zoom out", true, 1.0, 0.35, 0.3},
      {"zoom in", true, -1.0, 0.45, 0.1},
      {"nan", false, nan, 0.4, 0.2},
      {"infinite", false, inf, 0.4, 0.2},
      {"nan, resizeable", true, nan, 0.4, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScrollerScene s(true, c.resizeable ? CBarAttrs{{"is-resizeable", "true"}} : CBarAttrs{});
    s.showWindow(0.4, 0.2);
    ASSERT_EQ(runNumber(s, "mouse-wheel", c.delta), "");
    EXPECT_NEAR(s.bar->offset(), c.offset, kNear);
    EXPECT_NEAR(s.bar->ratio(), c.ratio, kNear);
    EXPECT_NEAR(s.viewOffset(), c.offset, kNear);
  }
  CScrollerScene s(true, {});
  s.showWindow(0.4, 0.2);
  const auto [x, y] = s.at(0.5 * s.length());
  ASSERT_EQ(s.press(x, y), "");
  ASSERT_EQ(runNumber(s, "mouse-wheel", 1.0), "");
  EXPECT_NEAR(s.bar->offset(), 0.4, kNear) << "ignored during a drag";
}

TEST(ScrollerInput, ChangeRatioByZoomsOnlyAResizeableBar) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    bool resizeable;
    double delta, ratio;
  } cases[] = {{true, 0.2, 0.4}, {true, -0.1, 0.1}, {false, 0.2, 0.2}, {true, nan, 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    CScrollerScene s(true, c.resizeable ? CBarAttrs{{"is-resizeable", "true"}} : CBarAttrs{});
    s.showWindow(0.4, 0.2);
    ASSERT_EQ(runNumber(s, "change-ratio-by", c.delta), "");
    EXPECT_NEAR(s.bar->ratio(), c.ratio, kNear);
    EXPECT_NEAR(s.bar->offset() + s.bar->ratio() / 2.0, 0.5, kNear) << "about the centre";
  }
}

// A double click with snapshots swaps the shown window with the stored one (first the
// whole content) and starts no drag; without snapshots it is a press.
TEST(ScrollerInput, DoubleClickSwapsSnapshots) {
  CScrollerScene s(true, {{"is-snapshots-enabled", "true"}, {"is-resizeable", "true"}}, 1.0, true);
  s.showWindow(0.3, 0.2);
  const auto [x, y] = s.at(0.4 * s.length());
  ASSERT_EQ(s.press(x, y, {{"is-double-click", "1"}}), "");
  EXPECT_EQ(s.bar->pressedPart(), CScrollerBar::kNoPart);
  EXPECT_EQ(s.bar->snapshotIndex(), 1);
  EXPECT_NEAR(s.viewOffset(), 0.0, kNear);
  EXPECT_NEAR(s.viewRatio(), 1.0, kNear);
  EXPECT_NEAR(s.bar->ratio(), 1.0, kNear);
  EXPECT_NEAR(s.ratioParam->getNormalizedValue(0, -1).v[0], 1.0, 1e-4);
  ASSERT_EQ(s.release(), "");
  ASSERT_EQ(s.run("switch-snapshot"), "");
  EXPECT_EQ(s.bar->snapshotIndex(), 0);
  EXPECT_NEAR(s.viewOffset(), 0.3, kNear);
  EXPECT_NEAR(s.viewRatio(), 0.2, kNear);
  EXPECT_NEAR(s.bar->offset(), 0.3, kNear);
  EXPECT_NEAR(s.offsetParam->getNormalizedValue(0, -1).v[0], 0.3, 1e-4);

  CScrollerScene plain(true, {});
  plain.showWindow(0.3, 0.2);
  ASSERT_EQ(plain.press(x, y, {{"is-double-click", "1"}}), "");
  EXPECT_EQ(plain.bar->pressedPart(), CScrollerBar::kThumb);
  EXPECT_NEAR(plain.viewRatio(), 0.2, kNear);
}

// Hover follows the pointer over the thumb and the edge zones and ends on exit.
TEST(ScrollerInput, HoverFollowsThePointer) {
  CScrollerScene s(true, {{"is-resizeable", "true"}}, 2.0);
  s.showWindow(0.25, 0.5);
  const double l = s.length();
  struct Step {
    double along;
    int32_t part;
  } steps[] = {{0.5 * l, CScrollerBar::kThumb},
               {0.25 * l + 1.0, CScrollerBar::kStartEdge},
               {0.75 * l - 1.0, CScrollerBar::kEndEdge},
               {0.1 * l, CScrollerBar::kNoPart},
               {0.5 * l, CScrollerBar::kThumb}};
  for (const Step& st : steps) {
    const auto [x, y] = s.at(st.along);
    ASSERT_EQ(s.move(x, y), "");
    EXPECT_EQ(s.bar->hoveredPart(), st.part) << st.along;
  }
  ASSERT_EQ(s.run("mouse-exit"), "");
  EXPECT_EQ(s.bar->hoveredPart(), CScrollerBar::kNoPart);
}

// A pan grabs the thumb wherever the pointer is, hides the cursor and warps it back on
// every 10th move.
TEST(ScrollerInput, APanWarpsTheCursorEveryTenthMove) {
  CScrollerScene s(true, {});
  s.showWindow(0.0, 0.5);
  const auto [x, y] = s.at(0.9 * s.length());  // on the track, not the thumb
  ASSERT_EQ(s.press(x, y, {{"is-pan", "1"}}), "");
  ASSERT_EQ(s.bar->pressedPart(), CScrollerBar::kThumb);
  EXPECT_EQ(s.bar->hoveredPart(), CScrollerBar::kThumb);
  const size_t before = CGStandInWarps().size();
  std::vector<int> warpedAt;
  for (int k = 1; k <= 25; ++k) {
    const size_t n = CGStandInWarps().size();
    const auto [mx, my] = s.at(0.9 * s.length() - (k % 2 ? 1.0 : 2.0));
    ASSERT_EQ(s.move(mx, my, {{"is-pan", "1"}}), "");
    if (CGStandInWarps().size() > n) warpedAt.push_back(k);
  }
  EXPECT_EQ(warpedAt, (std::vector<int>{10, 20}));
  EXPECT_EQ(CGStandInWarps().size(), before + 2);
  EXPECT_TRUE(s.bar->dragInfo().isCursorHidden());
  ASSERT_EQ(s.release({{"is-pan", "1"}}), "");
  EXPECT_EQ(s.bar->hoveredPart(), CScrollerBar::kNoPart);
  EXPECT_FALSE(s.bar->dragInfo().isCursorHidden());
}

}  // namespace
}  // namespace zun
