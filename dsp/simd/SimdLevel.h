#pragma once

// The one probe of the processor's vector instructions that every run-time choice of a wider
// body asks, and the one cap tests set to run the narrower bodies on any processor. Every
// wider body gives the bits of the narrow one, so the choice changes only the speed.

#include <cstdint>

namespace zun {

enum class ESimd : int32_t {
  base = 0,    // x86-64's SSE2
  ssse3 = 1,   // SSSE3
  avx = 2,     // AVX with the system's support of its registers (never FMA)
  avx512 = 3,  // AVX-512 F, DQ and VL
};

// What the processor has, probed once.
ESimd simdProcessorLevel();

// Tests lower it to run the narrower bodies (ESimd::base: every narrow body).
inline ESimd simdLimit = ESimd::avx512;

// The widest set a choice may take now.
inline ESimd simdLevel() {
  const ESimd has = simdProcessorLevel();
  return has < simdLimit ? has : simdLimit;
}

// A test's cap for its scope.
class CSimdLimitScope {
public:
  explicit CSimdLimitScope(ESimd limit) : m_previous(simdLimit) { simdLimit = limit; }
  ~CSimdLimitScope() { simdLimit = m_previous; }
  CSimdLimitScope(const CSimdLimitScope&) = delete;
  CSimdLimitScope& operator=(const CSimdLimitScope&) = delete;

private:
  ESimd m_previous;
};

}  // namespace zun
