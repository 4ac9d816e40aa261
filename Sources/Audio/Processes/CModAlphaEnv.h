#pragma once

// "audio:modAlphaEnv": the program-dependent envelope follower, one unit per channel, with an
// optional ceiling signal on port 1.

#include "AlphaEnvFollower.h"
#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"

namespace zun {

class CModAlphaEnvModule : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void reset() override { m_core.reset(); }
  void process() override;
  // Up to eight followers in a row (channels, the two followers fed by one, the bands), all
  // without a ceiling input and of one form, in the lanes of vector operations.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;

  const CAlphaEnvFollower& core() const { return m_core; }

private:
  CAudioModuleParam m_params[8];
  CAlphaEnvFollower m_core;
  CAudioChannel* const* m_ceiling = nullptr;
};

using CModAlphaEnv = CAudioProcessTerminal<CModAlphaEnvModule>;
using CModAlphaEnvDef = CModDefOf<CModAlphaEnv>;

}  // namespace zun
