#include "CWindowSharedData.h"

#include "ClockNsec.h"

namespace zun {

CObject* CWindowSharedData::create() {
  return poolNew<CWindowSharedData>();
}

void CWindowSharedData::refreshFrameTime() {
  frameTime = double(clock_gettime_nsec_np(CLOCK_UPTIME_RAW)) * 1e-9;
}

}  // namespace zun
