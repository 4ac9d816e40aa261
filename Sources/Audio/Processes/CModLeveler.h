#pragma once

// "audio:modLeveler": links the level signals of all channels of its input port (one unit
// over the whole port). Full linking leaves one output channel, any other linking one per
// input; a change between the two announces a new output format.

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"
#include "Leveler.h"

namespace zun {

class CModLevelerModule final : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void process() override;

  const CLevelerSetting& setting() const { return m_setting; }

private:
  CAudioModuleParam m_params[5];
  CLevelerSetting m_setting;
  double m_inverseCount = 1.0;
};

using CModLeveler = CAudioProcessTerminal<CModLevelerModule>;
using CModLevelerDef = CModDefOf<CModLeveler>;

}  // namespace zun
