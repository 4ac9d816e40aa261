#include "private/CUIParamOwnerView.h"

#include "CViewBasePlacement.h"

namespace zun {

bool CUIParamOwnerView::isView(CObject* owner) {
  return dynamic_cast<CViewBasePlacement*>(owner) != nullptr;
}

CError* CUIParamOwnerView::setDisabled(CObject* owner, bool disabled) {
  auto* view = dynamic_cast<CViewBasePlacement*>(owner);
  return view ? view->setDisabled(disabled) : nullptr;
}

}  // namespace zun
