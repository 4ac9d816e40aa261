#pragma once

// A process instantiated once per channel group (or per channel) and repeated in series.

#include "CAudioProcessBase.h"

namespace zun {

class CAudioProcessStack : public CAudioProcessBase {
public:
  CAudioProcessStack();
  ~CAudioProcessStack() override;
};

}  // namespace zun
