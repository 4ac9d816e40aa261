#pragma once

// Process definitions: the objects of the shared-data description from which run-time
// processes are made. `CAudioProcessDefBaseInit` collects the parameter-related children,
// `CAudioProcessDefBase` reads the process attributes and makes processes
// (`createProcess`), and `CAudioProcessDef` ("audio:process-def") is the composite
// definition with child definitions, links, link states and bypass states.
//
// A module type's definition derives from `CAudioProcessDefBase` and overrides only
// `newProcess` (see CAudioProcessTerminal.h for the module triplet).

#include <cstdint>

#include "CArray.h"
#include "CMap.h"
#include "CObject.h"
#include "CString.h"

namespace zun {

class CAudioParamAllocDef;
class CAudioParamRemapDef;
class CAudioParamSharedStorage;
class CAudioParamDef;
class CAudioParamFilterDef;
class CAudioProcessBase;
class CAudioProcessLinkDef;
class CAudioProcessLinkStateDef;
class CAudioProcessBypassStateDef;
class CAudioBufferPool;
struct CAudioProcessContext;

class CAudioProcessDefBaseInit : public CObject {
public:
  struct CNamedStorage {
    CAudioParamSharedStorage* storage;
    CString* relativeName;
  };
  struct CNamedParamDef {
    CAudioParamDef* def;
    CString* relativeName;
  };
  // A parameter filter and the prefix its names are resolved under ("" or "." + container).
  struct CNamedFilterDef {
    CAudioParamFilterDef* def;
    CString* prefix;
  };

  ~CAudioProcessDefBaseInit() override;
  CError* initChilds() override;

  const CMap<int32_t, CAudioParamAllocDef*>& paramAllocs() const { return m_allocs; }
  const CArray<CAudioParamRemapDef*, 2>& remaps() const { return m_remaps; }
  const CArray<CNamedStorage, 2>& sharedStorages() const { return m_sharedStorages; }
  const CArray<CNamedParamDef, 4>& paramDefs() const { return m_paramDefs; }
  const CArray<CNamedFilterDef, 2>& paramFilters() const { return m_paramFilters; }
  // The parameter definition whose relative name is "." + name, or null.
  CAudioParamDef* findParamDef(const CString& name) const;

private:
  void collect(CObject* child, const CString& prefix, bool container);

  CMap<int32_t, CAudioParamAllocDef*> m_allocs;
  CArray<CAudioParamRemapDef*, 2> m_remaps;
  CArray<CNamedStorage, 2> m_sharedStorages;
  CArray<CNamedParamDef, 4> m_paramDefs;
  CArray<CNamedFilterDef, 2> m_paramFilters;
};

class CAudioProcessDefBase : public CAudioProcessDefBaseInit {
public:
  CError* init() override;
  // The new, not yet initialised process of the definition's own class.
  virtual CAudioProcessBase* newProcess() = 0;

  // Makes, names, binds and initialises a process of this definition into *out (a
  // process already there is deleted first). On an init error the process stays in *out,
  // owned by the caller.
  CError* createProcess(CAudioProcessBase** out, const CString& fullName,
                        CAudioProcessContext* context, int32_t group, int32_t element,
                        CAudioBufferPool* pool, bool inStack, bool inMultiband);

  // Resolves a parameter name against a process name: "/" absolute, each leading "^" one
  // component up, then "." + rest (a rest starting with "." is appended as it is).
  static CString resolveParamName(const CString& processName, const CString& name);

  const CString& multibandFreqParam() const { return m_mbFreqParam; }
  const CString& multibandCountParam() const { return m_mbCountParam; }
  const CString& stackParam() const { return m_stackParam; }
  bool isStacked() const { return m_isStacked; }
  bool isSmoothUpdate() const { return m_isSmoothUpdate; }
  int32_t stackIndexShift() const { return m_stackIndexShift; }
  bool isMultiband() const { return m_isMultiband; }
  bool isChannelStack() const { return m_isChannelStack; }
  bool isTerminalWhole() const { return m_isTerminalWhole; }
  bool isPrototype() const { return m_isPrototype; }
  bool isOutOfOrder() const { return m_isOutOfOrder; }
  int32_t bypassStateId() const { return m_bypassStateId; }
  bool isCompInput() const { return m_isCompInput; }
  int32_t inputComboMode() const { return m_inputComboMode; }

private:
  CString m_mbFreqParam;
  CString m_mbCountParam;
  CString m_stackParam;
  bool m_isStacked = false;
  bool m_isSmoothUpdate = false;
  int32_t m_stackIndexShift = 0;
  bool m_isMultiband = false;
  bool m_isChannelStack = false;
  bool m_isTerminalWhole = false;
  bool m_isPrototype = false;
  bool m_isOutOfOrder = false;
  int32_t m_bypassStateId = 0;
  bool m_isCompInput = false;
  int32_t m_inputComboMode = 0;
};

// "audio:process-def": a composite of child processes.
class CAudioProcessDef : public CAudioProcessDefBase {
public:
  static CObject* create();
  CError* initChilds() override;
  CAudioProcessBase* newProcess() override;

  bool isAutoLinks() const { return m_isAutoLinks; }
  const CArray<CAudioProcessDefBase*, 8>& childDefs() const { return m_childDefs; }
  // Links by state id, each list in document order.
  const CMap<int32_t, CArray<CAudioProcessLinkDef*, 8>>& links() const { return m_links; }
  const CArray<CAudioProcessLinkStateDef*, 2>& linkStates() const { return m_linkStates; }
  const CArray<CAudioProcessBypassStateDef*, 4>& bypassStates() const { return m_bypassStates; }

private:
  bool m_isAutoLinks = false;
  CArray<CAudioProcessDefBase*, 8> m_childDefs;
  CMap<int32_t, CArray<CAudioProcessLinkDef*, 8>> m_links;
  CArray<CAudioProcessLinkStateDef*, 2> m_linkStates;
  CArray<CAudioProcessBypassStateDef*, 4> m_bypassStates;
};

}  // namespace zun
