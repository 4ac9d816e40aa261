// Presets, processing modes and state blobs through the host calls: every factory preset
// and every processing mode applies, and a saved state restores exactly.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "support/HostSuite.h"

namespace hosttest {
namespace {

using HostPresetState = HostSuite;

void renderClean(zun::CHostUnit& unit) {
  Planes out;
  CError* e = renderAll(unit, makeSignal(Signal::noise, 2, 2048, 48000), 512, out);
  ASSERT_EQ(e, nullptr) << errorText(e);
  for (auto& c : out) ASSERT_EQ(firstUnclean(c), -1);
}

// Sets every parameter to a random normalised value.
void scramble(zun::CHostUnit& unit, uint32_t seed) {
  std::vector<zun::SHostParam> params;
  ASSERT_EQ(unit.parameters(params), nullptr);
  std::mt19937 rng(seed);
  for (auto& p : params) {
    std::uniform_real_distribution<float> d(p.minValue, p.maxValue);
    ASSERT_EQ(unit.setParameter(p.id, d(rng)), nullptr) << p.name;
  }
}

TEST_P(HostPresetState, EveryFactoryPresetApplies) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  std::vector<std::string> names;
  ASSERT_EQ(unit.presets(names), nullptr);
  ASSERT_FALSE(names.empty());
  std::vector<zun::SHostParam> params;
  ASSERT_EQ(unit.parameters(params), nullptr);
  std::set<std::vector<float>> settings;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    CError* e = unit.applyPreset(name);
    ASSERT_EQ(e, nullptr) << errorText(e);
    renderClean(unit);
    std::vector<float> values;
    for (auto& p : params) {
      float v = 0;
      ASSERT_EQ(unit.getParameter(p.id, v), nullptr) << p.name;
      values.push_back(v);
    }
    settings.insert(values);
    // The state saved after a preset restores, into a fresh instance too.
    std::vector<uint8_t> blob;
    e = unit.saveState(blob);
    ASSERT_EQ(e, nullptr) << errorText(e);
    zun::CHostUnit other;
    openUnit(other, 48000, 2, 512);
    e = other.loadState(blob);
    ASSERT_EQ(e, nullptr) << errorText(e);
    std::vector<uint8_t> again;
    ASSERT_EQ(other.saveState(again), nullptr);
    EXPECT_EQ(again, blob);
  }
  // Presets are not all the same setting: the host sees different parameter values.
  EXPECT_GT(settings.size(), 1u);
  CError* e = unit.applyPreset("no such preset");
  ASSERT_NE(e, nullptr);
  EXPECT_NE(errorText(e).find("unknown preset"), std::string::npos);
  EXPECT_NE(unit.applyPreset(static_cast<SInt32>(names.size())), nullptr);
}

TEST_P(HostPresetState, EveryProcessingModeApplies) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  zun::SHostParam mode;
  ASSERT_TRUE(unit.findParameter(GetParam().modeParam, mode));
  // The modes are the distinct texts the parameter shows across its range.
  std::vector<std::string> modes;
  for (int i = 0; i <= 256; ++i) {
    std::string t;
    ASSERT_EQ(
        unit.valueToText(mode.id, mode.minValue + (mode.maxValue - mode.minValue) * i / 256, t),
        nullptr);
    if (modes.empty() || modes.back() != t) modes.push_back(t);
  }
  ASSERT_GT(modes.size(), 1u);
  for (const auto& name : modes) {
    SCOPED_TRACE(name);
    float v = -1;
    ASSERT_EQ(unit.textToValue(mode.id, name, v), nullptr);
    ASSERT_EQ(unit.setParameter(mode.id, v), nullptr);
    float back = -1;
    ASSERT_EQ(unit.getParameter(mode.id, back), nullptr);
    std::string shown;
    ASSERT_EQ(unit.valueToText(mode.id, back, shown), nullptr);
    EXPECT_EQ(shown, name);
    renderClean(unit);
  }
}

TEST_P(HostPresetState, StateRoundTripIsExact) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  scramble(unit, 11);
  renderClean(unit);
  std::vector<uint8_t> saved;
  CError* e = unit.saveState(saved);
  ASSERT_EQ(e, nullptr) << errorText(e);

  // Change everything: another preset, then every parameter again.
  std::vector<std::string> names;
  ASSERT_EQ(unit.presets(names), nullptr);
  if (!names.empty()) {
    ASSERT_EQ(unit.applyPreset(names.back()), nullptr);
  }
  scramble(unit, 12);
  std::vector<uint8_t> changed;
  ASSERT_EQ(unit.saveState(changed), nullptr);
  EXPECT_NE(changed, saved);

  e = unit.loadState(saved);
  ASSERT_EQ(e, nullptr) << errorText(e);
  std::vector<uint8_t> again;
  ASSERT_EQ(unit.saveState(again), nullptr);
  EXPECT_EQ(again, saved);

  // A fresh instance restores the same state too.
  zun::CHostUnit other;
  openUnit(other, 48000, 2, 512);
  ASSERT_EQ(other.loadState(saved), nullptr);
  std::vector<uint8_t> fresh;
  ASSERT_EQ(other.saveState(fresh), nullptr);
  EXPECT_EQ(fresh, saved);
}

TEST_P(HostPresetState, CorruptStateLeavesTheCurrentStateAlone) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 512);
  scramble(unit, 5);
  std::vector<uint8_t> saved;
  ASSERT_EQ(unit.saveState(saved), nullptr);
  ASSERT_GT(saved.size(), 4u);
  std::mt19937 rng(3);
  std::vector<std::vector<uint8_t>> bad = {
      {saved.begin(), saved.begin() + saved.size() / 2},
      {saved.begin(), saved.end() - 1},
      std::vector<uint8_t>(saved.size() * 2, 0xFF),
  };
  std::vector<uint8_t> noise(300);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  bad.push_back(noise);
  for (size_t i = 0; i < bad.size(); ++i) {
    CError* e = unit.loadState(bad[i]);
    if (e) CError::free(e);
    std::vector<uint8_t> after;
    ASSERT_EQ(unit.saveState(after), nullptr);
    EXPECT_EQ(after, saved) << "bad blob " << i;
    renderClean(unit);
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostPresetState, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace
}  // namespace hosttest
