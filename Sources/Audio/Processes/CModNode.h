#pragma once

// "audio:modNode": a junction that hands the channels of its input port to all its output
// links, sharing the blocks. "audio:modOutput": the end of the signal path, whose only work is
// to report its input latency (the graph's) to the audio environment.

#include "CModDef.h"
#include "CModRoutingBase.h"

namespace zun {

class CModNode : public CModRoutingBase {
public:
  void update() override;
  void process() override;
};

class CModOutput : public CAudioProcessBase {
public:
  void update() override;
  // Nothing: the instance prepares and releases the inputs itself.
  void process() override {}
};

using CModNodeDef = CModDefOf<CModNode>;
using CModOutputDef = CModDefOf<CModOutput>;

}  // namespace zun
