#pragma once

// "audio:modAlphaComp": the soft-knee gain computer, one unit per channel: a control value in,
// the linear gain of the static curve out.

#include "AlphaComp.h"
#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"

namespace zun {

class CModAlphaCompModule : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void process() override;

  const CAlphaCompCurve& curve() const { return m_curve; }

private:
  CAudioModuleParam m_params[6];
  CAlphaCompCurve m_curve;
};

using CModAlphaComp = CAudioProcessTerminal<CModAlphaCompModule>;
using CModAlphaCompDef = CModDefOf<CModAlphaComp>;

}  // namespace zun
