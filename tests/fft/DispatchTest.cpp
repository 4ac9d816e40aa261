#include "Fft.h"
#include "dispatch/FftVariants.h"
#include "setup/FftSpecSizes.h"
#include "support/DirectDft.h"
#include "support/SelectVariant.h"
#include "support/VariantParam.h"
#include "transforms/FftReal.h"
#include "vector/FftVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zun {
namespace {

using test::CSpecHolder;
using test::selectVariant;

class DispatchTest : public ::testing::Test {
protected:
  void TearDown() override { cpuSetIdProvider(nullptr); }
};

// The members that the dispatched entry points must reach, row i for variant i.
struct CMembers {
  decltype(&fftInitSpec) initSpec;
  decltype(&fftForwardReal) forward;
  decltype(&fftInverseReal) inverse;
  decltype(&vecMulPacked) mulPacked;
  decltype(&vecMulAccComplex) mulAcc;
};
#define ZUN_MEMBERS_ROW(index, ns) \
  {ns::fftInitSpec, ns::fftForwardReal, ns::fftInverseReal, ns::vecMulPacked, ns::vecMulAccComplex},
const CMembers members[] = {ZUN_FFT_ROWS_PER_VARIANT(ZUN_MEMBERS_ROW)};
#undef ZUN_MEMBERS_ROW
static_assert(sizeof members / sizeof members[0] == fftVariantCount);

TEST_F(DispatchTest, SizesFollowTheVariant) {
  std::uint32_t a = 0, b = 0;
  std::int32_t c = 0;
  ASSERT_EQ(cpuSelectVariantByType(70), statusOk);  // variant 4
  ASSERT_EQ(fftGetSizes(5, 8, 1, &a, &b, &c), statusOk);
  EXPECT_EQ(a, 512u);
  ASSERT_EQ(cpuSelectVariantByType(33), statusOk);  // variant 2
  ASSERT_EQ(fftGetSizes(5, 8, 1, &a, &b, &c), statusOk);
  EXPECT_EQ(a, 200u);
  // Order 17 is a middle order of variant 2 and a large one of variant 1.
  ASSERT_EQ(fftGetSizes(17, 8, 1, &a, &b, &c), statusOk);
  const std::uint32_t middleBytes = a;
  ASSERT_EQ(cpuSelectVariantByType(0), statusOk);  // variant 1
  ASSERT_EQ(fftGetSizes(17, 8, 1, &a, &b, &c), statusOk);
  std::uint32_t largeBytes = 0, init = 0;
  std::int32_t work = 0;
  fftComputeSizes(1, 17, &largeBytes, &init, &work);
  EXPECT_EQ(a, largeBytes);
  EXPECT_NE(a, middleBytes);
}

// Every dispatched operation gives the bits of the current variant's own member. The
// multiply-accumulate rounds differently in variant 4, so a wrong row shows there.
TEST_F(DispatchTest, EntriesReachTheCurrentVariantsMembers) {
  const std::int32_t n = 300, order = 9;
  const std::vector<double> a = test::randomSignal(2 * n, 1), b = test::randomSignal(2 * n, 2),
                            acc0 = test::randomSignal(2 * n, 3);
  for (int v = 0; v < test::runnableVariants(); ++v) {
    SCOPED_TRACE(v);
    selectVariant(v);
    const CMembers& m = members[v];
    std::vector<double> got = acc0, want = acc0;
    ASSERT_EQ(vecMulAccComplex(a.data(), b.data(), got.data(), n), statusOk);
    ASSERT_EQ(m.mulAcc(a.data(), b.data(), want.data(), n), statusOk);
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * 8), 0);
    ASSERT_EQ(vecMulPacked(a.data(), b.data(), got.data(), 2 * n), statusOk);
    ASSERT_EQ(m.mulPacked(a.data(), b.data(), want.data(), 2 * n), statusOk);
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * 8), 0);

    CSpecHolder h(order, 8);
    std::vector<double> x = test::randomSignal(std::int64_t(1) << order, 4);
    std::vector<double> y1(x.size()), y2(x.size());
    ASSERT_EQ(fftForwardReal(x.data(), y1.data(), h.spec, h.workBuffer()), statusOk);
    ASSERT_EQ(m.forward(x.data(), y2.data(), h.spec, h.workBuffer()), statusOk);
    EXPECT_EQ(std::memcmp(y1.data(), y2.data(), y1.size() * 8), 0);
    ASSERT_EQ(fftInverseReal(y1.data(), y1.data(), h.spec, h.workBuffer()), statusOk);
    ASSERT_EQ(m.inverse(y2.data(), y2.data(), h.spec, h.workBuffer()), statusOk);
    EXPECT_EQ(std::memcmp(y1.data(), y2.data(), y1.size() * 8), 0);
  }
}

// A setup carries the band limits and table forms of the variant that built it: after a
// switch of variant it is refused, never read with another variant's bounds or forms.
// Each row builds under one variant and transforms under another; the first two were
// an overread (order 17 of variant 4 under variant 3) and wrong numbers with status 0
// (order 10 of variant 1 under variant 4).
TEST_F(DispatchTest, SetupOfAnotherVariantIsRefused) {
  struct Case {
    int built, used;
    std::int32_t order;
  };
  const Case cases[] = {{4, 3, 17}, {1, 4, 10}, {0, 1, 12}, {2, 3, 17},
                        {3, 2, 6},  {4, 0, 5},  {1, 2, 3},  {2, 4, 14}};
  for (const Case& c : cases) {
    if (std::max(c.built, c.used) >= test::runnableVariants()) continue;
    SCOPED_TRACE(testing::Message() << c.built << " -> " << c.used << " order " << c.order);
    selectVariant(c.built);
    CSpecHolder h(c.order, 8);
    const std::size_t n = std::size_t(1) << c.order;
    std::vector<double> x(n, 1.0), y(n, 7.0);
    ASSERT_EQ(fftForwardReal(x.data(), y.data(), h.spec, h.workBuffer()), statusOk);
    selectVariant(c.used);
    std::fill(y.begin(), y.end(), 7.0);
    EXPECT_EQ(fftForwardReal(x.data(), y.data(), h.spec, h.workBuffer()), statusBadSpec);
    EXPECT_EQ(fftInverseReal(x.data(), y.data(), h.spec, h.workBuffer()), statusBadSpec);
    for (double d : y) ASSERT_EQ(d, 7.0);
    // Built again under the variant now in force, it serves again.
    CSpecHolder again(c.order, 8);
    EXPECT_EQ(fftForwardReal(x.data(), y.data(), again.spec, again.workBuffer()), statusOk);
  }
}

// Installing an identification provider forgets the selected variant (it was chosen
// from the previous provider's answers): variant 0 until a selection runs, and setups
// built before are refused rather than run with variant 0's bounds.
TEST_F(DispatchTest, NewProviderForgetsTheVariant) {
  selectVariant(2);
  CSpecHolder h(12, 8);
  std::vector<double> x(4096, 1.0), y(4096, 7.0);
  cpuSetIdProvider(nullptr);
  EXPECT_EQ(cpuGetVariant(), 0);
  EXPECT_EQ(fftForwardReal(x.data(), y.data(), h.spec, h.workBuffer()), statusBadSpec);
  for (double d : y) ASSERT_EQ(d, 7.0);
  selectVariant(2);
  EXPECT_EQ(fftForwardReal(x.data(), y.data(), h.spec, h.workBuffer()), statusOk);
}

}  // namespace
}  // namespace zun
