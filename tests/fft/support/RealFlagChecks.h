#pragma once

// The real transforms of one order in the variant selected now, under every scaling flag,
// against the long-double references: forward, inverse, and forward then inverse in place.

#include <cstdint>
#include <vector>

#include "support/DirectDft.h"

namespace zun::test {

// x and packed hold 2^order values; refFwd and refInv are their references
// (referenceRealPacked of x, referenceRealInverse of packed). Tolerance fftTolerance of the
// scaled reference; the round trip, N x unscaled and x for a normalised pair, four times that.
void checkRealFlags(std::int32_t order, const std::vector<double>& x,
                    const std::vector<double>& packed, const LongVec& refFwd,
                    const LongVec& refInv);

}  // namespace zun::test
