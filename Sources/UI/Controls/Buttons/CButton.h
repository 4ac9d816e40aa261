#pragma once

// "ui:button-base": the push button, check box, list button and picture button. A frame
// with an active state (attribute "is-active" and, optionally, the UI parameter
// ".ui-param-activity"), pushed / hover / temp-pushed looks as view states, a shadow
// hidden while pressed (and while active, unless a check box), a picture mode, a shared
// attribute it toggles and an item list it steps through or opens as a pop-up
// (CButtonItemList.cpp). A click does nothing of its own: the description binds commands
// to the mouse events. Editor thread; draw reads only what prepare left.

#include <cstdint>

#include "CFrame.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CDynListObject;
class CGlobalSettings;
class CSharedAttribute;
class CUIParam;

class CButton : public CFrame, public CUIParamUpdateHandler {
public:
  CButton() = default;
  ~CButton() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* attrIsDisabled(CAttrValue& value) override;
  CError* onMouseCancel() override;
  CError* onMouseCancelR() override;
  CError* onMouseEnterTop() override;
  CError* onMouseExitTop() override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMousePressR(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onMouseReleaseR(CAttrMap& data) override;
  CError* onMouseWheel(CAttrMap& data) override;
  CError* onMouseXButtonRelease(CAttrMap& data) override;
  CError* onPopupClosed() override;
  CError* onPopupToggle(CAttrMap& data) override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* attrImageSetIndex(CAttrValue& value);
  virtual CError* attrIsItemListEmpty(CAttrValue& value);
  virtual CError* attrIsActive(CAttrValue& value);
  virtual CError* attrIsTempPushed(CAttrValue& value);
  virtual CError* attrSelectedItem(CAttrValue& value);
  virtual CError* attrTitle(CAttrValue& value);
  virtual CError* attrUiStyleShadowHidden(CAttrValue& value);
  virtual CError* onItemListUpdated();
  virtual CError* onPopupToggleCheckPress(CAttrMap& data);
  virtual CError* onPopupToggleCheckRelease();
  virtual CError* onSharedAttrToggle();
  CError* onUIParamUpdate(const CUIParamUpdate& update) override;
  CError* updateCompactSize() override;
  virtual CError* selectNextItem(int32_t step, bool combineChanges);
  // Hook of the pressed look; nothing here.
  virtual CError* updatePushedLook(bool pushed);

  CError* updateDisabledState(bool explicitDisabled);
  CError* setActive(bool active, bool writeParam);
  CError* updateShadow(bool pushed);
  CError* updateItemListState();

  bool isActive() const { return m_active; }
  bool isPushed() const { return m_pushed; }
  // The activity parameter, or null (only while every registration is usable).
  CUIParam* activityParam() const;
  // Items of list id 0, re-read each time; -1 when the list does not resolve.
  int32_t itemCount();

protected:
  CTarget<CDynListObject*> m_itemList;

private:
  // A press (release) with the commands of eventName.
  CError* press(const char* eventName, CAttrMap* data);
  CError* release(const char* eventName, CAttrMap* data);
  bool isUsable(CDynListObject* list, int32_t index, CString* title);

  CTarget<CGlobalSettings*> m_globalSettings;
  CImageDrawList m_picture;
  int32_t m_alignH = -1;
  int32_t m_alignV = -1;
  int32_t m_imageIndex = 0;
  bool m_active = false;
  bool m_inverse = false;
  bool m_checkbox = false;
  bool m_wheelDisabled = false;
  bool m_isPicture = false;
  bool m_pushed = false;
  bool m_rightClickAllowed = false;
  bool m_tempPushed = false;
  bool m_xButtonAllowed = false;
  int32_t m_picturePos[2] = {0, 0};
  CTarget<CSharedAttribute*> m_sharedAttribute;
  int32_t m_activityIndex = 0;
};

}  // namespace zun
