#include "CViewState.h"

#include "CViewBaseState.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CViewState";
}

CObject* CViewState::create() {
  return poolNew<CViewState>();
}

CError* CViewState::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  auto* parentView = dynamic_cast<CViewBaseState*>(getParent());
  if (!parentView)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CViewState_initChilds_InvalidParent Parent object is "
                                "not a view."));
  stateName = getAttrString("state-name");
  if (stateName.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CViewState_initChilds_NoStateName State name is empty."));
  view = parentView;
  if (CError* e = view->addViewState(stateName, this)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CViewState::detach() {
  if (view) view->removeViewState(stateName);
  view = nullptr;
  CObject::detach();
}

}  // namespace zun
