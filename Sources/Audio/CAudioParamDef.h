#pragma once

// "audio:param": the definition of one parameter in the shared-data description. Its
// init reads the attributes once, checks them and fills the description that the rest
// of the system works with.

#include "CAudioParamInfo.h"
#include "CObject.h"

namespace zun {

class CAudioParamDef : public CObject {
public:
  static CObject* create();
  CError* init() override;

  const CAudioParamInfo& info() const { return m_info; }
  CAudioParamInfo& info() { return m_info; }

private:
  CAudioParamInfo m_info;
};

}  // namespace zun
