#include "ViewTypeRows.h"

#include "CObject.h"
#include "CTextView.h"
#include "CView.h"
#include "CViewColorSlot.h"
#include "CViewCommand.h"
#include "CViewState.h"

namespace zun {

const CCreatorEntry* viewTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
      {"ui:view-state", &CViewState::create, &CObject::registerHandlers},
      {"ui:view-command", &CViewCommand::create, &CObject::registerHandlers},
      {"ui:view-color-slot", &CViewColorSlot::create, &CObject::registerHandlers},
      {"ui:view", &CView::create, &CView::registerHandlers},
      {"ui:textview", &CTextView::create, &CTextView::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
