// The factory presets and the processing modes on recorded drums: the kits Debian's
// hydrogen-data installs (a sampled acoustic kit and a rendered electronic one, 44.1 kHz
// mono), rendered through the component as a host renders it, at 44.1 kHz (the grooves in
// stereo, the strikes of one drum in mono).
//
// Measures, all independent of the effect (energy ratios of output over input, in dB, the
// output taken the reported latency later):
// - a hit's onset is the first sample of the recording at or above -30 dB of its peak; its
//   attack is the first 10 ms from the onset, its tail 100 to 400 ms after it;
// - a recording is struck 100 ms into a render and again at a fixed spacing until a strike
//   falls at least 1 s in: the first strike meets envelopes coming from rest, the last one
//   (the settled hit) envelopes that have followed the strikes before it. Legacy's
//   envelopes answer the two differently, so both are measured, at two spacings;
// - a groove (two bars at 120 beats per minute of kick, snare, closed hi-hat and two toms,
//   assembled from the recorded hits) has as its loudness the plain RMS of the whole
//   groove, both channels, unweighted.
// Every preset keeps the groove's loudness within 2 dB, so switching presets compares
// shapes, and each line of the table moves a recorded hit the way the preset's name says.
// In the processing modes a higher transient gain gives a higher attack.
// They measure sound, not memory: the sanitized builds (ZUN_SANITIZED_TESTS) skip them and
// the plain build runs them, where they take a seventh of the time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/HostSuite.h"
#include "support/SwrenderFiles.h"

namespace hosttest {
namespace host_recorded_drums_test {

using HostRecordedDrums = HostSuite;

constexpr double kRate = 44100.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

enum Drum { kick, snare, tom, floorTom, hat, hatOffBeat, drumCount };
const char* const kDrumNames[] = {"kick", "snare", "tom", "floor tom", "hi-hat", "off-beat hi-hat"};

// A kit: its folder and the recording of each drum, struck hard and (where the kit has one)
// struck softly.
struct Kit {
  const char* name;
  const char* folder;
  const char* hard[drumCount];
  const char* soft[drumCount];
};
const Kit kKits[] = {
    {"GMRockKit",
     "/usr/share/hydrogen/data/drumkits/GMRockKit/",
     {"Kick-Hard.wav", "Snare-Hard.wav", "Tom1-Hard.wav", "TomFloor-Hard.wav", "HatClosed-Hard.wav",
      "HatClosed-Med.wav"},
     {"Kick-Soft.wav", "Snare-Soft.wav", "Tom1-Soft.wav", "TomFloor-Soft.wav", nullptr, nullptr}},
    {"TR808EmulationKit",
     "/usr/share/hydrogen/data/drumkits/TR808EmulationKit/",
     {"808_Kick_Long.flac", "808_Snare_1.flac", "808_Tom_Mid.flac", "808_Tom_Low.flac",
      "808_Hat_Closed.flac", "808_Hat_Pedal.flac"},
     {}},
};

// A kit's recordings, mono, by file name.
using Recordings = std::map<std::string, std::vector<float>>;

// Reads every recording of the kit; false, with the reason, when one cannot be read.
bool readKit(const Kit& kit, Recordings& out, std::string& why) {
  for (const auto* files : {kit.hard, kit.soft})
    for (int d = 0; d < drumCount; ++d) {
      if (!files[d] || out.count(files[d])) continue;
      swrtest::Audio a;
      const std::string path = std::string(kit.folder) + files[d];
      if (!swrtest::readAudio(path, a) || a.channels != 1 || a.rate != int(kRate)) {
        why = "no recorded drums: " + path +
              " cannot be read as 44.1 kHz mono audio (Debian's hydrogen-data installs it)";
        return false;
      }
      out[files[d]] = a.samples;
    }
  return true;
}

size_t onsetOf(const std::vector<float>& s) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  const float floor = peak * float(std::pow(10.0, -30.0 / 20.0));
  for (size_t i = 0; i < s.size(); ++i)
    if (std::fabs(s[i]) >= floor) return i;
  return 0;
}

// `hit` added at `at` times `level`, cut at the end of `into`.
void place(std::vector<float>& into, const std::vector<float>& hit, size_t at, float level) {
  for (size_t i = 0; i < hit.size() && at + i < into.size(); ++i) into[at + i] += level * hit[i];
}

// One recording struck 100 ms in and again every `spacing` seconds until a strike falls at
// least 1 s in, then 500 ms to ring out; the onsets of the first and the last (settled)
// strike. Close strikes find the envelopes still moving from the strike before; far ones
// find them at rest on the kit's own noise floor or on digital silence.
struct Hits {
  Planes in;
  size_t first = 0, settled = 0;
};
const double kSpacings[] = {0.3, 0.8};
Hits strikes(const std::vector<float>& s, double spacing) {
  const size_t before = size_t(0.1 * kRate), step = size_t(spacing * kRate);
  const size_t last = before + size_t(std::ceil(1.0 / spacing)) * step;
  std::vector<float> m(last + size_t(0.5 * kRate));
  for (size_t at = before; at <= last; at += step) place(m, s, at, 1.0f);
  const size_t onset = onsetOf(s);
  return {{m}, before + onset, last + onset};
}

// Two bars at 120 beats per minute in eighths: kick on 1 and the "and" of 3, snare on 2 and
// 4 (the second bar's 4 given to a tom and the floor tom on its eighths), closed hi-hats on
// the eighths but the last two, accented on the beats, then a second to ring out.
Planes groove(const Kit& kit, const Recordings& r) {
  const size_t eighth = size_t(kRate / 4);
  std::vector<float> m(16 * eighth + size_t(kRate));
  for (size_t step = 0; step < 14; ++step)
    place(m, r.at(kit.hard[step % 2 ? hatOffBeat : hat]), step * eighth, 0.5f);
  for (size_t step : {0, 5, 8, 13}) place(m, r.at(kit.hard[kick]), step * eighth, 0.7f);
  for (size_t step : {2, 6, 10}) place(m, r.at(kit.hard[snare]), step * eighth, 0.7f);
  place(m, r.at(kit.hard[tom]), 14 * eighth, 0.7f);
  place(m, r.at(kit.hard[floorTom]), 15 * eighth, 0.7f);
  return {m, m};
}

double energy(const Planes& p, size_t from, size_t count) {
  double e = 0.0;
  for (const auto& c : p)
    for (size_t i = from; i < from + count && i < c.size(); ++i) e += double(c[i]) * c[i];
  return e;
}
double changeDb(const Planes& in, const Planes& out, size_t latency, size_t from, size_t count) {
  return 10.0 * std::log10(energy(out, from + latency, count) / energy(in, from, count));
}

const size_t kAttack = size_t(0.010 * kRate), kTailFrom = size_t(0.1 * kRate),
             kTail = size_t(0.3 * kRate);

// A strike's attack and tail changes, dB; the tail NaN where the next strike falls in it.
struct Move {
  std::string hit;  // "first" or "settled, <spacing> s"
  double attack = 0, tail = 0;
};
// The first strike and the settled strike at every spacing, each spacing rendered with the
// preset applied and then `adjust` run on the instance.
std::vector<Move> render(AudioComponent component, const std::string& preset,
                         const std::vector<float>& recording,
                         const std::function<void(zun::CHostUnit&)>& adjust) {
  std::vector<Move> moves;
  for (double spacing : kSpacings) {
    const Hits hits = strikes(recording, spacing);
    Planes out;
    size_t latency = 0;
    renderPreset(component, kRate, preset, hits.in, adjust, out, latency);
    if (testing::Test::HasFatalFailure()) return {};
    auto move = [&](std::string hit, size_t onset) {
      const bool tail = spacing * kRate > double(kTailFrom + kTail);
      moves.push_back(
          {std::move(hit), changeDb(hits.in, out, latency, onset, kAttack),
           tail ? changeDb(hits.in, out, latency, onset + kTailFrom, kTail) : std::nan("")});
    };
    // The first strike is alike at every spacing up to its tail; the last spacing, the
    // widest, leaves its tail alone.
    if (spacing == kSpacings[std::size(kSpacings) - 1]) move("first", hits.first);
    char name[32];
    std::snprintf(name, sizeof name, "settled, %.1f s", spacing);
    move(name, hits.settled);
  }
  return moves;
}

// attack and tail: change in dB; tailAgainstAttack: the tail's change less the attack's.
enum class Measure { attack, tail, tailAgainstAttack };
const char* const kMeasureNames[] = {"attack", "tail", "tail against attack"};

struct Line {
  const char* preset;
  Drum drum;
  Measure measure;
  double least, most;  // dB, the measure must lie within, for the first and the settled hits
};
const Line kLines[] = {
    {"Kick Tightener", kick, Measure::tail, -kInf, -3.0},
    {"Kick Tightener", kick, Measure::attack, 0.0, kInf},
    {"Longer Sustain", snare, Measure::tail, 3.0, kInf},
    {"Longer Sustain", snare, Measure::attack, -2.0, kInf},
    {"Longer Sustain", tom, Measure::tail, 3.0, kInf},
    {"Longer Sustain", tom, Measure::attack, -2.0, kInf},
    {"Longer Sustain", floorTom, Measure::tail, 3.0, kInf},
    {"Longer Sustain", floorTom, Measure::attack, -2.0, kInf},
    {"Tighter Sustain", tom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Tighter Sustain", floorTom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Room Reducer", tom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Room Reducer", floorTom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Drum Punch", snare, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Snare Crack", snare, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Legacy Drums", kick, Measure::attack, 0.0, kInf},
    {"Legacy Drums", snare, Measure::attack, 0.0, kInf},
};
constexpr double kLoudnessBound = 2.0;  // dB either way, the groove through every preset

TEST_P(HostRecordedDrums, FactoryPresetsKeepAGroovesLoudnessAndShapeHitsAsNamed) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  zun::CHostUnit probe;
  openUnit(probe, kRate, 2, 512);
  std::vector<std::string> names;
  ASSERT_EQ(probe.presets(names), nullptr);
  ASSERT_EQ(names.size(), 14u);

  for (const Kit& kit : kKits) {
    SCOPED_TRACE(kit.name);
    Recordings r;
    std::string why;
    if (!readKit(kit, r, why)) GTEST_SKIP() << why;

    const Planes beat = groove(kit, r);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      Planes out;
      size_t latency = 0;
      renderPreset(component, kRate, name, beat, nullptr, out, latency);
      if (HasFatalFailure()) return;
      const double loudness = changeDb(beat, out, latency, 0, beat[0].size() - latency);
      std::printf("%-18s %-16s groove loudness %+5.2f dB\n", kit.name, name.c_str(), loudness);
      EXPECT_LE(std::fabs(loudness), kLoudnessBound)
          << "the groove's loudness moves " << loudness << " dB";
    }

    // Changes per preset and recording, each rendered once.
    std::map<std::pair<std::string, std::string>, std::vector<Move>> moves;
    for (const Line& line : kLines) {
      for (const auto* files : {kit.hard, kit.soft}) {
        const char* file = files[line.drum];
        if (!file) continue;
        const std::string what = std::string(line.preset) + ", " + kDrumNames[line.drum] + " (" +
                                 file + "), " + kMeasureNames[int(line.measure)];
        SCOPED_TRACE(what);
        const auto key = std::make_pair(std::string(line.preset), std::string(file));
        if (!moves.count(key)) {
          moves[key] = render(component, line.preset, r.at(file), nullptr);
          if (HasFatalFailure()) return;
        }
        for (const Move& m : moves.at(key)) {
          if (line.measure != Measure::attack && std::isnan(m.tail)) continue;
          SCOPED_TRACE(m.hit);
          const double value = line.measure == Measure::attack ? m.attack
                               : line.measure == Measure::tail ? m.tail
                                                               : m.tail - m.attack;
          std::printf("%-18s %-62s %-15s %+6.2f dB (attack %+5.2f, tail %+5.2f)\n", kit.name,
                      what.c_str(), m.hit.c_str(), value, m.attack, m.tail);
          EXPECT_GE(value, line.least);
          EXPECT_LE(value, line.most);
        }
      }
    }
  }
}

// The processing modes in the order of the mode control.
const char* const kModes[] = {"Default", "Drums",  "Snare", "Bass",
                              "Guitar",  "Vocals", "Piano", "Master"};
constexpr int kModeCount = 8;
// The transient gains each mode is rendered at, dB.
const int kGains[] = {-8, 0, 8};

// A rule on every hit, first and settled: for the modes and drums given, the attack at
// transient gain `higher` dB lies at least `least` dB above the attack at `lower` dB. The
// modes after "Default" are the product's own data; "Default" keeps the values the effect
// has always shipped with and is measured, not held to the rules: on the acoustic kit's
// settled snare and tom it does not keep the direction (README).
struct Rule {
  std::vector<int> modes;
  std::vector<Drum> drums;
  int higher, lower;
  double least;
  const char* what;
};
const Rule kRules[] = {
    {{1, 2, 3, 4, 5, 6, 7}, {kick, snare, tom}, 8, -8, 1.0, "+8 dB lifts over -8 dB"},
    {{1, 2}, {snare, tom}, 8, 0, 1.0, "a drum mode lifts at +8 dB"},
    {{7}, {kick, snare, tom}, 8, 0, 0.0, "the mix bus mode lowers no attack at +8 dB"},
};

TEST_P(HostRecordedDrums, EveryProcessingModeLiftsAttacksWithTheTransientGain) {
  if (!GetParam().product) GTEST_SKIP() << "the processing modes are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  zun::CHostUnit probe;
  openUnit(probe, kRate, 2, 512);
  zun::SHostParam modeParam, gainParam;
  ASSERT_TRUE(probe.findParameter("1Mode", modeParam));
  ASSERT_TRUE(probe.findParameter("1SgWind", gainParam));
  // The control's value of each mode, by its name; the names in the control's order.
  float modeValue[kModeCount];
  for (int mode = 0; mode < kModeCount; ++mode) {
    ASSERT_EQ(probe.textToValue(modeParam.id, kModes[mode], modeValue[mode]), nullptr);
    std::string shown;
    ASSERT_EQ(probe.valueToText(modeParam.id, modeValue[mode], shown), nullptr);
    ASSERT_EQ(shown, kModes[mode]);
    if (mode > 0) {
      ASSERT_GT(modeValue[mode], modeValue[mode - 1]) << kModes[mode];
    }
  }
  std::map<int, float> gainValue;
  for (int gain : kGains)
    ASSERT_EQ(probe.textToValue(gainParam.id, std::to_string(gain) + " dB", gainValue[gain]),
              nullptr);

  for (const Kit& kit : kKits) {
    SCOPED_TRACE(kit.name);
    Recordings r;
    std::string why;
    if (!readKit(kit, r, why)) GTEST_SKIP() << why;
    for (Drum drum : {kick, snare, tom}) {
      // Attacks by mode, transient gain and hit.
      std::map<std::tuple<int, int, std::string>, double> attacks;
      std::vector<std::string> hits;
      for (int mode = 0; mode < kModeCount; ++mode) {
        std::printf("%-18s %-6s %-7s", kit.name, kDrumNames[drum], kModes[mode]);
        for (int gain : kGains) {
          // The default preset: "Legacy", as a fresh instance starts.
          const std::vector<Move> moves =
              render(component, "Default", r.at(kit.hard[drum]), [&](zun::CHostUnit& unit) {
                ASSERT_EQ(unit.setParameter(modeParam.id, modeValue[mode]), nullptr);
                ASSERT_EQ(unit.setParameter(gainParam.id, gainValue[gain]), nullptr);
              });
          if (HasFatalFailure()) return;
          std::printf("  %+d:", gain);
          hits.clear();
          for (const Move& m : moves) {
            attacks[{mode, gain, m.hit}] = m.attack;
            hits.push_back(m.hit);
            std::printf(" %+5.2f", m.attack);
          }
        }
        std::printf("\n");
      }
      for (const Rule& rule : kRules) {
        if (std::find(rule.drums.begin(), rule.drums.end(), drum) == rule.drums.end()) continue;
        for (int mode : rule.modes)
          for (const std::string& hit : hits) {
            const double lift =
                attacks[{mode, rule.higher, hit}] - attacks[{mode, rule.lower, hit}];
            EXPECT_GE(lift, rule.least)
                << rule.what << ": " << kit.name << ", " << kDrumNames[drum] << ", mode "
                << kModes[mode] << ", hit " << hit << ": the attack at " << rule.higher
                << " dB lies " << lift << " dB above that at " << rule.lower << " dB";
          }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRecordedDrums, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_recorded_drums_test
}  // namespace hosttest
