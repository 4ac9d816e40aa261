#include "CColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CButton.h"
#include "CClassRegistration.h"
#include "CColor.h"
#include "CColorFill.h"
#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CHIDInfo.h"
#include "CLog.h"
#include "CPicture.h"
#include "CReadOut.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CColorPicker";
constexpr const char* kHeader = "Sources/UI/Controls/CColorPicker";

double clamp01(double v) {
  return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

// The pointer in window pixels relative to a view's total rectangle (outside it too).
bool pointerOver(CView* view, double& x, double& y, bool& inside) {
  // The pointer is kept in screen points: the view's window places it in window pixels.
  if (!view || !view->getWindow() || !view->getArea()) return false;
  view->getMousePosition(x, y, false, true);
  inside = x >= 0 && y >= 0 && x < view->lastTotal.width && y < view->lastTotal.height;
  return true;
}

}  // namespace

CColorPicker::~CColorPicker() = default;

CObject* CColorPicker::create() {
  return poolNew<CColorPicker>();
}

void CColorPicker::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CColorPicker, kHeader> r(info);
  r.handler<&CColorPicker::onBrightnessUpdate>("brightness-update");
  r.handler<&CColorPicker::onColorReadoutChanged>("color-readout-changed");
  r.handler<&CColorPicker::onColorIndexUpdate>("color-index-update");
  r.handler<&CColorPicker::onContrastUpdate>("contrast-update");
  r.handler<&CColorPicker::onEnabledUpdate>("enabled-update");
  r.handler<&CColorPicker::onOpacityUpdate>("opacity-update");
  r.handler<&CColorPicker::onPaletteUpdatedFromParam>("palette-updated-from-param");
  r.handler<&CColorPicker::onUpdateTimer>("update-timer");
}

CError* CColorPicker::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  isUpdatingTone = isDraggingGrad = isDraggingSpec = false;
  pendingBrightness = pendingContrast = pendingEnabled = pendingOpacity = pendingTone = true;
  return nullptr;
}

CError* CColorPicker::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  auto bind = [this](auto& target, const char* attr) {
    target.init(this, CString(), CString(), nullptr, CString(attr));
    target.reportMissing = true;
  };
  bind(colorFill, "color-fill");
  bind(colorList, "color-list");
  bind(colorListObject, "color-list-object");
  bind(colorReadout, "color-readout");
  bind(grad, "grad");
  bind(gradSelector, "grad-selector");
  bind(spec, "spec");
  bind(specSelector, "spec-selector");
  bind(updateTimer, "update-timer");
  bind(brightnessParam, "brightness-param");
  bind(contrastParam, "contrast-param");
  bind(enabledCheckbox, "enabled-checkbox");
  bind(opacityParam, "opacity-param");
  bind(editGroupBrightness, "edit-group-brightness");
  bind(editGroupContrast, "edit-group-contrast");
  bind(editGroupEnabled, "edit-group-enabled");
  bind(editGroupOpacity, "edit-group-opacity");
  bind(editGroupTone, "edit-group-tone");
  setGradPosition(0.0, 0.0);
  setSpecPosition(0.0, 0.0);
  colorListObject.listen(CString("selected-paragraph-changed"), CString("color-index-update"));
  brightnessParam.listen(CString("value-changed"), CString("brightness-update"));
  colorReadout.listen(CString("text-changed"), CString("color-readout-changed"));
  contrastParam.listen(CString("value-changed"), CString("contrast-update"));
  enabledCheckbox.listen(CString("state-changed"), CString("enabled-update"));
  opacityParam.listen(CString("value-changed"), CString("opacity-update"));
  updateTimer.listen(CString("tick"), CString("update-timer"));
  if (CError* e = onColorIndexUpdate()) return ZUN_LOCATION(kPath, e, getFullName());
  listenObject(CString("ui.palette"), CString("palette-updated-from-param"), CString("palette-updated-from-param"));
  return nullptr;
}

// --- Loading a colour -------------------------------------------------------------------------

CError* CColorPicker::onColorIndexUpdate() {
  return updateFromPalette();
}

CError* CColorPicker::onPaletteUpdatedFromParam() {
  return updateFromPalette();
}

CError* CColorPicker::updateFromPalette() {
  CString item;
  CTextView* listView = colorListObject.resolve();
  CValueList* list = colorList.resolve();
  const int32_t index = listView && listView->getWrapper() ? listView->getWrapper()->selectedParagraph : -1;
  if (list && index >= 0 && index < list->items().count()) item = list->items().at(index);
  CStringList pieces;
  item.split(pieces, ';', false, true);
  if (pieces.count() != 2) return nullptr;
  selectedColor.init(this, CString("ui.palette.") + pieces.at(1), CString(), nullptr, CString());
  selectedColor.reportMissing = true;
  CDynamicColor* color = selectedColor.resolve();
  if (!color) return nullptr;

  auto failed = [this](CError* e) { return ZUN_LOCATION(kPath, e, getFullName()); };
  if (CReadOut* readout = colorReadout.resolve()) {
    if (CError* e = readout->setAttrLiteral(CString("title"), color->getAttrString("tone"), true)) return failed(e);
  }
  const double b = color->getAttrDouble("brightness");
  const double bmin = color->editableBrightnessMin, bmax = color->editableBrightnessMax;
  // An empty editable range shows the slider at 0 (and writes bmin back).
  const double shown = bmax != bmin ? clamp01((b - bmin) / (bmax - bmin)) : 0.0;
  if (CUIParam* p = brightnessParam.resolve()) {
    if (CError* e = p->setAttrDouble(CString("shared-attribute-value"), shown, true)) return failed(e);
  }
  if (CButton* box = enabledCheckbox.resolve()) {
    if (CError* e = box->setAttrInt(CString("is-active"), color->isEnabled ? 1 : 0, true)) return failed(e);
    if (CObject* parent = box->getParent()) {
      if (CError* e = parent->setAttrInt(CString("checked"), color->isEnabled ? 1 : 0, true)) return failed(e);
    }
  }
  if (CUIParam* p = contrastParam.resolve()) {
    if (CError* e = p->setAttrDouble(CString("shared-attribute-value"), 1.0 - color->getAttrDouble("contrast"), true))
      return failed(e);
  }
  if (CUIParam* p = opacityParam.resolve()) {
    if (CError* e = p->setAttrDouble(CString("shared-attribute-value"), color->getAttrDouble("opacity"), true))
      return failed(e);
  }
  const bool t = color->isToneEditable;
  for (CTarget<CPicture*>* picture : {&grad, &spec})
    if (CPicture* v = picture->resolve()) {
      if (CError* e = v->setAttrInt(CString("opacity"), t ? 1 : 0, true)) return failed(e);
    }
  for (CTarget<CPicture*>* marker : {&gradSelector, &specSelector})
    if (CPicture* v = marker->resolve()) {
      if (CError* e = v->setAttrInt(CString("is-hidden"), t ? 0 : 1, true)) return failed(e);
    }
  const struct {
    CTarget<CView*>* group;
    bool shown;
  } groups[] = {{&editGroupBrightness, color->isBrightnessEditable},
                {&editGroupContrast, color->isContrastEditable},
                {&editGroupEnabled, color->isBrightnessEditable},
                {&editGroupOpacity, color->isOpacityEditable},
                {&editGroupTone, t}};
  for (const auto& g : groups)
    if (CView* v = g.group->resolve()) {
      if (CError* e = v->setAttrInt(CString("opacity"), g.shown ? 1 : 0, true)) return failed(e);
    }
  const bool e = color->isEnabledEditable;
  if (CView* v = editGroupBrightness.resolve()) {
    if (CError* err = v->setAttrInt(CString("is-hidden"), e ? 1 : 0, true)) return failed(err);
  }
  if (CView* v = editGroupEnabled.resolve()) {
    if (CError* err = v->setAttrInt(CString("is-hidden"), e ? 0 : 1, true)) return failed(err);
  }
  syncSelectorsFromReadout();
  pendingContrast = pendingOpacity = pendingTone = false;
  return nullptr;
}

// --- Edits ------------------------------------------------------------------------------------

CError* CColorPicker::onBrightnessUpdate() {
  pendingBrightness = true;
  return nullptr;
}

CError* CColorPicker::onContrastUpdate() {
  pendingContrast = true;
  return nullptr;
}

CError* CColorPicker::onEnabledUpdate() {
  pendingEnabled = true;
  return nullptr;
}

CError* CColorPicker::onOpacityUpdate() {
  pendingOpacity = true;
  return nullptr;
}

CError* CColorPicker::onColorReadoutChanged() {
  CDynamicColor* color = selectedColor.resolve();
  CReadOut* readout = colorReadout.resolve();
  if (!color || !readout || !color->isToneEditable) return nullptr;
  if (CError* e = color->setAttrLiteral(CString("tone"), readout->getAttrString("title"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CDynamicColor* CColorPicker::colorOrLog() {
  CDynamicColor* color = selectedColor.resolve();
  if (!color) CConsole::printNamed("target null", getFullName());
  return color;
}

CError* CColorPicker::onUpdateTimer() {
  return applyPending();
}

CError* CColorPicker::applyPending() {
  auto failed = [this](CError* e) { return ZUN_LOCATION(kPath, e, getFullName()); };
  if (pendingTone) {
    CDynamicColor* color = colorOrLog();
    if (!color) return nullptr;
    if (CError* e = updateHexReadout()) return failed(e);
    CReadOut* readout = colorReadout.resolve();
    if (color->isToneEditable && readout) {
      isUpdatingTone = true;
      CError* e = color->setAttrLiteral(CString("tone"), readout->getAttrString("title"), true);
      isUpdatingTone = false;
      if (e) return failed(e);
    }
  }
  if (pendingBrightness) {
    pendingBrightness = false;
    CDynamicColor* color = colorOrLog();
    if (!color) return nullptr;
    CUIParam* p = brightnessParam.resolve();
    if (color->isBrightnessEditable && !color->isEnabledEditable && p) {
      const double v = p->getAttrDouble("shared-attribute-value");
      const double bmin = color->editableBrightnessMin, bmax = color->editableBrightnessMax;
      const int32_t written = int32_t(CColor::roundHalfAway(v * (bmax - bmin) + bmin));
      if (CError* e = color->setAttrInt(CString("brightness"), written, true)) return failed(e);
    }
  }
  if (pendingContrast) {
    pendingContrast = false;
    CDynamicColor* color = colorOrLog();
    if (!color) return nullptr;
    CUIParam* p = contrastParam.resolve();
    if (color->isContrastEditable && p) {
      if (CError* e = color->setAttrDouble(CString("contrast"), 1.0 - p->getAttrDouble("shared-attribute-value"), true))
        return failed(e);
    }
  }
  if (pendingEnabled) {
    pendingEnabled = false;
    CDynamicColor* color = colorOrLog();
    if (!color) return nullptr;
    CButton* box = enabledCheckbox.resolve();
    if (color->isBrightnessEditable && color->isEnabledEditable && box) {
      const double b = color->getAttrDouble(box->isActive() ? "editable-brightness-max" : "editable-brightness-min");
      if (CError* e = color->setAttrDouble(CString("brightness"), b, true)) return failed(e);
    }
  }
  if (pendingOpacity) {
    pendingOpacity = false;
    CDynamicColor* color = colorOrLog();
    if (!color) return nullptr;
    CUIParam* p = opacityParam.resolve();
    if (color->isOpacityEditable && p) {
      if (CError* e = color->setAttrDouble(CString("opacity"), p->getAttrDouble("shared-attribute-value"), true))
        return failed(e);
    }
  }
  return nullptr;
}

// --- The tone field ---------------------------------------------------------------------------

void CColorPicker::setGradPosition(double x, double y) {
  const double s = windowScale();
  gradX = clamp01(x / (256.0 * s));
  gradY = 1.0 - clamp01(y / (256.0 * s));
  if (CPicture* marker = gradSelector.resolve()) {
    if (CViewArea* a = marker->getArea()) {
      a->setOuterBorderLeft((256.0 * gradX - 15.0) * s);
      a->setOuterBorderTop((256.0 * (1.0 - gradY) - 15.0) * s);
    }
  }
}

void CColorPicker::setSpecPosition(double, double y) {
  const double s = windowScale();
  hue = 1.0 - clamp01(y / (256.0 * s));
  CColor::hueToRGB(hueColor, hue);
  if (CColorFill* fill = colorFill.resolve()) {
    CColor::buildShadeRamp(fill->ownRamp(), int32_t(CColor::roundHalfAway(255.0 * hueColor[0])),
                           int32_t(CColor::roundHalfAway(255.0 * hueColor[1])),
                           int32_t(CColor::roundHalfAway(255.0 * hueColor[2])), 0.5, 1.0, 0.0);
    fill->invalidate();
  }
  if (CPicture* marker = specSelector.resolve()) {
    if (CViewArea* a = marker->getArea()) a->setOuterBorderTop(-256.0 * hue * s);
  }
}

int32_t CColorPicker::markerColor() const {
  int32_t rgb = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const double c = hueColor[i];
    const int32_t byte = int32_t(CColor::roundHalfAway(255.0 * gradY * clamp01(c + (1.0 - c) * (1.0 - gradX))));
    rgb = (rgb << 8) | byte;
  }
  return rgb;
}

CError* CColorPicker::updateHexReadout() {
  CDynamicColor* color = selectedColor.resolve();
  CReadOut* readout = colorReadout.resolve();
  if (!color || !color->isToneEditable || !readout) return nullptr;
  const int32_t rgb = markerColor();
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  if (CError* e = readout->setAttrLiteral(CString("title"), CString(hex), true)) return ZUN_LOCATION(kPath, e, getFullName());
  pendingTone = false;
  return nullptr;
}

void CColorPicker::syncSelectorsFromReadout() {
  CReadOut* readout = colorReadout.resolve();
  if (isUpdatingTone || !readout) return;
  const int32_t rgb = hexTextToColor(readout->getAttrString("title"));
  if (rgb < 0) return;
  double h = 0.0, sat = 0.0, val = 0.0;
  CColor::rgbToHSV(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, h, sat, val);
  const double s = windowScale();
  setSpecPosition(0.0, (1.0 - h) * 256.0 * s);
  setGradPosition(sat * 256.0 * s, (1.0 - val) * 256.0 * s);
}

// --- Mouse ------------------------------------------------------------------------------------

bool CColorPicker::pressGrad(double x, double y) {
  CDynamicColor* color = selectedColor.resolve();
  if (!color || !color->isToneEditable) return false;
  isDraggingGrad = true;
  setGradPosition(x, y);
  pendingTone = true;
  return true;
}

bool CColorPicker::pressSpec(double x, double y) {
  CDynamicColor* color = selectedColor.resolve();
  if (!color || !color->isToneEditable) return false;
  isDraggingSpec = true;
  setSpecPosition(x, y);
  pendingTone = true;
  return true;
}

CError* CColorPicker::onMousePress(CAttrMap& data) {
  double x = 0.0, y = 0.0;
  bool inside = false;
  // A press on the square or the strip belongs to the tone field, taken or not.
  if (pointerOver(grad.resolve(), x, y, inside) && inside) {
    pressGrad(x, y);
    return nullptr;
  }
  if (pointerOver(spec.resolve(), x, y, inside) && inside) {
    pressSpec(x, y);
    return nullptr;
  }
  if (CError* e = CView::onMousePress(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CColorPicker::onMouseMove(CAttrMap& data) {
  double x = 0.0, y = 0.0;
  bool inside = false;
  CDynamicColor* color = selectedColor.resolve();
  if (isDraggingGrad) {
    if (pointerOver(grad.resolve(), x, y, inside)) setGradPosition(x, y);
    pendingTone = true;
    return nullptr;
  }
  if (isDraggingSpec && color && color->isToneEditable) {
    if (pointerOver(spec.resolve(), x, y, inside)) setSpecPosition(x, y);
    pendingTone = true;
    return nullptr;
  }
  if (CError* e = CView::onMouseMove(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CColorPicker::endGesture(bool right) {
  if (!right) isDraggingGrad = isDraggingSpec = false;
  return nullptr;
}

CError* CColorPicker::onMouseRelease(CAttrMap& data) {
  if (CError* e = endGesture(false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = CView::onMouseRelease(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
