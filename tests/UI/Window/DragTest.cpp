// Drags: deltas from the window's pointer record, fine factor, elastic and fixed limits,
// linked drags, and the cursor (hidden during the drag, put back at the start when asked,
// never touched in tablet mode), on an editor window with the platform stand-ins.

#include <gtest/gtest.h>

#include "CDragInfo.h"
#include "CGlobalSettings.h"
#include "EditorInput.h"
#include "NSWindow.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

struct Window {
  test::CEditor editor;
  CGlobalSettings* settings = nullptr;
  explicit Window(bool tablet = false) {
    CObject* ui = editor.root->findObject(CString("ui"));
    test::CTreeAttrs attrs = {{"shift-key-precision", "0"}};
    if (tablet) attrs.push_back({"tablet-mode", "true"});
    settings = dynamic_cast<CGlobalSettings*>(test::makeChild(ui, "ui:global-settings", "global-settings", attrs));
    // The pointer of the last mouse event, in screen points.
    test::pointerAt(editor.data->hid, 200, 150);
  }
  void move(double dx, double dy) { test::pointerBy(editor.data->hid, dx, dy); }
};

TEST(Drag, DeltasFineFactorAndLinkedDrags) {
  Window w;
  CDragInfo drag, linked;
  drag.startDrag(w.editor.main, nullptr, false, false, false);
  linked.startDrag(w.editor.main, &drag, false, false, false);
  drag.updateDrag(false, true);
  EXPECT_EQ(drag.item().deltaX, 0.0);  // the pointer did not move
  w.move(12, -3);
  drag.updateDrag(false, true);
  linked.updateDrag(false, true);
  EXPECT_DOUBLE_EQ(drag.item().deltaX, 12.0);
  EXPECT_DOUBLE_EQ(drag.item().deltaY, -3.0);
  EXPECT_EQ(linked.item().deltaX, drag.item().deltaX);
  EXPECT_EQ(linked.item().deltaY, drag.item().deltaY);
  w.move(15, 0);
  drag.updateDrag(true, true);  // "shift-key-precision" 0: a factor of 1 / 1.5
  EXPECT_DOUBLE_EQ(drag.item().deltaX, 10.0);
  // A warp by the window is no movement.
  w.move(100, 100);
  drag.onHIDUpdate();
  drag.updateDrag(false, true);
  EXPECT_EQ(drag.item().deltaX, 0.0);
  drag.stopDrag();
  linked.stopDrag();
  EXPECT_FALSE(drag.isRunning());
}

TEST(Drag, ElasticAndFixedLimits) {
  Window w;
  CDragInfo drag;
  drag.startDrag(w.editor.main, nullptr, false, false, false);
  drag.setRange(0.0, 100.0);
  drag.item().posX = drag.item().rawX = 90.0;
  struct Step {
    double move, delta, pos;
  } elastic[] = {{30, 10, 100}, {5, 0, 100}, {-40, -40, 60}, {-95, -60, 0}, {-5, 0, 0}};
  for (const Step& s : elastic) {
    w.move(s.move, 0);
    drag.updateDrag(false, false);
    EXPECT_DOUBLE_EQ(drag.item().deltaX, s.delta) << s.move;
    EXPECT_DOUBLE_EQ(drag.item().posX, s.pos) << s.move;
  }
  // A one-sided (fixed) limit at the current position: the position stays, the deltas go on.
  drag.item().posX = 40.0;
  drag.setOneSidedLimit();
  for (double m : {10.0, 20.0}) {
    w.move(m, 0);
    drag.updateDrag(false, false);
    EXPECT_DOUBLE_EQ(drag.item().deltaX, m);
    EXPECT_DOUBLE_EQ(drag.item().posX, 40.0);
  }
  w.move(-30, 0);
  drag.updateDrag(false, false);
  EXPECT_DOUBLE_EQ(drag.item().posX, 10.0);
  drag.stopDrag();
}

TEST(Drag, TheCursorIsHiddenAndPutBack) {
  Window w;
  CDragInfo drag;
  CGStandInWarps().clear();
  drag.startDrag(w.editor.main, nullptr, true, true, true);
  EXPECT_FALSE(drag.isCursorHidden());  // the first update hides it
  w.move(0, 40);
  drag.updateDrag(false, true);
  EXPECT_TRUE(drag.isCursorHidden());
  EXPECT_TRUE(w.editor.data->cursorHidden);
  drag.stopDrag();
  ASSERT_EQ(CGStandInWarps().size(), 1u);
  EXPECT_DOUBLE_EQ(CGStandInWarps()[0].x, 200.0);
  EXPECT_DOUBLE_EQ(CGStandInWarps()[0].y, 150.0);
  EXPECT_FALSE(drag.isCursorHidden());
  EXPECT_FALSE(w.editor.data->cursorHidden);
}

TEST(Drag, TabletModeNeverTouchesTheCursor) {
  Window w(true);
  CDragInfo drag;
  CGStandInWarps().clear();
  drag.startDrag(w.editor.main, nullptr, false, true, true);
  w.move(25, 0);
  drag.updateDrag(false, true);
  EXPECT_DOUBLE_EQ(drag.item().deltaX, 25.0);
  drag.warpToRestorePos();
  drag.wrapAround();
  const double rect[4] = {0, 0, 10, 10};
  drag.moveCursorToCenter(rect);
  drag.stopDrag();
  EXPECT_FALSE(w.editor.data->cursorHidden);
  EXPECT_TRUE(CGStandInWarps().empty());
}

}  // namespace
}  // namespace zun
