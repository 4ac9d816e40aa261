#include "CAudioFilterGen.h"

#include <cmath>

#include "CZunMemAllocator.h"

namespace zun {

CAudioFilterStage* CAudioFilterChain::appendStage() {
  CAudioFilterStage* stage = poolNew<CAudioFilterStage>();
  stages.add(stage);
  return stage;
}

void CAudioFilterChain::clear(CSampleBufferSource* pool) {
  for (int32_t i = stages.count() - 1; i >= 0; --i) {
    CAudioFilterStage* stage = stages[i];
    if (pool && stage->cachedBlock) pool->releaseSamples(stage->cachedBlock);
    poolDelete(stage);
  }
  stages.clear();
  latency = 0;
}

bool CAudioFilterParams::lookup(const char* name, double* value) const {
  if (!names || !values) return false;
  const auto* node = names->find(name);
  if (!node) return false;
  const int32_t index = node->value;
  if (index < 0 || uint32_t(index) >= values->count) return false;
  *value = values->data[index];
  return true;
}

int32_t roundHalfAway(double x) {
  return int32_t(x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x));
}

}  // namespace zun
