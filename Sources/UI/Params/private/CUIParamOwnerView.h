#pragma once

// The update handler's view of an owner that is a view: whether it is one, and setting
// its disabled state. Kept apart so that the handler needs nothing else of the views.

#include "CError.h"

namespace zun {

class CObject;

namespace CUIParamOwnerView {

// Whether owner is a placement view (every view is one).
bool isView(CObject* owner);
// Sets the view's disabled state (CViewBasePlacement::setDisabled); its error.
CError* setDisabled(CObject* owner, bool disabled);

}  // namespace CUIParamOwnerView

}  // namespace zun
