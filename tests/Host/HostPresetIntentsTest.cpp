// Every factory preset over instrument material generated across the kinds of playing
// (support/SoundFontMaterial.h: melodies at four spacings, chords, legato lines, lines with
// gaps, strums, phrases, from two General MIDI sound fonts, and a mix of drums, bass and
// piano), at peaks of -20, -6 and -3 dBFS, through the component as a host renders it.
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
// - never the opposite of its name by more than 1 dB, 0.4 dB on the material it names;
// - a preset named for an instrument keeps the loudness of that instrument's lines within
//   1.5 dB;
// - from -3 dBFS input no preset but "Default" and "Legacy Drums" passes 0 dBFS.
// They measure sound, not memory: the sanitized builds leave them to the plain build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
constexpr double kOppositeBound = 1.0, kOppositeNamedBound = 0.4, kLoudnessBound = 1.5;

enum class Notes { first, settled };

// What a preset's name promises, on which instruments' lines (every kind of playing of them),
// on which notes, by how much at least (dB, the preset's way).
struct Promise {
  std::vector<I> on;
  Notes notes;
  double least;
};

struct Intent {
  const char* preset;
  int way;  // +1 attacks up against bodies (harder attacks, shorter tails), -1 down, 0 none
  std::vector<I> named;         // the material its name names among the lines
  bool namedForInstrument;      // its name names an instrument: loudness held there
  bool mayPassFullScale;
  std::vector<Promise> promises;
};

const std::vector<I> kTonal = {I::piano,     I::guitarPicked, I::guitarStrummed, I::bassFinger,
                               I::bassSlap,  I::voiceOohs,    I::choirAahs,      I::strings};
const std::vector<I> kStruck = {I::piano, I::guitarPicked, I::guitarStrummed, I::bassFinger,
                                I::bassSlap};
const std::vector<I> kGuitars = {I::guitarPicked, I::guitarStrummed};
const std::vector<I> kBasses = {I::bassFinger, I::bassSlap};
const std::vector<I> kVoices = {I::voiceOohs, I::choirAahs};

// The 14 factory presets. The drum presets name drums, which these lines hold only in the
// mix: here they are held to the rules beside their material (their hits are measured on
// recorded kits in HostRecordedDrumsTest).
const Intent kIntents[] = {
    {"Default", 0, {}, false, true, {}},
    {"Drum Punch", +1, {}, false, false, {}},
    {"Snare Crack", +1, {}, false, false, {}},
    {"Kick Tightener", +1, {}, false, false, {}},
    {"Softer Attack", -1, kTonal, false, false,
     {{kTonal, Notes::first, 1.0}, {kStruck, Notes::settled, 0.5}}},
    {"Pick Tamer", -1, kGuitars, true, false,
     {{kGuitars, Notes::first, 1.0}, {kGuitars, Notes::settled, 1.0}}},
    {"Longer Sustain", -1, {}, false, false, {}},
    {"Tighter Sustain", +1, {}, false, false, {}},
    {"Room Reducer", +1, {}, false, false, {}},
    {"Bass Definition", +1, kBasses, true, false,
     {{kBasses, Notes::first, 1.0}, {kBasses, Notes::settled, 1.0}}},
    {"Soft Vocal Entry", -1, kVoices, true, false, {{kVoices, Notes::first, 1.0}}},
    {"Piano Presence", +1, {I::piano}, true, false,
     {{{I::piano}, Notes::first, 1.0}, {{I::piano}, Notes::settled, 1.0}}},
    {"Mix Bus Punch", +1, {I::mix}, true, false, {{{I::mix}, Notes::settled, 1.0}}},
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

TEST_P(HostPresetIntents, EachPresetKeepsItsIntentOnEveryLine) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  std::string why;
  const std::vector<GeneratedLine>& lines = generatedLines(why);
  if (lines.empty()) GTEST_SKIP() << "no sound-font material: " << why;
  for (const Intent& intent : kIntents) {
    std::map<I, Range> firsts, settleds, loudness, peaks;
    for (const GeneratedLine& line : lines)
      for (double level : kLevels) {
        const Measure m = measure(component, intent.preset, line, level);
        if (HasFatalFailure()) return;
        const std::string where = std::string(intent.preset) + " on " + line.name() + " at " +
                                  std::to_string(int(level)) + " dBFS";
        if (m.hasFirst) firsts[line.instrument].add(m.first * (intent.way ? intent.way : 1));
        if (m.hasSettled) settleds[line.instrument].add(m.settled * (intent.way ? intent.way : 1));
        loudness[line.instrument].add(m.loudness);
        if (level == -3.0) peaks[line.instrument].add(m.peakDb);
        const bool named = holds(intent.named, line.instrument);
        if (intent.way != 0) {
          const double bound = named ? kOppositeNamedBound : kOppositeBound;
          if (m.hasFirst) {
            EXPECT_GE(m.first * intent.way, -bound) << where << ": first notes moved " << m.first;
          }
          if (m.hasSettled) {
            EXPECT_GE(m.settled * intent.way, -bound) << where << ": settled notes moved " << m.settled;
          }
        }
        for (const Promise& p : intent.promises) {
          if (!holds(p.on, line.instrument)) continue;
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

INSTANTIATE_TEST_SUITE_P(Components, HostPresetIntents, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_preset_intents_test
}  // namespace hosttest
