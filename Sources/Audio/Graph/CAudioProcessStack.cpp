#include "CAudioProcessStack.h"

namespace zun {

CAudioProcessStack::CAudioProcessStack() = default;
CAudioProcessStack::~CAudioProcessStack() = default;

}  // namespace zun
