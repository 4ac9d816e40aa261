#pragma once

// Fixtures of the visualisation records' tests: a meter record that counts its kind's live
// records, and the bytes of a written stream.

#include <atomic>
#include <cstdint>
#include <vector>

#include "CAudioVizData.h"
#include "CWriteSeqBuffer.h"
#include "TestText.h"

namespace zun::test {

// A meter record that counts the live records of its class.
struct CountedMeter : CAudioVizDataMeter {
  static std::atomic<int> live;
  CountedMeter() { ++live; }
  ~CountedMeter() override { --live; }
};
CountedMeter* meter(uint32_t group, double time, double level = 0.5);

// The bytes of a stream written by f.
std::vector<uint8_t> bytesOf(const CWriteSeqBuffer& buffer);

}  // namespace zun::test
