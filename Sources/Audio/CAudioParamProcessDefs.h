#pragma once

// Small definition objects that process definitions collect from their children: which
// parameter feeds a module's parameter input ("audio:param-alloc"), renames of parameter
// names as the process sees them ("audio:param-remap") and parameters whose value lives
// in a shared app-data item ("audio:param-shared-storage").

#include <cstdint>

#include "CArray.h"
#include "CObject.h"
#include "CString.h"

namespace zun {

class CAudioParamAllocDef : public CObject {
public:
  static CObject* create();
  CError* init() override;

  const CString& paramName() const { return m_paramName; }
  int32_t index() const { return m_index; }
  bool useAllGroups() const { return m_useAllGroups; }
  bool useAllElements() const { return m_useAllElements; }
  bool isSmoothUpdate() const { return m_smooth; }

private:
  CString m_paramName;
  int32_t m_index = 0;
  bool m_useAllGroups = false;
  bool m_useAllElements = false;
  bool m_smooth = false;
};

struct CAudioParamRemapPair {
  CString orig;
  CString target;
};

class CAudioParamRemapDef : public CObject {
public:
  static CObject* create();
  ~CAudioParamRemapDef() override;
  CError* initChilds() override;

  int32_t pairCount() const { return m_pairs.count(); }
  const CAudioParamRemapPair& pair(int32_t i) const { return *m_pairs[i]; }

private:
  CArray<CAudioParamRemapPair*, 4> m_pairs;
};

class CAppData;

class CAudioParamSharedStorage : public CObject {
public:
  static CObject* create();
  CError* init() override;

  const CString& param() const { return m_param; }
  const CString& dataName() const { return m_dataName; }
  // The app-data store "storage-type" names (local, group or global).
  CAppData* store() const { return m_store; }

private:
  CString m_param;
  CString m_dataName;
  CAppData* m_store = nullptr;
};

}  // namespace zun
