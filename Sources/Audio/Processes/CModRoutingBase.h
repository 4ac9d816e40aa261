#pragma once

// Common ground of the processes that forward or recombine blocks without module units (node,
// channel router, mid/side coder): announcing an output format to every output link and
// handing one block to every link under a channel id.

#include <cstdint>

#include "CAudioProcessBase.h"

namespace zun {

class CModRoutingBase : public CAudioProcessBase {
protected:
  // Output format := descriptors at the process's sample rate, given to every output link.
  void announce(const CAudioChannelDesc* descriptors, int32_t count);
  // The port-0 format passed on as it is.
  void announcePortFormat();
  // Gives buffer to every output link's channel id. An owned buffer (a new block) carries
  // one use that goes to the links; a borrowed one (an input block) gets one use per link.
  void handOn(uint32_t id, double* buffer, bool owned);
  // Every output link's block length := the process's.
  void setLinkFrames();
};

}  // namespace zun
