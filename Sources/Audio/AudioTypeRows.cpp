#include "AudioTypeRows.h"

#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterLog.h"
#include "CAudioParamConverterRatio.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamProcessDefs.h"
#include "CObject.h"

namespace zun {

const CCreatorEntry* audioTypeRows() {
  static const CCreatorEntry kRows[] = {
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
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
