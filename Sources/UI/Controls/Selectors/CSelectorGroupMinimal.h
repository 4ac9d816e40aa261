#pragma once

// "ui:selector-group-minimal2": the compact channel-group selector. It draws nothing: it
// keeps the editor's group selector, the drop-down of groups inside it ("value-selector",
// a control array) and its own "hint" (the template with every "%s" replaced by the
// channels of the current group) in step. The drop-down reports a choice as
// "popup-result" with the entry's text in "object-value-string"; this control echoes the
// current group to the drop-down with "is-internal" 1.

#include "CTarget.h"
#include "CView.h"

namespace zun {

class CParamGroupSelector;
class CValueList;

class CSelectorGroupMinimal : public CView {
public:
  CSelectorGroupMinimal() = default;
  ~CSelectorGroupMinimal() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* initChilds() override;
  CError* onPopupResult(CAttrMap& data) override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onUpdate();
  virtual CError* onUpdateHint();

  // Shows group g (counted from 0) in the drop-down; select also moves the group
  // selector.
  CError* selectGroup(int32_t g, bool select);
  // The template with every "%s" replaced by text (the search goes on after each
  // insertion).
  static CString fillHint(const CString& hintTemplate, const CString& text);

  CTarget<CValueList*> channelList;
  CTarget<CValueList*> groupList;
  CString hintTemplate;
  int32_t currentGroup = -1;
  int32_t currentItem = -1;
  CTarget<CParamGroupSelector*> groupSelector;
};

}  // namespace zun
