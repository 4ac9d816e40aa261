// Parameter fuzzing through the host calls: random normalised values on random
// parameters between blocks and in 32-frame automation sub-blocks while rendering, and
// random texts to the text-to-value conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/HostSuite.h"

namespace hosttest {
namespace {

using HostParamFuzz = HostSuite;

TEST_P(HostParamFuzz, RandomValuesWhileRenderingInAutomationSubBlocks) {
  struct Case {
    const char* what;
    UInt32 block;
    UInt32 subBlock;  // frames between parameter changes
  };
  const Case cases[] = {{"between blocks", 512, 512}, {"32-frame sub-blocks", 512, 32}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zun::CHostUnit unit;
    openUnit(unit, 48000, 2, k.block);
    std::vector<zun::SHostParam> params;
    ASSERT_EQ(unit.parameters(params), nullptr);
    ASSERT_FALSE(params.empty());
    std::mt19937 rng(1234);
    const Planes in = makeSignal(Signal::noise, 2, 48000, 48000);
    std::vector<float> out0(k.subBlock), out1(k.subBlock);
    float* op[2] = {out0.data(), out1.data()};
    for (size_t at = 0; at + k.subBlock <= in[0].size(); at += k.subBlock) {
      const auto& p = params[rng() % params.size()];
      // Edges come up often: they are where conversions break.
      const int pick = static_cast<int>(rng() % 8);
      const float v = pick == 0 ? p.minValue
                      : pick == 1
                          ? p.maxValue
                          : std::uniform_real_distribution<float>(p.minValue, p.maxValue)(rng);
      ASSERT_EQ(unit.setParameter(p.id, v), nullptr) << p.name << " = " << v;
      const float* ip[2] = {in[0].data() + at, in[1].data() + at};
      CError* e = unit.render(ip, op, k.subBlock);
      ASSERT_EQ(e, nullptr) << errorText(e);
      ASSERT_EQ(firstUnclean(out0), -1) << "after " << p.name << " = " << v;
      ASSERT_EQ(firstUnclean(out1), -1) << "after " << p.name << " = " << v;
    }
  }
}

std::string randomText(std::mt19937& rng) {
  static const char* const pieces[] = {"-",
                                       "+",
                                       ".",
                                       "e",
                                       "E",
                                       "9",
                                       "0",
                                       "1",
                                       "dB",
                                       " ",
                                       "nan",
                                       "inf",
                                       "X",
                                       "%",
                                       "ms",
                                       "Hz",
                                       "\xE2\x88\x92",
                                       "1e39",
                                       "-1e39",
                                       "On",
                                       "Off",
                                       "Drums",
                                       "0x1p-140",
                                       ","};
  std::string t;
  const int n = static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) {
    if (rng() % 4 == 0)
      t += static_cast<char>(0x20 + rng() % 0x5F);
    else
      t += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
  }
  if (rng() % 50 == 0) t.assign(2000, '7');
  return t;
}

TEST_P(HostParamFuzz, RandomTextsGiveValuesInRange) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  std::vector<zun::SHostParam> params;
  ASSERT_EQ(unit.parameters(params), nullptr);
  std::mt19937 rng(99);
  for (int i = 0; i < 3000; ++i) {
    const auto& p = params[rng() % params.size()];
    const std::string text = randomText(rng);
    float v = -1;
    CError* e = unit.textToValue(p.id, text, v);
    if (e) {
      // Refusing a text is allowed; answering outside the range is not.
      CError::free(e);
      continue;
    }
    ASSERT_TRUE(std::isfinite(v)) << p.name << " '" << text << "'";
    ASSERT_GE(v, p.minValue) << p.name << " '" << text << "'";
    ASSERT_LE(v, p.maxValue) << p.name << " '" << text << "'";
    std::string shown;
    ASSERT_EQ(unit.valueToText(p.id, v, shown), nullptr);
  }
  // Ids past the list are refused, not read out of bounds.
  const auto past = static_cast<AudioUnitParameterID>(params.size());
  float v = 0;
  std::string shown;
  CError* e = unit.textToValue(past, "1", v);
  EXPECT_NE(e, nullptr);
  CError::free(e);
  e = unit.valueToText(past, 0.5f, shown);
  EXPECT_NE(e, nullptr);
  CError::free(e);
  e = unit.setParameter(past, 0.5f);
  EXPECT_NE(e, nullptr);
  CError::free(e);
}

INSTANTIATE_TEST_SUITE_P(Components, HostParamFuzz, testing::ValuesIn(suiteComponents()), caseName);

}  // namespace
}  // namespace hosttest
