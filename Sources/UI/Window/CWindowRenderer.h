#pragma once

// "ui:window-renderer": the object that puts one view tree (its parent, the root view)
// on screen. It owns the native window or joins the host's view, keeps the pixel scale
// and the native frame, routes input to the views and answers the window events.
//
//   CWindowRenderer.cpp          object, registration, scale, geometry, native window
//   CWindowRendererInput.cpp     mouse, wheel, keys, auto-click, cursor moves
//   CWindowRendererEvents.cpp    showing, closing, pop-ups, focus, drops, positions
//   CWindowRendererPlacement.cpp alignment, pop-up flip, stored positions, screens
//
// Window positions and native frames are points with the origin at the top left of the
// main display; everything inside the window is device pixels. Main thread only.

#include <cstdint>

#include "CArray.h"
#include "CObject.h"
#include "CString.h"
#include "CLinearBitmap.h"
#include "CTarget.h"
#include "CWindowPlacement.h"

class NSView;
class NSWindow;
class CWindowCocoa_k4tzrw0e;
class CWindowCocoaContent_k4tzrw0e;

namespace zun {

class CGlobalSettings;
struct CRenderSector;
class CWorkerThread;
class CWorkerThreadPool;
class CIntervalTimer;
class CSectorMap;
class CUpdateTimer;
class CView;
struct CViewAreaScale;
class CWindowSharedData;

class CWindowRenderer : public CObject {
public:
  CWindowRenderer();
  ~CWindowRenderer() override;

  CError* init() override;
  CError* initAttrs() override;
  CError* initChilds() override;
  void detach() override;

  // --- Attribute and event handlers, in slot order --------------------------------------
  virtual CError* attrIsRetinaMode(CAttrValue& value);
  virtual CError* attrXY(CAttrValue& value);
  virtual CError* onActivateWindow();
  virtual CError* onAutoClickTimer();
  virtual CError* onChangeKeyFocus(CAttrMap& data);
  virtual CError* onCloseApp();
  virtual CError* onCloseWindow();
  virtual CError* onConstrainWindow();
  virtual CError* onContentReady();
  virtual CError* onDeactivateTimer();
  virtual CError* onDeactivateWindow();
  virtual CError* onDropFiles(CAttrMap& data);
  virtual CError* onFocusLost();
  virtual CError* onKeyPress(CAttrMap& data);
  virtual CError* onKeyRelease(CAttrMap& data);
  virtual CError* onMinimizeWindow();
  virtual CError* onMouseButton(CAttrMap& data);
  virtual CError* onMouseExit();
  virtual CError* onMouseMove(CAttrMap& data);
  virtual CError* onMouseWheel(CAttrMap& data);
  virtual CError* onMouseXButton(CAttrMap& data);
  virtual CError* onMoveMouseCursor(CAttrMap& data);
  virtual CError* onPaint(CAttrMap& data);
  virtual CError* onPerformCloseWindow();
  virtual CError* onPopupChanged(CAttrMap& data);
  virtual CError* onPopupClosed();
  virtual CError* onPopupPositionTimer();
  virtual CError* onRenderTimer();
  virtual CError* onResetAutoClick();
  virtual CError* onUpdateActualPosTimer();
  virtual CError* onUpdatePixelSize();
  virtual CError* onUpdateWindowBounds(CAttrMap& data);
  virtual CError* onUpdateWindowOrigin();
  virtual CError* onUpdateWindowScale(CAttrMap& data);
  virtual CError* onWrapAroundMouseCursor();

  // The per-frame event views step their animations on.
  CError* sendRender() { return sendEvent(CString("render"), false); }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // --- Scale, geometry and native frame ------------------------------------------------
  CError* updateScale(bool initial);
  CError* updateWindowGeometry();
  CError* applyNativeFrame();
  struct CFrame {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const CFrame&) const = default;
  };
  CFrame getNativeFrameRect();
  double getNativeScale() const { return 1.0; }
  // The root area's clip size times the inverse pixel ratio.
  double widthInPoints();
  double heightInPoints();
  // The scale record shared by the window's view areas; null before init.
  CViewAreaScale* scaleRecord();

  // --- Painting (CWindowRendererPaint.cpp) ------------------------------------------------
  CError* collectDirtyAreas();
  // The map's pending dirty rectangle widened to whole points and cut to the window.
  static CRect32 alignDirtyRect(const CSectorMap& map);
  void requestNativeRedraw(const CRect32& r, double fx, double fy);
  // Workers beside the painting thread: at most this many for a processor count, and
  // as many as a paint of that cost earns.
  static int32_t maxPaintWorkers(int32_t processors);
  static int32_t paintWorkers(uint64_t cost, int32_t maxWorkers);
  // Prepares and draws the dirty cells (this thread and workers).
  CError* paintDirtySectors();
  void prepareSector(CRenderSector& cell);
  // Draws the next cell of the task stack; true when more were waiting.
  bool renderNextSector();
  void drawSector(CRenderSector& cell);
  // The parts of a not covered by b, appended to out.
  static void subtractRect(const CRect32& a, const CRect32& b, CArray<CRect32, 8>& out);
  // Paint workers regardless of cost (tests); -1: the formula decides.
  int32_t forcedPaintWorkers = -1;
  // Workers the last paint ran beside this thread.
  int32_t lastPaintWorkers = 0;
  // How a paint worker joins the pool (tests make it fail).
  static CError* (*s_addPaintJob)(CWorkerThreadPool& pool, CWorkerThread* job);
  // The pixel rectangle the last paint copied into the view.
  CRect32 lastCopyRect{0, 0, 0, 0};

  // --- Native window ---------------------------------------------------------------------
  CError* openNativeWindow();
  void createNativeWindow();
  NSWindow* nativeWindow() const { return m_nativeWindow; }
  CWindowCocoaContent_k4tzrw0e* contentView() const { return m_contentView; }

  // --- Relations and positions -------------------------------------------------------------
  CWindowRenderer* getParentWindow();
  CWindowRenderer* getRootWindow();
  CView* getRootView() const { return m_rootView; }
  // The actual position refreshed (errors logged) with the size in points.
  CScreenRect getScreenRect();
  void getActualPosition(double& x, double& y);
  void getWindowSize(CScreenRect& rect);
  void closeOnDeactivate();
  bool simulateMouseWheel(bool down);
  // Refreshes the actual position from the native window; withAttrs also stores it as
  // the window position and in "actual-x", "actual-y", "x", "y" (queued).
  CError* updateActualRect(bool noAttrs);

  // --- Events (CWindowRendererEvents.cpp) ----------------------------------------------
  CError* showWindow();
  CError* constrainWindow();
  void closeNativeWindow(bool stopTimers);
  void storeWindowPosition();
  bool getScreenVisibleFrameAt(double x, double y, CScreenRect& out, bool fullMonitor);

  // --- Placement (CWindowRendererPlacement.cpp) ------------------------------------------
  CError* createWindow();
  CError* placePopupAboveIfNeeded();
  CError* restoreWindowPosition();
  // A window of its own that opens is moved wholly onto the visible frame of its screen
  // (its opener's when it lies on none), beside its opener's window on the other side
  // where "left" or "right" runs off the screen.
  CError* fitOpeningWindow();
  bool getScreenRects(CScreenRect& screen, CScreenRect& view);

  // The key code a view receives for a key with these modifiers; 0 = dropped.
  static int32_t translateKeyCode(int32_t code, bool ctrl, bool shift);

  // Process-wide: window ids handed out so far, and whether id is live.
  static uint32_t windowIdCounter();
  static bool isLiveWindowId(uint32_t id);
  static void releaseWindowId(uint32_t id);
  // The set of live window ids: made by the start-up (or else by the first window) and
  // released at unload; the id counter goes on, so ids are never reused.
  static void makeWindowRegistry();
  static void releaseWindowRegistry();
  static bool hasWindowRegistry();
  // What a main window runs at the end of its set-up, given the window: the editor's
  // protocol client drains the updates already queued for it. The view layer links no
  // client, so the product sets it once at start-up; unset, nothing runs.
  using MainWindowOpenPoll = CError* (*)(CObject* window);
  static void setMainWindowOpenPoll(MainWindowOpenPoll poll);

  // Seconds a key focus is kept after the window lost it before "focus-lost" applies;
  // 0 = at once. Later controls read it.
  double focusKeepTime = 0.0;

  // Read by the shared data and the views: the root view's full name, the screen
  // rectangle in points (actual position and size), the unique name.
  CString rootViewPath;
  double screenX = 0, screenY = 0, screenWidth = 0, screenHeight = 0;
  CString uniqueName;
  // The content view came from the host (a plug-in's window).
  bool hosted = false;
  bool closePending = false;
  bool shown = false;
  bool mouseInside = false;
  bool mouseMoved = false;
  bool layerSetupPending = true;
  bool nativeFramePending = false;
  bool isMainWindow = false;
  bool isPopupWindow = false;
  bool isHelperWindow = false;
  bool positionStored = false;
  bool positionStoredGlobally = false;
  uint32_t windowId = 0;
  uint32_t paintCount = 0;
  CFrame appliedFrame;
  double baseX = 0, baseY = 0;
  double windowX = 0, windowY = 0;
  double anchorX = 0, anchorY = 0;
  double autoClickDue = 0.0;

  CUpdateTimer* autoClickTimer = nullptr;
  CUpdateTimer* deactivateTimer = nullptr;
  CUpdateTimer* renderTimer = nullptr;
  CIntervalTimer* updateActualPosTimer = nullptr;
  CTarget<CGlobalSettings*> globalSettings;
  CTarget<CWindowSharedData*> sharedData;

protected:
  // Error with this source's location line and the full name.
  CError* located(CError* e, int line);
  CError* fail(int line, const char* message);
  // Sets "x" and "y" (apply-now false unless yNow) after the window position changed.
  CError* setPositionAttrs(bool setX, bool setY, bool yNow);
  CWindowSharedData* shared();
  CView* popupOpener();
  // Routing helpers (CWindowRendererInput.cpp).
  CError* routeKey(CAttrMap& data, const char* event);
  CError* refreshScreenRect();
  void putViewPosition(CView* view, CAttrMap& out);
  // Remembers the menu a held press opened once the pointer is over it.
  void noteDragIntoPopup(CView* hover);

private:
  NSWindow* m_nativeWindow = nullptr;
  CWindowCocoaContent_k4tzrw0e* m_contentView = nullptr;
  NSView* m_hostParentView = nullptr;
  CView* m_rootView = nullptr;
  CSectorMap* m_sectorMap = nullptr;
  bool m_childsReady = false;
};

}  // namespace zun
