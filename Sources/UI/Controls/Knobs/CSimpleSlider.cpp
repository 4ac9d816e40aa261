#include "CSimpleSlider.h"

#include "private/KnobCommon.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CGlobalSettings.h"
#include "CImage.h"
#include "CImageLayerData.h"
#include "CImageSet.h"
#include "CMultiChangeDisplay.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CViewArea.h"
#include "CViewAreaScale.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CSimpleSlider";
constexpr const char* kHeader = "Sources/UI/Controls/CSimpleSlider";

enum : int32_t { kThumb = 0, kThumbDragged = 1, kPitStart = 2, kPitMiddle = 3, kPitEnd = 4, kShadow = 5 };

}  // namespace

CSimpleSlider::~CSimpleSlider() {
  globalSettings.unlistenAll();
  multiChangeDisplay.unlistenAll();
}

CObject* CSimpleSlider::create() {
  return poolNew<CSimpleSlider>();
}

void CSimpleSlider::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CSimpleSlider, kHeader> r(info);
  r.setter<&CSimpleSlider::attrUiStyleShadowHidden>("ui-style-shadow-hidden");
}

CError* CSimpleSlider::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  globalSettings.init(this, CString("ui.global-settings"), CString(), nullptr, CString());
  isHover = false;
  isShadowHidden = false;
  isVertical = getAttrBool("is-vertical");
  value = 0.0;
  for (int32_t& region : pitRegions) region = addRegion();
  return nullptr;
}

CError* CSimpleSlider::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked(&controller, CString(".ui-param-controller")))
    return ZUN_LOCATION(kPath, e, getFullName());
  multiChangeDisplay.init(this, CString(), CString(), nullptr, CString("multichange-display"));
  return nullptr;
}

// --- Layout and drawing ----------------------------------------------------------------------

CError* CSimpleSlider::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  measureThumb();
  const int32_t along = isVertical ? 1 : 0, across = 1 - along;
  const double length = isVertical ? total.height : total.width;
  const double breadth = isVertical ? total.width : total.height;
  travel = length - thumbSize[along];
  getAlignedImageCoords(kThumb, true, -1, -1, 1, trackOrigin);
  thumbPos[0] = trackOrigin[0];
  thumbPos[1] = trackOrigin[1];
  thumbPos[across] += knob::roundInt(breadth / 2.0);

  double startSize[2] = {0.0, 0.0}, endSize[2] = {0.0, 0.0};
  getImageSize(kPitStart, true, startSize[0], startSize[1], true);
  getImageSize(kPitEnd, true, endSize[0], endSize[1], true);
  const double s0 = startSize[along], s2 = endSize[along];
  const double spans[3][2] = {{0.0, s0}, {s0, length - s2}, {length - s2, length}};
  for (int32_t i = 0; i < 3; ++i) {
    const double from = spans[i][0], to = spans[i][1];
    if (isVertical)
      setRegionRect(pitRegions[i], 0.0, from, breadth, to - from);
    else
      setRegionRect(pitRegions[i], from, 0.0, to - from, breadth);
    pitPos[i][0] = thumbPos[0];
    pitPos[i][1] = thumbPos[1];
  }
  pitPos[0][along] += knob::roundInt(s0 / 2.0);
  pitPos[2][along] += knob::roundInt(length - s2 / 2.0);
  placeThumb();
  return nullptr;
}

void CSimpleSlider::placeThumb() {
  const int32_t along = isVertical ? 1 : 0;
  thumbPos[along] = trackOrigin[along] + knob::roundInt(thumbSize[along] / 2.0 + value * travel);
}

// The thumb's size as it draws: its first layer's scaled size. An image drawn around its
// anchor (its layer at a negative offset) measures only the part after the anchor by the
// image's size, which would leave the travel too long and the thumb cut at both ends.
void CSimpleSlider::measureThumb() {
  getImageSize(kThumb, true, thumbSize[0], thumbSize[1], true);
  const int32_t n = resolveImage(kThumb, true);
  if (n < 0 || !imageSet->getImage(n) || imageSet->getImage(n)->layers.count() == 0) return;
  int32_t w = 0, h = 0, x = 0, y = 0;
  double phaseX = 0.0, phaseY = 0.0, step = 1.0;
  imageSet->getImage(n)->layers[0]->calcScaledGeometry(w, h, x, y, phaseX, phaseY, step, windowScale());
  thumbSize[0] = w;
  thumbSize[1] = h;
}

void CSimpleSlider::selectColor(const char* name, const char* state) {
  if (!colorTable) return;
  colorTable->setMainColorName(CString(name));
  colorTable->selectState(CString(state));
}

bool CSimpleSlider::prepare() {
  placeThumb();
  selectColor("CSSliderBarPit", "");
  for (int32_t i = 0; i < 3; ++i) prepareImage(pitImages[i], kPitStart + i, true, 0, nullptr, 1.0);
  if (!isShadowHidden) {
    selectColor("Shadow", "");
    prepareImage(shadowImage, kShadow, true, 0, nullptr, 1.0);
  }
  selectColor("CSSliderBar", isHover ? "Hover" : "");
  prepareImage(thumbImage, kThumb, true, 0, nullptr, 1.0);
  prepareImage(thumbDragImage, kThumbDragged, true, 0, nullptr, 1.0);
  return true;
}

void CSimpleSlider::draw(CRenderSector& sector) {
  for (int32_t i = 0; i < 3; ++i)
    drawImage(sector, pitImages[i], pitPos[i][0], pitPos[i][1], pitRegions[i], false, false);
  const bool dragging = controller && controller->isDragging();
  if (!isShadowHidden && !dragging) drawImage(sector, shadowImage, thumbPos[0], thumbPos[1], 1, false, false);
  drawImage(sector, dragging ? thumbDragImage : thumbImage, thumbPos[0], thumbPos[1], 1, false, false);
}

CError* CSimpleSlider::updateCompactSize() {
  double w = 0.0, h = 0.0;
  getImageSize(kThumb, true, w, h, true);
  const double s = windowScale();
  w /= s;
  h /= s;
  if (CError* e = setAttrDouble(CString("compact-width"), w, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttrDouble(CString("compact-height"), h, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- The thumb ---------------------------------------------------------------------------------

double CSimpleSlider::thumbX() const {
  return thumbPos[0] - (area ? area->totalRect.x : 0.0);
}

double CSimpleSlider::thumbY() const {
  return thumbPos[1] - (area ? area->totalRect.y : 0.0);
}

bool CSimpleSlider::isOnThumb(double x, double y) const {
  const double halfW = 0.4 * thumbSize[0], halfH = 0.4 * thumbSize[1];
  const double cx = thumbX(), cy = thumbY();
  return x >= cx - halfW && x <= cx + halfW && y >= cy - halfH && y <= cy + halfH;
}

// --- Mouse ---------------------------------------------------------------------------------------

CError* CSimpleSlider::onMouseMove(CAttrMap& data) {
  placeThumb();
  const bool hover = isOnThumb(textcontrol::number(data, "x"), textcontrol::number(data, "y"));
  if (hover != isHover) {
    isHover = hover;
    invalidate();
  }
  if (controller) controller->drag(textcontrol::flag(data, "is-shift"), false, true);
  if (CMultiChangeDisplay* display = multiChangeDisplay.resolve())
    if (CError* e = display->updateItems()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSimpleSlider::onMousePress(CAttrMap& data) {
  const bool doubleClick = textcontrol::flag(data, "is-double-click");
  const double x = textcontrol::number(data, "x"), y = textcontrol::number(data, "y");
  bool allGroups = textcontrol::flag(data, "is-alt");
  if (allGroups && controller) {
    CUIParam* p = controller->uiParam();
    CParamBridge* bridge = p ? p->bridge() : nullptr;
    // A global parameter has one value for all groups: nothing to spread.
    if (p && p->updateActiveState() && bridge && bridge->isSingleGroup()) allGroups = false;
  }
  placeThumb();
  if (!controller || !isOnThumb(x, y)) return nullptr;
  if (doubleClick) {
    controller->resetToDefault(0, 1);
    return nullptr;
  }
  grabOffset[0] = x - thumbX();
  grabOffset[1] = y - thumbY();
  controller->beginDrag(CUIParamController::kShift, 0, 1, nullptr, false, false);
  double inverseRatio = 1.0;
  const CView* root = rootCView ? rootCView : this;
  if (const CViewArea* a = root->getArea())
    if (a->scaleRecord) inverseRatio = a->scaleRecord->inversePixelRatio;
  CGlobalSettings* settings = globalSettings.resolve();
  controller->setDragScale(2.0 * (settings ? settings->dragFactor : 0.0) * inverseRatio);
  if (CMultiChangeDisplay* display = multiChangeDisplay.resolve())
    if (CError* e = display->show(allGroups)) return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  return nullptr;
}

CError* CSimpleSlider::onMouseRelease(CAttrMap&) {
  if (!controller || !controller->dragInfo().isRunning()) return nullptr;
  controller->endDrag();
  if (CMultiChangeDisplay* display = multiChangeDisplay.resolve())
    if (CError* e = display->show(false)) return ZUN_LOCATION(kPath, e, getFullName());
  placeThumb();
  const double x = thumbX() + grabOffset[0], y = thumbY() + grabOffset[1];
  moveMouseCursorLocal(x, y);
  isHover = isOnThumb(x, y);
  invalidate();
  return nullptr;
}

CError* CSimpleSlider::onMouseWheel(CAttrMap& data) {
  if (controller) controller->onWheel(0, 1, textcontrol::flag(data, "is-shift"), textcontrol::number(data, "delta"));
  return nullptr;
}

CError* CSimpleSlider::onMouseExit() {
  if (isHover) {
    isHover = false;
    invalidate();
  }
  return nullptr;
}

// --- The parameter -------------------------------------------------------------------------------

CError* CSimpleSlider::onUIParamChange(CUIParam* param, int32_t, int32_t) {
  if (!param) return nullptr;
  const double v = param->getNormalizedValue(0, -1).v[0];
  if (std::fabs(v - value) > (std::fabs(v) + std::fabs(value)) * 2.2204461e-16) {
    value = v;
    invalidate();
  }
  return nullptr;
}

void CSimpleSlider::onUIParamActivate(CUIParam*) {
  knob::drop(setDisabled(getAttrBool("is-disabled")));
}

void CSimpleSlider::onUIParamDeactivate(CUIParam*) {
  knob::drop(setDisabled(true));
}

CError* CSimpleSlider::attrUiStyleShadowHidden(CAttrValue& value) {
  isShadowHidden = value.getBool();
  invalidate();
  return nullptr;
}

}  // namespace zun
