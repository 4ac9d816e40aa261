#include "CWindowSharedData.h"

#include "Application.h"
#include "ClockNsec.h"

namespace zun {

CObject* CWindowSharedData::create() {
  return poolNew<CWindowSharedData>();
}

void CWindowSharedData::updateTime() {
  frameTime = double(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) - CComponent::startNsec()) * 1e-9;
}

}  // namespace zun
