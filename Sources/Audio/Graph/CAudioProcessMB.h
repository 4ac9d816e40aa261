#pragma once

// A process split into frequency bands: crossover sub-processes cascade the input into
// bands, one instance of the definition runs per band, and every band feeds the outputs.

#include "CAudioProcessBase.h"

namespace zun {

class CAudioProcessMB : public CAudioProcessBase {
public:
  CAudioProcessMB();
  ~CAudioProcessMB() override;
};

}  // namespace zun
