#pragma once

// "ui:multichange-display": the framed pop-up over a knob or slider while a drag changes
// one parameter in every active audio group. It lists one line per entry "name;n" of its
// value list "active-audio-groups": the name and the parameter's text in group n - 1.
// Showing it sets the view state "show" and the drag engine's all-groups flag; hiding it
// clears both. Lines are made from the template "multichange-item-tag" inside ".items"
// and reused; surplus lines are hidden and released.

#include "CFrame.h"
#include "CTarget.h"

namespace zun {

class CUIParamController;

class CMultiChangeDisplay : public CFrame {
public:
  CMultiChangeDisplay() = default;
  ~CMultiChangeDisplay() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  // Keeps the vertical offset from the owner (the view's own offset is not used).
  CError* attrOffsetY(CAttrValue& value) override;
  virtual CError* attrElement(CAttrValue& value);

  CError* show(bool on);
  CError* updateItems();
  CError* collectItems(CStringList& names, CStringList& values);
  // The display's left border over its owner: centred, kept inside the window, the left
  // edge winning when the display is wider than the window.
  static double placeX(double ownerX, double ownerWidth, double width, double windowWidth);

  int32_t element = 0;
  bool shown = false;
  double offsetY = 0.0;
  CTarget<CView*> owner;
  CTarget<CUIParamController*> controller;
};

}  // namespace zun
