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
  // Up to four followers in a row (channels, and the terminals that run together) of one
  // kernel and without a ceiling signal, their steps interleaved in one loop.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;
  // A chain: up to four plain followers lead the followers of the next step that read their
  // outputs (a band's leveller follower and the two followers it feeds), all in one loop.
  bool leadChain(CAudioModule* const* modules, int32_t n) override;
  void processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next, int32_t m,
                    bool* ran) override;

  const CAlphaEnvFollower& core() const { return m_core; }

private:
  bool hasCeiling() const;
  // A plain follower without a ceiling with one output, its input present, that may run in a
  // chain with followers of this one's orientation.
  bool chains(const CModAlphaEnvModule& other) const;

  CAudioModuleParam m_params[8];
  CAlphaEnvFollower m_core;
  CAudioChannel* const* m_ceiling = nullptr;
};

using CModAlphaEnv = CAudioProcessTerminal<CModAlphaEnvModule>;
using CModAlphaEnvDef = CModDefOf<CModAlphaEnv>;

}  // namespace zun
