#include "CGlobalSettings.h"

#include <cmath>

#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kHeader = "Sources/UI/CGlobalSettings";

template <CError* (CGlobalSettings::*Handler)(CAttrValue&)>
CError* thunk(CObject* o, CAttrValue* v) {
  auto* self = static_cast<CGlobalSettings*>(o);
  if (CError* e = (self->*Handler)(*v)) return ZUN_LOCATION(kHeader, e, self->getFullName());
  return nullptr;
}

// The setting as a number; text that is no finite number counts as 0.
double precision(CAttrValue& value) {
  const double v = value.getDouble();
  return std::isfinite(v) ? v : 0.0;
}

constexpr double kLn002 = -3.912023005428146;
constexpr double kLn005 = -2.995732273553991;
constexpr double kLn0025 = -3.6888794541139363;
constexpr double kLn02 = -1.6094379124341003;
constexpr double kLn20by3 = 1.8971199848858813;
constexpr double kLn15 = 0.4054651081081644;

}  // namespace

CObject* CGlobalSettings::create() {
  return poolNew<CGlobalSettings>();
}

void CGlobalSettings::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  info->addSetter("drag-precision", &thunk<&CGlobalSettings::attrDragPrecision>);
  info->addSetter("frames-per-second", &thunk<&CGlobalSettings::attrFramesPerSecond>);
  info->addSetter("is-curve-drag-adds-points", &thunk<&CGlobalSettings::attrIsCurveDragAddsPoints>);
  info->addSetter("is-mouse-wheel-on-lists", &thunk<&CGlobalSettings::attrIsMouseWheelOnLists>);
  info->addSetter("mouse-wheel-precision", &thunk<&CGlobalSettings::attrMouseWheelPrecision>);
  info->addSetter("radial-knob-mode", &thunk<&CGlobalSettings::attrRadialKnobMode>);
  info->addSetter("shift-key-precision", &thunk<&CGlobalSettings::attrShiftKeyPrecision>);
  info->addSetter("show-knob-labels", &thunk<&CGlobalSettings::attrShowKnobLabels>);
  info->addSetter("show-preset-selector", &thunk<&CGlobalSettings::attrShowPresetSelector>);
  info->addSetter("show-virtual-keyboard", &thunk<&CGlobalSettings::attrShowVirtualKeyboard>);
  info->addSetter("tablet-mode", &thunk<&CGlobalSettings::attrTabletMode>);
}

CError* CGlobalSettings::attrDragPrecision(CAttrValue& value) {
  dragFactor = std::exp(kLn005 + precision(value) * kLn002);
  return nullptr;
}

CError* CGlobalSettings::attrFramesPerSecond(CAttrValue& value) {
  framesPerSecond = value.getInt();
  return nullptr;
}

CError* CGlobalSettings::attrIsCurveDragAddsPoints(CAttrValue& value) {
  isCurveDragAddsPoints = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrIsMouseWheelOnLists(CAttrValue& value) {
  isMouseWheelOnLists = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrMouseWheelPrecision(CAttrValue& value) {
  wheelFactor = std::exp(kLn02 + precision(value) * kLn0025);
  return nullptr;
}

CError* CGlobalSettings::attrRadialKnobMode(CAttrValue& value) {
  isRadialKnobMode = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrShiftKeyPrecision(CAttrValue& value) {
  fineFactor = 1.0 / std::exp(kLn15 + precision(value) * kLn20by3);
  return nullptr;
}

CError* CGlobalSettings::attrShowKnobLabels(CAttrValue& value) {
  isShowKnobLabels = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrShowPresetSelector(CAttrValue& value) {
  isShowPresetSelector = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrShowVirtualKeyboard(CAttrValue& value) {
  isShowVirtualKeyboard = value.getBool();
  return nullptr;
}

CError* CGlobalSettings::attrTabletMode(CAttrValue& value) {
  isTabletMode = value.getBool();
  return nullptr;
}

}  // namespace zun
