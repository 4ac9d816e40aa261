#pragma once

// The class of every visible element: ties a view to its window (shared data, renderer,
// the root view's sector map), keeps its pixel regions, handles new layout rectangles
// (sector map, window bounds, automatic scroll ratios) and the pulsing gradient phase.
//
//   CView.cpp         links, initialisation, view-area updates, window events
//   CViewPopup.cpp    pop-ups a view opens, their results, the answer to a window close
//   CViewWindow.cpp   the window seen from a view: mouse, cursor, screen, errors, dump
//   CViewRegion.h     the pixel regions drawing clips to

#include "CArray.h"
#include "CHIDInfo.h"
#include "CMap.h"
#include "CLinearBitmap.h"
#include "CStringList.h"
#include "CViewBase.h"

namespace zun {

class CSectorMap;
class CWindowRenderer;
class CWindowSharedData;

struct CViewRegion {
  uint32_t hasOpaqueRect = 0;
  CViewRegion* parent = nullptr;
  CRect32 opaqueRect{0, 0, 0, 0};
  CRect32 clippedRect{0, 0, 0, 0};
  CRect32 rect{0, 0, 0, 0};
};

class CView : public CViewBase {
public:
  CView() = default;
  ~CView() override;

  CError* init() override;
  CError* initAttrs() override;
  CError* initChilds() override;
  void detach() override;

  CError* onViewShown(const CViewRect& rect, CViewBasePlacement* view) override;
  CError* updateMouseHover() override;
  double getCurrentTime() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;

  virtual CError* attrIsGradientAnimated(CAttrValue& value);
  virtual CError* attrDebugArea(CAttrValue& value);
  virtual CError* attrImageSetRange(CAttrValue& value);
  virtual CError* onCloseWindow();
  virtual CError* onDropFiles(CAttrMap& data);
  virtual CError* onGradientTimer();
  virtual CError* onMinimizeWindow();
  virtual CError* onRequestViewAreaUpdates();

  // --- Pop-ups (CViewPopup.cpp) ------------------------------------------------------------
  virtual CError* onPopupClosed();
  virtual CError* onPopupCreated(CAttrMap& data);
  virtual CError* onPopupResult(CAttrMap& data);
  virtual CError* onPopupToggle(CAttrMap& data);
  virtual CError* onPreCloseWindow(CAttrMap& data);
  // Answers a window closer's "pre-close-window"; bridged answers travel through the
  // closer's event bridge.
  CError* answerCloseWindow(CAttrMap& data, bool confirm, bool bridged);
  // Views a "popup-result" may pass through before it counts as a loop.
  static constexpr int32_t kMaxPopupResultHops = 16;

  // --- The window seen from the view (CViewWindow.cpp) ----------------------------------
  CHIDInfo* getHIDInfo();
  // The mouse in window pixels (relative: to the clip or total rectangle); false when
  // outside or without a window, which gives (-1, -1).
  bool getMousePosition(double& x, double& y, bool useClip, bool relative);
  // Moves the cursor to a point in window pixels, or relative to the total rectangle.
  void moveMouseCursor(double x, double y);
  void moveMouseCursorLocal(double x, double y);
  void showCursor(bool show);
  CError* sendUpdateScroller();
  // Subscribes the named handler of this view to the window's per-frame "render".
  void listenWindowRender(const CString& handler);
  double getMonitorScale() { return 1.0; }
  // The root view of the top-most window above this view's window; null without one.
  CView* getTopRootView();
  void getWindowScreenPos(double& x, double& y);
  CError* forwardMouseWheel(CAttrMap& data);
  // Shows the error's message in the error message pop-up (and frees it); false for null.
  bool showErrorMessage(CError* error, const CString& title, bool allowCopy);
  // Logs the object tree below object (this view when null), 4 spaces per level.
  virtual CError* dump(CObject* object, int32_t level, const CStringList* extraLines);

  // The window renderer named by the root view's "window" attribute, or null.
  CWindowRenderer* getWindow();
  CSectorMap* getSectorMap() const;
  int32_t addRegion();
  CViewRegion* getRegion(int32_t index) const { return regions[index]; }
  int32_t regionCount() const { return regions.count(); }

  // Each edge rounded to 1/128 and then to a whole pixel, halves away from zero.
  static CRect32 rectToPixels(const CViewRect& rect);
  // Pixel rectangle intersection; an empty result keeps a's position, size 0.
  static CRect32 intersect(const CRect32& a, const CRect32& b);
  // "a||b" -> a, b; "." stands for the empty name.
  static void parseColorSlots(const CString& text, CStringList& out);
  // The pulse: 0.5 + 0.5 sin(elapsed * 20/pi - pi/2).
  static double gradientPhaseAt(double elapsed);

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CWindowSharedData* sharedData = nullptr;
  CSectorMap* sectorMap = nullptr;  // the root view's, owned
  CArray<CViewRegion*, 4> regions;
  CStringList colorSlotNames;
  double gradientStart = 0.0;
  double gradientPhase = 0.0;
  bool autoRatioX = false;
  bool autoRatioY = false;
  bool gradientAnimated = false;
  bool debugArea = false;
  bool sendViewAreaUpdates = false;
  bool windowDraggable = false;
  CViewRect lastClip;
  CViewRect lastTotal;
  CView* parentCView = nullptr;
  CView* rootCView = nullptr;
  // The window of the last local pop-up opened here; open from its creation until a
  // toggle closes it or finds it gone.
  CString localPopupWindow;
  bool isPopupOpen = false;
  // Root view of a top window: the open pop-ups below it that are not local, by tag.
  CStringMap popupWindows;

private:
  CError* applyAutoRatio(bool vertical);
};

}  // namespace zun
