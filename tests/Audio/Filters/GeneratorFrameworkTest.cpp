#include <gtest/gtest.h>

#include <cmath>

#include "CAudioFilterGenArray.h"
#include "CAudioFilterLPHP1Gen.h"
#include "CAudioFilterSerialGen.h"
#include "support/FilterResponse.h"

namespace zun {
namespace {

using test::CParamSet;

TEST(FilterGenArray, ItemsByIndex) {
  CAudioFilterBypassGen g0, g1, g2, later;
  CAudioFilterGenArray array;
  array.setItem(0, &g0);
  array.setItem(2, &g2);
  array.setItem(-1, &g1);  // ignored
  EXPECT_EQ(array.getGen(0), &g0);
  EXPECT_EQ(array.getGen(1), nullptr);
  EXPECT_EQ(array.getGen(2), &g2);
  EXPECT_EQ(array.getGen(3), nullptr);
  EXPECT_EQ(array.getGen(-1), nullptr);
  array.setItem(1, &g1);
  array.setItem(1, &later);  // a later item with the same index wins
  EXPECT_EQ(array.getGen(1), &later);
  EXPECT_EQ(array.itemCount(), 3);
}

TEST(FilterGenParams, LookupNeedsANameAndAValueInRange) {
  CParamSet set{{"freq", 1000.0}, {"gain", 2.0}};
  set.names.findOrInsert(CString("neg"))->value = -1;
  set.names.findOrInsert(CString("far"))->value = 2;
  const CAudioFilterParams* p = set.get();
  double v = 0.0;
  EXPECT_TRUE(p->lookup("freq", &v));
  EXPECT_EQ(v, 1000.0);
  EXPECT_TRUE(p->lookup("gain", &v));
  EXPECT_EQ(v, 2.0);
  EXPECT_FALSE(p->lookup("Freq", &v));
  EXPECT_FALSE(p->lookup("neg", &v));
  EXPECT_FALSE(p->lookup("far", &v));
}

TEST(FilterGenChain, BypassAppendsNothingAndClearFreesStages) {
  CAudioFilterChain chain;
  CParamSet set{{"freq", 1000.0}};
  CAudioFilterBypassGen().appendStages(&chain, set.get(), nullptr, 48000);
  EXPECT_EQ(chain.stages.count(), 0);
  chain.appendStage()->b.add(1.0);
  chain.latency = 5;
  chain.clear(nullptr);
  EXPECT_EQ(chain.stages.count(), 0);
  EXPECT_EQ(chain.latency, 0u);
}

// The first-order low-pass coefficients at a frequency, designed alone.
std::vector<double> lowPassAt(double freq, double rate) {
  CAudioFilterLPHP1Gen gen;
  double c[3];
  EXPECT_TRUE(gen.design(freq, rate, c));
  return {c[0], c[1], c[2]};
}

TEST(FilterSerialGen, ItemsAdjustTheValuesByPosition) {
  CAudioFilterLPHP1Gen lp1;
  CAudioFilterSerialGenItem item(&lp1);
  item.setAdjust(CString("1.55380476"));
  CAudioFilterSerialGen serial;
  serial.addItem(&item);
  serial.addItem(&item);
  CDCDAWContext context;
  CAudioFilterChain chain;
  CParamSet set{{"freq", 1000.0}, {"other", 7.0}};
  serial.appendStages(&chain, set.get(), &context, 48000);
  ASSERT_EQ(chain.stages.count(), 2);
  const std::vector<double> expected = lowPassAt(1000.0 * 1.55380476, 48000);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(test::coefficientVector(*chain.stages[s]), expected) << s;
    EXPECT_EQ(chain.stages[s]->kernelSet, lookupKernelSet(&context, kKernelSetLowPass1));
  }
  EXPECT_EQ(set.values[0], 1000.0);  // the module's values stay as they were

  // Two first-order low-passes at 1.5538 f (1 / sqrt(sqrt 2 - 1), the analog value) are
  // together close to half power at f.
  const double w = 2 * test::kPi * 1000.0 / 48000;
  const double k = 1.0 + expected[2];
  EXPECT_NEAR(std::norm(test::onePoleLowPass(k, w) * test::onePoleLowPass(k, w)), 0.5, 1e-3);
}

TEST(FilterSerialGen, AdjustListsParseAndApplyAsFactorAndPower) {
  const struct {
    const char* adjust;
    const char* power;
    std::vector<double> in;
    std::vector<double> out;
  } cases[] = {
      {"2,x,3", "", {1.0, 1.0, 1.0}, {2.0, 1.0, 3.0}},
      {"2", "", {5.0, 6.0, 7.0}, {10.0, 6.0, 7.0}},  // shorter list: the rest unchanged
      {"", "2,0.5", {3.0, 16.0, 2.0}, {9.0, 4.0, 2.0}},
      {"0,5", "1,,2", {3.0, 2.0}, {0.0, 20.0}},  // "0,5" is two pieces; the empty power skipped
      {" 2.5e1 , -1", "", {1.0, 1.0}, {25.0, -1.0}},
  };
  // A generator that records the values it is given.
  struct CRecorder final : CAudioFilterGen {
    mutable std::vector<double> seen;
    void appendStages(CAudioFilterChain*, const CAudioFilterParams* p, CDCDAWContext*,
                      double) const override {
      seen.assign(p->values->data, p->values->data + p->values->count);
    }
  };
  for (const auto& c : cases) {
    CRecorder recorder;
    CAudioFilterSerialGenItem item(&recorder);
    item.setAdjust(CString(c.adjust));
    item.setAdjustPow(CString(c.power));
    CAudioFilterSerialGen serial;
    serial.addItem(&item);
    CParamSet set{};
    for (size_t i = 0; i < c.in.size(); ++i) {
      const char* names[] = {"a", "b", "c"};
      set.names.findOrInsert(CString(names[i]))->value = int32_t(i);
      set.values.push_back(c.in[i]);
    }
    CAudioFilterChain chain;
    serial.appendStages(&chain, set.get(), nullptr, 48000);
    // Within an ulp: the framework's number reader may round the last bit either way.
    ASSERT_EQ(recorder.seen.size(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i)
      EXPECT_NEAR(recorder.seen[i], c.out[i], 1e-15 * std::fabs(c.out[i]))
          << c.adjust << " / " << c.power << " [" << i << "]";
  }
}

TEST(FilterSerialGen, NoItemsAppendNothing) {
  CAudioFilterSerialGen serial;
  CAudioFilterChain chain;
  CParamSet set{{"freq", 1000.0}};
  serial.appendStages(&chain, set.get(), nullptr, 48000);
  EXPECT_EQ(chain.stages.count(), 0);
  EXPECT_EQ(serial.itemCount(), 0);
}

}  // namespace
}  // namespace zun
