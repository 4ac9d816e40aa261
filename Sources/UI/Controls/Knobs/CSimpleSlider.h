#pragma once

// "ui:simple-slider": a linear slider over one normalised value of its UI parameter: a
// pit of three pieces (start cap, middle, end cap) and a thumb that travels along it.
// A press on the thumb drags it through the child "ui-param-controller" (twice the knob's
// step per point); alt at the press spreads the drag over every active audio group and
// shows the multi-change display; the wheel steps the value; a double click on the thumb
// resets it. The drag holds the pointer from the press to the release (the description
// makes the slider intercepting); a cancel ends it as the release does. Images of the
// view's set: 0 thumb, 1 thumb while dragged, 2 pit start, 3 pit middle, 4 pit end, 5
// thumb shadow. Main thread, but draw (paint workers: reads only what prepare and the
// last layout left).

#include <cstdint>

#include "CImageDrawList.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace zun {

class CGlobalSettings;
class CMultiChangeDisplay;
class CUIParamController;

class CSimpleSlider : public CView, public CUIParamUpdateHandler {
public:
  CSimpleSlider() = default;
  ~CSimpleSlider() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* onMouseExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onMouseWheel(CAttrMap& data) override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  virtual CError* attrUiStyleShadowHidden(CAttrValue& value);
  CError* updateCompactSize() override;

  // True when (x, y), relative to the view, lies in the middle 80 % of the thumb.
  bool isOnThumb(double x, double y) const;
  // The thumb centre relative to the view.
  double thumbX() const;
  double thumbY() const;

  double grabOffset[2] = {0.0, 0.0};
  int32_t thumbPos[2] = {0, 0};
  int32_t trackOrigin[2] = {0, 0};
  double thumbSize[2] = {0.0, 0.0};
  double travel = 0.0;
  int32_t pitPos[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  int32_t pitRegions[3] = {0, 0, 0};
  CImageDrawList pitImages[3];
  CImageDrawList shadowImage;
  CImageDrawList thumbImage;
  CImageDrawList thumbDragImage;
  CTarget<CGlobalSettings*> globalSettings;
  bool isHover = false;
  bool isShadowHidden = false;
  bool isVertical = false;
  CTarget<CMultiChangeDisplay*> multiChangeDisplay;
  double value = 0.0;
  CUIParamController* controller = nullptr;

private:
  // Along the axis: the thumb centre for the shown value.
  void placeThumb();
  void measureThumb();
  void selectColor(const char* name, const char* state);
};

}  // namespace zun
