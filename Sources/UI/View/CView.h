#pragma once

// The class of every visible element: ties a view to its window (shared data, renderer,
// the root view's sector map), keeps its colour table and pixel regions, handles new
// layout rectangles (sector map, window bounds, automatic scroll ratios), the pulsing
// gradient phase, and paints itself into render cells.
//
//   CView.cpp         links, initialisation, view-area updates, window events
//   CViewPopup.cpp    pop-ups a view opens, their results, the answer to a window close
//   CViewWindow.cpp   the window seen from a view: mouse, cursor, screen, errors, dump
//   CViewDraw.cpp     paint (opacity layer, colour state, morph cross-fade), regions,
//                     fills, image draw lists, graph fills, axis lines
//   CViewRegion.h     the pixel regions drawing clips to
//   CViewColorTable.h the colours by state and slot

#include "CArray.h"
#include "CColor.h"
#include "CGraphFill.h"
#include "CHIDInfo.h"
#include "CImageDrawList.h"
#include "CMap.h"
#include "CLinearBitmap.h"
#include "CStringList.h"
#include "CViewBase.h"
#include "CViewRegion.h"

namespace zun {

class CImageSet;
class CSectorMap;
class CViewColorTable;
class CWindowRenderer;
class CWindowSharedData;
class CImageLayerData;
struct CRenderSector;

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
  // True for text views (Controls/Text): the window keeps the key focus where it is on
  // their right press, and auto-clicks only them.
  virtual bool isTextView() const { return false; }
  // The scroller bar that takes the view's forwarded wheel events; text views have one.
  virtual CView* getScrollerBar() { return nullptr; }

  virtual CError* attrColor(CAttrValue& value);
  virtual CError* attrDebugArea(CAttrValue& value);
  virtual CError* attrImageSet(CAttrValue& value);
  virtual CError* attrImageSetRange(CAttrValue& value);
  virtual CError* attrIsGradientAnimated(CAttrValue& value);
  virtual CError* onCloseWindow();
  virtual CError* onDropFiles(CAttrMap& data);
  virtual CError* onDynamicPaletteUpdated();
  virtual CError* onGradientTimer();
  virtual CError* onMinimizeWindow();
  virtual CError* onRequestViewAreaUpdates();
  CError* onFrame() override;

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

  // --- Drawing (CViewDraw.cpp) --------------------------------------------------------
  // Draws the view into one cell; does nothing here. Runs on paint workers: reads the
  // view, writes only the cell.
  virtual void draw(CRenderSector& sector);
  // Builds drawing data before a paint, on the main thread; false: nothing to draw.
  virtual bool prepare();
  // The main-thread part of a paint, once per view and frame: the drawn-disabled flag,
  // the colour states the paint can select (current look and morph target) resolved,
  // then prepare().
  bool prepareForPaint();
  // The whole paint of the view into one cell: opacity layer, colour state, cross-fade.
  void paint(CRenderSector& sector);

  int32_t addRegion();
  // Region i >= 2 from a rectangle relative to the view (doubles).
  void setRegionRect(int32_t index, double x, double y, double width, double height);
  bool highlightRegion(CRenderSector& sector, int32_t index);
  void fillRegion(CRenderSector& sector, int32_t index, const CColorRamp* ramp, uint32_t shade);
  // The colours of the state the cell is drawn in.
  CColorRamp* getColor(const CRenderSector& sector, int32_t index) const;
  CColorRamp* getRamp(const CRenderSector& sector, int32_t slot) const;
  void prepareImage(CImageDrawList& list, int32_t index, bool relative, uint8_t absoluteOpacity,
                    CColorRamp* firstLayerRamp, double opacity);
  void prepareImageLayer(CImageDrawItem*& item, CImageLayerData* layer, CColorRamp* ramp,
                         bool text, uint8_t absoluteOpacity, double opacity);
  void drawImage(CRenderSector& sector, const CImageDrawList& list, int32_t x, int32_t y,
                 int32_t index, bool tileAcross, bool tileDown);
  void getImageSize(int32_t index, bool relative, double& width, double& height, bool scaled);
  void getAlignedImageCoords(int32_t index, bool relative, int32_t alignH, int32_t alignV,
                             int32_t region, int32_t point[2]);
  void getImageLayerColor(int32_t index, bool relative, CColorRamp*& color, int32_t& colorIndex);
  void setupGraphFill(CGraphFill& graph, bool plain, bool columns, bool filled, uint32_t alphaTable,
                      double edgeFactor, double splitFactor, double split);
  void drawGraphFill(CRenderSector& sector, const CGraphFill& graph);
  void drawAxisLine(CRenderSector& sector, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                    const CColorRamp* ramp, uint32_t shade, double opacity);
  // The clip of index in cell coordinates: 1 = the cell's clip, else that region's part
  // of it; false when empty.
  bool indexClip(const CRenderSector& sector, int32_t index, CRect32& out) const;
  // The image number of index, or -1.
  int32_t resolveImage(int32_t index, bool relative);
  // The table state a paint draws a look's colour state in (the cell carries it).
  int32_t paintState(const CString& colorState) const;
  // Pixels per layout unit of the tree.
  double windowScale() const;
  // The window renderer named by the root view's "window" attribute, or null.
  CWindowRenderer* getWindow();
  CSectorMap* getSectorMap() const;
  CViewRegion* getRegion(int32_t index) const { return regions[index]; }
  int32_t regionCount() const { return regions.count(); }

  // Each edge rounded to 1/128 and then to a whole pixel, halves away from zero.
  static CRect32 rectToPixels(const CViewRect& rect);
  static int32_t toPixel(double edge);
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
  CImageSet* imageSet = nullptr;
  double gradientStart = 0.0;
  CViewColorTable* colorTable = nullptr;  // owned unless shared
  bool autoRatioX = false;
  bool autoRatioY = false;
  bool colorTableShared = false;
  bool gradientAnimated = false;
  bool debugArea = false;
  bool sendViewAreaUpdates = false;
  bool windowDraggable = false;
  // Set by the prepare pass: the view or an ancestor is disabled.
  bool drawnDisabled = false;
  CViewRect lastClip;
  CViewRect lastTotal;
  CView* parentCView = nullptr;
  CView* rootCView = nullptr;
  // The window of the last local pop-up opened here; open from its creation until a
  // toggle closes it or finds it gone.
  CString localPopupWindow;
  bool isPopupOpen = false;
  // What prepare answered in the paint of preparationMarker.
  bool prepareResult = false;
  // Root view of a top window: the open pop-ups below it that are not local, by tag.
  CStringMap popupWindows;

private:
  CError* applyAutoRatio(bool vertical);
};

}  // namespace zun
