#include "CModNode.h"

#include "CAudioEnv.h"

namespace zun {

void CModNode::update() {
  if (planRebuilt()) announcePortFormat();
}

void CModNode::process() {
  prepareInputs();
  if (CAudioProcessPort* port = port0()) {
    for (uint32_t i = 0; i < port->channelCount; ++i) {
      CAudioChannel* src = port->sources[i];
      if (src) handOn(port->channels[i].ch.slot, src->buffer, false);
    }
    setLinkFrames();
  }
  releaseInputs();
}

void CModOutput::update() {
  if (!planRebuilt()) return;
  CAudioProcessContext* c = context();
  if (c && c->env) {
    CSpinLockGuard guard(c->env->spinLock);
    c->env->latency = inputLatency();
  }
}

}  // namespace zun
