#include "ControlTypeRows.h"

#include "CButton.h"
#include "CButtonAB.h"
#include "CButtonOK.h"
#include "CCaption.h"
#include "CColorFill.h"
#include "CColorPicker.h"
#include "CFrame.h"
#include "CGradientBase.h"
#include "CKnob.h"
#include "CKnobLabels.h"
#include "CLastCheckDate.h"
#include "CMouseMoveNotifier.h"
#include "CMultiChangeDisplay.h"
#include "CPicture.h"
#include "CReadOut.h"
#include "CReadOutAlt.h"
#include "CScrollerBar.h"
#include "CSelectorFPS.h"
#include "CSelectorGroupMinimal.h"
#include "CSelectorScale.h"
#include "CSelectorSharedAttr.h"
#include "CSimpleSlider.h"
#include "CSpotlightBase.h"
#include "CStatusLineController.h"
#include "CUIParamController.h"
#include "CView.h"
#include "CWinDrag.h"
#include "CWinErrorMessage.h"
#include "CWindowRenderer.h"
#include "CObject.h"
#include "CTextView.h"

namespace zun {

const CCreatorEntry* controlTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:frame-base", &CFrame::create, &CFrame::registerHandlers},
      {"ui:shadow", &CFrame::create, &CFrame::registerHandlers},
      {"ui:button-base", &CButton::create, &CButton::registerHandlers},
      {"ui:button-ab", &CButtonAB::create, &CButtonAB::registerHandlers},
      {"ui:button-ok", &CButtonOK::create, &CButtonOK::registerHandlers},
      {"ui:selector-fps", &CSelectorFPS::create, &CSelectorFPS::registerHandlers},
      {"ui:selector-shared-attr", &CSelectorSharedAttr::create,
       &CSelectorSharedAttr::registerHandlers},
      {"ui:selector-group-minimal2", &CSelectorGroupMinimal::create,
       &CSelectorGroupMinimal::registerHandlers},
      {"ui:selector-scale", &CSelectorScale::create, &CSelectorScale::registerHandlers},
      {"ui:color-picker", &CColorPicker::create, &CColorPicker::registerHandlers},
      {"ui:caption", &CCaption::create, &CCaption::registerHandlers},
      {"ui:last-check-date", &CLastCheckDate::create, &CLastCheckDate::registerHandlers},
      {"ui:readout", &CReadOut::create, &CReadOut::registerHandlers},
      {"ui:readout-alt", &CReadOutAlt::create, &CReadOutAlt::registerHandlers},
      {"ui:ui-param-controller", &CUIParamController::create,
       &CUIParamController::registerHandlers},
      {"ui:scroller-bar", &CScrollerBar::create, &CScrollerBar::registerHandlers},
      {"ui:knob", &CKnob::create, &CKnob::registerHandlers},
      {"ui:simple-slider", &CSimpleSlider::create, &CSimpleSlider::registerHandlers},
      {"ui:mouse-move-notifier", &CMouseMoveNotifier::create, &CView::registerHandlers},
      {"ui:picture", &CPicture::create, &CView::registerHandlers},
      {"ui:knob-labels", &CKnobLabels::create, &CKnobLabels::registerHandlers},
      {"ui:spotlight-base", &CSpotlightBase::create, &CView::registerHandlers},
      {"ui:gradient-base", &CGradientBase::create, &CView::registerHandlers},
      {"ui:color-fill", &CColorFill::create, &CView::registerHandlers},
      {"ui:window-drag", &CWinDrag::create, &CFrame::registerHandlers},
      {"ui:win-error-message", &CWinErrorMessage::create, &CWinErrorMessage::registerHandlers},
      {"ui:status-line-controller", &CStatusLineController::create, &CFrame::registerHandlers},
      {"ui:multichange-display", &CMultiChangeDisplay::create,
       &CMultiChangeDisplay::registerHandlers},
      {"ui:multichange-display-item", &CView::create, &CView::registerHandlers},
      {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
      {"ui:textview", &CTextView::create, &CTextView::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
