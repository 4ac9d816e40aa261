#pragma once

// "ui:scroller-bar": the bar of a scroller. Shows which window of a scrolled view's
// content is visible along one axis (offset: its start, ratio: its length, both fractions
// of the content) and lets the user move it, and on a resizeable bar resize it. The bar
// follows the scrolled view's "offset-x"/"ratio-x" (or "-y" when vertical), writes its
// own changes back there, and mirrors the window into two UI parameters
// (".ui-param-offset", ".ui-param-ratio") so it can be stored like any parameter.
//
//   CScrollerBar.cpp        the model: window, drawn thumb, binding, geometry, drawing
//   CScrollerBarInput.cpp   hover, drags, edge resizing, zoom, paging, auto-scroll,
//                           wheel, snapshots
//
// Main thread only, except draw (paint workers), which reads what prepare and the last
// geometry update left.

#include <cstdint>

#include "CDragInfo.h"
#include "CImageDrawList.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace zun {

class CUpdateTimer;

class CScrollerBar : public CView, public CUIParamUpdateHandler {
public:
  // Which end of the window a ratio change keeps.
  enum CKeep { kKeepStart = -1, kKeepCentre = 0, kKeepEnd = 1 };
  // The parts: the thumb body and the grab zones at its end and start edge.
  enum CPart { kNoPart = -1, kThumb = 0, kEndEdge = 1, kStartEdge = 2 };
  struct CPartRect {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
  };

  CScrollerBar() = default;
  ~CScrollerBar() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Input (CScrollerBarInput.cpp) ----------------------------------------------------
  CError* onMouseExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMousePressR(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onMouseReleaseR(CAttrMap& data) override;
  CError* onMouseWheel(CAttrMap& data) override;
  // A release the window hands to another view (the bar's description makes it hold the
  // pointer, so only when it does not) ends the drag and the paging as the release would.
  CError* endGesture(bool right) override;

  // --- Handlers -----------------------------------------------------------------------
  virtual CError* attrScrollStepSize(CAttrValue& value);
  virtual CError* onChangeRatioBy(CAttrMap& data);
  virtual CError* onScrollStart(CAttrMap& data);
  virtual CError* onScrollStop();
  virtual CError* onScrollTimer();
  virtual CError* onScrolledViewChanged();
  virtual CError* onSwitchSnapshot();
  virtual CError* onUpdateScroller();
  CError* onUIParamUpdate(const CUIParamUpdate& update) override;

  // --- The window -------------------------------------------------------------------------
  // The one way the offset changes: limited to 0 .. 1 - ratio; notify writes the scrolled
  // view and the offset parameter; moveThumb moves the drawn thumb along.
  CError* setOffset(double value, bool notify, bool moveThumb);
  // The one way the ratio changes, keeping one end (CKeep) of the window in place.
  CError* setRatio(double value, int32_t keep, bool notify);
  // Takes the scrolled view's window.
  CError* updateFromScrolledView();
  // Part rectangles, image regions and positions from the window and the bar's size.
  void updateParts();
  // The start of a drag of the part under (x, y), or of paging after a press on the track.
  CError* pressAt(bool right, bool pan, bool pageScroll, double x, double y);
  // Swaps the scrolled view's window with the other stored one.
  CError* switchSnapshot();
  // First movement now, then auto-scroll steps at the scroll timer's ticks.
  CError* startScroll(bool fromPress, double direction, double target);

  // --- State --------------------------------------------------------------------------
  double offset() const { return m_offset; }
  double ratio() const { return m_ratio; }
  double thumbPos() const { return m_thumbPos; }
  double thumbLen() const { return m_thumbLen; }
  int32_t hoveredPart() const { return m_hoveredPart; }
  int32_t pressedPart() const { return m_pressedPart; }
  bool isScrollActive() const { return m_scrollActive; }
  double stepOffset() const { return m_stepOffset; }
  double stepRateLimit() const { return m_stepRateLimit; }
  double scrollTarget() const { return m_scrollTarget; }
  int32_t snapshotIndex() const { return m_snapshotIndex; }
  int32_t warpCounter() const { return m_warpCounter; }
  const CPartRect& partRect(int32_t part) const { return m_parts[part]; }
  // The view region of image i (0 body, 1 end cap, 2 start cap, 3 end edge, 4 start edge).
  int32_t imageRegion(int32_t i) const { return m_regions[i]; }
  int32_t imageX(int32_t i) const { return m_imagePos[i][0]; }
  int32_t imageY(int32_t i) const { return m_imagePos[i][1]; }
  int32_t realRangeRegion() const { return m_realRangeRegion; }
  CDragInfo& dragInfo() { return m_drag; }
  bool isVertical() const { return m_vertical; }
  bool isResizeable() const { return m_resizeable; }
  CView* scrolledView() { return m_scrolledView.resolve(); }
  // The bar's length along its axis in pixels.
  double length() const;
  // The shortest drawn thumb as a fraction of the bar: 40 layout units, at most the bar.
  double minimumThumb() const;
  // Monotonic seconds since the program started (the auto-scroll's clock).
  static double now();

private:
  // The scrolled view's offset and ratio along the axis (0 and 1 when not scrollable).
  void readViewWindow(CView* view, double& offset, double& ratio) const;
  CError* writeView(CView* view, bool ratioAttr, double value);
  void writeParam(int32_t index, double value);
  CError* applyShown();
  void invalidateBoth();
  bool hitPart(int32_t part, double x, double y) const;
  double axisPos(double x, double y) const { return m_vertical ? y : x; }
  void endMoveDrag();
  // What a release of the left (right false) or another button ends, besides its commands.
  void endPress(bool right, bool pan);
  // pressAt from a press event's data, hovering the thumb after a pan.
  CError* pressFromEvent(bool right, CAttrMap& data);
  void centreCursorOn(int32_t part);

  int32_t m_regions[5] = {1, 1, 1, 1, 1};
  double m_stepRateLimit = 0.0;
  double m_stepOffset = 0.0;
  double m_scrollTarget = 0.0;
  double m_nextStepTime = 0.0;
  int32_t m_imagePos[5][2] = {};
  int32_t m_snapshotIndex = 0;
  CImageDrawList m_lists[5];
  int32_t m_warpCounter = 0;
  int32_t m_hoveredPart = kNoPart;
  CDragInfo m_drag;
  bool m_scrollActive = false;
  bool m_hideCursorDrag = false;
  bool m_dragFromMove = false;
  bool m_pressedInside = false;
  bool m_resizeable = false;
  bool m_showRealRange = false;
  bool m_snapshotsEnabled = false;
  bool m_vertical = false;
  int32_t m_pressedPart = kNoPart;
  CPartRect m_parts[3];
  int32_t m_realRangeRegion = -1;
  CTarget<CView*> m_scrolledView;
  CString m_subscribedView;
  double m_scrollFastFps = 0.0;
  double m_scrollFrameSize = 0.0;
  double m_scrollHoldTime = 0.0;
  double m_offset = 0.0;
  double m_ratio = 1.0;
  double m_screensPerSecond = 0.0;
  double m_scrollStepSize = 0.0;
  CTarget<CUpdateTimer*> m_scrollTimer;
  struct CSnapshot {
    double offset = 0.0, ratio = 1.0;
  } m_snapshots[2];
  double m_initTime = 0.0;
  int32_t m_paramIndex[2] = {-1, -1};
  double m_thumbPos = 0.0;
  double m_thumbLen = 1.0;
};

}  // namespace zun
