// The simple slider over a real audio side (the transient gain "surgewind", -18..18 dB,
// per group; the visualisation switch as a global parameter), with its drag engine, its
// multi-change display and a window for the pointer warps: the thumb's press box, drag
// steps per point at both backing scales, the range cap, the pointer put back at the grab
// point, alt for per-group parameters only, double clicks, wheel steps, the redraw
// tolerance, the required controller child, and its picture (the fixture is in
// support/SliderFixture.h).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CMultiChangeDisplay.h"
#include "CViewArea.h"
#include "support/SliderFixture.h"

namespace zun {
namespace {

using test::CControlTree;
using test::SliderLoop;
using test::kDragStep;
using test::kWheelStep;

TEST(SimpleSlider, ThumbFollowsTheValue) {
  for (double scale : {1.0, 2.0}) {
    SliderLoop t(scale);
    CSimpleSlider* s = t.slider();
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->thumbSize[0], 20 * scale);
    EXPECT_DOUBLE_EQ(s->travel, 180 * scale);
    for (double v : {0.0, 0.25, 1.0}) {
      t.setValue(s, v);
      EXPECT_DOUBLE_EQ(s->value, v) << scale;
      ASSERT_TRUE(s->prepare());
      // Centre: half a thumb from the track start, then the value's share of the travel.
      EXPECT_EQ(s->thumbX(), std::round(10 * scale + v * 180 * scale)) << v << " at scale " << scale;
      EXPECT_EQ(s->thumbY(), 16 * scale) << v << " at scale " << scale;
    }
    // The pit: the start cap's anchor half a cap in, the end cap's half a cap from the end.
    const int32_t left = int32_t(s->lastTotal.x);
    EXPECT_EQ(s->pitPos[0][0] - left, int32_t(4 * scale));
    EXPECT_EQ(s->pitPos[1][0] - left, 0);
    EXPECT_EQ(s->pitPos[2][0] - left, int32_t(196 * scale));
    EXPECT_EQ(s->getRegion(s->pitRegions[1])->rect.width, int32_t(184 * scale));
  }
}

// The press box is the middle 80 % of the thumb, edges included.
TEST(SimpleSlider, APressDragsOnlyInsideTheMiddleOfTheThumb) {
  struct Case {
    double dxWidths, dyHeights;
    bool drags;
  } cases[] = {
      {0.0, 0.0, true},   {0.40, 0.0, true},  {-0.40, 0.0, true}, {0.41, 0.0, false},
      {-0.41, 0.0, false}, {0.0, 0.40, true},  {0.0, -0.41, false}, {0.40, 0.40, true},
  };
  SliderLoop t;
  CSimpleSlider* s = t.slider();
  t.setValue(s, 0.5);
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.dxWidths) + " widths, " + std::to_string(c.dyHeights) + " heights";
    EXPECT_EQ(t.pressOnThumb(s, c.dxWidths * 20.0, c.dyHeights * 32.0), "") << where;
    EXPECT_EQ(s->controller->isDragging(), c.drags) << where;
    EXPECT_EQ(t.release(s), "") << where;
    EXPECT_FALSE(s->controller->isDragging()) << where;
  }
}

// One point of travel is two drag steps at either backing scale; shift makes it finer;
// leftward lowers; one undo entry per drag.
TEST(SimpleSlider, OnePointMovesTwoDragSteps) {
  struct Case {
    const char* name;
    double scale;
    double points;
    bool fine;
    double steps;
  } cases[] = {
      {"right", 1.0, 1.0, false, 2.0},
      {"right, backing 2", 2.0, 1.0, false, 2.0},
      {"ten left", 1.0, -10.0, false, -20.0},
      {"ten left, backing 2", 2.0, -10.0, false, -20.0},
      // Shift: the fine factor 1 / (1.5 (20/3)^0) = 2/3.
      {"three right, fine", 1.0, 3.0, true, 4.0},
  };
  for (const Case& c : cases) {
    SliderLoop t(c.scale);
    CSimpleSlider* s = t.slider();
    t.setValue(s, 0.5);
    const int32_t undos = t.undoCount();
    ASSERT_EQ(t.pressOnThumb(s, 0, 0), "") << c.name;
    EXPECT_NEAR(s->controller->dragScale(), 2.0 * kDragStep / c.scale, 1e-15) << c.name;
    ASSERT_EQ(t.move(s, c.points, c.fine), "") << c.name;
    EXPECT_NEAR(t.value(s), 0.5 + c.steps * kDragStep, 1e-9) << c.name;
    ASSERT_EQ(t.release(s), "") << c.name;
    EXPECT_NEAR(s->value, 0.5 + c.steps * kDragStep, 1e-9) << c.name;
    EXPECT_EQ(t.undoCount(), undos + 1) << c.name;
    EXPECT_EQ(t.lastUndo(), "Transient gain change (1)") << c.name;
  }
}

// Past the end of the range the travel stops: coming back moves the thumb at once.
TEST(SimpleSlider, TravelStopsAtTheEndOfTheRange) {
  SliderLoop t;
  CSimpleSlider* s = t.slider();
  t.setValue(s, 0.9);
  ASSERT_EQ(t.pressOnThumb(s, 0, 0), "");
  for (int i = 0; i < 60; ++i) ASSERT_EQ(t.move(s, 1.0), "");
  EXPECT_DOUBLE_EQ(t.value(s), 1.0);
  ASSERT_EQ(t.move(s, -1.0), "");
  EXPECT_LT(t.value(s), 1.0);
  EXPECT_GT(t.value(s), 1.0 - 4.0 * kDragStep);
  ASSERT_EQ(t.release(s), "");
}

// After the release the pointer is where the thumb was grabbed, on the thumb's new place.
TEST(SimpleSlider, ReleasePutsThePointerAtTheGrabPoint) {
  for (double scale : {1.0, 2.0}) {
    SliderLoop t(scale);
    CSimpleSlider* s = t.slider();
    t.setValue(s, 0.25);
    test::pointerAt(t.data->hid, 100.0, 30.0);
    ASSERT_EQ(t.pressOnThumb(s, 3 * scale, -2 * scale), "");
    const double before = s->thumbX();
    ASSERT_EQ(t.move(s, 10.0), "");
    ASSERT_EQ(t.release(s), "");
    ASSERT_TRUE(s->prepare());
    EXPECT_EQ(s->thumbX() - before, std::round(20.0 * kDragStep * 180.0 * scale)) << scale;
    const double k = 1.0 / scale;
    EXPECT_NEAR(t.data->hid.pointerX, k * (s->getArea()->totalRect.x + s->thumbX() + 3 * scale) + t.window->getAttrDouble("actual-x"), 1e-9) << scale;
    EXPECT_NEAR(t.data->hid.pointerY, k * (s->getArea()->totalRect.y + s->thumbY() - 2 * scale) + t.window->getAttrDouble("actual-y"), 1e-9) << scale;
    EXPECT_TRUE(s->isHover) << scale;
  }
}

// Alt spreads a drag over the active groups, and shows the display, only for a per-group
// parameter; the display is hidden again at the release.
TEST(SimpleSlider, AltSpreadsOnlyAPerGroupParameter) {
  struct Case {
    const char* name;
    const char* bridge;
    bool alt;
    bool shown;
  } cases[] = {
      {"per group, alt", "ui.wind-bridge", true, true},
      {"per group, no alt", "ui.wind-bridge", false, false},
      {"global, alt", "ui.global-bridge", true, false},
  };
  for (const Case& c : cases) {
    SliderLoop t;
    CSimpleSlider* s = t.slider(c.bridge);
    CStringList entries;
    entries.add(CString("A;1"));
    entries.add(CString("B;2"));
    ASSERT_EQ(t.groups->setValues(entries), nullptr);
    auto* display = dynamic_cast<CMultiChangeDisplay*>(s->findObject(CString(".multichange-display")));
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(t.pressOnThumb(s, 0, 0, {{"is-alt", c.alt ? "1" : "0"}}), "") << c.name;
    EXPECT_EQ(display->shown, c.shown) << c.name;
    EXPECT_EQ(s->controller->isMultiGroupEdit(), c.shown) << c.name;
    ASSERT_EQ(t.release(s), "") << c.name;
    EXPECT_FALSE(display->shown) << c.name;
    EXPECT_FALSE(s->controller->isMultiGroupEdit()) << c.name;
  }

  // The spread itself: group 1 follows group 0 by the same amount.
  SliderLoop t;
  CSimpleSlider* s = t.slider();
  CStringList entries;
  entries.add(CString("A;1"));
  entries.add(CString("B;2"));
  ASSERT_EQ(t.groups->setValues(entries), nullptr);
  t.setValue(s, 0.4);
  t.setValue(s, 0.2, 1);
  ASSERT_EQ(t.pressOnThumb(s, 0, 0, {{"is-alt", "1"}}), "");
  ASSERT_EQ(t.move(s, 5.0), "");
  ASSERT_EQ(t.release(s), "");
  EXPECT_NEAR(t.value(s, 0), 0.4 + 10.0 * kDragStep, 1e-9);
  EXPECT_NEAR(t.value(s, 1), 0.2 + 10.0 * kDragStep, 1e-9);
}

TEST(SimpleSlider, DoubleClickResetsOnlyOnTheThumb) {
  struct Case {
    double dx;
    bool resets;
  } cases[] = {{0.0, true}, {9.0, false}};
  for (const Case& c : cases) {
    SliderLoop t;
    CSimpleSlider* s = t.slider();
    const double def = t.param(s)->getNormalizedDefault(0, 0);
    t.setValue(s, 0.1);
    const int32_t undos = t.undoCount();
    ASSERT_EQ(t.pressOnThumb(s, c.dx, 0, {{"is-double-click", "1"}}), "");
    EXPECT_FALSE(s->controller->isDragging());
    EXPECT_EQ(t.in.poll(), "");
    EXPECT_NEAR(t.value(s), c.resets ? def : 0.1, 1e-12) << c.dx;
    EXPECT_EQ(t.undoCount(), undos + (c.resets ? 1 : 0)) << c.dx;
  }
}

TEST(SimpleSlider, WheelStepsStayWithinTheRange) {
  struct Case {
    double start, delta;
    bool fine;
    double expected;
  } cases[] = {
      {0.5, 1.0, false, 0.5 + kWheelStep},
      {0.5, -1.0, false, 0.5 - kWheelStep},
      {0.5, 1.0, true, 0.5 + kWheelStep * 2.0 / 3.0},
      {0.99, 1.0, false, 1.0},
      {0.01, -1.0, false, 0.0},
  };
  for (const Case& c : cases) {
    SliderLoop t;
    CSimpleSlider* s = t.slider();
    t.setValue(s, c.start);
    EXPECT_EQ(CControlTree::run(s, "mouse-wheel", {{"delta", std::to_string(c.delta)}, {"is-shift", c.fine ? "1" : "0"}}), "");
    EXPECT_EQ(t.in.poll(), "");
    EXPECT_NEAR(t.value(s), c.expected, 1e-9) << c.start << " " << c.delta;
  }
}

// A change within the relative tolerance keeps the shown value.
TEST(SimpleSlider, TinyChangesKeepTheShownValue) {
  SliderLoop t;
  CSimpleSlider* s = t.slider();
  t.setValue(s, 0.5);
  const double shown = s->value;
  s->value = shown * (1.0 + 1e-17);
  ASSERT_EQ(s->onUIParamChange(t.param(s), 0, 1), nullptr);
  EXPECT_EQ(s->value, shown * (1.0 + 1e-17));
  s->value = shown + 1e-9;
  ASSERT_EQ(s->onUIParamChange(t.param(s), 0, 1), nullptr);
  EXPECT_EQ(s->value, shown);
}

TEST(SimpleSlider, TheControllerChildIsRequired) {
  SliderLoop t;
  std::string error;
  CControlTree::make(t.root, "ui:simple-slider", "bare", {{"placement", "left"}, {"width", "100"}, {"height", "20"}}, {},
                     &error);
  EXPECT_NE(error.find("ui-param-controller"), std::string::npos) << error;
}

// Two sliders of the product's art: at 0.25 at rest (thumb over its shadow), and at 0.75
// while dragged (the dragged thumb, no shadow), at scales 1 and 2, against the reference
// PNGs in data/ exactly (tolerance 0).
TEST(SimpleSlider, PaintsPitShadowAndThumb) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    SliderLoop t(scale);
    ASSERT_TRUE(t.useProductArt());
    CSimpleSlider* resting = t.slider("ui.wind-bridge", "resting");
    CSimpleSlider* dragged = t.slider("ui.wind2-bridge", "dragged");
    t.setValue(resting, 0.25);
    t.setValue(dragged, 0.75);
    ASSERT_DOUBLE_EQ(resting->value, 0.25);
    ASSERT_EQ(t.pressOnThumb(dragged, 0, 0), "");
    ASSERT_TRUE(dragged->controller->isDragging());
    test::layoutWindow(t.root, scale);
    test::paintCells(t.root, 0, 0);
    NSView* view = test::copyCells(t.root, scale);
    const test::CPicture picture = test::pictureOf(view);
    ASSERT_EQ(picture.width, 240 * scale);
    const std::string stem = "simple-slider-scale" + std::to_string(scale);
    const std::filesystem::path reference = std::filesystem::path(ZUN_KNOBS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(picture, view, reference.string(), 0, stem + "_err.png"), "");
    objc_release(view);
    ASSERT_EQ(t.release(dragged), "");
  }
}

}  // namespace
}  // namespace zun
