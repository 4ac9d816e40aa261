#pragma once

// "ui:window-drag": a frame that drags the native window it lives in. Each position is
// the window's position at the press plus the total pointer movement since the press, so
// corrections the window renderer makes during a drag do not add up; the release asks the
// renderer to pull the window back onto the screen, as does a cancel (the release went to
// another view). Only when the root view's "is-window-draggable" is set.

#include "CFrame.h"

namespace zun {

class CWinDrag : public CFrame {
public:
  CWinDrag() = default;
  ~CWinDrag() override;
  static CObject* create();

  CError* init() override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* endGesture(bool right) override;

  bool isDragging() const { return m_dragging; }
  bool isDraggable() const { return m_draggable; }

private:
  double m_pressX = 0.0;
  double m_pressY = 0.0;
  bool m_draggable = false;
  bool m_dragging = false;
  CTarget<CObject*> m_window;
  double m_startX = 0.0;
  double m_startY = 0.0;
};

}  // namespace zun
