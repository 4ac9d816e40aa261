#include "support/RealFlagChecks.h"

#include <gtest/gtest.h>

#include "Fft.h"
#include "support/SelectVariant.h"

namespace zun::test {

void checkRealFlags(std::int32_t order, const std::vector<double>& x,
                    const std::vector<double>& packed, const LongVec& refFwd,
                    const LongVec& refInv) {
  const std::int64_t n = std::int64_t(1) << order;
  const LongVec refX(x.begin(), x.end());
  const long double maxFwd = maxAbs(refFwd), maxInv = maxAbs(refInv), maxX = maxAbs(refX);
  for (std::int32_t flag : {8, 1, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "flag " << flag);
    CSpecHolder h(order, flag);
    ASSERT_NE(h.spec, nullptr);
    const long double fs = h.spec->fwdScaleFlag ? h.spec->scale : 1.0L;
    const long double is = h.spec->invScaleFlag ? h.spec->scale : 1.0L;

    std::vector<double> out(static_cast<std::size_t>(n));
    ASSERT_EQ(fftForwardReal(x.data(), out.data(), h.spec, h.workBuffer()), statusOk);
    // The scaled references are compared on the fly, without a scaled copy.
    EXPECT_LE(maxScaledDiff(out.data(), refFwd, fs), fftTolerance(n, maxFwd * fs));

    ASSERT_EQ(fftInverseReal(packed.data(), out.data(), h.spec, h.workBuffer()), statusOk);
    EXPECT_LE(maxScaledDiff(out.data(), refInv, is), fftTolerance(n, maxInv * is));

    std::vector<double> y = x;
    ASSERT_EQ(fftForwardReal(y.data(), y.data(), h.spec, h.workBuffer()), statusOk);
    ASSERT_EQ(fftInverseReal(y.data(), y.data(), h.spec, h.workBuffer()), statusOk);
    const long double roundTrip = static_cast<long double>(n) * fs * is;
    EXPECT_LE(maxScaledDiff(y.data(), refX, roundTrip), fftTolerance(n, maxX * roundTrip) * 4);
  }
}

}  // namespace zun::test
