#pragma once

// The loopback instance with the instance's real audio side: "audio:interface-base" and its
// visualisation collector, answering from the instance's fake provider through a data
// provider, in place of the loopback's stand-in.

#include "CAudioInterfaceBase.h"
#include "support/LoopInstance.h"

namespace zun::test {

// The audio end maker LoopInstance takes.
CParamInterfaceBase* realAudioSide(LoopInstance& in);

struct AudioSideLoop : LoopInstance {
  explicit AudioSideLoop(const char* clientName = "client")
      : LoopInstance(clientName, false, &realAudioSide) {}
  CAudioInterfaceBase* side() const { return dynamic_cast<CAudioInterfaceBase*>(audio); }
  // The visualisation side of a render block ending at chunkEnd (audio clock seconds):
  // listener counts and slot names taken over, the chunk's end time set.
  void vizChunk(double chunkEnd);
};

}  // namespace zun::test
