#pragma once

// Forcing a code variant for a test, and a transform setup in caller-owned memory.

#include "Fft.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zun::test {

// Makes variant v (0 to 4) the current one: variant 0 through a processor with SSE2 but
// no SSE3 (its only road), the others by processor type on the real processor. Fails
// the test when the variant is not reached. cpuSetIdProvider(nullptr) undoes it.
void selectVariant(int v);

// Caller-owned memory of one transform setup, allocated at exactly the reported sizes.
struct CSpecHolder {
  std::vector<std::uint8_t> mem, init, work;
  CFFTSpec* spec = nullptr;

  CSpecHolder(std::int32_t order, std::int32_t flag) {
    std::uint32_t specBytes = 0, initBytes = 0;
    std::int32_t workBytes = 0;
    EXPECT_EQ(fftGetSizes(order, flag, 1, &specBytes, &initBytes, &workBytes), statusOk);
    mem.resize(specBytes);
    init.resize(initBytes);
    work.resize(static_cast<std::size_t>(workBytes));
    EXPECT_EQ(fftInitSpec(&spec, order, flag, 1, mem.data(), init.empty() ? nullptr : init.data()),
              statusOk);
  }
  std::uint8_t* workBuffer() { return work.empty() ? nullptr : work.data(); }
};

}  // namespace zun::test
