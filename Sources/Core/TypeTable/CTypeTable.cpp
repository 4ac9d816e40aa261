// The system's table of type ids: one row per type whose class exists. Each library that
// brings new classes adds its rows here; this library sits above all of them, so the object
// model itself never depends on the classes it creates.

#include "CAttrDoubler.h"
#include "CAudioFilterGenObjects.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterLog.h"
#include "CAudioParamConverterRatio.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamDef.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessLinkDef.h"
#include "CClassInfo.h"
#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CModFilterFIR.h"
#include "CModFilterIIR.h"
#include "CModProcessSwitch.h"
#include "CModRateChanger.h"
#include "CModResampler.h"
#include "CObject.h"
#include "CSharedAttribute.h"
#include "CStdEventBridge.h"
#include "CTimerQueued.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/TypeTable/CTypeTable";

const CCreatorEntry kSystemTypes[] = {
    {"core:attr-doubler", &CAttrDoubler::create, &CAttrDoubler::registerHandlers},
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers},
    {"core:timer", &CTimerQueued::create, &CTimerQueued::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
    {"ui:ui-event-bridge", &CStdEventBridge::create, &CObject::registerHandlers},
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
    {"audio:param-alloc", &CAudioParamAllocDef::create, &CObject::registerHandlers},
    {"audio:param-remap", &CAudioParamRemapDef::create, &CObject::registerHandlers},
    {"audio:param-shared-storage", &CAudioParamSharedStorage::create, &CObject::registerHandlers},
    {"audio:process-def", &CAudioProcessDef::create, &CObject::registerHandlers},
    {"audio:process-link", &CAudioProcessLinkDef::create, &CObject::registerHandlers},
    {"audio:process-bypass-state", &CAudioProcessBypassStateDef::create,
     &CObject::registerHandlers},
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
    {"font", &CFontObject::create, &CFontObject::registerHandlers},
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
