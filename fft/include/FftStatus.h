#pragma once

#include <cstdint>

namespace zun {

// Result of every public operation of the FFT library: 0 success, negative errors
// (nothing was written), positive warnings (the work was done).
using FftStatus = std::int32_t;

inline constexpr FftStatus statusOk = 0;
inline constexpr FftStatus statusBadLength = -6;
inline constexpr FftStatus statusNullPointer = -8;
inline constexpr FftStatus statusNoMemory = -9;
inline constexpr FftStatus statusBadOrder = -15;
inline constexpr FftStatus statusBadFlag = -16;
inline constexpr FftStatus statusBadSpec = -17;
inline constexpr FftStatus statusNotIntel = 20;
inline constexpr FftStatus statusUnknownType = 21;
inline constexpr FftStatus statusCpuUnsupported = 36;
inline constexpr FftStatus statusNoCacheInfo = 37;

}  // namespace zun
