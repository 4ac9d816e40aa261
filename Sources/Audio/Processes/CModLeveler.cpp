#include "CModLeveler.h"

namespace zun {

void CModLevelerModule::bindParams() {
  for (int32_t i = 0; i < 5; ++i) regParam(i, m_params[i]);
}

void CModLevelerModule::update() {
  // The description gives every default; a parameter without values reads as 0.
  const bool linkingRead = forcedUpdate() || m_params[2].changed;
  m_setting = levelerSetting(paramInt(paramValue(m_params[0])), paramValue(m_params[1]),
                             paramValue(m_params[2]), paramInt(paramValue(m_params[3])),
                             paramInt(paramValue(m_params[4])));
  const int32_t n = int32_t(inputCount);
  m_inverseCount = n > 0 ? 1.0 / n : 1.0;
  if (!linkingRead) return;
  // A unit without inputs has nothing to describe its single linked output with.
  int32_t wanted = levelerOutputCount(m_setting, n);
  if (wanted > n) wanted = n;
  if (!forcedUpdate() && uint32_t(wanted) == outputCount) return;
  for (int32_t k = 0; k < wanted; ++k) {
    const CAudioChannel* c = inputChannel(k);
    outputs[k].id = c ? c->slot : uint32_t(k);
    outputs[k].group = c ? c->group : group;
    outputs[k].latency = inputLatency;
  }
  outputCount = uint32_t(wanted);
  markOutputFormatChanged();
}

void CModLevelerModule::process() {
  const int32_t n = int32_t(inputCount);
  const int count = int(frames);
  if (!m_setting.linkingNonZero || n < 2) {
    for (int32_t i = 0; i < n && i < int32_t(outputCount); ++i) {
      if (m_setting.outMode == 1) {
        const double* x = input(i);
        double* y = allocOutput(i);
        for (int k = 0; k < count; ++k) y[k] = x[k] * x[k];
      } else {
        passInput(i, i);
      }
    }
    return;
  }
  const double* in[kAudioModuleMaxInputs];
  double* out[kAudioModuleMaxInputs];
  for (int32_t i = 0; i < n; ++i) in[i] = input(i);
  const int32_t outs = levelerOutputCount(m_setting, n);
  for (int32_t k = 0; k < outs; ++k) out[k] = allocOutput(k);
  levelerProcess(m_setting, in, n, out, count);
}

}  // namespace zun
