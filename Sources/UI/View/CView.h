#pragma once

// The class of every visible element: ties a view to its window (shared data, renderer,
// the root view's sector map), keeps its pixel regions, handles new layout rectangles
// (sector map, window bounds, automatic scroll ratios) and the pulsing gradient phase.
//
//   CView.cpp         links, initialisation, view-area updates, window events
//   CViewRegion.h     the pixel regions drawing clips to

#include "CArray.h"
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

private:
  CError* applyAutoRatio(bool vertical);
};

}  // namespace zun
