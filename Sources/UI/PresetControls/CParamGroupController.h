#pragma once

// "ui:param-group-controller": copies the values of a fixed set of parameters from another
// channel group into the current one ("copy-group-from", the group number counted from 1
// after the last ';' of "text"), or resets them in the current group ("reset-group"),
// each as one undo record titled after the groups and the optional "title". The set is
// one parameter bridge per child with a "bridge" path, plus the references of another
// controller a child names with "object"; the references resolve at every command. An
// object of the tree, not a view. Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CTarget.h"

namespace zun {

class CAudioInterfaceClient;
class CParamBridge;
class CParamGroupSelector;

class CParamGroupController : public CObject {
public:
  using CBridgeRef = CTarget<CParamBridge*>;

  CParamGroupController() = default;
  ~CParamGroupController() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* initChilds() override;
  void deinit() override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onCopyGroupFrom(CAttrMap& data);
  virtual CError* onGroupChange(CAttrMap& data);
  virtual CError* onResetGroup();

  const CPtrList<CBridgeRef>& bridgeRefs() const { return m_refs; }

private:
  void addRef(CObject* owner, const CString& path);
  // The undo record of a command around what each resolving bridge does.
  template <typename Apply>
  void inUndoRecord(CAudioInterfaceClient* client, const CString& title, Apply apply);

  CPtrList<CBridgeRef> m_refs;
  CTarget<CParamGroupSelector*> m_groupSelector;
  CTarget<CAudioInterfaceClient*> m_client;
};

}  // namespace zun
