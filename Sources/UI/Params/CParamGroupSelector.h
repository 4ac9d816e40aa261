#pragma once

// "ui:param-group-selector": the channel group whose values the editor shows. The index is
// the value of the UI parameter ".ui-param-group" (bound to the instance's group-selection
// parameter) or, while that one is not usable, the attribute "group-index". It is checked
// against the active groups, the titles of the value list "active-groups-list" ("title;n",
// n counted from 1): an inactive index falls back to the first active group. Every change
// of the effective index is announced as "group-change" {"index"}. Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CObject.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CAudioInterfaceClient;
class CValueList;

class CParamGroupSelector : public CObject, public CUIParamUpdateHandler {
public:
  CParamGroupSelector();
  ~CParamGroupSelector() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;

  // --- Handlers (in slot order) ----------------------------------------------------------
  virtual CError* attrGroupIndex(CAttrValue& value);
  virtual CError* onUpdateGroupCount();
  CError* onUIParamUpdate(const CUIParamUpdate& update) override;

  // The effective group index (from 0); negative when the parameter says so.
  virtual int32_t getGroupIndex();
  // The active groups in list order, each once.
  void getActiveGroups(CArray<int32_t>& out);
  // Writes the index to the group parameter, or keeps it as the manual index.
  CError* selectIndex(int32_t index);
  // Sends "group-change" with {"index": index} to the subscribers.
  CError* sendGroupChange(int32_t index);

  // "title;n": n - 1 (-1 when n is no number); 0 without ';'.
  static int32_t parseGroupIndex(const CString& entry);
  // The text before the last ';' (all of it without one).
  static CString stripGroupIndex(const CString& entry);

  int32_t appliedIndex() const { return m_appliedIndex; }

private:
  CError* applyIndex();
  // The group parameter when it can be read and written now.
  CUIParam* usableGroupParam();

  CTarget<CValueList*> m_activeGroupsList;
  CTarget<CAudioInterfaceClient*> m_interfaceClient;
  int32_t m_appliedIndex = -1;
  int32_t m_manualIndex = -1;
  int32_t m_groupParamIndex = 0;
};

}  // namespace zun
