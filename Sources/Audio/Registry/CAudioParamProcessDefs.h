#pragma once

// Three small definitions a process definition collects among its children: a module's
// parameter input ("audio:param-alloc"), parameter renames ("audio:param-remap") and a
// parameter kept in a shared app-data item ("audio:param-shared-storage"). They only
// read and check their attributes.

#include <cstdint>

#include "CArray.h"
#include "CAudioParamRegistry.h"
#include "CObject.h"

namespace zun {

class CAppData;

class CAudioParamAllocDef : public CObject {
public:
  static CObject* create();
  CError* init() override;
  const CString& paramName() { return getAttrString("param-name"); }
  int32_t index() const { return m_index; }
  bool useAllGroups() const { return m_allGroups; }
  bool useAllElements() const { return m_allElements; }
  bool isSmoothUpdate() const { return m_smooth; }

private:
  int32_t m_index = 0;
  bool m_allGroups = false;
  bool m_allElements = false;
  bool m_smooth = false;
};

class CAudioParamRemapDef : public CObject {
public:
  static CObject* create();
  ~CAudioParamRemapDef() override;
  CError* initChilds() override;
  const CArray<CAudioParamRemapPair*>& pairs() const { return m_pairs; }

private:
  CArray<CAudioParamRemapPair*> m_pairs;
};

class CAudioParamSharedStorage : public CObject {
public:
  static CObject* create();
  CError* init() override;
  const CString& param() { return getAttrString("param"); }
  const CString& dataName() { return getAttrString("data-name"); }
  CAppData* store() const { return m_store; }

private:
  CAppData* m_store = nullptr;
};

}  // namespace zun
