#pragma once
// The fuzz input read a byte at a time; past its end every byte reads as 0, so a short
// input still drives a whole sequence.

#include <cstddef>
#include <cstdint>

namespace zun {

struct CFuzzBytes {
  const uint8_t* data;
  size_t size;
  uint8_t byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  int32_t small() { return int32_t(int8_t(byte())); }
};

}  // namespace zun
