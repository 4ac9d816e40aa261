#include "ProcessTypeRows.h"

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
#include "CObject.h"

namespace zun {

const CCreatorEntry* processTypeRows() {
  static const CCreatorEntry kRows[] = {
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
      {"audio:modFilterFIR", &CModFilterFIRDef::create, &CObject::registerHandlers},
      {"audio:modFilterIIR", &CModFilterIIRDef::create, &CObject::registerHandlers},
      {"audio:modDecimator", &CModDecimatorDef::create, &CObject::registerHandlers},
      {"audio:modInterpolator", &CModInterpolatorDef::create, &CObject::registerHandlers},
      {"audio:modProcessSwitch", &CModProcessSwitchDef::create, &CObject::registerHandlers},
      {"audio:modResampler", &CModResamplerDef::create, &CObject::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
