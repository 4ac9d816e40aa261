// The knob's pointer gestures: the hit test of its disc, linear and radial drags through
// the drag engine, double click, wheel, all-groups edits with the multi-change display,
// and the linked knobs that follow a drag or a wheel notch.

#include <cmath>
#include <numbers>

#include "CKnob.h"
#include "CGlobalSettings.h"
#include "CMultiChangeDisplay.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CStringList.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CViewArea.h"
#include "private/KnobCommon.h"

namespace zun {

using knob::drop;
using knob::flag;
namespace {
constexpr const char* kPath = knob::kKnobPath;
}  // namespace
using knob::number;

namespace {

constexpr int32_t kButtonLeft = 'L';
constexpr int32_t kButtonRight = 'R';

}  // namespace

double CKnob::radialValue(double x, double y) const {
  // 0 and 1 point left, 0.25 up, 0.5 right, 0.75 down (y grows downwards).
  const double t = std::atan2(y - centerPxY, x - centerPxX) / (2.0 * std::numbers::pi) + 0.5;
  const double zs = zoneStart, ze = zoneEnd;
  if (ze < t && t < zs) return t > (zs + ze) / 2.0 ? 0.0 : 1.0;
  const double span = ze + 1.0 - zs;
  // A zero-width zone has no inside: every angle is one end or the other.
  if (knob::equal(span, 0.0)) return t <= ze ? 1.0 : 0.0;
  if (t <= ze) return (t + 1.0 - zs) / span;
  return (t - zs) / span;
}

CError* CKnob::onMouseEnter() {
  if (!isDisabled()) {
    buildLinkedKnobs();
    return nullptr;
  }
  if (hover) {
    hover = false;
    updateGlow();
    if (CError* e = updateKnobLabels()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CKnob::onMouseExit() {
  if (hover) {
    hover = false;
    updateGlow();
  }
  if (CError* e = updateKnobLabels()) return ZUN_LOCATION(kPath, e, getFullName());
  if (!isDisabled()) buildLinkedKnobs();
  return nullptr;
}

CError* CKnob::onMouseMove(CAttrMap& data) {
  if (isDisabled()) return nullptr;
  const double x = number(data, "x"), y = number(data, "y");
  const bool fromMeter = flag(data, "is-from-level-meter");
  const bool meterInverse = flag(data, "is-level-meter-inverse");
  const bool meterVertical = flag(data, "is-level-meter-vertical");
  const double dx = x - centerPxX, dy = y - centerPxY;
  const bool over = dragMode != kNoDrag || fromMeter || dx * dx + dy * dy < outerRadiusPx * outerRadiusPx;
  if (over != hover) {
    hover = over;
    invalidate();
    updateGlow();
    if (CError* e = updateKnobLabels()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (dragMode == kNoDrag || !controller) return nullptr;

  const int32_t button = knob::integer(data, "button");
  const bool buttonL = flag(data, "is-button-l"), buttonR = flag(data, "is-button-r");
  const bool shift = flag(data, "is-shift");
  const bool linkKey = button == kButtonRight ? true : flag(data, "is-ctrl");
  const bool multi = controller->isMultiGroupEdit();
  const bool invertFollowers = button == kButtonRight && ctrlAtPress != isLinkInversed;
  const bool meterInvert = fromMeter && (meterVertical ? meterInverse : !meterInverse);
  if (meterInvert != lastMeterInvert) {
    // The followers start again from the values they have now.
    if (followersActive) {
      followersActive = false;
      for (CTarget<CKnob*>* t : linkedKnobs)
        if (CKnob* k = t ? t->resolve() : nullptr) k->stopDrag();
    }
    setFollowersActive(true, x, y, false, multi);
    lastMeterInvert = meterInvert;
  }
  setFollowersActive(linkKey, x, y, false, multi);
  if (CMultiChangeDisplay* display = multiChangeDisplay.resolve()) {
    const bool show = display->shown && followersActive;
    for (CTarget<CKnob*>* t : linkedKnobs)
      if (CKnob* k = t ? t->resolve() : nullptr)
        if (CError* e = k->showMultiChange(show)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (dragMode == kRadial) {
    controller->setDirectValue(radialValue(x, y));
  } else {
    const bool fine = shift || (button == kButtonLeft && buttonR) || (button == kButtonRight && buttonL);
    controller->drag(fine, meterInvert, !followersActive);
  }
  const double delta = getDragDelta();
  if (multi) applyDragDelta(delta);
  if (followersActive && linkedKnobs.count() > 0) {
    const double d = invertFollowers ? -delta : delta;
    for (CTarget<CKnob*>* t : linkedKnobs) {
      CKnob* k = t ? t->resolve() : nullptr;
      if (!k) continue;
      controller->addLinkedParam(k->uiParam);
      k->applyDragDelta(d);
    }
  }
  if (CError* e = updateMultiChange()) return ZUN_LOCATION(kPath, e, getFullName());
  for (CTarget<CKnob*>* t : linkedKnobs)
    if (CKnob* k = t ? t->resolve() : nullptr)
      if (CError* e = k->updateMultiChange()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::pressAt(CAttrMap& data, bool alwaysFollow) {
  if (isDisabled()) return nullptr;
  const double x = number(data, "x"), y = number(data, "y");
  const bool dbl = flag(data, "is-double-click");
  const bool fromMeter = flag(data, "is-from-level-meter");
  const bool meterVertical = flag(data, "is-level-meter-vertical");
  const bool ctrl = flag(data, "is-ctrl");
  bool alt = flag(data, "is-alt");
  ctrlAtPress = ctrl;
  if (uiParam && uiParam->bridge() && uiParam->updateActiveState() && uiParam->bridge()->isSingleGroup())
    alt = false;
  const double dx = x - centerPxX, dy = y - centerPxY;
  const double d2 = dx * dx + dy * dy;
  const bool follow = alwaysFollow || ctrl;
  if (d2 < innerRadiusPx * innerRadiusPx || fromMeter) {
    startDrag(true, dbl, alt, nullptr, fromMeter, meterVertical, x, y);
    setFollowersActive(follow, x, y, dbl, alt);
  } else if (d2 < outerRadiusPx * outerRadiusPx) {
    startDrag(false, dbl, alt, nullptr, false, meterVertical, x, y);
    setFollowersActive(follow, x, y, dbl, alt);
  }
  if (CError* e = showMultiChange(alt)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updateMultiChange()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::onMousePress(CAttrMap& data) {
  if (CError* e = pressAt(data, false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::onMousePressR(CAttrMap& data) {
  if (CError* e = pressAt(data, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CKnob::startDrag(bool inner, bool dbl, bool alt, CKnob* leader, bool fromMeter, bool meterVertical,
                      double x, double y) {
  if ((!leader && isDisabled()) || element < 0 || !controller) return;
  if (dbl) {
    controller->resetToDefault(element, 1);
  } else {
    captureValues(snapshot, !alt);
    CGlobalSettings* settings = globalSettings.resolve();
    if (!inner && settings && settings->isRadialKnobMode) {
      dragMode = kRadial;
      controller->beginDrag(CUIParamController::kDirect, element, 1, nullptr, fromMeter, meterVertical);
      controller->setDirectValue(radialValue(x, y));
    } else {
      dragMode = kLinear;
      const CViewArea* a = getArea();
      areaAtPressX = a ? a->totalRect.x : 0.0;
      areaAtPressY = a ? a->totalRect.y : 0.0;
      controller->beginDrag(CUIParamController::kShift, element, 1, leader ? leader->controller : nullptr,
                            fromMeter, meterVertical);
    }
  }
  followersActive = false;
  lastMeterInvert = false;
  buildLinkedKnobs();
}

void CKnob::setFollowersActive(bool on, double x, double y, bool resetOnStart, bool multi) {
  if (on && !followersActive) {
    followersActive = true;
    // The leader's change is measured from here.
    captureValues(snapshot, !multi);
    for (CTarget<CKnob*>* t : linkedKnobs)
      if (CKnob* k = t ? t->resolve() : nullptr)
        k->startDrag(dragMode == kLinear, resetOnStart, multi, this, false, false, x, y);
  } else if (!on && followersActive) {
    // Cleared first: knobs linked both ways stop each other once, not in a loop.
    followersActive = false;
    for (CTarget<CKnob*>* t : linkedKnobs)
      if (CKnob* k = t ? t->resolve() : nullptr) k->stopDrag();
  }
}

double CKnob::getDragDelta() {
  if (!uiParam || !uiParam->groupSelector() || !uiParam->updateActiveState()) return 0.0;
  CKnobValues now;
  captureValues(now, false);
  const int32_t g = uiParam->groupSelector()->getGroupIndex();
  auto find = [g](const CKnobValues& v, double& out) {
    for (int32_t i = 0; i < v.entryGroups.count(); ++i)
      if (v.entryGroups[i] == g) {
        out = v.entryValues[i];
        return true;
      }
    return false;
  };
  double before = 0.0, after = 0.0;
  if (!find(snapshot, before) || !find(now, after)) return 0.0;
  return after - before;
}

void CKnob::applyDragDelta(double delta) {
  if (!uiParam || element < 0 || !uiParam->updateActiveState()) return;
  for (int32_t i = 0; i < snapshot.entryValues.count(); ++i) {
    CUIParam::CValueSet set;
    set.v[0] = uiParam->displayToNormalized(0, snapshot.entryValues[i] + delta);
    uiParam->setNormalizedValue(element, snapshot.entryGroups[i], set);
  }
}

CError* CKnob::onMouseRelease(CAttrMap&) {
  // A release ends a running drag even when the knob was disabled meanwhile, so the
  // pointer comes back and the gesture's undo record is submitted.
  if (isDisabled() && dragMode == kNoDrag) return nullptr;
  stopDrag();
  if (CError* e = showMultiChange(false)) return ZUN_LOCATION(kPath, e, getFullName());
  for (CTarget<CKnob*>* t : linkedKnobs)
    if (CKnob* k = t ? t->resolve() : nullptr)
      if (CError* e = k->showMultiChange(false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::onMouseReleaseR(CAttrMap& data) {
  if (isDisabled() && dragMode == kNoDrag) return nullptr;
  if (CError* e = onMouseRelease(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::endGesture(bool) {
  CAttrMap none;
  if (CError* e = onMouseRelease(none)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CKnob::stopDrag() {
  dragMode = kNoDrag;
  if (controller) {
    // The pointer reappears at the same place on the knob when the layout moved it.
    if (const CViewArea* a = getArea()) {
      controller->dragInfo().moveRestorePos(a->totalRect.x - areaAtPressX, a->totalRect.y - areaAtPressY);
      areaAtPressX = a->totalRect.x;
      areaAtPressY = a->totalRect.y;
    }
    controller->endDrag();
  }
  drop(onUIParamChange(uiParam, 0, 0));
  if (followersActive) {
    // Cleared first: knobs linked both ways stop each other once, not in a loop.
    followersActive = false;
    lastMeterInvert = false;
    for (CTarget<CKnob*>* t : linkedKnobs)
      if (CKnob* k = t ? t->resolve() : nullptr) k->stopDrag();
  }
}

CError* CKnob::onMouseWheel(CAttrMap& data) {
  if (isDisabled() || element < 0 || !controller) return nullptr;
  const bool fine = flag(data, "is-shift");
  const double delta = number(data, "delta");
  controller->onWheel(element, 1, fine, delta);
  buildLinkedKnobs();
  if (flag(data, "is-ctrl"))
    for (CTarget<CKnob*>* t : linkedKnobs)
      if (CKnob* k = t ? t->resolve() : nullptr)
        if (k->controller) k->controller->onWheel(k->element, 1, fine, delta);
  return nullptr;
}

void CKnob::buildLinkedKnobs() {
  if (linkedKnobs.count() > 0) return;
  CStringList pieces;
  getAttrString("linked-knob").split(pieces, ' ', false, true);
  if (pieces.count() == 0) pieces.addEmpty();
  CObject* parent = getParent();
  for (int32_t i = 0; i < pieces.count(); ++i) {
    const CString path = pieces.at(i) + ".knob-base";
    const CString full = parent ? parent->resolvePathName(path) : resolvePathName(path);
    if (full == getFullName()) continue;
    auto* target = poolNew<CTarget<CKnob*>>();
    target->init(this, full, CString(), nullptr, CString());
    target->reportMissing = true;
    linkedKnobs.add(target);
  }
}

CError* CKnob::showMultiChange(bool show) {
  CMultiChangeDisplay* display = multiChangeDisplay.resolve();
  if (!display) return nullptr;
  if (show) {
    CGlobalSettings* settings = globalSettings.resolve();
    const bool withLabels = settings && settings->isShowKnobLabels;
    if (CError* e = display->setAttrInt(CString("offset-y"), withLabels ? -62 : -50, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = display->show(show)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnob::updateMultiChange() {
  if (CMultiChangeDisplay* display = multiChangeDisplay.resolve())
    if (CError* e = display->updateItems()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
