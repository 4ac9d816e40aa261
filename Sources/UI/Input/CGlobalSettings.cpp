#include "CGlobalSettings.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kHeader = "Sources/UI/CGlobalSettings";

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
  CClassRegistration<CGlobalSettings, kHeader, CRegErrors::kLocatedNamed> r(info);
  r.setter<&CGlobalSettings::attrDragPrecision>("drag-precision");
  r.setter<&CGlobalSettings::attrFramesPerSecond>("frames-per-second");
  r.setter<&CGlobalSettings::attrIsCurveDragAddsPoints>("is-curve-drag-adds-points");
  r.setter<&CGlobalSettings::attrIsMouseWheelOnLists>("is-mouse-wheel-on-lists");
  r.setter<&CGlobalSettings::attrMouseWheelPrecision>("mouse-wheel-precision");
  r.setter<&CGlobalSettings::attrRadialKnobMode>("radial-knob-mode");
  r.setter<&CGlobalSettings::attrShiftKeyPrecision>("shift-key-precision");
  r.setter<&CGlobalSettings::attrShowKnobLabels>("show-knob-labels");
  r.setter<&CGlobalSettings::attrShowPresetSelector>("show-preset-selector");
  r.setter<&CGlobalSettings::attrShowVirtualKeyboard>("show-virtual-keyboard");
  r.setter<&CGlobalSettings::attrTabletMode>("tablet-mode");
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
