#include "CModResampler.h"

#include <cstdlib>

#include "CAudioModule.h"
#include "CZunMemAllocator.h"
#include "ProcessFind.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/Processes/CModResampler";
}  // namespace

CObject* CModResamplerDef::create() {
  return poolNew<CModResamplerDef>();
}

CAudioProcessBase* CModResamplerDef::newProcess() {
  return poolNew<CModResampler>();
}

CModResampler::CModResampler() {
  m_numbering = 1;
}

CError* CModResampler::init() {
  m_isUpsampler = m_definition->getAttrBool("is-upsampler") ? 1 : 0;
  struct Lookup {
    const char* path;
    CAudioProcessDefBase** out;
    int line;
  };
  const Lookup lookups[] = {
      {m_isUpsampler ? "shared::audio.modUpsamplerInterpolator"
                     : "shared::audio.modDownsamplerDecimator",
       &m_rateChanger, 26},
      {"shared::audio.modUpsamplerFilterSteep", &m_upSteep, 29},
      {"shared::audio.modDownsamplerFilterSteep", &m_downSteep, 32},
      {"shared::audio.modResamplerFilterSoft", &m_soft, 35},
  };
  for (const Lookup& l : lookups)
    if (CError* e = findProcessDef(m_definition, CString(l.path), l.out))
      return CError::make(e, CString(kPath), l.line, m_fullName, CString::empty());
  return nullptr;
}

void CModResampler::bindParams() {
  bindParam(0, &m_modeStorage, &m_modeMask);
  bindParam(1, &m_hostModeStorage, &m_hostModeMask);
}

int32_t CModResampler::targetChildCount(int32_t mode, int32_t hostMode) {
  if (mode != 0 && hostMode >= 0) return 2 * (mode - 1) > 0 ? 2 * (mode - 1) : 0;
  return 2 * std::abs(hostMode);
}

void CModResampler::update() {
  const int32_t hostMode = paramInt(readParamValue(m_hostModeStorage, 0, 0, 0.0));
  const int32_t mode = paramInt(readParamValue(m_modeStorage, 0, 0, 1.0));
  const int32_t t = targetChildCount(mode, hostMode);
  while (childCount() > t) removeChild(m_isUpsampler ? childCount() - 1 : 0);
  while (childCount() < t) {
    const int32_t c = childCount();
    if (m_isUpsampler) {
      insertChild(c, CString("modInterpInterp"), m_rateChanger, -1);
      insertChild(c + 1, CString("modFilter"), c == 0 ? m_upSteep : m_soft, -1);
    } else {
      insertChild(0, CString("modInterpDecim"), m_rateChanger, -1);
      insertChild(0, CString("modFilter"), c == 0 ? m_downSteep : m_soft, -1);
    }
    if (childCount() < c + 2) break;  // a child could not be made
  }
}

}  // namespace zun
