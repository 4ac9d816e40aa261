// The input of the scroller bar: hover of its parts, dragging the thumb and the edges,
// zooming (right drag, wheel, "change-ratio-by"), paging with auto-repeat after a press on
// the track, the auto-scroll that arrow buttons start and stop, cursor hiding and warping,
// and the two snapshots a double click swaps. Every change of the window goes through
// setOffset and setRatio with notify set; only the snapshot switch writes the scrolled
// view itself.

#include <cmath>

#include "CColor.h"
#include "CScrollerBar.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CScrollerBarInput";
constexpr int32_t kLeftButton = 'L';
constexpr int32_t kRightButton = 'R';
// Moves of a pan drag between two warps of the hidden cursor back to its start.
constexpr int32_t kPanWarpEvery = 10;
// Steps per second of an auto-scroll that arrow buttons started: no practical limit.
constexpr double kUnlimitedRate = 9999.0;

bool barFlag(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n && n->value.getBool();
}

double barNumber(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n ? n->value.getDouble() : 0.0;
}

int32_t barInt(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n ? n->value.getInt() : 0;
}

}  // namespace

bool CScrollerBar::hitPart(int32_t part, double x, double y) const {
  const CPartRect& r = m_parts[part];
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

void CScrollerBar::centreCursorOn(int32_t part) {
  const CPartRect& r = m_parts[part];
  const double rect[4] = {r.x, r.y, r.w, r.h};
  m_drag.moveCursorToCenter(rect);
}

void CScrollerBar::endMoveDrag() {
  m_drag.stopDrag();
  m_pressedPart = kNoPart;
  if (CView* view = m_scrolledView.resolve()) view->invalidate();
  m_dragFromMove = false;
}

CError* CScrollerBar::pressAt(bool right, bool pan, bool pageScroll, double x, double y) {
  const double l = length();
  for (int32_t i = kThumb; i <= kStartEdge; ++i) {
    const bool hit = pan ? i == kThumb : hitPart(i, x, y);
    if (!hit || i == m_pressedPart) continue;
    m_pressedPart = i;
    const bool hide = i != kThumb || right || pan || m_thumbLen > m_ratio;
    m_hideCursorDrag = hide && !m_dragFromMove;
    m_drag.startDrag(this, nullptr, m_vertical, hide && !m_dragFromMove, false);
    // The pointer's travel keeps the window inside the content; travel past an end is
    // swallowed until the pointer comes back.
    if (!m_resizeable) m_drag.setRange(-m_offset * l, (1.0 - m_ratio) * l - m_offset * l);
  }
  if (pageScroll && m_pressedPart < 0 && !right && l >= 0.1) {
    const double pos = axisPos(x, y);
    const double thumbStart = m_vertical ? m_parts[kThumb].y : m_parts[kThumb].x;
    const double direction = pos < thumbStart ? -1.0 : 1.0;
    if (CError* e = startScroll(true, direction, pos / l)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CScrollerBar::onMousePress(CAttrMap& data) {
  if (CError* e = CView::onMousePress(data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_dragFromMove) endMoveDrag();
  m_pressedInside = true;
  if (!m_scrolledView.resolve()) return nullptr;
  const bool pan = barFlag(data, "is-pan");
  if (barFlag(data, "is-double-click") && !pan && m_snapshotsEnabled) {
    if (CError* e = switchSnapshot()) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  if (CError* e = pressFromEvent(false, data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onMousePressR(CAttrMap& data) {
  if (CError* e = CView::onMousePressR(data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = pressFromEvent(true, data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CScrollerBar::pressFromEvent(bool right, CAttrMap& data) {
  const bool pan = barFlag(data, "is-pan");
  if (CError* e = pressAt(right, pan, true, barNumber(data, "x"), barNumber(data, "y"))) return e;
  // A pan holds the thumb wherever the pointer is: it shows as hovered.
  if (pan) {
    m_hoveredPart = kThumb;
    invalidate();
  }
  return nullptr;
}

CError* CScrollerBar::onMouseMove(CAttrMap& data) {
  if (CError* e = CView::onMouseMove(data)) return ZUN_LOCATION(kPath, e, getFullName());
  const double l = length();
  if (l < 0.1) return nullptr;
  const double x = barNumber(data, "x"), y = barNumber(data, "y");
  const bool pan = barFlag(data, "is-pan");
  const int32_t button = barInt(data, "button");
  // A drag into a pop-up menu with the button held since elsewhere.
  if (button == kLeftButton && rootCView && rootCView->getAttrBool("is-popup-window") && !m_pressedInside) {
    m_dragFromMove = true;
    if (CError* e = pressAt(false, pan, false, x, y)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  bool overPart = false;
  bool hoverChanged = false;
  for (int32_t i = kThumb; i <= kStartEdge; ++i) {
    if (m_pressedPart < 0) {
      if (hitPart(i, x, y) && !pan) {
        overPart = true;
        if (m_hoveredPart != i) {
          m_hoveredPart = i;
          hoverChanged = true;
        }
      }
      continue;
    }
    if (i != m_pressedPart) continue;
    m_drag.updateDrag(barFlag(data, "is-shift"), false);
    if (m_hideCursorDrag) {
      if (pan) {
        if (++m_warpCounter % kPanWarpEvery == 0) m_drag.warpToRestorePos();
      } else {
        const double extent = m_vertical ? lastTotal.height : lastTotal.width;
        const double pos = axisPos(x, y);
        if (pos < 0.0 || pos > extent) m_drag.warpToRestorePos();
      }
    }
    const CDragItem& it = m_drag.item();
    const double delta = (m_vertical ? it.deltaY : it.deltaX) * 1.0 / l;
    CError* e = nullptr;
    if (i == kStartEdge)
      e = setRatio(m_ratio - delta, kKeepEnd, true);
    else if (i == kEndEdge)
      e = setRatio(m_ratio + delta, kKeepStart, true);
    else if (m_resizeable && button == kRightButton)
      e = setRatio(m_ratio + (m_vertical ? -delta : delta), kKeepCentre, true);
    else
      e = setOffset(m_offset + delta, true, true);
    if (e) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (!overPart && m_pressedPart < 0) {
    hoverChanged = hoverChanged || m_hoveredPart != kNoPart;
    m_hoveredPart = kNoPart;
    invalidate();
  }
  if (m_scrollActive) {
    const double pos = axisPos(x, y);
    const double thumbStart = m_vertical ? m_parts[kThumb].y : m_parts[kThumb].x;
    m_stepOffset = pos < thumbStart ? -std::fabs(m_stepOffset) : std::fabs(m_stepOffset);
    m_scrollTarget = pos / l;
  }
  if (hoverChanged) invalidate();
  return nullptr;
}

CError* CScrollerBar::onMouseRelease(CAttrMap& data) {
  if (CError* e = CView::onMouseRelease(data)) return ZUN_LOCATION(kPath, e, getFullName());
  endPress(false, barFlag(data, "is-pan"));
  return nullptr;
}

CError* CScrollerBar::onMouseReleaseR(CAttrMap& data) {
  if (CError* e = CView::onMouseReleaseR(data)) return ZUN_LOCATION(kPath, e, getFullName());
  endPress(true, barFlag(data, "is-pan"));
  return nullptr;
}

CError* CScrollerBar::endGesture(bool right) {
  endPress(right, false);
  return nullptr;
}

void CScrollerBar::endPress(bool right, bool pan) {
  if (right) {
    if (m_pressedPart >= 0) {
      if (pan) {
        m_hoveredPart = kNoPart;
        invalidate();
      } else {
        centreCursorOn(m_pressedPart);
      }
    }
  } else {
    m_pressedInside = false;
    if (sharedData && sharedData->cursorHidden && m_pressedPart >= 0) centreCursorOn(m_pressedPart);
    if (pan) {
      m_hoveredPart = kNoPart;
      invalidate();
    }
    m_scrollActive = false;
  }
  m_pressedPart = kNoPart;
  m_drag.stopDrag();
}

CError* CScrollerBar::onMouseExit() {
  if (m_hoveredPart >= 0) {
    m_hoveredPart = kNoPart;
    invalidate();
  }
  if (m_dragFromMove) endMoveDrag();
  return nullptr;
}

CError* CScrollerBar::onMouseWheel(CAttrMap& data) {
  if (m_pressedPart >= 0) return nullptr;
  const double delta = barNumber(data, "delta");
  // A notch that is no number moves nothing.
  if (!std::isfinite(delta)) return nullptr;
  if (m_hoveredPart >= 0) {
    m_hoveredPart = kNoPart;
    invalidate();
  }
  if (m_resizeable) {
    if (CError* e = setRatio(m_ratio + 0.1 * delta, kKeepCentre, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  } else if (CView* view = m_scrolledView.resolve()) {
    const CViewArea* a = view->getArea();
    const double total = a ? a->totalRect.height : 0.0;
    const double visible = total > 0.0 ? a->clipRect.height / total : 1.0;
    if (CError* e = setOffset(m_offset - 0.5 * visible * delta, true, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = onMouseMove(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onChangeRatioBy(CAttrMap& data) {
  const double delta = barNumber(data, "delta");
  if (!m_resizeable || !std::isfinite(delta)) return nullptr;
  if (CError* e = setRatio(m_ratio + delta, kKeepCentre, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CScrollerBar::startScroll(bool fromPress, double direction, double target) {
  CUpdateTimer* timer = m_scrollTimer.resolve();
  if (!timer) return nullptr;
  const double q = m_scrollStepSize;
  const double f = fromPress ? m_scrollFrameSize : q;
  const double p = fromPress ? m_scrollFrameSize : timer->interval * 0.001 * m_screensPerSecond;
  // Movements are whole steps; without a positive step they stay as they are.
  const double first = q > 0.0 ? CColor::roundHalfAway(f / q) * q : f;
  const double step = q > 0.0 ? CColor::roundHalfAway(p / q) * q : p;
  if (CError* e = setOffset(m_offset + first * m_ratio * direction, true, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_stepRateLimit = fromPress ? m_scrollFastFps : kUnlimitedRate;
  m_stepOffset = step * direction * m_ratio;
  m_nextStepTime = now() + m_scrollHoldTime;
  m_scrollTarget = target;
  // Paging without a positive rate is the first movement only.
  m_scrollActive = m_stepRateLimit > 0.0;
  return nullptr;
}

CError* CScrollerBar::onScrollStart(CAttrMap& data) {
  const double direction = barNumber(data, "delta") > 0.0 ? 1.0 : -1.0;
  if (CError* e = startScroll(false, direction, -1.0)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onScrollStop() {
  m_scrollActive = false;
  return nullptr;
}

CError* CScrollerBar::onScrollTimer() {
  if (!m_scrollActive) return nullptr;
  const double t = now();
  if (!(t > m_nextStepTime)) return nullptr;
  if (!(m_offset > m_scrollTarget || m_scrollTarget > m_offset + m_ratio)) return nullptr;
  if (CError* e = setOffset(m_offset + m_stepOffset, true, true)) return ZUN_LOCATION(kPath, e, getFullName());
  m_nextStepTime = t + 1.0 / m_stepRateLimit;
  return nullptr;
}

CError* CScrollerBar::switchSnapshot() {
  if (!m_snapshotsEnabled) return nullptr;
  CView* view = m_scrolledView.resolve();
  if (!view) return nullptr;
  CSnapshot& current = m_snapshots[m_snapshotIndex];
  readViewWindow(view, current.offset, current.ratio);
  m_snapshotIndex = 1 - m_snapshotIndex;
  const CSnapshot next = m_snapshots[m_snapshotIndex];
  if (CError* e = writeView(view, false, next.offset)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = writeView(view, true, next.ratio)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = view->sendUpdateScroller()) return ZUN_LOCATION(kPath, e, getFullName());
  writeParam(m_paramIndex[0], next.offset);
  writeParam(m_paramIndex[1], next.ratio);
  m_hoveredPart = kNoPart;
  invalidate();
  return nullptr;
}

CError* CScrollerBar::onSwitchSnapshot() {
  if (CError* e = switchSnapshot()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
