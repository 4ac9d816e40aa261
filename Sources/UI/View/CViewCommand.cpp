#include "CViewCommand.h"

#include "CView.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CViewCommand";
}

CObject* CViewCommand::create() {
  return poolNew<CViewCommand>();
}

CError* CViewCommand::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  auto* parentView = dynamic_cast<CView*>(getParent());
  if (!parentView)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CViewCommand_init_InvalidParent Parent object is not a "
                                "view."));
  view = parentView;
  view->addViewCommand(getAttrString("on-event"), this);
  return nullptr;
}

void CViewCommand::detach() {
  if (view) view->removeViewCommand(getAttrString("on-event"), this);
  view = nullptr;
  CObject::detach();
}

}  // namespace zun
