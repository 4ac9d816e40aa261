#pragma once

// The pixel of every canvas, every ramp shade and every compiled 4-byte layer: bytes red,
// green, blue and a fourth byte (alpha) in memory order.

#include <cstdint>

namespace zun {

struct CPixel32 {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t alpha;
};
static_assert(sizeof(CPixel32) == 4);

}  // namespace zun
