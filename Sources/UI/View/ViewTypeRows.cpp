#include "ViewTypeRows.h"

#include "CObject.h"
#include "CView.h"
#include "CViewColorSlot.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "CIntervalTimer.h"
#include "CURLOpener.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CWindowCloser.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

namespace zun {

const CCreatorEntry* viewTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:view-state", &CViewState::create, &CObject::registerHandlers},
      {"ui:view-command", &CViewCommand::create, &CObject::registerHandlers},
      {"ui:view-color-slot", &CViewColorSlot::create, &CObject::registerHandlers},
      {"ui:view", &CView::create, &CView::registerHandlers},
      {"ui:update-timer", &CUpdateTimer::create, &CUpdateTimer::registerHandlers},
      {"ui:update-timer-group", &CUpdateTimerGroup::create, &CUpdateTimerGroup::registerHandlers},
      {"ui:window-shared-data", &CWindowSharedData::create, &CObject::registerHandlers},
      {"ui:url-opener", &CURLOpener::create, &CURLOpener::registerHandlers},
      {"ui:interval-timer", &CIntervalTimer::create, &CIntervalTimer::registerHandlers},
      {"ui:window-renderer", &CWindowRenderer::create, &CWindowRenderer::registerHandlers},
      {"ui:window-closer", &CWindowCloser::create, &CWindowCloser::registerHandlers},
      {"ui:window-opener", &CWindowOpener::create, &CWindowOpener::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
