#include "setup/FftSpecSizes.h"

#include "setup/FftLargePlan.h"
#include "setup/FftTables.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zun {

namespace {

inline std::uint64_t down64(std::uint64_t x) {
  return x & ~std::uint64_t(63);
}

inline std::uint8_t* up64(std::uint8_t* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  return p + (((a + 63) & ~std::uintptr_t(63)) - a);
}

void largeSizesStep(int variant, std::int32_t k, std::uint64_t& bytes, std::uint64_t& work) {
  const CFftLargeSplit sp = fftLargeSplit(variant, k);
  const std::int32_t r = k - sp.split;
  if (r <= fftLargeBlockLimit(variant)) {
    bytes = down64(16 * (std::uint64_t(1) << r) + 79);
    work = down64(16 * (std::uint64_t(1) << r) + 63);
  } else {
    largeSizesStep(variant, r, bytes, work);
  }
  bytes += 16 * (std::uint64_t(1) << (k - 1));
  const std::uint64_t levelWork = 16 * (std::uint64_t(1) << sp.tileOrder);
  if (levelWork > work) work = levelWork;
}

bool validFlag(std::int32_t flag) {
  return flag == 8 || flag == 4 || flag == 1 || flag == 2;
}

void largeSizes(int variant, std::int32_t m, std::uint64_t& bytes, std::uint64_t& work) {
  largeSizesStep(variant, m, bytes, work);
  if (m < fftLargeTileReversalOrder(variant)) {
    bytes += down64((std::uint64_t(1) << m) + 67);
  } else {
    const bool sse = variant == 0 || variant == 1;
    bytes +=
        sse ? 4 * (std::uint64_t(1) << (m - 12)) + 4160 : 4 * (std::uint64_t(1) << (m - 10)) + 1088;
    const auto minWork = static_cast<std::uint64_t>(fftLargeTileReversalWork(variant));
    if (work < minWork) work = minWork;
  }
}

struct CSizes64 {
  std::uint64_t spec, init, work;
};

// Sizes of an order that passed the checks, in any band, before they are narrowed to
// the 32-bit fields.
CSizes64 computeSizes64(int variant, std::int32_t order) {
  const EFftBand band = fftBandOf(variant, order);
  if (band == EFftBand::realKernel) return {200, 0, 0};
  const std::uint64_t bigN = std::uint64_t(1) << order;
  const std::uint64_t bigM = bigN / 2;
  std::uint64_t k = 0, w = 0;
  if (band == EFftBand::complexFft) {
    k = down64(16 * bigM + 79) + down64(bigM + 67);
    w = down64(16 * bigM + 63);
  } else if (band == EFftBand::large) {
    largeSizes(variant, order - 1, k, w);
  }
  const std::uint64_t recomb = order >= fftTwoLevelRecombOrder(variant)
                                   ? down64(16 * (std::uint64_t(1) << (order - 11)) + 8255)
                                   : down64(4 * bigN + 63);
  return {k + 2 * recomb + 256, order >= 11 ? down64(2 * bigN + 71) + 64 : 0, w > 0 ? w + 64 : 0};
}

// Whether the sizes fit the reported fields (unsigned 32-bit spec and init sizes, signed
// 32-bit work size); sizes that do not are refused, never wrapped.
bool sizesFit(const CSizes64& s) {
  return s.spec <= UINT32_MAX && s.init <= UINT32_MAX && s.work <= INT32_MAX;
}

void computeSizes(int variant, std::int32_t order, std::uint32_t* specBytes,
                  std::uint32_t* initBytes, std::int32_t* workBytes) {
  const CSizes64 s = computeSizes64(variant, order);
  *specBytes = static_cast<std::uint32_t>(s.spec);
  *initBytes = static_cast<std::uint32_t>(s.init);
  *workBytes = static_cast<std::int32_t>(s.work);
}

// Large initialisation: the bit-reversal table behind the record, then the twiddle
// tables of every level; returns the first free address behind them.
std::uint8_t* largeInitSpec(int variant, CFFTSpec* spec, std::int32_t m, const double* sine,
                            std::int32_t sineOrder, std::uint8_t* dest) {
  std::uint32_t* bitRev = reinterpret_cast<std::uint32_t*>(dest);
  spec->bitRevTable = bitRev;
  std::uint8_t* next = m < fftLargeTileReversalOrder(variant)
                           ? fftMakeBitRevTable(m, bitRev)
                           : fftMakeBitRevTable2(m, fftLargeTileSideOrder(variant), bitRev);
  next = fftLargeMakeTwiddles(variant, spec, m, sine, sineOrder, 0, next);
  if (m >= fftLargeTileReversalOrder(variant) &&
      spec->workBytes < fftLargeTileReversalWork(variant))
    spec->workBytes = static_cast<std::int32_t>(fftLargeTileReversalWork(variant));
  return next;
}

}  // namespace

EFftBand fftBandOf(int variant, std::int32_t order) {
  const std::int32_t lastReal = variant == 4 ? 4 : 5;
  const std::int32_t lastKernel = variant == 4 ? 7 : 6;
  if (order <= lastReal) return EFftBand::realKernel;
  if (order <= lastKernel) return EFftBand::complexKernel;
  if (order <= fftLastMiddleOrder(variant)) return EFftBand::complexFft;
  return EFftBand::large;
}

std::int32_t fftTwoLevelRecombOrder(int variant) {
  switch (variant) {
    case 2:
      return 17;
    case 3:
      return 19;
    case 4:
      return 17;
    default:
      return 18;
  }
}

std::int32_t fftLastMiddleOrder(int variant) {
  switch (variant) {
    case 2:
    case 3:
      return 17;
    case 4:
      return 18;
    default:
      return 15;
  }
}

void fftLargeGetSizes(int variant, std::int32_t m, std::uint32_t* specBytes,
                      std::uint32_t* initBytes, std::int32_t* workBytes) {
  std::uint64_t bytes = 0, work = 0;
  largeSizes(variant, m, bytes, work);
  *specBytes = static_cast<std::uint32_t>(bytes);
  *initBytes = 0;
  *workBytes = static_cast<std::int32_t>(work);
}

FftStatus fftGetSizesFor(int variant, std::int32_t order, std::int32_t flag, std::int32_t /*hint*/,
                         std::uint32_t* specBytes, std::uint32_t* initBytes,
                         std::int32_t* workBytes) {
  if (static_cast<std::uint32_t>(order) > 30) return statusBadOrder;
  if (!specBytes || !initBytes || !workBytes) return statusNullPointer;
  if (!validFlag(flag)) return statusBadFlag;
  if (order > fftMaxOrder) return statusBadOrder;
  const CSizes64 sizes = computeSizes64(variant, order);
  if (!sizesFit(sizes)) return statusBadOrder;
  *specBytes = static_cast<std::uint32_t>(sizes.spec);
  *initBytes = static_cast<std::uint32_t>(sizes.init);
  *workBytes = static_cast<std::int32_t>(sizes.work);
  return statusOk;
}

void fftComputeSizes(int variant, std::int32_t order, std::uint32_t* specBytes,
                     std::uint32_t* initBytes, std::int32_t* workBytes) {
  computeSizes(variant, order, specBytes, initBytes, workBytes);
}

FftStatus fftInitSpecFor(int variant, CFFTSpec** spec, std::int32_t order, std::int32_t flag,
                         std::int32_t hint, std::uint8_t* specMemory, std::uint8_t* initBuffer) {
  if (!spec) return statusNullPointer;
  if (static_cast<std::uint32_t>(order) > 30 || order > fftMaxOrder) return statusBadOrder;
  if (!specMemory) return statusNullPointer;
  const EFftBand band = fftBandOf(variant, order);
  if (!sizesFit(computeSizes64(variant, order))) return statusBadOrder;

  // Every check comes before the first write: a refused call leaves the caller's block
  // (and any setup already built in it) as it was.
  if (!validFlag(flag)) return statusBadFlag;
  if (order > 10 && !initBuffer) return statusNullPointer;

  std::uint8_t* base = up64(specMemory);
  CFFTSpec* rec = reinterpret_cast<CFFTSpec*>(base);
  std::memset(rec, 0, sizeof(CFFTSpec));
  rec->hint = static_cast<std::uint32_t>(hint);
  rec->order = order;
  rec->reserved32 = 0;
  rec->builtFor = fftSpecBuiltFor(variant, order);

  const double bigN = static_cast<double>(std::uint64_t(1) << order);
  switch (flag) {
    case 1:
      rec->fwdScaleFlag = 1;
      rec->scale = 1.0 / bigN;
      break;
    case 2:
      rec->invScaleFlag = 1;
      rec->scale = 1.0 / bigN;
      break;
    case 4:
      rec->fwdScaleFlag = 1;
      rec->invScaleFlag = 1;
      rec->scale = 1.0 / std::sqrt(bigN);
      break;
    default:  // 8: neither direction scales
      break;
  }
  rec->id = fftSpecId;

  if (band == EFftBand::realKernel) {
    rec->workBytes = 0;
    *spec = rec;
    return statusOk;
  }

  const double* sine = fftSineTable10;
  std::int32_t sineOrder = fftSineTable10Order;
  if (order > 10) {
    double* table = reinterpret_cast<double*>(up64(initBuffer));
    fftMakeSineTable(order, table);
    sine = table;
    sineOrder = order;
  }

  std::uint8_t* next;
  if (band == EFftBand::complexKernel) {
    rec->workBytes = 0;
    next = base + 192;
  } else if (band == EFftBand::large) {
    next = largeInitSpec(variant, rec, order - 1, sine, sineOrder, base + sizeof(CFFTSpec));
  } else {
    const std::int32_t m = order - 1;
    rec->bitRevTable = reinterpret_cast<std::uint32_t*>(base + sizeof(CFFTSpec));
    rec->twiddleTable = reinterpret_cast<double*>(fftMakeBitRevTable(m, rec->bitRevTable));
    next = fftMakeTwiddleTable(variant, m, sine, sineOrder, rec->twiddleTable);
    rec->workBytes = static_cast<std::int32_t>(down64(16 * (std::uint64_t(1) << m) + 63));
  }
  rec->recombFwdTable = reinterpret_cast<double*>(next);
  rec->recombInvTable = reinterpret_cast<double*>(
      fftMakeRecombTableFwd(variant, order, sine, sineOrder, rec->recombFwdTable));
  fftMakeRecombTableInv(variant, order, sine, sineOrder, rec->recombInvTable);
  *spec = rec;
  return statusOk;
}

#define ZUN_FFT_SPEC_VARIANT(index, ns, isa, family, unused)                                       \
  namespace ns {                                                                                   \
  FftStatus fftGetSizes(std::int32_t order, std::int32_t flag, std::int32_t hint,                  \
                        std::uint32_t* specBytes, std::uint32_t* initBytes,                        \
                        std::int32_t* workBytes) {                                                 \
    return fftGetSizesFor(index, order, flag, hint, specBytes, initBytes, workBytes);              \
  }                                                                                                \
  FftStatus fftInitSpec(CFFTSpec** spec, std::int32_t order, std::int32_t flag, std::int32_t hint, \
                        std::uint8_t* specMemory, std::uint8_t* initBuffer) {                      \
    return fftInitSpecFor(index, spec, order, flag, hint, specMemory, initBuffer);                 \
  }                                                                                                \
  }

ZUN_FFT_VARIANT_LIST(ZUN_FFT_SPEC_VARIANT, )

#undef ZUN_FFT_SPEC_VARIANT

}  // namespace zun
