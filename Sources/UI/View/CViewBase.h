#pragma once

// The fourth base of every view; it adds nothing of its own.

#include "CViewBaseCtlEvents.h"

namespace zun {

class CViewBase : public CViewBaseCtlEvents {
public:
  CViewBase() = default;
  ~CViewBase() override = default;
};

}  // namespace zun
