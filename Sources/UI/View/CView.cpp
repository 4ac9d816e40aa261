#include "CView.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CColorLookup.h"
#include "CImageSetObject.h"
#include "CSectorMap.h"
#include "CViewColorTable.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CView";

CError* viewLocated(CError* e, int line, const CString& context) {
  return CError::make(e, CString(kPath), line, context, CString::empty());
}

CError* viewFail(int line, const CString& context, const char* message) {
  return CError::make(nullptr, CString(kPath), line, context, CString(message));
}

bool viewDiffers(double a, double b) {
  return std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

bool viewDiffers(const CViewRect& a, const CViewRect& b) {
  return viewDiffers(a.x, b.x) || viewDiffers(a.y, b.y) || viewDiffers(a.width, b.width) ||
         viewDiffers(a.height, b.height);
}

}  // namespace

CObject* CView::create() {
  return poolNew<CView>();
}

void CView::registerHandlers(CClassInfo* info) {
  CViewBaseCtlEvents::registerHandlers(info);
  CClassRegistration<CView, kPath> r(info);
  r.setter<&CView::attrColor>("color");
  r.setter<&CView::attrDebugArea>("debug-area");
  r.setter<&CView::attrImageSet>("image-set");
  r.setter<&CView::attrImageSetRange>("image-set-range");
  r.setter<&CView::attrIsGradientAnimated>("is-gradient-animated");
  r.handler<&CView::onCloseWindow>("close-window");
  r.dataHandler<&CView::onDropFiles, CRegErrors::kPassed>("drop-files");
  r.handler<&CView::onDynamicPaletteUpdated>("dynamic-palette-updated");
  r.handler<&CView::onGradientTimer>("gradient-timer");
  r.handler<&CView::onMinimizeWindow>("minimize-window");
  r.handler<&CView::onRequestViewAreaUpdates>("request-view-area-updates");
  r.handler<&CView::onPopupClosed>("popup-closed");
  r.dataHandler<&CView::onPopupCreated>("popup-created");
  r.dataHandler<&CView::onPopupToggle>("popup-toggle");
  r.dataHandler<&CView::onPopupResult>("popup-result");
  r.dataHandler<&CView::onPreCloseWindow>("pre-close-window");
}

CView::~CView() {
  for (int32_t i = regions.count() - 1; i >= 0; --i) poolDelete(regions[i]);
  poolDelete(sectorMap);
  if (!colorTableShared) poolDelete(colorTable);
}

int32_t CView::toPixel(double edge) {
  const double fine = std::round(edge * 128.0) / 128.0;
  const double whole = std::round(fine);
  return whole >= 2147483647.0 ? INT32_MAX : whole <= -2147483648.0 ? INT32_MIN : int32_t(whole);
}

CRect32 CView::rectToPixels(const CViewRect& r) {
  const int32_t x0 = toPixel(r.x), y0 = toPixel(r.y);
  const int32_t x1 = toPixel(r.x + r.width), y1 = toPixel(r.y + r.height);
  return CRect32{x0, y0, int32_t(int64_t(x1) - x0), int32_t(int64_t(y1) - y0)};
}

CRect32 CView::intersect(const CRect32& a, const CRect32& b) {
  const int64_t x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const int64_t right = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t bottom = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  if (right <= x || bottom <= y) return CRect32{a.x, a.y, 0, 0};
  return CRect32{int32_t(x), int32_t(y), int32_t(right - x), int32_t(bottom - y)};
}

void CView::parseColorSlots(const CString& text, CStringList& out) {
  out.clear();
  CStringList pieces;
  text.split(pieces, '|', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i)
    out.add(*pieces[i] == CString(".") ? CString::empty() : *pieces[i]);
}

double CView::gradientPhaseAt(double elapsed) {
  return 0.5 + 0.5 * std::sin(elapsed * 6.366197723675814 - 1.5707963267948966);
}

CError* CView::init() {
  if (CError* e = CViewBaseCtlEvents::init()) return viewLocated(e, __LINE__, getFullName());
  const bool isRoot = parentView == nullptr;
  if (isRoot) {
    poolDelete(sectorMap);
    sectorMap = poolNew<CSectorMap>();
  }
  if (CError* e = findObjectChecked(&sharedData, CString("ui.window-shared-data")))
    return viewLocated(e, __LINE__, getFullName());
  autoRatioX = getAttrBool("is-auto-ratio-x");
  autoRatioY = getAttrBool("is-auto-ratio-y");
  debugArea = false;
  if (!colorTableShared) poolDelete(colorTable);
  colorTable = nullptr;
  colorTableShared = false;
  const CString& shared = getAttrString("shared-color");
  if (!isRoot && !shared.isEmpty()) {
    auto* owner = dynamic_cast<CView*>(findObject(shared));
    if (!owner || !owner->colorTable)
      return viewFail(__LINE__, getFullName(),
                      "@zunstr_CView_init_NoSharedColor Unable to find shared color.");
    colorTable = owner->colorTable;
    colorTableShared = true;
  } else {
    colorTable = poolNew<CViewColorTable>(getFullName());
  }
  const CString& disabledColor = getAttrString("disabled-color");
  if (!disabledColor.isEmpty()) colorTable->setDisabledNames(disabledColor);
  rootCView = dynamic_cast<CView*>(rootView);
  if (!rootCView)
    return viewFail(__LINE__, getFullName(),
                    "@zunstr_CView_init_NoRootView Unable to find root view.");
  if (!isRoot) {
    parentCView = dynamic_cast<CView*>(getParent());
    if (!parentCView)
      return viewFail(__LINE__, getFullName(),
                      "@zunstr_CView_init_NoSectorMap Unable to find sector map.");
  } else {
    CColorLookup* palette = nullptr;
    if (CError* e = findObjectChecked(&palette, CString("ui.palette")))
      return viewLocated(e, __LINE__, getFullName());
    colorTable->setPalette(palette);
    listenObject(dynamic_cast<CObject*>(palette)->getFullName(), CString("dynamic-palette-updated"),
                 CString("dynamic-palette-updated"));
    windowDraggable = getAttrBool("is-window-draggable");
    parentCView = nullptr;
  }
  addRegion();
  addRegion();
  if (colorTableShared) return nullptr;
  colorTable->rootColors = rootCView->colorTable;
  colorTable->setMainColorName(CString("Panel"));
  colorTable->selectState(stateData ? stateData->initial.colorState : CString::empty());
  CStringList slots;
  parseColorSlots(getAttrString("color-slots"), slots);
  colorTable->setSlotNames(slots);
  return nullptr;
}

CError* CView::initAttrs() {
  if (CError* e = CObject::initAttrs()) return viewLocated(e, __LINE__, getFullName());
  if (CError* e = updateCompactSize()) return viewLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CView::initChilds() {
  if (CError* e = CViewBaseCtlEvents::initChilds()) return viewLocated(e, __LINE__, getFullName());
  if (!parentView) {
    if (CError* e = ensureLayout()) return viewLocated(e, __LINE__, getFullName());
    if (CWindowRenderer* window = getWindow()) {
      if (CError* e = window->runEvent(CString("content-ready")))
        return viewLocated(e, __LINE__, getFullName());
    }
  }
  if (CError* e = sendEvent(CString("view-ready"), false))
    return viewLocated(e, __LINE__, getFullName());
  return nullptr;
}

void CView::detach() {
  if (!colorTableShared) poolDelete(colorTable);
  colorTable = nullptr;
  if (area && rootCView && rootCView->sectorMap) rootCView->sectorMap->removeView(this, area->clipRect);
  CObject::detach();
}

CWindowRenderer* CView::getWindow() {
  return dynamic_cast<CWindowRenderer*>(findWindowObject());
}

CSectorMap* CView::getSectorMap() const {
  return rootCView ? rootCView->sectorMap : nullptr;
}

double CView::getCurrentTime() {
  return sharedData ? sharedData->frameTime : 0.0;
}

CError* CView::onViewShown(const CViewRect&, CViewBasePlacement* view) {
  if (sectorMap) sectorMap->onViewShown(lastTotal, view);
  return nullptr;
}

// A view shown under a still pointer takes the hover at once, without waiting for a move.
CError* CView::updateMouseHover() {
  if (CError* e = ensureLayout()) return e;
  if (!sharedData) return nullptr;
  if (sharedData->findViewAt(getWindow(), 0, false) != this) return nullptr;
  if (CError* e = sharedData->updateTopHover(this)) return viewLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CView::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CViewBasePlacement::handleViewAreaUpdate(total, clip))
    return viewLocated(e, __LINE__, getFullName());
  CViewRegion* r0 = regions[0];
  CViewRegion* r1 = regions[1];
  r0->rect = r0->clippedRect = rectToPixels(clip);
  r1->rect = rectToPixels(total);
  r1->clippedRect = intersect(r1->rect, r0->clippedRect);
  r1->hasOpaqueRect = 0;
  if (area && area->hasOpaqueBorder) {
    CViewRect opaque = total;
    area->applyOpaqueBorder(opaque);
    if (opaque.width >= 1e-5 && opaque.height >= 1e-5) {
      const double x = std::max(opaque.x, clip.x), y = std::max(opaque.y, clip.y);
      const double w = std::min(opaque.x + opaque.width, clip.x + clip.width) - x;
      const double h = std::min(opaque.y + opaque.height, clip.y + clip.height) - y;
      if (w >= 1e-5 && h >= 1e-5) {
        r1->opaqueRect = CRect32{int32_t(std::floor(x)), int32_t(std::floor(y)),
                                 int32_t(std::ceil(w)), int32_t(std::ceil(h))};
        r1->hasOpaqueRect = 1;
      }
    }
  }
  for (int32_t i = 2; i < regions.count(); ++i)
    regions[i]->clippedRect = intersect(regions[i]->rect, regions[i]->parent->clippedRect);
  if (CSectorMap* map = getSectorMap()) map->updateViewArea(this, lastClip, clip);
  const bool changed = viewDiffers(lastTotal, total) || viewDiffers(lastClip, clip);
  lastTotal = total;
  lastClip = clip;
  if (!parentView) {
    if (CWindowRenderer* window = getWindow()) {
      if (CError* e = window->runEvent(CString("update-window-bounds")))
        return viewLocated(e, __LINE__, getFullName());
    }
  }
  if (changed && sendViewAreaUpdates) {
    if (CError* e = sendEvent(CString("view-area-update"), false))
      return viewLocated(e, __LINE__, getFullName());
  }
  if (!scrollable) return nullptr;
  if (CError* e = applyAutoRatio(false)) return viewLocated(e, __LINE__, getFullName());
  if (CError* e = applyAutoRatio(true)) return viewLocated(e, __LINE__, getFullName());
  if (CError* e = sendEvent(CString("update-scroller"), false))
    return viewLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CView::applyAutoRatio(bool vertical) {
  if (!(vertical ? autoRatioY : autoRatioX) || !area) return nullptr;
  const double extent = vertical ? area->clipRect.height : area->clipRect.width;
  const double compact = area->var(vertical ? CViewArea::kCompactHeight : CViewArea::kCompactWidth);
  double r = compact >= 1.0 ? extent / compact : 1.0;
  r = std::clamp(std::isfinite(r) ? r : 1.0, 0.0, 1.0);
  if (r > 0.99) r = 1.0;
  if (CError* e = setAttrDouble(CString(vertical ? "ratio-y" : "ratio-x"), r, true)) return e;
  const CString offsetName(vertical ? "offset-y" : "offset-x");
  if (getAttrString(offsetName).isEmpty()) return nullptr;
  CAttrValue* offset = &attributes().find(offsetName)->value;
  if (offset->getDouble() > 1.0 - r) return setAttrDouble(offsetName, 1.0 - r, true);
  return nullptr;
}

CError* CView::attrDebugArea(CAttrValue& value) {
  const bool on = value.getBool();
  if (on != debugArea) {
    debugArea = on;
    invalidate();
  }
  return nullptr;
}

CError* CView::attrColor(CAttrValue& value) {
  if (colorTableShared || !colorTable) return nullptr;
  colorTable->setMainColorName(value.getString());
  invalidate();
  return nullptr;
}

CError* CView::attrImageSet(CAttrValue& value) {
  imageSet = nullptr;
  invalidate();
  if (value.getString().isEmpty()) return nullptr;
  CImageSetObject* object = nullptr;
  if (CError* e = findObjectByAttr(&object, CString("image-set"), true)) return e;
  imageSet = object ? object->getImageSet() : nullptr;
  return nullptr;
}

CError* CView::onDynamicPaletteUpdated() {
  if (colorTable) colorTable->markDirty();
  invalidate();
  return nullptr;
}

CError* CView::attrImageSetRange(CAttrValue&) {
  invalidate();
  return nullptr;
}

CError* CView::attrIsGradientAnimated(CAttrValue& value) {
  const bool on = value.getBool();
  if (on && !gradientAnimated) {
    gradientStart = getCurrentTime();
    listenToFrames(kFramesForGradient);
  }
  gradientAnimated = on;
  for (CObject* child : getChildren()) {
    if (!dynamic_cast<CView*>(child)) continue;
    if (CError* e = child->setAttr(CString("is-gradient-animated"), CString(on ? "true" : "false"),
                                   true))
      return viewLocated(e, __LINE__, getFullName());
  }
  return nullptr;
}

CError* CView::onFrame() {
  if (CError* e = CViewBase::onFrame()) return e;
  return (frameReasons & kFramesForGradient) ? onGradientTimer() : nullptr;
}

CError* CView::onGradientTimer() {
  if (gradientAnimated) {
    const double phase = gradientPhaseAt(getCurrentTime() - gradientStart);
    if (colorTable && viewDiffers(phase, colorTable->gradientPhase))
      colorTable->setGradientPhase(phase);
  } else {
    if (colorTable && colorTable->gradientPhase != 0.0) colorTable->setGradientPhase(0.0);
    stopListeningToFrames(kFramesForGradient);
  }
  invalidate();
  return nullptr;
}

CError* CView::onCloseWindow() {
  CWindowRenderer* window = getWindow();
  return window ? window->runEvent(CString("close-window")) : nullptr;
}

CError* CView::onMinimizeWindow() {
  CWindowRenderer* window = getWindow();
  return window ? window->runEvent(CString("minimize-window")) : nullptr;
}

CError* CView::onDropFiles(CAttrMap&) {
  return nullptr;
}

CError* CView::onRequestViewAreaUpdates() {
  sendViewAreaUpdates = true;
  return nullptr;
}

}  // namespace zun
