#pragma once

// "audio:modRMS": the running RMS level of a signal, one unit per channel.

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"
#include "RmsDetector.h"

namespace zun {

class CModRMSModule : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void reset() override { m_core.reset(); }
  void process() override;
  // Up to eight detectors in a row (channels, bands) of one type in the lanes of vector
  // operations.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;

  const CRmsDetector& core() const { return m_core; }

private:
  CAudioModuleParam m_params[2];
  CRmsDetector m_core;
};

using CModRMS = CAudioProcessTerminal<CModRMSModule>;
using CModRMSDef = CModDefOf<CModRMS>;

}  // namespace zun
