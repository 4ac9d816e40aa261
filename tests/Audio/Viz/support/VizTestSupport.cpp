#include "VizTestSupport.h"

#include "CZunMemAllocator.h"

namespace zun::test {

std::atomic<int> CountedMeter::live{0};

std::vector<uint8_t> bytesOf(const CWriteSeqBuffer& buffer) {
  std::vector<uint8_t> out(buffer.getSize());
  if (!out.empty()) buffer.copyToMemory(out.data());
  return out;
}

CountedMeter* meter(uint32_t group, double time, double level) {
  auto* m = poolNew<CountedMeter>();
  m->groupIndex = group;
  m->time = time;
  m->level = level;
  m->peak = level * 2;
  return m;
}

}  // namespace zun::test
