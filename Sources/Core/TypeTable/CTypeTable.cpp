// The system's table of type ids: one row per type whose class exists. Each library that
// brings new classes adds its rows here; this library sits above all of them, so the object
// model itself never depends on the classes it creates.

#include "CAttrDoubler.h"
#include "CAudioInterfaceBaseConnectorAU.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CAudioCCTable.h"
#include "CAudioExtParam.h"
#include "CAudioFilterGenObjects.h"
#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceClient.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterLog.h"
#include "CAudioParamConverterRatio.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioParamRegistry.h"
#include "CButton.h"
#include "CButtonAB.h"
#include "CButtonOK.h"
#include "CColorFill.h"
#include "CFrame.h"
#include "CGradientBase.h"
#include "CHistory.h"
#include "CInstancePresetSelector.h"
#include "CKnobLabels.h"
#include "CMouseMoveNotifier.h"
#include "CPicture.h"
#include "CParamGroupController.h"
#include "CPresetManager.h"
#include "CQuickPresetSelector.h"
#include "CSelectorFPS.h"
#include "CSelectorGroupMinimal.h"
#include "CSelectorScale.h"
#include "CCaption.h"
#include "CColorPicker.h"
#include "CLastCheckDate.h"
#include "CMultiChangeDisplay.h"
#include "CReadOut.h"
#include "CReadOutAlt.h"
#include "CKnob.h"
#include "CGraphLogLines.h"
#include "CLevelMeterGraph.h"
#include "CRuler.h"
#include "CRulerArea.h"
#include "CLevelMeter.h"
#include "CUIParamController.h"
#include "CScrollerBar.h"
#include "CSelectorSharedAttr.h"
#include "CSimpleSlider.h"
#include "CSpotlightBase.h"
#include "CStatusLineController.h"
#include "CWinDrag.h"
#include "CWinErrorMessage.h"
#include "CAudioParamUndo.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioVizCollector.h"
#include "CClassInfo.h"
#include "CColorSwatch.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CFontObject.h"
#include "CGlobalSettings.h"
#include "CImageSetObject.h"
#include "CModAlphaComp.h"
#include "CModAlphaEnv.h"
#include "CModAlphaTR.h"
#include "CModBypass.h"
#include "CModGain.h"
#include "CModGlissEnv.h"
#include "CModLeveler.h"
#include "CModMSCoder.h"
#include "CModMeter.h"
#include "CModNode.h"
#include "CModRMS.h"
#include "CModRouter.h"
#include "CModSignalOps.h"
#include "CModFilterFIR.h"
#include "CModFilterIIR.h"
#include "CModProcessSwitch.h"
#include "CModRateChanger.h"
#include "CModResampler.h"
#include "CObject.h"
#include "CParamBridge.h"
#include "CSharedAttribute.h"
#include "CStdEventBridge.h"
#include "CStyle.h"
#include "CTimerQueued.h"
#include "CStateSwitch.h"
#include "CUIParam.h"
#include "CUIParamConverter.h"
#include "CURLOpener.h"
#include "CValueListAudio.h"
#include "CDynListColorSwatch.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CControlArray.h"
#include "CParamGroupSelector.h"
#include "CPluginControl.h"
#include "CVizExchange.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CIntervalTimer.h"
#include "CTextView.h"
#include "CView.h"
#include "CViewColorSlot.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "CWindowCloser.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/TypeTable/CTypeTable";

const CCreatorEntry kSystemTypes[] = {
    {"core:attr-doubler", &CAttrDoubler::create, &CAttrDoubler::registerHandlers},
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers},
    {"core:timer", &CTimerQueued::create, &CTimerQueued::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:update-timer", &CUpdateTimer::create, &CUpdateTimer::registerHandlers},
    {"ui:update-timer-group", &CUpdateTimerGroup::create, &CUpdateTimerGroup::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-switch", &CStateSwitch::create, &CObject::registerHandlers},
    {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
    {"ui:ui-event-bridge", &CStdEventBridge::create, &CObject::registerHandlers},
    {"ui:param-bridge", &CParamBridge::create, &CParamBridge::registerHandlers},
    {"ui:ui-param", &CUIParam::create, &CUIParam::registerHandlers},
    {"ui:ui-param-converter", &CUIParamConverter::create, &CObject::registerHandlers},
    {"ui:value-list-manual", &CValueList::create, &CValueList::registerHandlers},
    {"ui:value-list", &CValueListAudio::create, &CValueListAudio::registerHandlers},
    {"ui:dynlist-value-list", &CDynListValueList::create, &CDynListValueList::registerHandlers},
    {"ui:dynlist-whats-new", &CDynListWhatsNew::create, &CObject::registerHandlers},
    {"ui:dynlist-color-swatch", &CDynListColorSwatch::create, &CObject::registerHandlers},
    {"ui:dynlist-presets", &CDynListPresets::create, &CDynListPresets::registerHandlers},
    {"ui:plugin-control", &CPluginControl::create, &CPluginControl::registerHandlers},
    {"ui:param-group-selector", &CParamGroupSelector::create,
     &CParamGroupSelector::registerHandlers},
    {"ui:min-max", &CMinMax::create, &CMinMax::registerHandlers},
    {"ui:control-array", &CControlArray::create, &CControlArray::registerHandlers},
    {"ui:viz-exchange", &CVizExchange::create, &CVizExchange::registerHandlers},
    {"ui:level-meter-listener", &CLevelMeterListener::create,
     &CLevelMeterListener::registerHandlers},
    {"ui:level-meter-base", &CLevelMeterBase::create, &CLevelMeterBase::registerHandlers},
    {"ui:level-meter", &CLevelMeter::create, &CLevelMeter::registerHandlers},
    {"ui:global-settings", &CGlobalSettings::create, &CGlobalSettings::registerHandlers},
    {"ui:window-shared-data", &CWindowSharedData::create, &CObject::registerHandlers},
    {"ui:dynamic-color", &CDynamicColor::create, &CDynamicColor::registerHandlers},
    {"ui:dynamic-palette", &CDynamicPalette::create, &CObject::registerHandlers},
    {"ui:color-swatch", &CColorSwatch::create, &CObject::registerHandlers},
    {"ui:style", &CStyle::create, &CStyle::registerHandlers},
    {"ui:url-opener", &CURLOpener::create, &CURLOpener::registerHandlers},
    {"ui:view-state", &CViewState::create, &CObject::registerHandlers},
    {"ui:view-command", &CViewCommand::create, &CObject::registerHandlers},
    {"ui:view-color-slot", &CViewColorSlot::create, &CObject::registerHandlers},
    {"ui:view", &CView::create, &CView::registerHandlers},
    {"ui:textview", &CTextView::create, &CTextView::registerHandlers},
    {"ui:frame-base", &CFrame::create, &CFrame::registerHandlers},
    {"ui:shadow", &CFrame::create, &CFrame::registerHandlers},
    {"ui:button-base", &CButton::create, &CButton::registerHandlers},
    {"ui:button-ab", &CButtonAB::create, &CButtonAB::registerHandlers},
    {"ui:button-ok", &CButtonOK::create, &CButtonOK::registerHandlers},
    {"ui:selector-fps", &CSelectorFPS::create, &CSelectorFPS::registerHandlers},
    {"ui:selector-shared-attr", &CSelectorSharedAttr::create, &CSelectorSharedAttr::registerHandlers},
    {"ui:selector-group-minimal2", &CSelectorGroupMinimal::create, &CSelectorGroupMinimal::registerHandlers},
    {"ui:selector-scale", &CSelectorScale::create, &CSelectorScale::registerHandlers},
    {"ui:color-picker", &CColorPicker::create, &CColorPicker::registerHandlers},
    {"ui:caption", &CCaption::create, &CCaption::registerHandlers},
    {"ui:last-check-date", &CLastCheckDate::create, &CLastCheckDate::registerHandlers},
    {"ui:readout", &CReadOut::create, &CReadOut::registerHandlers},
    {"ui:readout-alt", &CReadOutAlt::create, &CReadOutAlt::registerHandlers},
    {"ui:ui-param-controller", &CUIParamController::create, &CUIParamController::registerHandlers},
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
    {"ui:preset-manager", &CPresetManager::create, &CPresetManager::registerHandlers},
    {"ui:history", &CHistory::create, &CHistory::registerHandlers},
    {"ui:instance-preset-selector", &CInstancePresetSelector::create,
     &CInstancePresetSelector::registerHandlers},
    {"ui:quick-preset-selector", &CQuickPresetSelector::create,
     &CQuickPresetSelector::registerHandlers},
    {"ui:param-group-controller", &CParamGroupController::create,
     &CParamGroupController::registerHandlers},
    {"ui:win-error-message", &CWinErrorMessage::create, &CWinErrorMessage::registerHandlers},
    {"ui:status-line-controller", &CStatusLineController::create, &CFrame::registerHandlers},
    {"ui:interval-timer", &CIntervalTimer::create, &CIntervalTimer::registerHandlers},
    {"ui:multichange-display", &CMultiChangeDisplay::create, &CMultiChangeDisplay::registerHandlers},
    {"ui:multichange-display-item", &CView::create, &CView::registerHandlers},
    {"ui:level-meter-graph", &CLevelMeterGraph::create, &CLevelMeterGraph::registerHandlers},
    {"ui:graph-log-lines", &CGraphLogLines::create, &CGraphLogLines::registerHandlers},
    {"ui:ruler", &CRuler::create, &CRuler::registerHandlers},
    {"ui:ruler-area", &CRulerArea::create, &CView::registerHandlers},
    {"ui:window-renderer", &CWindowRenderer::create, &CWindowRenderer::registerHandlers},
    {"ui:window-closer", &CWindowCloser::create, &CWindowCloser::registerHandlers},
    {"ui:window-opener", &CWindowOpener::create, &CWindowOpener::registerHandlers},
    {"audio:audio-env", &CAudioEnv::create, &CObject::registerHandlers},
    {"audio:param", &CAudioParamDef::create, &CObject::registerHandlers},
    {"audio:cvt-bw", &CAudioParamConverterBW::create, &CObject::registerHandlers},
    {"audio:cvt-text", &CAudioParamConverterText::create, &CObject::registerHandlers},
    {"audio:cvt-freq", &CAudioParamConverterFreq::create, &CObject::registerHandlers},
    {"audio:cvt-enum", &CAudioParamConverterEnum::create,
     &CAudioParamConverterEnum::registerHandlers},
    {"audio:cvt-ratio", &CAudioParamConverterRatio::create, &CObject::registerHandlers},
    {"audio:cvt-time", &CAudioParamConverterTime::create, &CObject::registerHandlers},
    {"audio:cvt-percent", &CAudioParamConverterPercent::create, &CObject::registerHandlers},
    {"audio:cvt-real", &CAudioParamConverterReal::create, &CObject::registerHandlers},
    {"audio:cvt-gain", &CAudioParamConverterGain::create, &CObject::registerHandlers},
    {"audio:param-collector", &CAudioParamCollector::create, &CObject::registerHandlers},
    {"audio:param-registry", &CAudioParamRegistry::create, &CObject::registerHandlers},
    {"audio:param-remap", &CAudioParamRemapDef::create, &CObject::registerHandlers},
    {"audio:param-alloc", &CAudioParamAllocDef::create, &CObject::registerHandlers},
    {"audio:param-shared-storage", &CAudioParamSharedStorage::create, &CObject::registerHandlers},
    {"audio:param-filter-bypass-group-solo", &CAudioParamFilterBypassGroupSoloDef::create,
     &CObject::registerHandlers},
    {"audio:param-filter-bypass-ms", &CAudioParamFilterBypassMSDef::create,
     &CObject::registerHandlers},
    {"audio:param-filter-bypass-os", &CAudioParamFilterBypassOSDef::create,
     &CObject::registerHandlers},
    {"audio:param-filter-qw", &CAudioParamFilterQWDef::create, &CObject::registerHandlers},
    {"audio:ext-param", &CAudioExtParam::create, &CObject::registerHandlers},
    {"audio:ext-param-list", &CAudioExtParamList::create, &CObject::registerHandlers},
    {"audio:cctable", &CAudioCCTable::create, &CObject::registerHandlers},
    {"audio:interface-base", &CAudioInterfaceBase::create, &CAudioInterfaceBase::registerHandlers},
    {"audio:interface-base-connector-au", &CAudioInterfaceBaseConnectorAU::create,
     &CObject::registerHandlers},
    {"audio:interface-client-connector-au", &CAudioInterfaceClientConnectorAU::create,
     &CAudioInterfaceClientConnectorAU::registerHandlers},
    {"audio:process-def", &CAudioProcessDef::create, &CObject::registerHandlers},
    {"audio:process-link", &CAudioProcessLinkDef::create, &CObject::registerHandlers},
    {"audio:process-bypass-state", &CAudioProcessBypassStateDef::create,
     &CObject::registerHandlers},
    {"audio:viz-collector", &CAudioVizCollector::create, &CObject::registerHandlers},
    {"audio:interface-client", &CAudioInterfaceClient::create,
     &CAudioInterfaceClient::registerHandlers},
    {"audio:modAbs", &CModAbsDef::create, &CObject::registerHandlers},
    {"audio:modAlphaComp", &CModAlphaCompDef::create, &CObject::registerHandlers},
    {"audio:modAlphaEnv", &CModAlphaEnvDef::create, &CObject::registerHandlers},
    {"audio:modAlphaTR", &CModAlphaTRDef::create, &CObject::registerHandlers},
    {"audio:modAlphaTRDamper", &CModAlphaTRDamperDef::create, &CObject::registerHandlers},
    {"audio:modBypass", &CModBypassDef::create, &CObject::registerHandlers},
    {"audio:modGain", &CModGainDef::create, &CObject::registerHandlers},
    {"audio:modGlissEnv", &CModGlissEnvDef::create, &CObject::registerHandlers},
    {"audio:modGlissEnvRls", &CModGlissEnvRlsDef::create, &CObject::registerHandlers},
    {"audio:modGlissEnvSus", &CModGlissEnvSusDef::create, &CObject::registerHandlers},
    {"audio:modLeveler", &CModLevelerDef::create, &CObject::registerHandlers},
    {"audio:modMSCoder", &CModMSCoderDef::create, &CObject::registerHandlers},
    {"audio:modMax", &CModMaxDef::create, &CObject::registerHandlers},
    {"audio:modMeter", &CModMeterDef::create, &CObject::registerHandlers},
    {"audio:modNode", &CModNodeDef::create, &CObject::registerHandlers},
    {"audio:modOutput", &CModOutputDef::create, &CObject::registerHandlers},
    {"audio:modRMS", &CModRMSDef::create, &CObject::registerHandlers},
    {"audio:modRouter", &CModRouterDef::create, &CObject::registerHandlers},
    {"audio:modSignalMix", &CModSignalMixDef::create, &CObject::registerHandlers},
    {"audio:modSub", &CModSubDef::create, &CObject::registerHandlers},
    {"audio:fltgen-bypass", &CAudioFilterBypassGenObject::create, &CObject::registerHandlers},
    {"audio:fltgen-firlp", &CAudioFilterFIRLPGenObject::create, &CObject::registerHandlers},
    {"audio:fltgen-hbf", &CAudioFilterHBFGenObject::create, &CObject::registerHandlers},
    {"audio:fltgen-rbj", &CAudioFilterRBJGenObject::create, &CObject::registerHandlers},
    {"audio:fltgen-magnus", &CAudioFilterMagnusGenObject::create, &CObject::registerHandlers},
    {"audio:fltgen-lphp1", &CAudioFilterLPHP1GenObject::create, &CObject::registerHandlers},
    {"audio:fltgen-serial", &CAudioFilterSerialGenObject::create, &CObject::registerHandlers},
    {"audio:fltgen-serial-item", &CAudioFilterSerialGenItemObject::create,
     &CObject::registerHandlers},
    {"audio:fltgen-array", &CAudioFilterGenArrayObject::create, &CObject::registerHandlers},
    {"audio:fltgen-array-item", &CAudioFilterGenArrayItem::create, &CObject::registerHandlers},
    {"audio:modFilterFIR", &CModFilterFIRDef::create, &CObject::registerHandlers},
    {"audio:modFilterIIR", &CModFilterIIRDef::create, &CObject::registerHandlers},
    {"audio:modDecimator", &CModDecimatorDef::create, &CObject::registerHandlers},
    {"audio:modInterpolator", &CModInterpolatorDef::create, &CObject::registerHandlers},
    {"audio:modProcessSwitch", &CModProcessSwitchDef::create, &CObject::registerHandlers},
    {"audio:modResampler", &CModResamplerDef::create, &CObject::registerHandlers},
    {"font", &CFontObject::create, &CObject::registerHandlers},
    {"imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers},
    {"", nullptr, nullptr},
};

}  // namespace

const CCreatorEntry* CTypeRegistry::systemTypes() {
  return kSystemTypes;
}

CError* CTypeRegistry::registerSystemTypes() {
  CObject::registerHandlers(&plainObjectInfo());
  if (CError* e = registerCreators(systemTypes()))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  return nullptr;
}

}  // namespace zun
