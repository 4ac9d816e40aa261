// Legacy's processing modes on recorded material, rendered through the component as a host
// renders it, at 44.1 kHz mono: trains of a kit's kick, snare and tom struck every 0.088,
// 0.125, 0.3 and 0.8 s at peaks of -20 and -6 dBFS on six kits (Debian's hydrogen-data and
// hydrogen-drumkits), and instrument lines rendered from the FluidR3 sound font (data/
// instruments, README there).
//
// Measures, independent of the effect (energy ratios of output over input, in dB, the
// output taken the reported latency later):
// - a hit's onset is the first sample of the recording at or above -30 dB of its peak; its
//   attack is the first 10 ms from the onset. The settled hit is the first struck at least
//   1 s into the render, where the envelopes have followed the strikes before it; the first
//   hit meets envelopes at rest;
// - an instrument line's onsets are the first 15 ms after each of its notes from 1 s on,
//   their energies summed.
// Each configuration is rendered once, by a fresh instance, and every rule reads the table;
// a mode is rendered only at the gains its rules read ("Default", held to none, not at all).
// They measure sound, not memory: the sanitized builds (ZUN_SANITIZED_TESTS) skip them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/HostSuite.h"
#include "support/RecordedMaterial.h"

namespace hosttest {
namespace host_recorded_modes_test {


// The processing modes in the order of the mode control.
const char* const kModes[] = {"Default", "Drums",  "Snare", "Bass",
                              "Guitar",  "Vocals", "Piano", "Master"};
constexpr int kModeCount = 8;
enum Mode { kDefault, kDrums, kSnare, kBass, kGuitar, kVocals, kPiano, kMaster };
const int kGains[] = {-8, 0, 8};  // transient gain, dB
const double kSpacings[] = {0.088, 0.125, 0.3, 0.8};  // s between strikes
const double kLevels[] = {-20.0, -6.0};  // peak of a strike, dBFS

// Sets the mode and the transient gain of a fresh instance by their display texts.
struct ModeControls {
  zun::SHostParam mode, gain;
  float modeValue[kModeCount] = {};
  std::map<int, float> gainValue;
};
void findControls(zun::CHostUnit& probe, ModeControls& c) {
  ASSERT_TRUE(probe.findParameter("1Mode", c.mode));
  ASSERT_TRUE(probe.findParameter("1SgWind", c.gain));
  for (int m = 0; m < kModeCount; ++m) {
    ASSERT_EQ(probe.textToValue(c.mode.id, kModes[m], c.modeValue[m]), nullptr);
    std::string shown;
    ASSERT_EQ(probe.valueToText(c.mode.id, c.modeValue[m], shown), nullptr);
    ASSERT_EQ(shown, kModes[m]);
    if (m > 0) {
      ASSERT_GT(c.modeValue[m], c.modeValue[m - 1]) << kModes[m];
    }
  }
  for (int g : {-8, 0, 8, 12})
    ASSERT_EQ(probe.textToValue(c.gain.id, std::to_string(g) + " dB", c.gainValue[g]), nullptr);
}

// Renders in with "Legacy" (a fresh instance's algorithm) in `mode` at transient gain `gain`.
void renderMode(AudioComponent component, const ModeControls& c, int mode, int gain,
                const Planes& in, Planes& out, size_t& latency) {
  renderPreset(component, kMaterialRate, "Default", in,
               [&](zun::CHostUnit& unit) {
                 ASSERT_EQ(unit.setParameter(c.mode.id, c.modeValue[mode]), nullptr);
                 ASSERT_EQ(unit.setParameter(c.gain.id, c.gainValue.at(gain)), nullptr);
               },
               out, latency);
}

// The product's modes, measured in the plain build; the controls looked up once per case.
class HostRecordedModes : public MeasuredSuite {
protected:
  void findControls(zun::CHostUnit& probe) override {
    host_recorded_modes_test::findControls(probe, controls);
  }
  ModeControls controls;
};

// A rule: in the modes given, on the drums given, the attack at transient gain `higher` dB
// lies at least `least` dB above the attack at `lower` dB, at every spacing and level, for
// the first and the settled hit. "Default" keeps the values the effect has always shipped
// with and is measured, not held to the rules (README).
struct Rule {
  std::vector<int> modes;
  std::vector<Drum> drums;
  int higher, lower;
  double least;
  const char* what;
};
const Rule kRules[] = {
    {{kDrums, kSnare, kBass, kGuitar, kVocals, kPiano, kMaster},
     {kick, snare, tom},
     8,
     -8,
     1.0,
     "+8 dB lifts over -8 dB"},
    {{kDrums, kSnare}, {snare}, 8, 0, 1.0, "a drum mode lifts the snare at +8 dB"},
    {{kMaster}, {kick, snare, tom}, 8, 0, -0.5, "the mix bus mode lowers no attack at +8 dB"},
};

// The gains each mode is rendered at for the rules: 0 dB only where a rule reads it.
// "Default" is held to none of them.
const std::vector<int> kDrumGains[kModeCount] = {{},       {-8, 0, 8}, {-8, 0, 8}, {-8, 8},
                                                 {-8, 8},  {-8, 8},    {-8, 8},    {-8, 0, 8}};

TEST_P(HostRecordedModes, EveryModeLiftsDrumAttacksWithTheTransientGainAtEverySpacing) {

  // The least lift each rule finds per mode, for the summary.
  std::map<std::pair<int, int>, double> least;
  for (const Kit& kit : kKits) {
    SCOPED_TRACE(kit.name);
    Recordings r;
    std::string why;
    if (!readKit(kit, r, why)) GTEST_SKIP() << why;
    for (Drum drum : {kick, snare, tom})
      for (double spacing : kSpacings)
        for (double level : kLevels) {
          // Long enough for the settled hit's attack.
          const Strikes s = strikes(r.at(kit.hard[drum]), spacing, level, 0.05);
          // Attacks by mode, gain and hit (0 first, 1 settled).
          std::map<std::tuple<int, int, int>, double> attack;
          for (int mode = kDrums; mode < kModeCount; ++mode) {
            std::printf("%-19s %-5s %.3f s %+3.0f dBFS %-7s", kit.name, kDrumNames[drum], spacing,
                        level, kModes[mode]);
            for (int gain : kDrumGains[mode]) {
              Planes out;
              size_t latency = 0;
              renderMode(component, controls, mode, gain, s.in, out, latency);
              if (HasFatalFailure()) return;
              attack[{mode, gain, 0}] = changeDb(s.in, out, latency, s.first, kAttackFrames);
              attack[{mode, gain, 1}] = changeDb(s.in, out, latency, s.settled, kAttackFrames);
              std::printf("  %+d: %+6.2f %+6.2f", gain, attack[{mode, gain, 0}],
                          attack[{mode, gain, 1}]);
            }
            std::printf("\n");
          }
          for (int k = 0; k < int(std::size(kRules)); ++k) {
            const Rule& rule = kRules[k];
            if (std::find(rule.drums.begin(), rule.drums.end(), drum) == rule.drums.end()) continue;
            for (int mode : rule.modes)
              for (int hit : {0, 1}) {
                // The first hit is alike at every spacing: held once, at the widest.
                if (hit == 0 && spacing != kSpacings[std::size(kSpacings) - 1]) continue;
                const double lift =
                    attack[{mode, rule.higher, hit}] - attack[{mode, rule.lower, hit}];
                auto [at, fresh] = least.try_emplace({k, mode}, lift);
                if (!fresh) at->second = std::min(at->second, lift);
                EXPECT_GE(lift, rule.least)
                    << rule.what << ": " << kit.name << ", " << kDrumNames[drum] << " every "
                    << spacing << " s at " << level << " dBFS, mode " << kModes[mode] << ", "
                    << (hit ? "settled" : "first") << " hit: the attack at " << rule.higher
                    << " dB lies " << lift << " dB above that at " << rule.lower << " dB";
              }
          }
        }
  }
  for (const auto& [key, lift] : least)
    std::printf("%s, %s: least %+.2f dB\n", kRules[key.first].what, kModes[key.second], lift);
}

// Instrument lines (data/instruments): each mode on its own material, the onsets' energy at
// +8 dB at least 1 dB above that at -8 dB, at peaks of -20 and -6 dBFS.
struct Line {
  const char* file;
  int mode;
  double least;  // dB, +8 over -8
};
const Line kLines[] = {
    {"bass-gaps.flac", kBass, 1.0},      {"bass-legato.flac", kBass, 1.0},
    {"guitar-picked.flac", kGuitar, 1.0}, {"guitar-strummed.flac", kGuitar, 1.0},
    {"piano.flac", kPiano, 1.0},         {"mix.flac", kMaster, 1.0},
    {"voice.flac", kVocals, 1.0},
};
TEST_P(HostRecordedModes, EachInstrumentModeLiftsTheOnsetsOfItsOwnMaterial) {
  const size_t window = size_t(0.015 * kMaterialRate);
  for (const Line& line : kLines)
    for (double level : kLevels) {
      Planes in(1);
      readInstrument(line.file, level, in[0]);
      if (HasFatalFailure()) return;
      const std::vector<size_t> onsets = noteOnsets(in[0], 0.05);
      ASSERT_GE(onsets.size(), 2u);
      std::map<int, double> onset;
      std::printf("%-22s %-7s %+3.0f dBFS", line.file, kModes[line.mode], level);
      for (int gain : kGains) {
        Planes out;
        size_t latency = 0;
        renderMode(component, controls, line.mode, gain, in, out, latency);
        if (HasFatalFailure()) return;
        onset[gain] = changeDb(in, out, latency, onsets, window);
        std::printf("  %+d: %+6.2f", gain, onset[gain]);
      }
      std::printf("  +8 over -8: %+5.2f\n", onset[8] - onset[-8]);
      EXPECT_GE(onset[8] - onset[-8], line.least)
          << line.file << " at " << level << " dBFS, mode " << kModes[line.mode];
    }
}

// Steady tones (-12 dBFS sines, the last half second of one and a half): how far +8 dB moves
// them against 0 dB in each mode, and +12 dB a 40 Hz tone. The README states the figures;
// each mode's largest move at 100 Hz and up lies within the bound here, and the 40 Hz moves
// lie within 0.05 dB of the README's (which gives them to 0.1 dB).
const double kToneHz[] = {40.0, 100.0, 1000.0, 5000.0};
// Low tones rise in every mode but "Default": the detectors follow their waveform within each
// period and hold the transient control partly engaged.
const double kTiltBound[kModeCount] = {4.4, 1.5, 1.5, 1.3, 1.4, 2.5, 1.8, 1.4};  // dB
// The README's 40 Hz figures, at +8 and +12 dB.
const double kTilt40[kModeCount][2] = {{-0.1, 0.5}, {3.6, 6.1}, {4.2, 6.9}, {4.0, 6.7},
                                       {4.1, 6.9},  {6.3, 9.9}, {4.7, 7.6}, {4.1, 6.8}};

TEST_P(HostRecordedModes, TheModesMoveSteadyTonesAtPlus8dBAsTheReadmeSays) {
  const size_t frames = size_t(1.5 * kMaterialRate), from = size_t(1.0 * kMaterialRate);
  for (int mode = 0; mode < kModeCount; ++mode) {
    std::printf("%-7s", kModes[mode]);
    for (double hz : kToneHz) {
      Planes in{std::vector<float>(frames)};
      for (size_t i = 0; i < frames; ++i)
        in[0][i] = float(std::pow(10.0, -12.0 / 20.0) *
                         std::sin(2.0 * M_PI * hz * double(i) / kMaterialRate));
      std::map<int, double> level;
      for (int gain : {0, 8, 12}) {
        if (gain == 12 && hz != kToneHz[0]) continue;
        Planes out;
        size_t latency = 0;
        renderMode(component, controls, mode, gain, in, out, latency);
        if (HasFatalFailure()) return;
        level[gain] = changeDb(in, out, latency, from, frames - from - latency);
      }
      const double tilt = level[8] - level[0];
      std::printf("  %5.0f Hz %+5.2f dB", hz, tilt);
      if (hz == kToneHz[0]) {
        std::printf(" (+12: %+5.2f)", level[12] - level[0]);
        EXPECT_NEAR(tilt, kTilt40[mode][0], 0.05) << kModes[mode] << ", 40 Hz at +8 dB";
        EXPECT_NEAR(level[12] - level[0], kTilt40[mode][1], 0.05)
            << kModes[mode] << ", 40 Hz at +12 dB";
      } else {
        EXPECT_LE(std::fabs(tilt), kTiltBound[mode]) << kModes[mode] << ", " << hz << " Hz";
      }
    }
    std::printf("\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRecordedModes, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_recorded_modes_test
}  // namespace hosttest
