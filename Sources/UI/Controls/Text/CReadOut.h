#pragma once

// "ui:readout": a text view showing the display text of one element of a parameter (a
// gain in dB, a time in ms). Typing over it writes the value as text; with a
// "ui:ui-param-controller" child, dragging on it and the mouse wheel over it change the
// value. Children: "ui-param" (the value), optionally "ui-param-def" (its text stands in
// while the value has none) and "ui-param-controller". With "is-unit-shown" the text ends
// with the unit the parameter's converter names, as typing may end too. Without a parameter
// it is disabled unless it takes the key focus ("is-focusable"): then it is a field whose
// typed text becomes its title. Editor thread only.

#include <cstdint>

#include "CTextView.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CUIParam;
class CUIParamController;

class CReadOut : public CTextView, public CUIParamUpdateHandler {
public:
  CReadOut() = default;
  ~CReadOut() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  // A release the window hands to another view ends the drag as the release would.
  CError* endGesture(bool right) override;
  CError* onMouseWheel(CAttrMap& data) override;
  CError* onTextChanged() override;

  // --- Update handler ------------------------------------------------------------------
  void onUIParamAttach(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  // Recomputes and shows the text; the element range is not looked at.
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  virtual CError* attrElement(CAttrValue& value);

  CError* setElement(int32_t element);
  CError* updateDisabledState();

  int32_t element() const { return m_element; }
  const CString& valueText() const { return m_valueText; }
  CUIParam* valueParam() const { return m_valueParam; }
  CUIParam* defaultParam() const { return m_defaultParam; }
  CUIParamController* controller() const { return m_controller; }

private:
  // The value param's text of the shown element ("" without one or without an element).
  CString currentText();
  CString defaultParamText();

  CString m_valueText;
  int32_t m_element = -1;
  bool m_sharedMode = false;
  bool m_dragDisabled = false;
  bool m_unitShown = false;
  CUIParam* m_valueParam = nullptr;
  CUIParam* m_defaultParam = nullptr;
  CUIParamController* m_controller = nullptr;
};

}  // namespace zun
