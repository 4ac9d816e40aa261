#pragma once

// What the host tests know of the test component's parameters.

namespace gaintest {

constexpr unsigned kParamCount = 3;
constexpr unsigned kGainParam = 0;
constexpr unsigned kModeParam = 1;
constexpr unsigned kBypassParam = 2;
constexpr float kMinDb = -24.0f;
constexpr float kMaxDb = 12.0f;
constexpr unsigned kLatencyFrames = 64;
constexpr float kBypassFadeSeconds = 0.01f;
// The editor class its Cocoa view property names; no such class is registered.
constexpr const char* kViewClass = "GainComponentViewFactory";

inline float normToDb(float n) {
  return kMinDb + (kMaxDb - kMinDb) * n;
}

}  // namespace gaintest
