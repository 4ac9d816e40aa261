// The system's type table, row by row: every type id it must hold, the class its create
// function makes and the registration that fills its class record, all by name, so that a
// new class needs one row here and nothing else. A row that points at the wrong function
// shows as another class or another registration; a registration that drops its base's
// entries shows as a record without them. Ids the product has and the table lacks, or the
// table has and the product lacks, are named one by one.
//
// The audio process definitions ("audio:mod*") and the dynamic palette add nothing to the
// plain object's record: they read their attributes when they are initialised, and their
// rows use the plain registration.

#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "TestText.h"
#include "CClassInfo.h"
#include "CObject.h"
#include "SystemTypes.h"

using namespace zun;
using zun::test::str;

namespace {

// Names as the table writes them: the class's name without its namespace, e.g. "CKnob" or
// "CModDefOf<CAudioProcessTerminal<CModGainModule>>".
std::string tableName(const char* mangled) {
  int status = 0;
  char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 ? text : mangled;
  std::free(text);
  std::string out;
  for (size_t i = 0; i < name.size();) {
    if (name.compare(i, 5, "zun::") == 0) {
      i += 5;
    } else {
      if (name[i] != ' ') out += name[i];
      ++i;
    }
  }
  return out;
}

std::string className(const std::type_info& type) { return tableName(type.name()); }

// The class whose registerHandlers a row names, from the function's own symbol.
std::string registrationName(void (*registration)(CClassInfo*)) {
  Dl_info info{};
  void* address = reinterpret_cast<void*>(registration);
  if (!registration || !dladdr(address, &info) || !info.dli_sname || info.dli_saddr != address)
    return "(no symbol)";
  std::string name = tableName(info.dli_sname);
  const size_t end = name.rfind("::registerHandlers(");
  return end == std::string::npos ? "(" + name + ")" : name.substr(0, end);
}

// Every base class of a class, each base followed by its own bases.
void collectBases(const std::type_info& type, std::vector<const std::type_info*>& out) {
  if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type)) {
    out.push_back(single->__base_type);
    collectBases(*single->__base_type, out);
  } else if (const auto* multi = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    for (unsigned i = 0; i < multi->__base_count; ++i) {
      out.push_back(multi->__base_info[i].__base_type);
      collectBases(*multi->__base_info[i].__base_type, out);
    }
  }
}

// The registrations rows name most: the plain object's, the view's and the frame's.
const char* const Plain = "CObject";
const char* const View = "CView";
const char* const Frame = "CFrame";
// The made class's own registerHandlers.
const char* const Own = nullptr;

// A module's definition, made of the terminal process over its unit, and a routing
// process's.
std::string unitDef(const char* unit) {
  return "CModDefOf<CAudioProcessTerminal<" + std::string(unit) + ">>";
}
std::string processDef(const char* process) { return "CModDefOf<" + std::string(process) + ">"; }

struct Row {
  const char* typeId;
  std::string made;
  const char* registration;
  std::string registrationClass() const { return registration ? std::string(registration) : made; }
};

// The whole table. A row whose class is a plain object makes a `CObject`; the filter
// generator rows make the object that carries the named generator core; a module's
// definition is the `CModDefOf` of its process.
const std::vector<Row>& expectedRows() {
  static const std::vector<Row> rows = {
    {"audio:audio-env", "CAudioEnv", Plain},
    {"audio:cctable", "CAudioCCTable", Plain},
    {"audio:cvt-bw", "CAudioParamConverterBW", Plain},
    {"audio:cvt-enum", "CAudioParamConverterEnum", Own},
    {"audio:cvt-freq", "CAudioParamConverterFreq", Plain},
    {"audio:cvt-gain", "CAudioParamConverterGain", Plain},
    {"audio:cvt-percent", "CAudioParamConverterPercent", Plain},
    {"audio:cvt-ratio", "CAudioParamConverterRatio", Plain},
    {"audio:cvt-real", "CAudioParamConverterReal", Plain},
    {"audio:cvt-text", "CAudioParamConverterText", Plain},
    {"audio:cvt-time", "CAudioParamConverterTime", Plain},
    {"audio:ext-param", "CAudioExtParam", Plain},
    {"audio:ext-param-list", "CAudioExtParamList", Plain},
    {"audio:fltgen-array", "CAudioFilterGenArrayObject", Plain},
    {"audio:fltgen-array-item", "CAudioFilterGenArrayItem", Plain},
    {"audio:fltgen-bypass", "CAudioFilterGenPlainObject<CAudioFilterBypassGen>", Plain},
    {"audio:fltgen-firlp", "CAudioFilterGenPlainObject<CAudioFilterFIRLPGen>", Plain},
    {"audio:fltgen-hbf", "CAudioFilterHBFGenObject", Plain},
    {"audio:fltgen-lphp1", "CAudioFilterLPHP1GenObject", Plain},
    {"audio:fltgen-magnus", "CAudioFilterMagnusGenObject", Plain},
    {"audio:fltgen-rbj", "CAudioFilterRBJGenObject", Plain},
    {"audio:fltgen-serial", "CAudioFilterSerialGenObject", Plain},
    {"audio:fltgen-serial-item", "CAudioFilterSerialGenItemObject", Plain},
    {"audio:interface-base", "CAudioInterfaceBase", Own},
    {"audio:interface-base-connector-au", "CAudioInterfaceBaseConnectorAU", Plain},
    {"audio:interface-client", "CAudioInterfaceClient", Own},
    {"audio:interface-client-connector-au", "CAudioInterfaceClientConnectorAU", Own},
    {"audio:modAbs", unitDef("CModAbsModule"), Plain},
    {"audio:modAlphaComp", unitDef("CModAlphaCompModule"), Plain},
    {"audio:modAlphaEnv", unitDef("CModAlphaEnvModule"), Plain},
    {"audio:modAlphaTR", unitDef("CModAlphaTRModule"), Plain},
    {"audio:modAlphaTRDamper", unitDef("CModAlphaTRDamperModule"), Plain},
    {"audio:modBypass", processDef("CModBypass"), Plain},
    {"audio:modDecimator", "CModDecimatorDef", Plain},
    {"audio:modFilterFIR", "CModFilterFIRDef", Plain},
    {"audio:modFilterIIR", "CModFilterIIRDef", Plain},
    {"audio:modGain", unitDef("CModGainModule"), Plain},
    {"audio:modGlissEnv", unitDef("CModGlissEnvModule"), Plain},
    {"audio:modGlissEnvRls", unitDef("CModGlissEnvRlsModule"), Plain},
    {"audio:modGlissEnvSus", unitDef("CModGlissEnvSusModule"), Plain},
    {"audio:modInterpolator", "CModInterpolatorDef", Plain},
    {"audio:modLeveler", unitDef("CModLevelerModule"), Plain},
    {"audio:modMSCoder", processDef("CModMSCoder"), Plain},
    {"audio:modMax", unitDef("CModMaxModule"), Plain},
    {"audio:modMeter", unitDef("CModMeterModule"), Plain},
    {"audio:modNode", processDef("CModNode"), Plain},
    {"audio:modOutput", processDef("CModOutput"), Plain},
    {"audio:modProcessSwitch", "CModProcessSwitchDef", Plain},
    {"audio:modRMS", unitDef("CModRMSModule"), Plain},
    {"audio:modResampler", "CModResamplerDef", Plain},
    {"audio:modRouter", processDef("CModRouter"), Plain},
    {"audio:modSignalMix", unitDef("CModSignalMixModule"), Plain},
    {"audio:modSub", unitDef("CModSubModule"), Plain},
    {"audio:param", "CAudioParamDef", Plain},
    {"audio:param-alloc", "CAudioParamAllocDef", Plain},
    {"audio:param-collector", "CAudioParamCollector", Plain},
    {"audio:param-filter-bypass-group-solo", "CAudioParamFilterBypassGroupSoloDef", Plain},
    {"audio:param-filter-bypass-ms", "CAudioParamFilterBypassMSDef", Plain},
    {"audio:param-filter-bypass-os", "CAudioParamFilterBypassOSDef", Plain},
    {"audio:param-filter-qw", "CAudioParamFilterQWDef", Plain},
    {"audio:param-registry", "CAudioParamRegistry", Plain},
    {"audio:param-remap", "CAudioParamRemapDef", Plain},
    {"audio:param-shared-storage", "CAudioParamSharedStorage", Plain},
    {"audio:process-bypass-state", "CAudioProcessBypassStateDef", Plain},
    {"audio:process-def", "CAudioProcessDef", Plain},
    {"audio:process-link", "CAudioProcessLinkDef", Plain},
    {"audio:viz-collector", "CAudioVizCollector", Plain},
    {"core:attr-doubler", "CAttrDoubler", Own},
    {"core:object", "CObject", Plain},
    {"core:shared-attribute", "CSharedAttribute", Own},
    {"core:timer", "CTimerQueued", Own},
    {"font", "CFontObject", Plain},
    {"imageset", "CImageSetObject", Own},
    {"ui:button-ab", "CButtonAB", Own},
    {"ui:button-base", "CButton", Own},
    {"ui:button-ok", "CButtonOK", Own},
    {"ui:caption", "CCaption", Own},
    {"ui:color-fill", "CColorFill", View},
    {"ui:color-picker", "CColorPicker", Own},
    {"ui:color-swatch", "CColorSwatch", Plain},
    {"ui:control-array", "CControlArray", Own},
    {"ui:dynamic-color", "CDynamicColor", Own},
    {"ui:dynamic-palette", "CDynamicPalette", Plain},
    {"ui:dynlist-presets", "CDynListPresets", Own},
    {"ui:dynlist-value-list", "CDynListValueList", Own},
    {"ui:dynlist-whats-new", "CDynListWhatsNew", Plain},
    {"ui:frame-base", "CFrame", Frame},
    {"ui:global-settings", "CGlobalSettings", Own},
    {"ui:gradient-base", "CGradientBase", View},
    {"ui:graph-log-lines", "CGraphLogLines", Own},
    {"ui:history", "CHistory", Own},
    {"ui:instance-preset-selector", "CInstancePresetSelector", Own},
    {"ui:interval-timer", "CIntervalTimer", Own},
    {"ui:knob", "CKnob", Own},
    {"ui:knob-labels", "CKnobLabels", Own},
    {"ui:last-check-date", "CLastCheckDate", Own},
    {"ui:level-meter", "CLevelMeter", Own},
    {"ui:level-meter-base", "CLevelMeterBase", Own},
    {"ui:level-meter-graph", "CLevelMeterGraph", Own},
    {"ui:level-meter-listener", "CLevelMeterListener", Own},
    {"ui:min-max", "CMinMax", Own},
    {"ui:mouse-move-notifier", "CMouseMoveNotifier", View},
    {"ui:multichange-display", "CMultiChangeDisplay", Own},
    {"ui:multichange-display-item", "CView", View},
    {"ui:param-bridge", "CParamBridge", Own},
    {"ui:param-data", "CObject", Plain},
    {"ui:param-group-controller", "CParamGroupController", Own},
    {"ui:param-group-selector", "CParamGroupSelector", Own},
    {"ui:picture", "CPicture", View},
    {"ui:plugin-control", "CPluginControl", Own},
    {"ui:preset-manager", "CPresetManager", Own},
    {"ui:quick-preset-selector", "CQuickPresetSelector", Own},
    {"ui:readout", "CReadOut", Own},
    {"ui:readout-alt", "CReadOutAlt", Own},
    {"ui:ruler", "CRuler", Own},
    {"ui:ruler-area", "CRulerArea", View},
    {"ui:scroller-bar", "CScrollerBar", Own},
    {"ui:selector-fps", "CSelectorFPS", Own},
    {"ui:selector-group-minimal2", "CSelectorGroupMinimal", Own},
    {"ui:selector-scale", "CSelectorScale", Own},
    {"ui:selector-shared-attr", "CSelectorSharedAttr", Own},
    {"ui:shadow", "CFrame", Frame},
    {"ui:simple-slider", "CSimpleSlider", Own},
    {"ui:spotlight-base", "CSpotlightBase", View},
    {"ui:state-data", "CObject", Plain},
    {"ui:state-switch", "CStateSwitch", Plain},
    {"ui:status-line-controller", "CStatusLineController", Frame},
    {"ui:style", "CStyle", Own},
    {"ui:textview", "CTextView", Own},
    {"ui:textview-p", "CObject", Plain},
    {"ui:ui-event-bridge", "CStdEventBridge", Plain},
    {"ui:ui-param", "CUIParam", Own},
    {"ui:ui-param-controller", "CUIParamController", Own},
    {"ui:ui-param-converter", "CUIParamConverter", Plain},
    {"ui:update-timer", "CUpdateTimer", Own},
    {"ui:update-timer-group", "CUpdateTimerGroup", Own},
    {"ui:url-opener", "CURLOpener", Own},
    {"ui:value-list", "CValueListAudio", Own},
    {"ui:value-list-manual", "CValueList", Own},
    {"ui:view", "CView", View},
    {"ui:view-color-slot", "CViewColorSlot", Plain},
    {"ui:view-command", "CViewCommand", Plain},
    {"ui:view-state", "CViewState", Plain},
    {"ui:viz-exchange", "CVizExchange", Own},
    {"ui:win-error-message", "CWinErrorMessage", Own},
    {"ui:window-closer", "CWindowCloser", Own},
    {"ui:window-drag", "CWinDrag", Frame},
    {"ui:window-opener", "CWindowOpener", Own},
    {"ui:window-renderer", "CWindowRenderer", Own},
    {"ui:window-shared-data", "CWindowSharedData", Plain},
    {"ui:dynlist-color-swatch", "CDynListColorSwatch", Plain},
  };
  return rows;
}

const Row* expectedRow(const std::string& typeId) {
  for (const Row& row : expectedRows())
    if (typeId == row.typeId) return &row;
  return nullptr;
}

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

// The entries of a base's record that a record lacks ("" when it has them all; a derived
// class may give an entry another function).
std::string missingEntries(const CClassInfo& got, const CClassInfo& base) {
  std::string out;
  for (const auto& e : base.attrSetters)
    if (!got.attrSetters.find(e.key)) out += " setter " + str(e.key) + ";";
  for (const auto& e : base.eventHandlers)
    if (!got.eventHandlers.find(e.key)) out += " event " + str(e.key) + ";";
  return out;
}

class SystemTypeTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CError::free(registerSystemTypes()); }
};

}  // namespace

TEST_F(SystemTypeTable, EveryRowMakesItsClassWithItsRecord) {
  // The registration function of each class some row names, found through the rows.
  std::map<std::string, void (*)(CClassInfo*)> registrations;
  for (const CCreatorEntry* e = systemTypes(); e->create; ++e)
    registrations[registrationName(e->registerHandlers)] = e->registerHandlers;

  for (const CCreatorEntry* e = systemTypes(); e->create; ++e) {
    SCOPED_TRACE(e->typeId);
    CObject* made = e->create();
    ASSERT_NE(made, nullptr);
    const std::type_info& type = typeid(*made);
    const std::string madeName = className(type);
    const std::string registration = registrationName(e->registerHandlers);
    made->destroy();

    const Row* row = expectedRow(e->typeId);
    if (!row) {
      ADD_FAILURE() << "extra row \"" << e->typeId << "\" (makes " << madeName
                    << ", registration " << registration << "): add it to expectedRows()";
      continue;
    }
    EXPECT_EQ(madeName, row->made) << "the class made";
    EXPECT_EQ(registration, row->registrationClass()) << "the registration";

    const CTypeRegistry::CCreator* creator = CTypeRegistry::find(CString(e->typeId));
    ASSERT_NE(creator, nullptr);
    ASSERT_NE(creator->info, nullptr);
    CClassInfo want;
    e->registerHandlers(&want);
    EXPECT_EQ(compareRecords(*creator->info, want), "");
    // The record holds every entry of each base class's own registration.
    std::vector<const std::type_info*> bases;
    collectBases(type, bases);
    for (const std::type_info* base : bases) {
      const auto found = registrations.find(className(*base));
      if (found == registrations.end()) continue;
      CClassInfo baseRecord;
      found->second(&baseRecord);
      EXPECT_EQ(missingEntries(*creator->info, baseRecord), "") << "lacks of " << found->first;
    }
    // Every registration answers the release of a bridged child.
    const auto* release = creator->info->eventHandlers.find(CString("release-child-bridged"));
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->value.takesData, 1);
  }
}

TEST_F(SystemTypeTable, HoldsEveryRowOfTheTableOnceWithARecordEach) {
  std::set<std::string> listed;
  for (const Row& row : expectedRows()) {
    EXPECT_TRUE(listed.insert(row.typeId).second) << "listed twice: " << row.typeId;
    if (!CTypeRegistry::find(CString(row.typeId)))
      ADD_FAILURE() << "missing row \"" << row.typeId << "\" (" << row.made
                    << "): the product registers no such id";
  }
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
}

namespace {

// A library of rows made up for the gathering: ids "lib<L>:<i>", each making a plain object.
template <int Library, int Count>
const CCreatorEntry* madeUpRows() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    for (int i = 0; i < Count; ++i) out.push_back("lib" + std::to_string(Library) + ":" + std::to_string(i));
    return out;
  }();
  static const std::vector<CCreatorEntry> rows = [] {
    std::vector<CCreatorEntry> out;
    for (const std::string& id : ids) out.push_back({id.c_str(), &CObject::create, &CObject::registerHandlers});
    out.push_back({"", nullptr, nullptr});
    return out;
  }();
  return rows.data();
}

// The ids of a gathered table up to its first terminator.
std::vector<std::string> idsOf(const CTypeTable& table) {
  std::vector<std::string> out;
  for (const CCreatorEntry& row : table) {
    if (!row.create) break;
    out.push_back(row.typeId);
  }
  return out;
}

}  // namespace

// Libraries of 300 rows in all, past the 256 a fixed table once held, and a library with no
// row between them: every library's rows come whole, in order, and one terminator ends them;
// a table gathered again holds the new rows alone.
TEST(TypeTableGathering, TakesEveryLibrarysRowsWholeHoweverManyThereAre) {
  const CTypeRowsOf libraries[] = {&madeUpRows<0, 150>, &madeUpRows<1, 0>, &madeUpRows<2, 100>,
                                   &madeUpRows<3, 50>};
  std::vector<std::string> want;
  for (int library : {0, 2, 3})
    for (int i = 0, n = library == 0 ? 150 : library == 2 ? 100 : 50; i < n; ++i)
      want.push_back("lib" + std::to_string(library) + ":" + std::to_string(i));
  CTypeTable table;
  gatherTypeRows(libraries, std::size(libraries), table);
  EXPECT_EQ(idsOf(table), want);
  ASSERT_EQ(table.count(), 301);
  EXPECT_EQ(table.end()[-1].create, nullptr);
  EXPECT_STREQ(table.end()[-1].typeId, "");

  const CTypeRowsOf fewer[] = {&madeUpRows<3, 50>};
  gatherTypeRows(fewer, std::size(fewer), table);
  EXPECT_EQ(idsOf(table), std::vector<std::string>(want.end() - 50, want.end()));
  EXPECT_EQ(table.count(), 51);
}
