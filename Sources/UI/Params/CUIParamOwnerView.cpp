#include "private/CUIParamOwnerView.h"

#include "CObject.h"

#if __has_include("CViewBasePlacement.h")
#include "CViewBasePlacement.h"
#define ZUN_HAVE_PLACEMENT_VIEWS 1
#endif

namespace zun {

bool CUIParamOwnerView::isView(CObject* owner) {
#ifdef ZUN_HAVE_PLACEMENT_VIEWS
  return dynamic_cast<CViewBasePlacement*>(owner) != nullptr;
#else
  (void)owner;
  return false;
#endif
}

CError* CUIParamOwnerView::setDisabled(CObject* owner, bool disabled) {
#ifdef ZUN_HAVE_PLACEMENT_VIEWS
  if (auto* view = dynamic_cast<CViewBasePlacement*>(owner)) view->setDisabled(disabled);
#else
  (void)owner;
  (void)disabled;
#endif
  return nullptr;
}

}  // namespace zun
