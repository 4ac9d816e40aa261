// The product through host calls only: a state that holds one entry that does not decode
// is refused and leaves the current state as it was; after a factory preset or a state
// that carries fewer channel groups the host reads what a fresh instance reads; typed
// values may carry their unit.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>

#include "../support/TaggedBlocks.h"
#include "support/HostSuite.h"

namespace hosttest {
namespace {

using HostStateIntegrity = HostSuite;

using tagged_blocks::dataSetVersions;
using tagged_blocks::unpackBlob;

// The product's state blob around a payload.
std::vector<uint8_t> packBlob(const std::vector<uint8_t>& payload) {
  return tagged_blocks::packBlob("aprs", payload);
}

// Every host parameter's value.
std::vector<float> hostValues(zun::CHostUnit& unit) {
  std::vector<zun::SHostParam> params;
  EXPECT_EQ(unit.parameters(params), nullptr);
  std::vector<float> values;
  for (auto& p : params) {
    float v = -1;
    EXPECT_EQ(unit.getParameter(p.id, v), nullptr) << p.name;
    values.push_back(v);
  }
  return values;
}

// Host ids 13 to 42 (channel groups 2 to 4) away from their values.
void scrambleGroups(zun::CHostUnit& unit, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(0.05f, 0.95f);
  for (AudioUnitParameterID id = 13; id <= 42; ++id) ASSERT_EQ(unit.setParameter(id, d(rng)), nullptr);
}

void expectSameValues(const std::vector<float>& got, const std::vector<float>& fresh) {
  ASSERT_EQ(got.size(), fresh.size());
  for (size_t id = 0; id < got.size(); ++id) EXPECT_EQ(got[id], fresh[id]) << "host id " << id;
}

TEST_P(HostStateIntegrity, AStateWithAnEntryThatDoesNotDecodeIsRefusedWhole) {
  if (!GetParam().product) GTEST_SKIP() << "the state's entries are the product's";
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  std::vector<uint8_t> good;
  ASSERT_EQ(unit.saveState(good), nullptr);
  std::vector<uint8_t> payload = unpackBlob(good);
  // One entry's data set gets version 2: the first, one in the middle of the name order,
  // the last.
  const std::vector<size_t> heads = dataSetVersions(payload, false);
  ASSERT_GE(heads.size(), 3u);

  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  };
  std::vector<Case> cases;
  for (size_t pick : {size_t(0), heads.size() / 2, heads.size() - 1}) {
    std::vector<uint8_t> bad = payload;
    bad[heads[pick]] = 2;
    cases.push_back({pick == 0 ? "first entry" : (pick + 1 == heads.size() ? "last entry"
                                                                            : "middle entry"),
                     packBlob(bad)});
  }
  {
    std::vector<uint8_t> bad = payload;
    bad.resize(bad.size() - 3);  // the last entry cut short
    cases.push_back({"cut payload", packBlob(bad)});
  }

  scrambleGroups(unit, 9);
  ASSERT_EQ(unit.setParameter(1, 0.0f), nullptr);
  std::vector<uint8_t> before;
  ASSERT_EQ(unit.saveState(before), nullptr);
  const std::vector<float> values = hostValues(unit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CError* e = unit.loadState(c.blob);
    EXPECT_NE(e, nullptr);
    if (e) CError::free(e);
    std::vector<uint8_t> after;
    ASSERT_EQ(unit.saveState(after), nullptr);
    EXPECT_EQ(after, before);
    expectSameValues(hostValues(unit), values);
  }
  // The undamaged state still restores.
  CError* e = unit.loadState(good);
  ASSERT_EQ(e, nullptr) << errorText(e);
  std::vector<uint8_t> again;
  ASSERT_EQ(unit.saveState(again), nullptr);
  EXPECT_EQ(again, good);
}

TEST_P(HostStateIntegrity, HostValuesAfterPresetsAndFewerGroupsEqualAFreshInstances) {
  if (!GetParam().product) GTEST_SKIP() << "host ids 13 to 42 are the product's channel groups";
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  std::vector<std::string> names;
  ASSERT_EQ(unit.presets(names), nullptr);
  ASSERT_FALSE(names.empty());
  std::vector<std::vector<uint8_t>> states;
  uint32_t seed = 1;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    scrambleGroups(unit, seed++);
    CError* e = unit.applyPreset(name);
    ASSERT_EQ(e, nullptr) << errorText(e);
    zun::CHostUnit fresh;
    openUnit(fresh, 48000, 2, 512);
    ASSERT_EQ(fresh.applyPreset(name), nullptr);
    expectSameValues(hostValues(unit), hostValues(fresh));
    states.emplace_back();
    ASSERT_EQ(fresh.saveState(states.back()), nullptr);
  }
  // The states those presets leave (the product's carry fewer groups than a full state),
  // restored over other settings.
  for (size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE(names[i] + " state");
    scrambleGroups(unit, seed++);
    CError* e = unit.loadState(states[i]);
    ASSERT_EQ(e, nullptr) << errorText(e);
    zun::CHostUnit fresh;
    openUnit(fresh, 48000, 2, 512);
    ASSERT_EQ(fresh.loadState(states[i]), nullptr);
    expectSameValues(hostValues(unit), hostValues(fresh));
  }
}

TEST_P(HostStateIntegrity, TypedValuesMayCarryTheirUnit) {
  if (!GetParam().product) GTEST_SKIP() << "the test component reads any leading number";
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  struct Case {
    AudioUnitParameterID id;
    const char* typed;
    const char* bare;
  } cases[] = {{5, "+9 dB", "9"},    {5, "-6 dB", "-6"},     {15, "-3.5dB", "-3.5"},
               {7, "+6 DB", "6"},    {3, "300 ms", "300"},   {11, "120ms", "120"},
               {2, "Precise U", "Precise U"}};
  for (const Case& c : cases) {
    float typed = -1, bare = -2, fallback = -3;
    ASSERT_EQ(unit.textToValue(c.id, c.typed, typed), nullptr);
    ASSERT_EQ(unit.textToValue(c.id, c.bare, bare), nullptr);
    EXPECT_EQ(typed, bare) << c.id << " '" << c.typed << "'";
    // A text that reads as no value is refused, and the answer is left as it was.
    zun::CError* refused = unit.textToValue(c.id, "no such text", fallback);
    EXPECT_NE(refused, nullptr);
    zun::CError::free(refused);
    EXPECT_EQ(fallback, -3.0f);
  }
}

TEST_P(HostStateIntegrity, ANaNInAStoredValueReadsAsTheDefault) {
  if (!GetParam().product) GTEST_SKIP() << "the stored values are the product's";
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  // 2SgWind at its top, +18 dB: its stored value replaced by a NaN.
  ASSERT_EQ(unit.setParameter(15, 1.0f), nullptr);
  std::vector<uint8_t> saved;
  ASSERT_EQ(unit.saveState(saved), nullptr);
  std::vector<uint8_t> payload = unpackBlob(saved);
  const double loud = std::pow(10.0, 18.0 / 20.0);
  const double nan = std::nan("");
  size_t found = 0;
  for (size_t i = 0; i + 8 <= payload.size(); ++i) {
    double v;
    std::memcpy(&v, payload.data() + i, 8);
    if (std::fabs(v - loud) < 1e-9) {
      std::memcpy(payload.data() + i, &nan, 8);
      ++found;
    }
  }
  ASSERT_EQ(found, 1u);
  ASSERT_EQ(unit.loadState(packBlob(payload)), nullptr);
  zun::CHostUnit fresh;
  openUnit(fresh, 48000, 2, 512);
  float got = -1, want = -2;
  ASSERT_EQ(unit.getParameter(15, got), nullptr);
  ASSERT_EQ(fresh.getParameter(15, want), nullptr);
  EXPECT_EQ(got, want);
  // The NaN does not travel on into the next save, and the processing stays clean.
  std::vector<uint8_t> again;
  ASSERT_EQ(unit.saveState(again), nullptr);
  const std::vector<uint8_t> next = unpackBlob(again);
  for (size_t i = 0; i + 8 <= next.size(); ++i)
    ASSERT_NE(std::memcmp(next.data() + i, &nan, 8), 0) << i;
  Planes out;
  CError* e = renderAll(unit, makeSignal(Signal::noise, 2, 2048, 48000), 512, out);
  ASSERT_EQ(e, nullptr) << errorText(e);
  for (auto& c : out) EXPECT_EQ(firstUnclean(c), -1);
}

INSTANTIATE_TEST_SUITE_P(Components, HostStateIntegrity, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace
}  // namespace hosttest
