#include "ProcessFind.h"

namespace zun {

CError* findProcessDef(CObject* from, const CString& path, CAudioProcessDefBase** out) {
  return from->findObjectChecked(out, path);
}

}  // namespace zun
