#pragma once

// The row of buttons of which at most one is active, built at run time from a run-time
// template, one button per title of a value list (or "button-count" buttons titled "?"),
// and rebuilt whenever that list changes. Each button gets view commands that turn its
// mouse events into events of the selector carrying the button's index; a released
// button becomes the active one. No type id of its own: the base of the frame-rate and
// shared-attribute selectors.

#include <cstdint>

#include "CArray.h"
#include "CTarget.h"
#include "CView.h"

namespace zun {

class CButton;
class CValueList;

class CSelector : public CView {
public:
  CSelector() = default;
  ~CSelector() override;
  static void registerHandlers(CClassInfo* info);

  CError* initChilds() override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* refreshActiveButton();
  virtual CError* selectButton(int32_t index, bool byUser);
  virtual CError* attrActiveButton(CAttrValue& value);
  virtual CError* onButtonEnter(CAttrMap& data);
  virtual CError* onButtonExit(CAttrMap& data);
  virtual CError* onButtonCancelledR(CAttrMap& data);
  virtual CError* onButtonPressedR(CAttrMap& data);
  virtual CError* onButtonReleased(CAttrMap& data);
  virtual CError* onButtonReleasedR(CAttrMap& data);
  virtual CError* onButtonXButton(CAttrMap& data);
  virtual CError* onRebuildButtons();
  virtual CError* checkActiveButton(const CString& previousRealTitle);

  CError* rebuildButtons();

  int32_t activeIndex() const { return m_activeIndex; }
  int32_t buttonCount() const { return m_buttons.count(); }
  CButton* button(int32_t index) const { return m_buttons[index]; }
  // The shown part of a title (before the last separator) and its identity (after it).
  static CString shownPart(const CString& title, const CString& separator);
  static CString identity(const CString& title, const CString& separator);

protected:
  int32_t m_activeIndex = -2;

private:
  CError* buildButton(int32_t index, const CAttrMap& common, const CStringList& titles);

  CArray<CButton*, 8> m_buttons;
  CTarget<CValueList*> m_titleList;
  CString m_separator;
};

}  // namespace zun
