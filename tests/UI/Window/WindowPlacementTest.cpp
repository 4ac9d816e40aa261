// Window placement geometry: screens in top-left points, alignment offsets, the pop-up
// that moves above its opener, stored window positions, keeping windows on screen, the
// cursor's wrap-around and the user-interface scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "CAppData.h"
#include "CWindowPlacement.h"
#include "NSWindow.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"

namespace zun {
namespace {

using P = CWindowPlacement;

// Screens for one test; the default single screen comes back afterwards.
struct Screens {
  explicit Screens(const std::vector<NSScreen::Setup>& setups = {}) {
    if (setups.empty())
      NSScreen::standInReset();
    else
      NSScreen::standInSetScreens(setups);
  }
  ~Screens() { NSScreen::standInReset(); }
};

// Two screens side by side, the second taller and below the menu bar line.
const std::vector<NSScreen::Setup> kTwoScreens = {
    {NSMakeRect(0, 0, 1440, 900), NSMakeRect(0, 25, 1440, 875), 2.0},
    {NSMakeRect(1440, -100, 1920, 1080), NSMakeRect(1440, -100, 1920, 1040), 1.0},
};

void expectRect(const CScreenRect& r, double x, double y, double w, double h) {
  EXPECT_DOUBLE_EQ(r.x, x);
  EXPECT_DOUBLE_EQ(r.y, y);
  EXPECT_DOUBLE_EQ(r.width, w);
  EXPECT_DOUBLE_EQ(r.height, h);
}

TEST(WindowPlacement, ScreensFlipToTopLeftPoints) {
  Screens s;
  EXPECT_DOUBLE_EQ(P::mainDisplayHeight(), 900);
  expectRect(P::getMainScreenVisibleFrame(), 0, 25, 1440, 875);
  // The platform keeps the visible frame at the bottom left.
  EXPECT_DOUBLE_EQ(NSScreen::mainScreen()->visibleFrame().origin.y, 0);
  CScreenRect v;
  ASSERT_TRUE(P::getScreenVisibleFrameAt(700, 5, v));
  expectRect(v, 0, 25, 1440, 875);
  EXPECT_FALSE(P::getScreenVisibleFrameAt(1500, 5, v));
  // The bottom row is the last one inside (the platform's frame starts there).
  EXPECT_TRUE(P::getScreenVisibleFrameAt(10, 900, v));
  EXPECT_FALSE(P::getScreenVisibleFrameAt(10, 900.5, v));

  Screens two(kTwoScreens);
  ASSERT_TRUE(P::getScreenVisibleFrameAt(1500, -50, v));
  expectRect(v, 1440, -100, 1920, 1040);
  EXPECT_DOUBLE_EQ(NSScreen::screens()[1]->backingScaleFactor(), 1.0);
}

TEST(WindowPlacement, AlignmentsAndTheirOffsets) {
  for (const char* a : {"bottom", "bottom-center", "bottom-local-center", "center",
                        "center-overlay", "left", "right", "cursor"})
    EXPECT_TRUE(P::isValidAlignment(CString(a))) << a;
  for (const char* a : {"", "Bottom", "top", "bottom ", "centre"})
    EXPECT_FALSE(P::isValidAlignment(CString(a))) << a;

  const CScreenRect oa{100, 40, 60, 20}, ora{0, 0, 400, 300}, ra{0, 0, 200, 100};
  const struct {
    const char* a;
    double dx, ox, dy, oy;
  } cases[] = {
      {"bottom-center", 400 / 2.0 - 100, -100, 0, 0},
      {"bottom-local-center", 30, -100, 0, 0},
      {"center", 100, -100, 150 - 60, -50},
      {"center-overlay", 30, -100, 10, -50},
      {"left", -100, -200, -60, 0},
      {"right", 300, 0, -60, 0},
      {"bottom", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto o = P::alignmentOffsets(CString(c.a), oa, ora, ra);
    EXPECT_DOUBLE_EQ(o.dx, c.dx) << c.a;
    EXPECT_DOUBLE_EQ(o.ox, c.ox) << c.a;
    EXPECT_DOUBLE_EQ(o.dy, c.dy) << c.a;
    EXPECT_DOUBLE_EQ(o.oy, c.oy) << c.a;
  }
}

TEST(WindowPlacement, PopupMovesAboveItsOpenerOnlyWithRoomAbove) {
  Screens s;
  P::PopupFlip in;
  in.screen = P::getMainScreenVisibleFrame();  // limit = 25 + 875 - 50 = 850
  in.openerWindow = CScreenRect{100, 300, 400, 300};
  in.opener = CScreenRect{10, 40, 50, 20};  // upper half of its window
  in.openerRoot = CScreenRect{0, 0, 400, 300};
  in.height = 200;
  double y = -1;
  // Room below: stays.
  in.windowY = 260;
  EXPECT_FALSE(P::popupAboveY(in, y));
  // Its bottom comes within 50 points of the frame's bottom: above the opener's top.
  in.windowY = 700;
  ASSERT_TRUE(P::popupAboveY(in, y));
  EXPECT_DOUBLE_EQ(y, 300 + 40 - 200);
  // The opener in the lower half of its window: above even with room below.
  in.windowY = 260;
  in.opener.y = 200;
  ASSERT_TRUE(P::popupAboveY(in, y));
  EXPECT_DOUBLE_EQ(y, 300 + 200 - 200);
  // A new top within 50 points of the frame's top: stays where it was placed.
  in.opener.y = 40;
  in.windowY = 700;
  in.openerWindow.y = 30;
  EXPECT_FALSE(P::popupAboveY(in, y));
  // Pixel ratio 2 at layout scale 2 in both windows: the opener's top in points.
  in.openerWindow.y = 300;
  in.k = 0.5 * 2;
  in.openerScale = 2;
  in.opener.y = 80;
  ASSERT_TRUE(P::popupAboveY(in, y));
  EXPECT_DOUBLE_EQ(y, 300 + 40 - 200);
  // Manual coordinates decide by the base position alone.
  in.manualCoords = true;
  in.baseY = 700;
  ASSERT_TRUE(P::popupAboveY(in, y));
  EXPECT_DOUBLE_EQ(y, 500);
  in.baseY = 600;
  EXPECT_FALSE(P::popupAboveY(in, y));
}

TEST(WindowPlacement, StoredPositionsOfTopWindows) {
  Screens s;
  EXPECT_EQ(test::str(P::storedPositionName(false, CString("main"), CString("settings"))),
            "winpos-settings");
  EXPECT_EQ(test::str(P::storedPositionName(true, CString("main"), CString("settings"))),
            "winpos-main-settings");
  const struct {
    const char* value;
    bool restored;
    double x, y;
  } cases[] = {
      {"120 80", true, 120, 80},
      {"1300 80", true, 1040, 80},     // kept inside the visible frame
      {"  120   80 ", true, 120, 80},  // empty pieces are dropped
      {"12", false, 0, 0},
      {"1 2 3", false, 0, 0},
      {"", false, 0, 0},
      {"a 80", true, 0, 80},           // a piece that is no number counts as 0
      {"100 10", true, 100, 25},       // under the menu bar
      {"1500 80", false, 0, 0},        // on no screen
      {"99999999999 5", true, 0, 25},  // a number too large counts as 0
  };
  for (const auto& c : cases) {
    double x = -1, y = -1;
    EXPECT_EQ(P::restoreTopWindow(CString(c.value), 400, 300, x, y), c.restored) << c.value;
    if (!c.restored) continue;
    EXPECT_DOUBLE_EQ(x, c.x) << c.value;
    EXPECT_DOUBLE_EQ(y, c.y) << c.value;
  }
  // A window larger than the frame keeps its left and top edges on the frame's.
  double x = 0, y = 0;
  ASSERT_TRUE(P::restoreTopWindow(CString("300 300"), 2000, 1000, x, y));
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 25);
  // On the second screen.
  Screens two(kTwoScreens);
  ASSERT_TRUE(P::restoreTopWindow(CString("3300 900"), 400, 300, x, y));
  EXPECT_DOUBLE_EQ(x, 1440 + 1920 - 400);
  EXPECT_DOUBLE_EQ(y, -100 + 1040 - 300);
}

TEST(WindowPlacement, StoredPositionsOfOwnedWindowsAreInTheOwnersLayoutUnits) {
  Screens s;
  double x = 0, y = 0;
  // Owner at (100, 100), pixel ratio 2 and layout scale 3: one unit is 1.5 points.
  ASSERT_TRUE(P::restoreOwnedWindow(CString("40 20"), 100, 100, 0.5 * 3, 200, 100, x, y));
  EXPECT_DOUBLE_EQ(x, 160);
  EXPECT_DOUBLE_EQ(y, 130);
  // Clamped into the owner's screen.
  ASSERT_TRUE(P::restoreOwnedWindow(CString("2000 -200"), 100, 100, 1, 200, 100, x, y));
  EXPECT_DOUBLE_EQ(x, 1240);
  EXPECT_DOUBLE_EQ(y, 25);
  // An owner on no screen restores nothing.
  EXPECT_FALSE(P::restoreOwnedWindow(CString("1 1"), 5000, 100, 1, 200, 100, x, y));
  // Written rounded, halves away from zero; nothing that is not finite is written.
  EXPECT_EQ(test::str(P::formatStoredPosition(2.5, -2.5)), "3 -3");
  EXPECT_EQ(test::str(P::formatStoredPosition(119.4, 80.6)), "119 81");
  EXPECT_EQ(test::str(P::formatStoredPosition(NAN, INFINITY)), "0 0");
}

TEST(WindowPlacement, WindowsThatStickOutAreMovedBackOnScreen) {
  const CScreenRect screen{0, 25, 1440, 875};
  double x = 0, y = 0;
  // 500 x 400 with 400 points out on the right.
  ASSERT_TRUE(P::constrainToScreen(screen, CScreenRect{1340, 100, 500, 400}, x, y));
  EXPECT_DOUBLE_EQ(x, 940);
  EXPECT_DOUBLE_EQ(y, 100);
  // Above the visible frame (under the menu bar).
  ASSERT_TRUE(P::constrainToScreen(screen, CScreenRect{100, 0, 500, 400}, x, y));
  EXPECT_DOUBLE_EQ(x, 100);
  EXPECT_DOUBLE_EQ(y, 25);
  // Out by less than two thirds of its width: left alone.
  EXPECT_FALSE(P::constrainToScreen(screen, CScreenRect{1100, 100, 500, 400}, x, y));
  // Far out on the left.
  ASSERT_TRUE(P::constrainToScreen(screen, CScreenRect{-400, 100, 500, 400}, x, y));
  EXPECT_DOUBLE_EQ(x, 0);
  // Wider than 80 % of the screen: never moved; nor an empty window.
  EXPECT_FALSE(P::constrainToScreen(screen, CScreenRect{1340, 100, 1200, 400}, x, y));
  EXPECT_FALSE(P::constrainToScreen(screen, CScreenRect{1340, 100, 0, 400}, x, y));
}

// An opening window of 200 x 300 at every place along and past each edge and corner of the
// visible frame: it ends wholly inside; one beside its opener's window (at 1000..1300)
// that runs past the side it opens to goes to the opener's other side, overlapping it as
// much as before.
TEST(WindowPlacement, AnOpeningWindowIsPutWhollyOnTheScreen) {
  const CScreenRect s{0, 25, 1440, 875};
  const CScreenRect opener{1000, 100, 300, 200};
  for (double wx = -400; wx <= 1800; wx += 100) {
    for (double wy = -400; wy <= 1300; wy += 100) {
      for (const char* a : {"bottom", "center", "right", "left"}) {
        SCOPED_TRACE(testing::Message() << a << " at " << wx << ", " << wy);
        double x = 0, y = 0;
        const bool moved = P::fitOnScreen(s, CScreenRect{wx, wy, 200, 300}, CString(a), opener, x, y);
        if (!moved) x = wx, y = wy;
        EXPECT_TRUE(x >= s.x && x + 200 <= s.x + s.width && y >= s.y && y + 300 <= s.y + s.height);
        double ex = wx;
        if (std::string(a) == "right" && wx + 200 > 1440) ex = 1000 - 200 + (1300 - wx);
        if (std::string(a) == "left" && wx < 0) ex = 1300 - (wx + 200 - 1000);
        ex = std::max(0.0, std::min(ex, 1240.0));
        EXPECT_DOUBLE_EQ(x, ex);
        EXPECT_DOUBLE_EQ(y, std::max(25.0, std::min(wy, 600.0)));
        EXPECT_EQ(moved, x != wx || y != wy);
      }
    }
  }
  // The sub-list at x 1295 beside a menu at 1155..1300 (5 points over it) opens at its left,
  // 5 points over it again.
  double x = 0, y = 0;
  ASSERT_TRUE(P::fitOnScreen(s, CScreenRect{1295, 200, 300, 100}, CString("right"), CScreenRect{1155, 150, 145, 300}, x, y));
  EXPECT_DOUBLE_EQ(x, 1155 - 300 + 5);
  EXPECT_DOUBLE_EQ(y, 200);
  // Without an opener, or with an empty window or screen: kept in, or left alone.
  EXPECT_FALSE(P::fitOnScreen(s, CScreenRect{100, 100, 0, 300}, CString("right"), CScreenRect{}, x, y));
  EXPECT_FALSE(P::fitOnScreen(CScreenRect{}, CScreenRect{100, 100, 200, 300}, CString("right"), CScreenRect{}, x, y));
  ASSERT_TRUE(P::fitOnScreen(s, CScreenRect{1400, 100, 200, 300}, CString("right"), CScreenRect{}, x, y));
  EXPECT_DOUBLE_EQ(x, 1240);
}

TEST(WindowPlacement, CursorWrapsAroundAtScreenEdges) {
  Screens s;
  const struct {
    double x, y;
    bool moved;
    double nx, ny;
  } cases[] = {
      {1430, 400, true, 130, 400},    {30, 400, true, 1330, 400},  {700, 880, true, 700, 880 - 735},
      {700, 60, true, 700, 60 + 735}, {700, 400, false, 700, 400}, {1430, 880, true, 130, 145},
      {2000, 400, false, 2000, 400},  // on no screen
  };
  for (const auto& c : cases) {
    double x = c.x, y = c.y;
    EXPECT_EQ(P::wrapAroundCursor(x, y), c.moved) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(x, c.nx) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(y, c.ny) << c.x << "," << c.y;
  }
}

TEST(WindowPlacement, UserInterfaceScaleAndPixelRatio) {
  test::ensureLoopEnvironment();
  const struct {
    const char* stored;
    double scale;
  } cases[] = {{"1.5", 1.5}, {"0.5", 0.5}, {"4", 4.0},  {"0", 1.0},   {"nan", 1.0},
               {"inf", 1.0}, {"4.5", 1.0}, {"-2", 1.0}, {"abc", 1.0}, {"", 1.0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(
        CAppData::writeString(CAppData::local(), CString("ui-scale"), CString(c.stored), nullptr));
    EXPECT_DOUBLE_EQ(P::getUIScale(), c.scale) << c.stored;
  }
  ASSERT_TRUE(
      CAppData::writeString(CAppData::local(), CString("ui-scale"), CString("1.5"), nullptr));
  EXPECT_DOUBLE_EQ(P::visualScale(1.25), 1.25);
  EXPECT_DOUBLE_EQ(P::visualScale(0.0), 1.5);
  EXPECT_DOUBLE_EQ(P::visualScale(NAN), 1.5);
  EXPECT_DOUBLE_EQ(P::visualScale(-INFINITY), 1.5);
  // "VisualScale" 1.25 on a backing scale of 2: ratio 2, scale 2.5.
  EXPECT_DOUBLE_EQ(P::pixelRatio(2.0), 2.0);
  EXPECT_DOUBLE_EQ(P::visualScale(1.25) * P::pixelRatio(2.0), 2.5);
  EXPECT_DOUBLE_EQ(P::pixelRatio(0.005), 1.0);
  EXPECT_DOUBLE_EQ(P::pixelRatio(0.0), 1.0);
}

}  // namespace
}  // namespace zun
