#pragma once

// "ui:button-ab": switches the plug-in between its A and B states. A click flips the
// state, writes it to ".ui-param-ab-state" (0 = A, 1 = B), has the plug-in control
// exchange the current values with the shadow preset ("on-ab") and shows the state as
// "b-state" on itself and on the copy button, and by the colours of its two labels.
// Updates of the A/B parameter from the audio side change only the look.

#include "CButton.h"

namespace zun {

class CPluginControl;

class CButtonAB : public CButton {
public:
  CButtonAB() = default;
  ~CButtonAB() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onUIParamUpdate(const CUIParamUpdate& update) override;
  CError* updatePushedLook(bool pushed) override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onCopyButtonReady();

  // With notify: the parameter write and "on-ab" (both undone when "on-ab" fails, so the
  // look, the parameter and the audio side agree). The look is applied every time.
  CError* setABState(bool isA, bool notify);
  bool isA() const { return m_isA; }

private:
  CError* applyLook();

  CTarget<CButton*> m_copyButton;
  bool m_isA = true;
  CView* m_labels = nullptr;
  CView* m_labelA = nullptr;
  CView* m_labelB = nullptr;
  CPluginControl* m_pluginControl = nullptr;
  int32_t m_abIndex = 0;
};

}  // namespace zun
