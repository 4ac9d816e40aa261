#pragma once

// The drag state of a control: turns pointer movement into deltas of its dragged values
// (CDragItem). It reads the pointer from the window's HID record (screen points of every
// mouse event and cursor warp) so it keeps working while the cursor is hidden, warped
// back or wrapped around the screen; applies the fine-drag factor of the global settings,
// elastic or fixed limits, and hides and restores the cursor (never in tablet mode).
// Main thread only.

#include <cstdint>

#include "CArray.h"
#include "CHIDInfoUpdateHandler.h"
#include "CTarget.h"

namespace zun {

class CGlobalSettings;
class CView;

struct CDragItem {
  double deltaX = 0.0, deltaY = 0.0;
  double factorX = 1.0, factorY = 1.0;
  double posX = 0.0, posY = 0.0;
  double rawX = 0.0, rawY = 0.0;
};

class CDragInfo : public CHIDInfoUpdateHandler {
public:
  enum CLimit { kMinX, kMinY, kMaxX, kMaxY };

  CDragInfo();
  ~CDragInfo() override;
  CDragInfo(const CDragInfo&) = delete;
  CDragInfo& operator=(const CDragInfo&) = delete;

  void startDrag(CView* view, CDragInfo* linked, bool vertical, bool hideCursor,
                 bool restoreCursor);
  void updateDrag(bool fine, bool monitorScaled);
  void stopDrag();
  // Elastic limits along the drag axis.
  void setRange(double min, double max);
  // A fixed limit at the first item's position (max when it is above 0, else min).
  void setOneSidedLimit();
  // Fixed limits that keep the item rect (x, y, width, height) within the bounds.
  void setBounds(const double bounds[4], const double item[4]);
  void warpToRestorePos();
  void moveCursorToCenter(const double rect[4]);
  void wrapAround();
  // The pointer in window pixels.
  void getMousePos(double& x, double& y);
  double getDistanceFromRestorePos();
  void onHIDUpdate() override;

  CDragItem& item(int32_t i = 0) { return *m_items[i]; }
  int32_t itemCount() const { return m_items.count(); }
  CDragItem* addItem();
  bool isRunning() const { return m_running; }
  bool isCursorHidden() const { return m_cursorHidden; }
  double restoreX() const { return m_restoreX; }
  double restoreY() const { return m_restoreY; }
  // Moves the point stopDrag puts the pointer back at, in window pixels.
  void moveRestorePos(double dx, double dy) {
    m_restoreX += dx;
    m_restoreY += dy;
  }

private:
  void resetItems();
  void applyLimits(CDragItem& item);
  bool tabletMode();
  void hideIfWanted();

  bool m_limitSet[4] = {false, false, false, false};
  double m_limit[4] = {0.0, 0.0, 0.0, 0.0};
  CPtrList<CDragItem> m_items;
  CTarget<CGlobalSettings*> m_globalSettings;
  bool m_elastic = false;
  bool m_cursorHidden = false;
  bool m_restoreCursor = false;
  bool m_running = false;
  bool m_vertical = false;
  double m_lastX = 0.0, m_lastY = 0.0;
  CDragInfo* m_linked = nullptr;
  bool m_hideCursor = false;
  double m_restoreX = 0.0, m_restoreY = 0.0;
  CView* m_view = nullptr;
};

}  // namespace zun
