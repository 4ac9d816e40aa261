// Every factory preset over instrument material generated across the kinds of playing
// (support/SoundFontMaterial.h: melodies at four spacings, chords, legato lines, lines with
// gaps, strums, phrases, from two General MIDI sound fonts, and a mix of drums, bass and
// piano), at peaks of -20, -6 and -3 dBFS (a preset whose figures do not depend on level at
// -3 dBFS alone), through the component as a host renders it.
//
// Measures, independent of the effect (energy ratios of output over input, in dB, the output
// taken the reported latency later): a note's attack is its first 15 ms from its onset, its
// body the 85 ms after; a line's move is the attacks' change less the bodies' change, over
// its first notes (the line's and each phrase's after a rest) and over its settled notes
// (from 1 s on, not a phrase's first), energies summed; on the mix the notes are the snare's.
// A line's loudness is the plain RMS of the whole line; its peak the output's largest sample.
//
// Each preset declares what its name promises (the way it moves attacks against bodies, the
// material it names, the least move on the notes it promises) and the table holds every
// preset to it and to the rules on every line:
// - never the opposite of its name by more than 0.97 dB (the README: 1 dB), 0.4 dB on the
//   material it names;
// - a preset named for an instrument keeps the loudness of that instrument's lines within
//   1.5 dB;
// - from -3 dBFS input no preset but "Default" and "Legacy Drums" passes 0 dBFS.
// They measure sound, not memory: the sanitized builds leave them to the plain build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/HostSuite.h"
#include "support/RecordedMaterial.h"
#include "support/SoundFontMaterial.h"

namespace hosttest {
namespace host_preset_intents_test {

using HostPresetIntents = HostSuite;
using I = Instrument;

constexpr double kAttackSeconds = 0.015, kBodySeconds = 0.085;
const double kLevels[] = {-20.0, -6.0, -3.0};
constexpr double kOppositeBound = 0.97, kOppositeNamedBound = 0.4, kLoudnessBound = 1.5;

enum class Notes { first, settled };

// What a preset's name promises, on which instruments' lines (the kinds of playing given, or
// every kind), on which notes, by how much at least (dB, the preset's way).
struct Promise {
  std::vector<I> on;
  Notes notes;
  double least;
  std::vector<Playing> playings = {};
};

struct Intent {
  const char* preset;
  int way;  // +1 attacks up against bodies (harder attacks, shorter tails), -1 down, 0 none
  std::vector<I> named;         // the material its name names among the lines
  bool namedForInstrument;      // its name names an instrument: loudness held there
  bool mayPassFullScale;
  std::vector<Promise> promises;
  // Material on which the opposite of the name may go further than kOppositeBound, and how far.
  std::map<I, double> fartherOpposite = {};
};

const std::vector<I> kGuitars = {I::guitarPicked, I::guitarStrummed};
const std::vector<I> kBasses = {I::bassFinger, I::bassSlap};
const std::vector<I> kVoices = {I::voiceOohs, I::choirAahs};

// The 14 factory presets. The drum presets name drums, which these lines hold only in the
// mix: here they are held to the rules beside their material (their hits are measured on
// recorded kits in HostRecordedDrumsTest). No setting lifts or softens every kind of tonal
// playing by much without doing the opposite on slow onsets beside it, so the tonal presets
// trade strength for reach: each promises what it does on every line of its material.
// "Softer Attack" names the attacks of struck and plucked notes (and of drums); sung and bowed
// onsets are material beside it.
const Intent kIntents[] = {
    {"Default", 0, {}, false, true, {}},
    {"Drum Punch", +1, {}, false, false, {}},
    {"Two-Band Punch", +1, {}, false, false, {}},
    {"Accent Punch", +1, {}, false, false, {}},
    {"Softer Attack", -1, {I::piano, I::guitarPicked, I::guitarStrummed, I::bassFinger, I::bassSlap, I::mix},
     false, false, {{{I::piano, I::bassSlap}, Notes::first, 1.2}}},
    {"Pick Tamer", -1, kGuitars, true, false,
     {{{I::guitarPicked}, Notes::first, 1.0, {Playing::melody300, Playing::melody200, Playing::gaps}}}},
    {"Longer Sustain", -1, {}, false, false, {}},
    {"Tighter Sustain", +1, {}, false, false, {}},
    {"Room Reducer", +1, {}, false, false, {}},
    // A finger bass's pluck comes a period or more into its note; a line of close notes keeps
    // its level.
    {"Bass Definition", +1, kBasses, true, false,
     {{kBasses, Notes::first, 1.5, {Playing::gaps, Playing::phrases, Playing::legato}},
      {{I::bassSlap}, Notes::first, 1.5},
      {kBasses, Notes::settled, 1.5, {Playing::gaps}}}},
    // A sung phrase's entry; the notes after it keep their shape.
    {"Soft Vocal Entry", -1, kVoices, true, false,
     {{{I::voiceOohs}, Notes::first, 1.5, {Playing::melody300, Playing::melody200, Playing::legato, Playing::gaps}}}},
    {"Piano Presence", +1, {I::piano}, true, false,
     {{{I::piano}, Notes::first, 1.2}, {{I::piano}, Notes::settled, 0.4, {Playing::gaps}}}},
    // A mix's snare under its bass and piano needs a threshold low enough to take the
    // plucks of a finger bass alone too, which come a period or more into their notes: the
    // lift lands on their bodies.
    {"Mix Bus Punch", +1, {I::mix}, true, false, {{{I::mix}, Notes::settled, 1.8}}, {{I::bassFinger, 1.8}}},
    {"Legacy Drums", +1, {}, false, true, {}},
};

bool holds(const std::vector<I>& v, I i) {
  return std::find(v.begin(), v.end(), i) != v.end();
}

// The onsets of a line's first and settled notes (the mix: its snare's).
std::vector<size_t> onsetsOf(const GeneratedLine& line, Notes which) {
  const Part part = line.instrument == I::mix ? Part::snare : Part::note;
  std::vector<size_t> out;
  for (const GeneratedNote& n : line.notes) {
    if (n.part != part) continue;
    if (which == Notes::first ? n.phraseFirst : !n.phraseFirst && double(n.onset) >= line.rate)
      out.push_back(n.onset);
  }
  return out;
}

// The attacks' change less the bodies' change over the notes at `onsets`, dB (0 for none).
double move(const GeneratedLine& line, const Planes& in, const Planes& out, size_t latency,
            const std::vector<size_t>& onsets) {
  if (onsets.empty()) return 0.0;
  const size_t attack = size_t(kAttackSeconds * line.rate), body = size_t(kBodySeconds * line.rate);
  std::vector<size_t> bodies;
  for (size_t at : onsets) bodies.push_back(at + attack);
  return changeDb(in, out, latency, onsets, attack) - changeDb(in, out, latency, bodies, body);
}

struct Measure {
  double first = 0.0, settled = 0.0, loudness = 0.0, peakDb = -200.0;
  bool hasFirst = false, hasSettled = false;
};

Measure measure(AudioComponent component, const std::string& preset, const GeneratedLine& line,
                double level) {
  Measure m;
  const Planes in = atLevel(line, level);
  Planes out;
  size_t latency = 0;
  renderPreset(component, line.rate, preset, in, nullptr, out, latency);
  if (testing::Test::HasFatalFailure()) return m;
  const std::vector<size_t> first = onsetsOf(line, Notes::first), settled = onsetsOf(line, Notes::settled);
  m.hasFirst = !first.empty();
  m.hasSettled = !settled.empty();
  m.first = move(line, in, out, latency, first);
  m.settled = move(line, in, out, latency, settled);
  m.loudness = changeDb(in, out, latency, 0, in[0].size() - latency);
  float peak = 0.0f;
  for (float v : out[0]) peak = std::max(peak, std::fabs(v));
  m.peakDb = 20.0 * std::log10(std::max(peak, 1e-10f));
  return m;
}

// The extremes of a preset's measures on one instrument, for the summary.
struct Range {
  double lo = 1e9, hi = -1e9;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

// A preset whose detector does not depend on level (the "Precise" algorithms' ratio of two
// envelopes) measures alike at every level: rendered at -20 and -3 dBFS, each instrument's
// first line gives the same figures within this much (dB). Such a preset is rendered at -3
// dBFS alone, its figures standing for every level; any other at all three.
constexpr double kLevelFree = 0.01;

bool sameFigures(const Measure& a, const Measure& b) {
  return std::fabs(a.first - b.first) <= kLevelFree && std::fabs(a.settled - b.settled) <= kLevelFree &&
         std::fabs(a.loudness - b.loudness) <= kLevelFree;
}

// Holds the presets kIntents[from, to) to their intents and the rules on every line.
void holdIntents(AudioComponent component, size_t from, size_t to) {
  std::string why;
  const std::vector<GeneratedLine>& lines = generatedLines(why);
  if (lines.empty()) GTEST_SKIP() << "no sound-font material: " << why;
  for (size_t k = from; k < to; ++k) {
    const Intent& intent = kIntents[k];
    // "Default" promises nothing and may pass full scale: no rule of the table reads it (its
    // figures are held by the steady tones and the modes' case below).
    if (intent.way == 0 && intent.promises.empty() && intent.named.empty() && intent.mayPassFullScale)
      continue;
    // Every line at -3 dBFS, then each instrument's first line at -20 dBFS: where the two
    // differ, every line at the other levels too.
    std::map<double, std::vector<Measure>> measures;
    for (const GeneratedLine& line : lines) {
      measures[-3.0].push_back(measure(component, intent.preset, line, -3.0));
      if (testing::Test::HasFatalFailure()) return;
    }
    bool levelFree = true;
    std::map<I, bool> probed;
    for (size_t i = 0; i < lines.size() && levelFree; ++i) {
      if (probed[lines[i].instrument]) continue;
      probed[lines[i].instrument] = true;
      levelFree = sameFigures(measure(component, intent.preset, lines[i], -20.0), measures[-3.0][i]);
      if (testing::Test::HasFatalFailure()) return;
    }
    std::printf("%-16s %s\n", intent.preset,
                levelFree ? "measures alike at every level: rendered at -3 dBFS" : "depends on level: rendered at each");
    if (!levelFree)
      for (double level : kLevels) {
        if (level == -3.0) continue;
        for (const GeneratedLine& line : lines) {
          measures[level].push_back(measure(component, intent.preset, line, level));
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    std::map<I, Range> firsts, settleds, loudness, peaks;
    for (const auto& [level, atLevel] : measures)
      for (size_t i = 0; i < lines.size(); ++i) {
        const GeneratedLine& line = lines[i];
        const Measure& m = atLevel[i];
        const std::string where = std::string(intent.preset) + " on " + line.name() + " at " +
                                  (levelFree ? std::string("every level") : std::to_string(int(level)) + " dBFS");
        if (m.hasFirst) firsts[line.instrument].add(m.first * (intent.way ? intent.way : 1));
        if (m.hasSettled) settleds[line.instrument].add(m.settled * (intent.way ? intent.way : 1));
        loudness[line.instrument].add(m.loudness);
        if (level == -3.0) peaks[line.instrument].add(m.peakDb);
        const bool named = holds(intent.named, line.instrument);
        if (intent.way != 0) {
          const auto farther = intent.fartherOpposite.find(line.instrument);
          const double bound = named                                   ? kOppositeNamedBound
                               : farther != intent.fartherOpposite.end() ? farther->second
                                                                         : kOppositeBound;
          if (m.hasFirst) {
            EXPECT_GE(m.first * intent.way, -bound) << where << ": first notes moved " << m.first;
          }
          if (m.hasSettled) {
            EXPECT_GE(m.settled * intent.way, -bound) << where << ": settled notes moved " << m.settled;
          }
        }
        for (const Promise& p : intent.promises) {
          if (!holds(p.on, line.instrument)) continue;
          if (!p.playings.empty() &&
              std::find(p.playings.begin(), p.playings.end(), line.playing) == p.playings.end())
            continue;
          if (p.notes == Notes::first && m.hasFirst) {
            EXPECT_GE(m.first * intent.way, p.least) << where << ": first notes moved " << m.first;
          }
          if (p.notes == Notes::settled && m.hasSettled) {
            EXPECT_GE(m.settled * intent.way, p.least) << where << ": settled notes moved " << m.settled;
          }
        }
        if (intent.namedForInstrument && named) {
          EXPECT_LE(std::fabs(m.loudness), kLoudnessBound) << where << ": loudness " << m.loudness;
        }
        if (level == -3.0 && !intent.mayPassFullScale) {
          EXPECT_LT(m.peakDb, 0.0) << where << ": peak " << m.peakDb << " dBFS";
        }
      }
    // Each instrument's extremes, the preset's way: first and settled moves, loudness, peak
    // from -3 dBFS.
    for (const auto& [instrument, r] : loudness) {
      const Range f = firsts[instrument], s = settleds[instrument];
      std::printf("%-16s %-15s first %+5.2f..%+5.2f settled %+5.2f..%+5.2f loudness %+5.2f..%+5.2f peak %+5.2f\n",
                  intent.preset, instrumentName(instrument), f.empty() ? 0.0 : f.lo,
                  f.empty() ? 0.0 : f.hi, s.empty() ? 0.0 : s.lo, s.empty() ? 0.0 : s.hi, r.lo, r.hi,
                  peaks[instrument].hi);
    }
  }
}

// The table in three cases of about equal cost, so that the plain build's shards share it.
TEST_P(HostPresetIntents, PresetsOneToFiveKeepTheirIntentsOnEveryLine) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  holdIntents(component, 0, 5);
}
TEST_P(HostPresetIntents, PresetsSixToTenKeepTheirIntentsOnEveryLine) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  holdIntents(component, 5, 10);
}
TEST_P(HostPresetIntents, PresetsElevenToFourteenKeepTheirIntentsOnEveryLine) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  static_assert(std::size(kIntents) == 14);
  holdIntents(component, 10, 14);
}

// Steady tones through the presets: -12 dBFS sines at 44.1 kHz, the half second from 1 s on
// (20 periods of 40 Hz), output over input level, and at 40 Hz the distortion:
// THD+N (everything but the 40 Hz sinusoid, fitted over the window) and the 3rd harmonic,
// each against the fundamental. The README gives the figures of "Default" and "Legacy Drums",
// to 0.1 dB and
// "within 0.3 dB" (THD+N within 1 dB); the test holds them to half that. The presets named for
// tonal attacks pass a steady tone at their output gain alone: flat within 0.05 dB and THD+N
// below -80 dB (the README: "no tilt, no distortion").
constexpr double kToneRate = 44100.0;
struct ToneFigures {
  const char* preset;
  double at40, at1k, at12k, thdN40, third40;  // dB, dB, dB, dB, dBc
};
const ToneFigures kToneFigures[] = {
    {"Default", -0.3, -3.2, -3.2, -62.5, -62.9},
    // "Legacy" in mode "Drums" takes a steady 40 Hz tone's ripple for transients.
    {"Legacy Drums", 2.0, -0.3, -0.3, -36.9, -37.2},
};
constexpr double kToneLevelBound = 0.15, kToneDistortionBound = 0.5;
const char* const kFlatOnSteadyTones[] = {"Softer Attack", "Pick Tamer", "Soft Vocal Entry",
                                          "Piano Presence", "Bass Definition"};

// Energy of v's sinusoid at `hz` over [from, from + count) (a whole number of periods), by its
// projection on a sine and a cosine.
double sinusoidEnergy(const std::vector<float>& v, size_t from, size_t count, double hz) {
  double s = 0.0, c = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double w = 2.0 * M_PI * hz * double(i) / kToneRate;
    s += v[from + i] * std::sin(w);
    c += v[from + i] * std::cos(w);
  }
  return 2.0 * (s * s + c * c) / double(count);
}

TEST_P(HostPresetIntents, PresetsOnSteadyTonesAsTheReadmeSays) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  const size_t frames = size_t(1.55 * kToneRate), from = size_t(1.0 * kToneRate),
               window = size_t(0.5 * kToneRate);
  for (const Intent& intent : kIntents) {
    std::map<double, double> level;
    double thdN = 0.0, third = 0.0;
    for (double hz : {40.0, 1000.0, 12000.0}) {
      Planes in{std::vector<float>(frames)};
      for (size_t i = 0; i < frames; ++i)
        in[0][i] = float(std::pow(10.0, -12.0 / 20.0) * std::sin(2.0 * M_PI * hz * double(i) / kToneRate));
      Planes out;
      size_t latency = 0;
      renderPreset(component, kToneRate, intent.preset, in, nullptr, out, latency);
      if (HasFatalFailure()) return;
      ASSERT_GE(out[0].size(), from + latency + window);
      level[hz] = changeDb(in, out, latency, from, window);
      if (hz == 40.0) {
        const double total = energy(out, from + latency, window),
                     fundamental = sinusoidEnergy(out[0], from + latency, window, 40.0);
        thdN = 10.0 * std::log10(std::max(total - fundamental, 1e-30) / fundamental);
        third = 10.0 * std::log10(sinusoidEnergy(out[0], from + latency, window, 120.0) / fundamental);
      }
    }
    std::printf("%-16s steady -12 dBFS: 40 Hz %+5.2f dB, 1 kHz %+5.2f dB, 12 kHz %+5.2f dB; "
                "40 Hz THD+N %+6.1f dB, 3rd harmonic %+6.1f dBc\n",
                intent.preset, level[40.0], level[1000.0], level[12000.0], thdN, third);
    for (const char* flat : kFlatOnSteadyTones) {
      if (std::string(flat) != intent.preset) continue;
      EXPECT_NEAR(level[40.0], level[1000.0], 0.05) << flat;
      EXPECT_NEAR(level[12000.0], level[1000.0], 0.05) << flat;
      EXPECT_LT(thdN, -80.0) << flat;
    }
    for (const ToneFigures& f : kToneFigures) {
      if (std::string(f.preset) != intent.preset) continue;
      EXPECT_NEAR(level[40.0], f.at40, kToneLevelBound) << f.preset << " at 40 Hz";
      EXPECT_NEAR(level[1000.0], f.at1k, kToneLevelBound) << f.preset << " at 1 kHz";
      EXPECT_NEAR(level[12000.0], f.at12k, kToneLevelBound) << f.preset << " at 12 kHz";
      EXPECT_NEAR(thdN, f.thdN40, kToneDistortionBound) << f.preset << ": THD+N at 40 Hz";
      EXPECT_NEAR(third, f.third40, kToneDistortionBound) << f.preset << ": 3rd harmonic at 40 Hz";
    }
  }
}

// "Legacy" in its "Default" mode takes level from the whole band and gives it back on each
// transient: on tonal notes played in a row a higher "Transient gain" lowers their attacks.
// The settled notes' first 15 ms (energies summed) at +8 against -8 dB on every tonal line at
// -6 dBFS, per instrument; the README gives the range, which the test holds with 0.2 dB to
// spare.
struct AttackRange {
  I instrument;
  double lo, hi;  // dB, +8 over -8
};
const AttackRange kDefaultModeAttacks[] = {
    {I::piano, -3.5, -0.3},          {I::guitarPicked, -3.2, 1.1}, {I::guitarStrummed, -3.3, -0.4},
    {I::bassFinger, -1.5, 6.3},      {I::bassSlap, -1.7, 3.8},     {I::voiceOohs, -4.9, -1.8},
    {I::choirAahs, -4.1, -3.2},      {I::strings, -3.5, -2.2},
};

TEST_P(HostPresetIntents, TheDefaultModesTransientGainLowersTonalAttacksAsTheReadmeSays) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  std::string why;
  const std::vector<GeneratedLine>& lines = generatedLines(why);
  if (lines.empty()) GTEST_SKIP() << "no sound-font material: " << why;
  std::map<I, Range> found;
  for (const GeneratedLine& line : lines) {
    if (line.instrument == I::mix) continue;
    const Planes in = atLevel(line, -6.0);
    const std::vector<size_t> settled = onsetsOf(line, Notes::settled);
    const size_t attack = size_t(kAttackSeconds * line.rate);
    std::map<int, double> change;
    for (int gain : {-8, 8}) {
      Planes out;
      size_t latency = 0;
      renderPreset(component, line.rate, "Default", in,
                   [&](zun::CHostUnit& unit) {
                     zun::SHostParam p;
                     ASSERT_TRUE(unit.findParameter("1SgWind", p));
                     float v = 0.0f;
                     ASSERT_EQ(unit.textToValue(p.id, std::to_string(gain) + " dB", v), nullptr);
                     ASSERT_EQ(unit.setParameter(p.id, v), nullptr);
                   },
                   out, latency);
      if (HasFatalFailure()) return;
      change[gain] = changeDb(in, out, latency, settled, attack);
    }
    found[line.instrument].add(change[8] - change[-8]);
  }
  for (const auto& [instrument, r] : found)
    std::printf("mode \"Default\", settled attacks at +8 over -8 dB: %-15s %+5.2f..%+5.2f dB\n",
                instrumentName(instrument), r.lo, r.hi);
  for (const AttackRange& a : kDefaultModeAttacks) {
    EXPECT_GE(found[a.instrument].lo, a.lo + 0.2) << instrumentName(a.instrument);
    EXPECT_LE(found[a.instrument].hi, a.hi - 0.2) << instrumentName(a.instrument);
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostPresetIntents, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_preset_intents_test
}  // namespace hosttest
