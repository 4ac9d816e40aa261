// The system's type table, row by row: every type id it must hold, the class its create
// function makes, and the class record its registration fills. A record is compared entry
// by entry with one filled by the expected registration, so a row that points at the
// wrong function, or a class whose registration drops its base's entries, shows here.
//
// The audio process definitions ("audio:mod*") and the dynamic palette add nothing to the
// plain object's record: they read their attributes when they are initialised, and their
// rows use the plain registration.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "TestText.h"
#include "CAttrDoubler.h"
#include "CAudioCCTable.h"
#include "CAudioEnv.h"
#include "CAudioExtParam.h"
#include "CAudioFilterGenObjects.h"
#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceBaseConnectorAU.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterLog.h"
#include "CAudioParamConverterRatio.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamUndo.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioVizCollector.h"
#include "CButton.h"
#include "CButtonAB.h"
#include "CButtonOK.h"
#include "CCaption.h"
#include "CClassInfo.h"
#include "CColorFill.h"
#include "CColorPicker.h"
#include "CColorSwatch.h"
#include "CControlArray.h"
#include "CDynListColorSwatch.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CFontObject.h"
#include "CFrame.h"
#include "CGlobalSettings.h"
#include "CGradientBase.h"
#include "CGraphLogLines.h"
#include "CHistory.h"
#include "CImageSetObject.h"
#include "CInstancePresetSelector.h"
#include "CIntervalTimer.h"
#include "CKnob.h"
#include "CKnobLabels.h"
#include "CLastCheckDate.h"
#include "CLevelMeter.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterGraph.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CModAlphaComp.h"
#include "CModAlphaEnv.h"
#include "CModAlphaTR.h"
#include "CModBypass.h"
#include "CModFilterFIR.h"
#include "CModFilterIIR.h"
#include "CModGain.h"
#include "CModGlissEnv.h"
#include "CModLeveler.h"
#include "CModMSCoder.h"
#include "CModMeter.h"
#include "CModNode.h"
#include "CModProcessSwitch.h"
#include "CModRMS.h"
#include "CModRateChanger.h"
#include "CModResampler.h"
#include "CModRouter.h"
#include "CModSignalOps.h"
#include "CMouseMoveNotifier.h"
#include "CMultiChangeDisplay.h"
#include "CObject.h"
#include "CParamBridge.h"
#include "CParamGroupController.h"
#include "CParamGroupSelector.h"
#include "CPicture.h"
#include "CPluginControl.h"
#include "CPresetManager.h"
#include "CQuickPresetSelector.h"
#include "CReadOut.h"
#include "CReadOutAlt.h"
#include "CRuler.h"
#include "CRulerArea.h"
#include "CScrollerBar.h"
#include "CSelectorFPS.h"
#include "CSelectorGroupMinimal.h"
#include "CSelectorScale.h"
#include "CSelectorSharedAttr.h"
#include "CSharedAttribute.h"
#include "CSimpleSlider.h"
#include "CSpotlightBase.h"
#include "CStateSwitch.h"
#include "CStatusLineController.h"
#include "CStdEventBridge.h"
#include "CStyle.h"
#include "CTextView.h"
#include "CTimerQueued.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CUIParamConverter.h"
#include "CURLOpener.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CValueList.h"
#include "CValueListAudio.h"
#include "CView.h"
#include "CViewColorSlot.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "CVizExchange.h"
#include "CWinDrag.h"
#include "CWinErrorMessage.h"
#include "CWindowCloser.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "SystemTypes.h"

using namespace zun;
using zun::test::str;

namespace {

using Registration = void (*)(CClassInfo*);

const Registration Plain = &CObject::registerHandlers;
const Registration View = &CView::registerHandlers;
const Registration Frame = &CFrame::registerHandlers;
#define Own(Class) (&Class::registerHandlers)

struct Row {
  const char* typeId;
  std::type_index made;
  Registration handlers;
};

// The whole table. A row whose class is a plain object makes a `CObject`; the filter
// generator rows make the object that carries the named generator core.
const std::vector<Row>& expectedRows() {
  static const std::vector<Row> rows = {
    {"audio:audio-env", typeid(CAudioEnv), Plain},
    {"audio:cctable", typeid(CAudioCCTable), Plain},
    {"audio:cvt-bw", typeid(CAudioParamConverterBW), Plain},
    {"audio:cvt-enum", typeid(CAudioParamConverterEnum), Own(CAudioParamConverterEnum)},
    {"audio:cvt-freq", typeid(CAudioParamConverterFreq), Plain},
    {"audio:cvt-gain", typeid(CAudioParamConverterGain), Plain},
    {"audio:cvt-percent", typeid(CAudioParamConverterPercent), Plain},
    {"audio:cvt-ratio", typeid(CAudioParamConverterRatio), Plain},
    {"audio:cvt-real", typeid(CAudioParamConverterReal), Plain},
    {"audio:cvt-text", typeid(CAudioParamConverterText), Plain},
    {"audio:cvt-time", typeid(CAudioParamConverterTime), Plain},
    {"audio:ext-param", typeid(CAudioExtParam), Plain},
    {"audio:ext-param-list", typeid(CAudioExtParamList), Plain},
    {"audio:fltgen-array", typeid(CAudioFilterGenArrayObject), Plain},
    {"audio:fltgen-array-item", typeid(CAudioFilterGenArrayItem), Plain},
    {"audio:fltgen-bypass", typeid(CAudioFilterBypassGenObject), Plain},
    {"audio:fltgen-firlp", typeid(CAudioFilterFIRLPGenObject), Plain},
    {"audio:fltgen-hbf", typeid(CAudioFilterHBFGenObject), Plain},
    {"audio:fltgen-lphp1", typeid(CAudioFilterLPHP1GenObject), Plain},
    {"audio:fltgen-magnus", typeid(CAudioFilterMagnusGenObject), Plain},
    {"audio:fltgen-rbj", typeid(CAudioFilterRBJGenObject), Plain},
    {"audio:fltgen-serial", typeid(CAudioFilterSerialGenObject), Plain},
    {"audio:fltgen-serial-item", typeid(CAudioFilterSerialGenItemObject), Plain},
    {"audio:interface-base", typeid(CAudioInterfaceBase), Own(CAudioInterfaceBase)},
    {"audio:interface-base-connector-au", typeid(CAudioInterfaceBaseConnectorAU), Plain},
    {"audio:interface-client", typeid(CAudioInterfaceClient), Own(CAudioInterfaceClient)},
    {"audio:interface-client-connector-au", typeid(CAudioInterfaceClientConnectorAU), Own(CAudioInterfaceClientConnectorAU)},
    {"audio:modAbs", typeid(CModAbsDef), Plain},
    {"audio:modAlphaComp", typeid(CModAlphaCompDef), Plain},
    {"audio:modAlphaEnv", typeid(CModAlphaEnvDef), Plain},
    {"audio:modAlphaTR", typeid(CModAlphaTRDef), Plain},
    {"audio:modAlphaTRDamper", typeid(CModAlphaTRDamperDef), Plain},
    {"audio:modBypass", typeid(CModBypassDef), Plain},
    {"audio:modDecimator", typeid(CModDecimatorDef), Plain},
    {"audio:modFilterFIR", typeid(CModFilterFIRDef), Plain},
    {"audio:modFilterIIR", typeid(CModFilterIIRDef), Plain},
    {"audio:modGain", typeid(CModGainDef), Plain},
    {"audio:modGlissEnv", typeid(CModGlissEnvDef), Plain},
    {"audio:modGlissEnvRls", typeid(CModGlissEnvRlsDef), Plain},
    {"audio:modGlissEnvSus", typeid(CModGlissEnvSusDef), Plain},
    {"audio:modInterpolator", typeid(CModInterpolatorDef), Plain},
    {"audio:modLeveler", typeid(CModLevelerDef), Plain},
    {"audio:modMSCoder", typeid(CModMSCoderDef), Plain},
    {"audio:modMax", typeid(CModMaxDef), Plain},
    {"audio:modMeter", typeid(CModMeterDef), Plain},
    {"audio:modNode", typeid(CModNodeDef), Plain},
    {"audio:modOutput", typeid(CModOutputDef), Plain},
    {"audio:modProcessSwitch", typeid(CModProcessSwitchDef), Plain},
    {"audio:modRMS", typeid(CModRMSDef), Plain},
    {"audio:modResampler", typeid(CModResamplerDef), Plain},
    {"audio:modRouter", typeid(CModRouterDef), Plain},
    {"audio:modSignalMix", typeid(CModSignalMixDef), Plain},
    {"audio:modSub", typeid(CModSubDef), Plain},
    {"audio:param", typeid(CAudioParamDef), Plain},
    {"audio:param-alloc", typeid(CAudioParamAllocDef), Plain},
    {"audio:param-collector", typeid(CAudioParamCollector), Plain},
    {"audio:param-filter-bypass-group-solo", typeid(CAudioParamFilterBypassGroupSoloDef), Plain},
    {"audio:param-filter-bypass-ms", typeid(CAudioParamFilterBypassMSDef), Plain},
    {"audio:param-filter-bypass-os", typeid(CAudioParamFilterBypassOSDef), Plain},
    {"audio:param-filter-qw", typeid(CAudioParamFilterQWDef), Plain},
    {"audio:param-registry", typeid(CAudioParamRegistry), Plain},
    {"audio:param-remap", typeid(CAudioParamRemapDef), Plain},
    {"audio:param-shared-storage", typeid(CAudioParamSharedStorage), Plain},
    {"audio:process-bypass-state", typeid(CAudioProcessBypassStateDef), Plain},
    {"audio:process-def", typeid(CAudioProcessDef), Plain},
    {"audio:process-link", typeid(CAudioProcessLinkDef), Plain},
    {"audio:viz-collector", typeid(CAudioVizCollector), Plain},
    {"core:attr-doubler", typeid(CAttrDoubler), Own(CAttrDoubler)},
    {"core:object", typeid(CObject), Plain},
    {"core:shared-attribute", typeid(CSharedAttribute), Own(CSharedAttribute)},
    {"core:timer", typeid(CTimerQueued), Own(CTimerQueued)},
    {"font", typeid(CFontObject), Plain},
    {"imageset", typeid(CImageSetObject), Own(CImageSetObject)},
    {"ui:button-ab", typeid(CButtonAB), Own(CButtonAB)},
    {"ui:button-base", typeid(CButton), Own(CButton)},
    {"ui:button-ok", typeid(CButtonOK), Own(CButtonOK)},
    {"ui:caption", typeid(CCaption), Own(CCaption)},
    {"ui:color-fill", typeid(CColorFill), View},
    {"ui:color-picker", typeid(CColorPicker), Own(CColorPicker)},
    {"ui:color-swatch", typeid(CColorSwatch), Plain},
    {"ui:control-array", typeid(CControlArray), Own(CControlArray)},
    {"ui:dynamic-color", typeid(CDynamicColor), Own(CDynamicColor)},
    {"ui:dynamic-palette", typeid(CDynamicPalette), Plain},
    {"ui:dynlist-presets", typeid(CDynListPresets), Own(CDynListPresets)},
    {"ui:dynlist-value-list", typeid(CDynListValueList), Own(CDynListValueList)},
    {"ui:dynlist-whats-new", typeid(CDynListWhatsNew), Plain},
    {"ui:frame-base", typeid(CFrame), Frame},
    {"ui:global-settings", typeid(CGlobalSettings), Own(CGlobalSettings)},
    {"ui:gradient-base", typeid(CGradientBase), View},
    {"ui:graph-log-lines", typeid(CGraphLogLines), Own(CGraphLogLines)},
    {"ui:history", typeid(CHistory), Own(CHistory)},
    {"ui:instance-preset-selector", typeid(CInstancePresetSelector), Own(CInstancePresetSelector)},
    {"ui:interval-timer", typeid(CIntervalTimer), Own(CIntervalTimer)},
    {"ui:knob", typeid(CKnob), Own(CKnob)},
    {"ui:knob-labels", typeid(CKnobLabels), Own(CKnobLabels)},
    {"ui:last-check-date", typeid(CLastCheckDate), Own(CLastCheckDate)},
    {"ui:level-meter", typeid(CLevelMeter), Own(CLevelMeter)},
    {"ui:level-meter-base", typeid(CLevelMeterBase), Own(CLevelMeterBase)},
    {"ui:level-meter-graph", typeid(CLevelMeterGraph), Own(CLevelMeterGraph)},
    {"ui:level-meter-listener", typeid(CLevelMeterListener), Own(CLevelMeterListener)},
    {"ui:min-max", typeid(CMinMax), Own(CMinMax)},
    {"ui:mouse-move-notifier", typeid(CMouseMoveNotifier), View},
    {"ui:multichange-display", typeid(CMultiChangeDisplay), Own(CMultiChangeDisplay)},
    {"ui:multichange-display-item", typeid(CView), View},
    {"ui:param-bridge", typeid(CParamBridge), Own(CParamBridge)},
    {"ui:param-data", typeid(CObject), Plain},
    {"ui:param-group-controller", typeid(CParamGroupController), Own(CParamGroupController)},
    {"ui:param-group-selector", typeid(CParamGroupSelector), Own(CParamGroupSelector)},
    {"ui:picture", typeid(CPicture), View},
    {"ui:plugin-control", typeid(CPluginControl), Own(CPluginControl)},
    {"ui:preset-manager", typeid(CPresetManager), Own(CPresetManager)},
    {"ui:quick-preset-selector", typeid(CQuickPresetSelector), Own(CQuickPresetSelector)},
    {"ui:readout", typeid(CReadOut), Own(CReadOut)},
    {"ui:readout-alt", typeid(CReadOutAlt), Own(CReadOutAlt)},
    {"ui:ruler", typeid(CRuler), Own(CRuler)},
    {"ui:ruler-area", typeid(CRulerArea), View},
    {"ui:scroller-bar", typeid(CScrollerBar), Own(CScrollerBar)},
    {"ui:selector-fps", typeid(CSelectorFPS), Own(CSelectorFPS)},
    {"ui:selector-group-minimal2", typeid(CSelectorGroupMinimal), Own(CSelectorGroupMinimal)},
    {"ui:selector-scale", typeid(CSelectorScale), Own(CSelectorScale)},
    {"ui:selector-shared-attr", typeid(CSelectorSharedAttr), Own(CSelectorSharedAttr)},
    {"ui:shadow", typeid(CFrame), Frame},
    {"ui:simple-slider", typeid(CSimpleSlider), Own(CSimpleSlider)},
    {"ui:spotlight-base", typeid(CSpotlightBase), View},
    {"ui:state-data", typeid(CObject), Plain},
    {"ui:state-switch", typeid(CStateSwitch), Plain},
    {"ui:status-line-controller", typeid(CStatusLineController), Frame},
    {"ui:style", typeid(CStyle), Own(CStyle)},
    {"ui:textview", typeid(CTextView), Own(CTextView)},
    {"ui:textview-p", typeid(CObject), Plain},
    {"ui:ui-event-bridge", typeid(CStdEventBridge), Plain},
    {"ui:ui-param", typeid(CUIParam), Own(CUIParam)},
    {"ui:ui-param-controller", typeid(CUIParamController), Own(CUIParamController)},
    {"ui:ui-param-converter", typeid(CUIParamConverter), Plain},
    {"ui:update-timer", typeid(CUpdateTimer), Own(CUpdateTimer)},
    {"ui:update-timer-group", typeid(CUpdateTimerGroup), Own(CUpdateTimerGroup)},
    {"ui:url-opener", typeid(CURLOpener), Own(CURLOpener)},
    {"ui:value-list", typeid(CValueListAudio), Own(CValueListAudio)},
    {"ui:value-list-manual", typeid(CValueList), Own(CValueList)},
    {"ui:view", typeid(CView), View},
    {"ui:view-color-slot", typeid(CViewColorSlot), Plain},
    {"ui:view-command", typeid(CViewCommand), Plain},
    {"ui:view-state", typeid(CViewState), Plain},
    {"ui:viz-exchange", typeid(CVizExchange), Own(CVizExchange)},
    {"ui:win-error-message", typeid(CWinErrorMessage), Own(CWinErrorMessage)},
    {"ui:window-closer", typeid(CWindowCloser), Own(CWindowCloser)},
    {"ui:window-drag", typeid(CWinDrag), Frame},
    {"ui:window-opener", typeid(CWindowOpener), Own(CWindowOpener)},
    {"ui:window-renderer", typeid(CWindowRenderer), Own(CWindowRenderer)},
    {"ui:window-shared-data", typeid(CWindowSharedData), Plain},
  };
  return rows;
}

// Rows the product has beyond the table: the colour swatch list of the colour menu.
const std::set<std::string> kExtraRows = {"ui:dynlist-color-swatch"};

// Differences between two records, one line each ("" when they hold the same entries).
std::string compareRecords(const CClassInfo& got, const CClassInfo& want) {
  std::string out;
  for (const auto& e : want.attrSetters) {
    const auto* g = got.attrSetters.find(e.key);
    if (!g) out += " missing setter " + str(e.key) + ";";
    else if (g->value != e.value) out += " other setter " + str(e.key) + ";";
  }
  for (const auto& e : got.attrSetters)
    if (!want.attrSetters.find(e.key)) out += " extra setter " + str(e.key) + ";";
  for (const auto& e : want.eventHandlers) {
    const auto* g = got.eventHandlers.find(e.key);
    if (!g) {
      out += " missing event " + str(e.key) + ";";
      continue;
    }
    if (g->value.handler != e.value.handler || g->value.dataHandler != e.value.dataHandler ||
        g->value.takesData != e.value.takesData)
      out += " other handler " + str(e.key) + ";";
  }
  for (const auto& e : got.eventHandlers)
    if (!want.eventHandlers.find(e.key)) out += " extra event " + str(e.key) + ";";
  return out;
}

class SystemTypeTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CError::free(registerSystemTypes()); }
};

}  // namespace

TEST_F(SystemTypeTable, EveryRowMakesItsClassWithItsRecord) {
  ASSERT_EQ(expectedRows().size(), 150u);
  for (const Row& row : expectedRows()) {
    SCOPED_TRACE(row.typeId);
    const CTypeRegistry::CCreator* creator = CTypeRegistry::find(CString(row.typeId));
    ASSERT_NE(creator, nullptr);
    ASSERT_NE(creator->info, nullptr);
    CClassInfo want;
    row.handlers(&want);
    EXPECT_EQ(compareRecords(*creator->info, want), "");
    // Every registration answers the release of a bridged child.
    const auto* release = creator->info->eventHandlers.find(CString("release-child-bridged"));
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->value.takesData, 1);
    CObject* made = creator->create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::type_index(typeid(*made)), row.made) << typeid(*made).name();
    made->destroy();
  }
}

TEST_F(SystemTypeTable, HoldsNoRowBeyondTheTableAndNoSharedRecord) {
  std::set<std::string> expected(kExtraRows);
  for (const Row& row : expectedRows()) expected.insert(row.typeId);
  std::set<std::string> registered;
  std::set<const CClassInfo*> records;
  for (const CCreatorEntry* e = systemTypes(); e->create; ++e) {
    EXPECT_TRUE(registered.insert(e->typeId).second) << "twice: " << e->typeId;
    const CTypeRegistry::CCreator* creator = CTypeRegistry::find(CString(e->typeId));
    ASSERT_NE(creator, nullptr) << e->typeId;
    EXPECT_EQ(creator->create, e->create) << e->typeId;
    // Rows that share a class ("ui:shadow" and "ui:frame-base") still own a record each.
    EXPECT_TRUE(records.insert(creator->info).second) << e->typeId;
    EXPECT_NE(creator->info, &CTypeRegistry::plainObjectInfo()) << e->typeId;
  }
  EXPECT_EQ(registered, expected);
}
