#pragma once

// "ui:global-settings" ("ui.global-settings"): the user's interaction preferences in
// ready-to-use form. Each attribute is bound in the description to its shared preference
// under "ui.global-data"; its handler stores the value, or the factor computed from it,
// for the controls to read at the moment of use. The precisions become factors that fall
// geometrically as the setting rises from 0 to 1 (not clamped); a precision that is no
// number counts as 0.

#include <cstdint>

#include "CObject.h"

namespace zun {

class CGlobalSettings : public CObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // --- Handlers (never fail; in slot order) ------------------------------------------
  virtual CError* attrDragPrecision(CAttrValue& value);
  virtual CError* attrFramesPerSecond(CAttrValue& value);
  virtual CError* attrIsCurveDragAddsPoints(CAttrValue& value);
  virtual CError* attrIsMouseWheelOnLists(CAttrValue& value);
  virtual CError* attrMouseWheelPrecision(CAttrValue& value);
  virtual CError* attrRadialKnobMode(CAttrValue& value);
  virtual CError* attrShiftKeyPrecision(CAttrValue& value);
  virtual CError* attrShowKnobLabels(CAttrValue& value);
  virtual CError* attrShowPresetSelector(CAttrValue& value);
  virtual CError* attrShowVirtualKeyboard(CAttrValue& value);
  virtual CError* attrTabletMode(CAttrValue& value);

  // Normalised change per unit of mouse movement (0.05 * 0.02^precision).
  double dragFactor = 0.0;
  int32_t framesPerSecond = 40;
  bool isCurveDragAddsPoints = true;
  bool isMouseWheelOnLists = false;
  bool isRadialKnobMode = false;
  bool isShowKnobLabels = true;
  bool isShowPresetSelector = false;
  bool isShowVirtualKeyboard = true;
  bool isTabletMode = false;
  // Normalised change per wheel step (0.2 * 0.025^precision).
  double wheelFactor = 0.0;
  // Scale of a drag or step with the fine modifier held ((2/3) * 0.15^precision).
  double fineFactor = 0.0;
};

}  // namespace zun
