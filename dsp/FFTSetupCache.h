#pragma once

// Real-FFT set-ups shared by every convolution stage of the process. A set-up is built
// once per transform order and recycled: releasing one pushes it on the list of its
// order, and the next request of that order takes it back instead of building anew.
// The lists are guarded by one process-wide recursive mutex; set-ups are freed only
// when the component unloads. The cache is made by the component's start-up (or else on
// first use) and released with every set-up it holds at unload.

#include <cstdint>

#include "CError.h"
#include "Fft.h"

namespace zun {

struct CFFTSetup {
  uint32_t order = 0;    // transform order
  uint32_t size = 0;     // N = 2^order
  double invSize = 0.0;  // 1 / N
  CFFTSetup* next = nullptr;
  CFFTSpec* spec = nullptr;       // unscaled in both directions
  uint8_t* specMemory = nullptr;  // owned
  uint8_t* workMemory = nullptr;  // owned; passed to every transform of this set-up

  // Builds the set-up of 2^order points. Every status of the FFT library is checked:
  // a failure gives an error record and leaves nothing allocated.
  CError* init(uint32_t order);
  // Frees the set-up record and work memory.
  void destroy();
};

// Highest transform order the cache keeps a list for.
inline constexpr uint32_t kFFTSetupMaxOrder = 30;

// A set-up of the order, from the cache or newly built; null with *error set when the
// FFT library cannot build it (error may be null to drop the record).
CFFTSetup* getFFTSetup(uint32_t order, CError** error);
// Returns a set-up to the cache; null does nothing.
void releaseFFTSetup(CFFTSetup* setup);
// Frees a cache list from setup onwards (used when the process unloads).
void clearFFTSetupChain(CFFTSetup* setup);
// The cache's place in the component's start-up and unload.
void makeFFTSetupCache();
void releaseFFTSetupCache();
bool hasFFTSetupCache();
// Number of idle set-ups the cache holds for an order.
int32_t fftSetupCacheCount(uint32_t order);

}  // namespace zun
