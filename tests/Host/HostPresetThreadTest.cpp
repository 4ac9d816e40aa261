// Factory presets, state restores and reads of the present preset from two host threads at
// once, as some hosts make them: every call goes through, and the present preset is
// always a whole, live name. Run under ThreadSanitizer and AddressSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "CFString.h"
#include "CFStringText.h"
#include "support/HostSuite.h"

namespace hosttest {
namespace {

using HostPresetThread = HostSuite;

// The present preset's name as a host reads it (the property hands it retained); empty
// with a note in failures when the read fails or gives no string.
std::string presentPresetName(zun::CHostUnit& unit, std::atomic<int>& failures) {
  AUPreset preset{};
  UInt32 size = sizeof preset;
  const OSStatus s = AudioUnitGetProperty(unit.unit(), kAudioUnitProperty_PresentPreset,
                                          kAudioUnitScope_Global, 0, &preset, &size);
  if (s != noErr || !preset.presetName || CFGetTypeID(preset.presetName) != CFStringGetTypeID()) {
    ++failures;
    return std::string();
  }
  std::string name = cfStringToUtf8(preset.presetName);
  CFRelease(preset.presetName);
  return name;
}

TEST_P(HostPresetThread, PresetsAndStateRestoresFromTwoThreads) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 256);
  std::vector<std::string> names;
  ASSERT_EQ(unit.presets(names), nullptr);
  ASSERT_GE(names.size(), 2u);
  // Two states to restore, saved after two different presets.
  std::vector<uint8_t> states[2];
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(unit.applyPreset(SInt32(t)), nullptr);
    CError* e = unit.saveState(states[t]);
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  // The names a present preset may have: a factory preset's or one a state carries.
  std::set<std::string> expected(names.begin(), names.end());
  expected.insert("Untitled");
  std::atomic<int> failures{0};
  std::set<std::string> seen[2];
  const int rounds = GetParam().product ? 40 : 400;
  auto host = [&](int t) {
    for (int round = 0; round < rounds; ++round) {
      const SInt32 number = SInt32((round + t) % names.size());
      CError* calls[] = {unit.applyPreset(number), unit.loadState(states[(round + t) % 2])};
      for (CError* e : calls) {
        if (e) {
          ++failures;
          CError::free(e);
        }
      }
      seen[t].insert(presentPresetName(unit, failures));
      std::vector<uint8_t> saved;
      if (CError* e = unit.saveState(saved)) {
        ++failures;
        CError::free(e);
      }
    }
  };
  std::thread other(host, 1);
  host(0);
  other.join();
  EXPECT_EQ(failures.load(), 0);
  for (const auto& s : seen)
    for (const std::string& name : s) EXPECT_TRUE(expected.count(name)) << "present preset '" << name << "'";
  // Afterwards the instance still renders and its present preset is one of them.
  Planes out;
  CError* e = renderAll(unit, makeSignal(Signal::noise, 2, 1024, 48000), 256, out);
  ASSERT_EQ(e, nullptr) << errorText(e);
  for (auto& c : out) EXPECT_EQ(firstUnclean(c), -1);
  EXPECT_TRUE(expected.count(presentPresetName(unit, failures)));
}

INSTANTIATE_TEST_SUITE_P(Components, HostPresetThread, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace
}  // namespace hosttest
