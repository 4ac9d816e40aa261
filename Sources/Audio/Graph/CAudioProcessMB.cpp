#include "CAudioProcessMB.h"

namespace zun {

CAudioProcessMB::CAudioProcessMB() = default;
CAudioProcessMB::~CAudioProcessMB() = default;

}  // namespace zun
