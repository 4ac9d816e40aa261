#pragma once

// "ui:control-array": an invisible view that builds a row of identical child views (its
// objects, "object0", "object1", ...) from the run-time template "object-tag" and keeps
// them in step with its UI parameters and lists. The count comes from "ui-param-count",
// the title list "object-title-list" or "object-count"; object i shows element i of
// "ui-param-values" (read from its minimum, or as the index of the item that carries it in
// "object-value-list"), titled by that list's item ("error" state when none fits). A pick
// in an object's pop-up ("popup-result") writes element i with undo, optionally clearing
// the value in the other elements. Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CMap.h"
#include "CTarget.h"
#include "CUIParamUndoGroup.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace zun {

class CAudioInterfaceClient;
class CDynListObject;
class CValueList;

class CControlArray : public CView, public CUIParamUpdateHandler {
public:
  CControlArray();
  ~CControlArray() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* setDisabled(bool disabled) override;
  CError* attrIsDisabled(CAttrValue& value) override;
  CError* onDisabledChanged() override;
  CError* onPopupResult(CAttrMap& data) override;

  // --- Own operations (in slot order) ----------------------------------------------------
  void onUIParamAttach(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  virtual CError* attrElement(CAttrValue& value);
  virtual CError* attrSelectedObject(CAttrValue& value);
  virtual CError* onObjectTitleListUpdate();
  virtual CError* onObjectValueListUpdate();
  virtual CError* onSetObjectValueByString(CAttrMap& data);
  virtual CError* onToggleDefaultValue(CAttrMap& data);

  CError* setObjectCount(int32_t n);
  int32_t getObjectValue(int32_t i);
  CError* applyValues();

  int32_t objectCount() const { return m_objects.count(); }
  CView* object(int32_t i) const { return m_objects[i]; }
  int32_t selectedObject() const { return m_selectedObject; }
  CUIParamUndoGroup& undoGroup() { return m_undoGroup; }

private:
  CError* ensureValueList();
  CError* updateDisabled(bool isDisabled);
  CViewBaseState* stateView(CView* object);
  bool anyParamInactive();
  // The object's value title, cut at the separator; the no-match text when none fits.
  CString valueTitle(int32_t value, const CStringList& items);

  int32_t m_element = 0;
  CTarget<CAudioInterfaceClient*> m_client;
  bool m_attrMode = false;
  bool m_callPopupResult = false;
  bool m_disableValuesUpdate = false;
  bool m_ignoreInactiveValues = false;
  bool m_uniqueValuesOnly = false;
  CArray<CView*> m_objects;
  CString m_objectTag;
  CTarget<CValueList*> m_titleList;
  CTarget<CDynListObject*> m_valueList;
  bool m_valueListBound = false;
  bool m_binding = false;
  CUIParamUndoGroup m_undoGroup;
  CMap<int32_t, CMap<int32_t, double>> m_toggleMemory;
  int32_t m_selectedObject = -1;
  CUIParam* m_countParam = nullptr;
  CUIParam* m_selectionParam = nullptr;
  CUIParam* m_valuesParam = nullptr;
  CString m_noMatch;
  CString m_separator;
};

}  // namespace zun
