#pragma once

#include "CAudioProcessDefBase.h"
#include "CError.h"
#include "CString.h"

namespace zun {

// The process definition at path, looked up from `from`: a find error when nothing is
// there, a cast error when it is no process definition.
CError* findProcessDef(CObject* from, const CString& path, CAudioProcessDefBase** out);

}  // namespace zun
