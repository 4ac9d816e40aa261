#include "FftDispatch.h"

#include "FftCpu.h"
#include "setup/FftSpecSizes.h"
#include "transforms/FftReal.h"
#include "vector/FftVector.h"

namespace zun {

namespace {

// The members of one variant; every variant has all seven (variant 0 its own, without SSE3).
struct CVariantEntries {
  decltype(&fftGetSizes) getSizes;
  decltype(&fftInitSpec) initSpec;
  decltype(&fftForwardReal) forward;
  decltype(&fftInverseReal) inverse;
  decltype(&vecMulPacked) mulPacked;
  decltype(&vecMulAccComplex) mulAcc;
  decltype(&vecMulAccPackedMany) mulAccMany;
};

#define ZUN_FFT_VARIANT_ENTRIES(index, ns)                                          \
  {&ns::fftGetSizes,    &ns::fftInitSpec,  &ns::fftForwardReal,     &ns::fftInverseReal, \
   &ns::vecMulPacked,   &ns::vecMulAccComplex, &ns::vecMulAccPackedMany},

// Row i holds the members of variant i.
const CVariantEntries entries[] = {ZUN_FFT_ROWS_PER_VARIANT(ZUN_FFT_VARIANT_ENTRIES)};
static_assert(sizeof entries / sizeof entries[0] == fftVariantCount);

#undef ZUN_FFT_VARIANT_ENTRIES

const CVariantEntries& current() {
  return entries[cpuGetVariant()];
}

}  // namespace

FftStatus fftGetSizes(std::int32_t order, std::int32_t flag, std::int32_t hint,
                      std::uint32_t* specBytes, std::uint32_t* initBytes, std::int32_t* workBytes) {
  return current().getSizes(order, flag, hint, specBytes, initBytes, workBytes);
}

FftStatus fftInitSpec(CFFTSpec** spec, std::int32_t order, std::int32_t flag, std::int32_t hint,
                      std::uint8_t* specMemory, std::uint8_t* initBuffer) {
  return current().initSpec(spec, order, flag, hint, specMemory, initBuffer);
}

FftStatus fftForwardReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work) {
  return current().forward(src, dst, spec, work);
}

FftStatus fftInverseReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work) {
  return current().inverse(src, dst, spec, work);
}

FftStatus vecMulPacked(const double* a, const double* b, double* dst, std::int32_t n) {
  return current().mulPacked(a, b, dst, n);
}

FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n) {
  return current().mulAcc(a, b, acc, n);
}

FftStatus vecMulAccPackedMany(const double* a, const double* const* b, double* const* acc,
                              const std::uint8_t* fresh, std::int32_t count, std::int32_t n) {
  return current().mulAccMany(a, b, acc, fresh, count, n);
}

}  // namespace zun
