#pragma once

// "audio:modResampler": changes the graph's sample rate by 2, 4 or 8. Every factor of two
// is two children made from shared prototypes: an upsampler runs interpolator and steep
// filter, then (interpolator, soft filter) pairs; a downsampler runs (soft filter,
// decimator) pairs, then steep filter and decimator. The soft filters come from each end's
// own prototype where the description has one (the upsampler's runs on zero-stuffed input,
// the downsampler's computes only what its decimator keeps), else from the shared one.
// "mode" (Auto, 1X .. 8X) and "host-mode" set the number of stages; stages come and go at
// the end away from the base rate, the others keep their state. Stages a builder made go in
// at both ends of a section in the same pass (the context's CAudioRateBuildGate). While
// audio plays, a change waits until the instance's fader has taken the output over to the
// dry signal, which stays until the new stages are in (the context's CAudioRateFade).

#include <cstdint>

#include "CAudioProcessDefBase.h"
#include "CModProcessSeq.h"

namespace zun {

class CModResampler final : public CModProcessSeq {
public:
  CModResampler();
  ~CModResampler() override;
  CError* init() override;
  void update() override;
  void process() override;
  void reset() override;
  void bindParams() override;
  // True while a builder makes or destroys stages; the running ones play on.
  bool buildPending() const { return m_posted != 0; }

  bool isUpsampler() const { return m_isUpsampler != 0; }
  // Children the parameters ask for: 0, 2, 4 or 6.
  static int32_t targetChildCount(int32_t mode, int32_t hostMode);

private:
  // Moves the chain towards the target: stages go at once (destroyed by the builder),
  // new ones are asked of the builder.
  void resize(CAudioBuilder* builder);
  void takeBuilt(CAudioBuilder* builder);
  void postJob(CAudioBuilder* builder);
  // In place: removes or makes stages until there are t children.
  void growTo(int32_t t);
  // Off the render thread: blocks of the host's largest chunk for the running stages and
  // those a build brings.
  void leaveBlocksAhead();
  // The instance's gate of rate-changing builds and its clock; null without an environment.
  CAudioRateBuildGate* gate(double* clock) const;
  // While audio plays and the instance has a fader: asks for the dry output and true until
  // it is dry (the change waits).
  bool holdForFade();

  const CAudioParamStorage* m_modeStorage = nullptr;
  uint32_t m_modeMask = 0;
  const CAudioParamStorage* m_hostModeStorage = nullptr;
  uint32_t m_hostModeMask = 0;
  uint8_t m_isUpsampler = 0;
  CAudioProcessDefBase* m_rateChanger = nullptr;
  CAudioProcessDefBase* m_upSteep = nullptr;
  CAudioProcessDefBase* m_downSteep = nullptr;
  CAudioProcessDefBase* m_soft = nullptr;
  CSeqBuildJob* m_job = nullptr;
  int32_t m_target = -1;
  uint8_t m_posted = 0;
  uint8_t m_holding = 0;
};

class CModResamplerDef final : public CAudioProcessDefBase {
public:
  static CObject* create();
  CAudioProcessBase* newProcess() override;
};

}  // namespace zun
