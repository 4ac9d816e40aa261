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
  // An atomic store, not the spin lock: the render thread must not wait for the host's
  // latency query.
  if (c && c->env) __atomic_store_n(&c->env->latency, int32_t(inputLatency()), __ATOMIC_RELEASE);
}

}  // namespace zun
