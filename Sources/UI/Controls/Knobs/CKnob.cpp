#include "CKnob.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CColorSwatch.h"
#include "CGlobalSettings.h"
#include "CKnobLabels.h"
#include "CMultiChangeDisplay.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"
#include "private/KnobCommon.h"

namespace zun {

namespace {
constexpr const char* kHeader = knob::kKnobHeader;
}  // namespace
namespace {
constexpr const char* kPath = knob::kKnobPath;
}  // namespace
using knob::drop;

namespace {

// One registered entry per handler: runs it and adds the header's location line.

// Value 0 of element 0 in group 0, plain.
double firstPlainValue(CParamBridge* bridge) {
  const int32_t size = bridge->elementSize();
  if (size < 1) return 0.0;
  CArray<double> values;
  values.setCount(size);
  bridge->getValues(0, 0, values.begin());
  return values[0];
}

}  // namespace

CKnob::CKnob() = default;

CKnob::~CKnob() {
  colorSwatch.unlistenAll();
  globalSettings.unlistenAll();
  labelMin.unlistenAll();
  labelMax.unlistenAll();
  labelValues.unlistenAll();
  multiChangeDisplay.unlistenAll();
}

CObject* CKnob::create() {
  return poolNew<CKnob>();
}

void CKnob::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CKnob, kHeader> r(info);
  r.setter<&CKnob::attrElement>("element");
  r.dataHandler<&CKnob::onAdjustValue>("adjust-value");
  r.handler<&CKnob::onKnobLabelValuesChange>("knob-label-values-change");
  r.handler<&CKnob::onReadoutEnter>("readout-enter");
  r.handler<&CKnob::onReadoutExit>("readout-exit");
  r.handler<&CKnob::onWindowRender>("window-render");
}

CError* CKnob::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  colorSwatch.init(this, CString(), CString(), nullptr, CString("color-swatch"));
  colorSwatch.reportMissing = true;
  globalSettings.init(this, CString("ui.global-settings"), CString(), nullptr, CString());
  globalSettings.reportMissing = true;
  isLinkInversed = getAttrBool("is-link-inversed");
  isKnobLabels = getAttrBool("is-knob-labels");
  centerX = getAttrDouble("center-x");
  centerY = getAttrDouble("center-y");
  zoneStart = getAttrDouble("zone-start");
  zoneEnd = getAttrDouble("zone-end");
  innerRadius = getAttrDouble("inner-radius");
  outerRadius = getAttrDouble("outer-radius");
  colorIndex = getAttrInt("color-index");
  element = getAttrInt("element");
  labelMin.init(this, CString(), CString(), nullptr, CString("knob-path-label-min"));
  labelMax.init(this, CString(), CString(), nullptr, CString("knob-path-label-max"));
  labelValues.init(this, CString(), CString(), nullptr, CString("knob-path-label-values"));
  labelValues.listen(CString("values-changed"), CString("knob-label-values-change"));
  if (CError* e = onKnobLabelValuesChange()) return ZUN_LOCATION(kPath, e, getFullName());
  isUseKnobPointerColor = getAttrBool("is-use-knob-pointer-color");
  nameColorSlots();
  return nullptr;
}

void CKnob::nameColorSlots() {
  if (!colorTable) return;
  colorTable->setSlotName(0, CString());
  colorTable->setSlotName(1, CString("Indicator"));
  if (!isUseKnobPointerColor) {
    CColorSwatch* swatch = colorSwatch.get();
    const CString* name = swatch ? swatch->colorOf(colorIndex) : nullptr;
    colorTable->setSlotName(2, name ? CString("/") + *name : CString("/"));
  } else {
    // The drawing fills the pointer colour from the swatch colour at the next prepare.
    pointerColorVersion = -1;
  }
  colorTable->setSlotName(3, CString("/RulerLabelText"));
  colorTable->setSlotName(4, CString("/KnobHoverGlow"));
}

CError* CKnob::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked(&controller, CString(".ui-param-controller")))
    return ZUN_LOCATION(kPath, e, getFullName());
  multiChangeDisplay.init(this, CString(), CString(), nullptr, CString("multichange-display"));
  if (CError* e = updateDisabledState()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Parameter binding ------------------------------------------------------------------------

void CKnob::onUIParamAttach(CUIParam* param) {
  if (param->getName() == CString("ui-param")) uiParam = param;
}

void CKnob::onUIParamActivate(CUIParam* param) {
  if (param == uiParam) drop(updateDisabledState());
}

void CKnob::onUIParamDeactivate(CUIParam* param) {
  if (param == uiParam) drop(updateDisabledState());
}

CError* CKnob::updateDisabledState() {
  const bool off = element < 0 || (uiParam && !uiParam->updateActiveState());
  if (off && dragMode != kNoDrag) {
    // A knob that becomes disabled ends its drag: the pointer comes back and the gesture's
    // undo record is submitted.
    stopDrag();
    drop(showMultiChange(false));
  }
  if (CError* e = setDisabled(off)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::onUIParamChange(CUIParam* param, int32_t first, int32_t count) {
  if (element < 0 || !param || param != uiParam) return nullptr;
  if (count > 0 && (element < first || element >= first + count)) return nullptr;
  const double now = uiParam->getNormalizedValue(element, -1).v[0];
  if (!knob::equal(now, value)) {
    value = now;
    invalidate();
  }
  return nullptr;
}

CError* CKnob::attrElement(CAttrValue& v) {
  const int32_t next = v.getInt();
  if (next == element) return nullptr;
  element = next;
  if (CError* e = updateDisabledState()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = onUIParamChange(uiParam, 0, 0)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Values of every group ---------------------------------------------------------------------

void CKnob::captureValues(CKnobValues& values, bool singleGroupOnly) {
  values.clear();
  if (!uiParam || element < 0) return;
  CParamGroupSelector* selector = uiParam->groupSelector();
  if (!selector || !uiParam->updateActiveState()) return;
  if (!singleGroupOnly && !getAttrString("show-all-channels-bridge").isEmpty()) {
    CParamBridge* all = nullptr;
    drop(findObjectByAttr(&all, CString("show-all-channels-bridge"), false));
    if (all && firstPlainValue(all) >= 0.5) {
      CArray<int32_t> active;
      selector->getActiveGroups(active);
      for (int32_t g : active) {
        const double shown = uiParam->normalizedToDisplay(0, uiParam->getNormalizedValue(element, g).v[0]);
        if (!knob::contains(values.groups, g)) values.groups.add(g);
        values.entryGroups.add(g);
        values.entryValues.add(shown);
      }
      return;
    }
  }
  values.entryGroups.add(selector->getGroupIndex());
  values.entryValues.add(uiParam->normalizedToDisplay(0, uiParam->getNormalizedValue(element, -1).v[0]));
}

void CKnob::applyValues(const CKnobValues& values, bool continuing) {
  if (!uiParam || element < 0 || !uiParam->updateActiveState()) return;
  if (!continuing)
    uiParam->beginChange(false, CUIParam::kNoMerge, values.groups.isEmpty() ? nullptr : &values.groups, false);
  for (int32_t i = 0; i < values.entryValues.count(); ++i) {
    CUIParam::CValueSet set;
    set.v[0] = uiParam->displayToNormalized(0, values.entryValues[i]);
    uiParam->setNormalizedValue(element, values.entryGroups[i], set);
  }
  if (!continuing) uiParam->endChange(false);
}

CError* CKnob::onAdjustValue(CAttrMap& data) {
  if (isDisabled() || !uiParam || !uiParam->updateActiveState()) return nullptr;
  auto* node = data.find(CString("delta"));
  if (!node) return nullptr;
  bool ok = false;
  const double delta = CString::parseDouble(CString::copyAsNarrow(node->value.getString()).narrowData(), &ok);
  if (!ok || !std::isfinite(delta) || std::fabs(delta) <= std::fabs(delta) * knob::kEpsilon) return nullptr;
  CKnobValues values;
  captureValues(values, false);
  for (int32_t i = 0; i < values.entryValues.count(); ++i) values.entryValues[i] -= delta;
  applyValues(values, false);
  return nullptr;
}

CError* CKnob::onKnobLabelValuesChange() {
  CValueList* list = labelValues.resolve();
  CView* low = labelMin.resolve();
  CView* high = labelMax.resolve();
  if (!list || !low || !high || list->titles().count() != 2) return nullptr;
  if (CError* e = low->setAttr(CString("title"), list->titles().at(0), true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = high->setAttr(CString("title"), list->titles().at(1), true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Hover glow and the value-label pop-up ------------------------------------------------------

void CKnob::updateGlow() {
  const bool target = hover && !readoutHover;
  const double goal = target ? 1.0 : 0.0;
  const double now = getCurrentTime();
  if (target != glowTarget || glowStart < 0.0) {
    glowTarget = target;
    // Go on from the present level rather than from either end.
    glowStart = now - (1.0 - std::fabs(goal - glowLevel)) * kGlowSeconds;
  }
  double t = (now - glowStart) / kGlowSeconds;
  t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
  glowLevel = target ? t : 1.0 - t;
  invalidate();
  glowAnimating = !knob::equal(t, 1.0);
  updateRenderSubscription();
}

void CKnob::updateRenderSubscription() {
  if (glowAnimating && !renderSubscribed) {
    CView* root = rootCView ? rootCView : this;
    m_renderWindow = root->resolvePathName(root->getAttrString("window"));
    listenObject(m_renderWindow, CString("render"), CString("window-render"));
    renderSubscribed = true;
  } else if (!glowAnimating && renderSubscribed) {
    unlistenObject(m_renderWindow, CString("render"));
    renderSubscribed = false;
  }
}

CError* CKnob::onWindowRender() {
  if (glowAnimating) updateGlow();
  return nullptr;
}

CError* CKnob::onReadoutEnter() {
  readoutHover = true;
  updateGlow();
  if (CError* e = updateKnobLabels()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::onReadoutExit() {
  readoutHover = false;
  updateGlow();
  if (CError* e = updateKnobLabels()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::updateKnobLabels() {
  if ((!hover && !readoutHover) || isDisabled()) {
    if (labels) {
      labels->releaseBridged();
      labels = nullptr;
    }
    labelsShown = false;
    return nullptr;
  }
  CGlobalSettings* settings = globalSettings.resolve();
  if (!isKnobLabels || labelsShown || !settings || !settings->isShowKnobLabels) return nullptr;
  if (!labels) {
    CAttrMap creation;
    creation.findOrInsert(CString("bridge"))->value.setFromString(getAttrString("bridge"));
    creation.findOrInsert(CString("group-selector"))->value.setFromString(getAttrString("group-selector"));
    creation.findOrInsert(CString("knob-label-count"))->value.setInt(getAttrInt("knob-label-count"));
    CKnobLabels* made = nullptr;
    if (CError* e = createChild(&made, getAttrString("knob-labels-tag"), CString("knob-labels"), true, &creation, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
    labels = made;
    if (CError* e = ensureLayout()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  const CViewArea* own = getArea();
  CViewArea* popup = labels->getArea();
  if (own && popup) {
    const CViewRect& r = own->totalRect;
    const CViewRect& p = popup->totalRect;
    const double left = knob::round(knob::round((r.x + r.width / 2 - p.width / 2) * 128) / 128) - r.x;
    const double top = knob::round(knob::round((r.y + r.height / 2 - p.height / 2) * 128) / 128) - r.y;
    popup->setOuterBorderLeft(left);
    popup->setOuterBorderTop(top);
  }
  if (CError* e = labels->setState(CString("show"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = labels->onScaleValuesChange()) return ZUN_LOCATION(kPath, e, getFullName());
  labelsShown = true;
  return nullptr;
}

}  // namespace zun
