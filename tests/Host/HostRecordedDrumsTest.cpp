// The factory presets on recorded drums: the kits of Debian's hydrogen-data and
// hydrogen-drumkits (support/RecordedMaterial; the grooves and rolls on all sixteen, the
// hits of the table on six), rendered through the component as a host renders it, at
// 44.1 kHz mono (a stereo copy of a groove came out alike in both channels).
//
// Measures, all independent of the effect (energy ratios of output over input, in dB, the
// output taken the reported latency later):
// - a hit's onset is the first sample of the recording at or above -30 dB of its peak; its
//   attack is the first 10 ms from the onset, its tail 100 to 400 ms after it;
// - a recording is struck 100 ms into a render and again at a fixed spacing until a strike
//   falls at least 1 s in: the first strike meets envelopes coming from rest, the last one
//   (the settled hit) envelopes that have followed the strikes before it. Legacy's
//   envelopes answer the two differently, so both are measured;
// - a groove (two bars of kick, snare, sixteenth hi-hats and two toms at 100, 140 and 170
//   beats per minute, assembled from the recorded hits and peaking at -3 dBFS) has as its
//   loudness the plain RMS of the whole groove, unweighted.
// Every preset keeps the groove's loudness within the README's figure, so switching presets
// compares shapes, none but two that use Legacy's band split at a positive transient gain
// takes the groove past full scale, and each line of the table moves a recorded hit the way
// the preset's name says.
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
#include "support/RecordedMaterial.h"

namespace hosttest {
namespace host_recorded_drums_test {

using HostRecordedDrums = HostSuite;

constexpr double kRate = kMaterialRate;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The spacings of the strikes: the tails of the presets' lines need hits far apart; Legacy's
// envelopes answer hits played close together too.
const std::vector<double> kWide = {0.3, 0.8}, kAll = {0.088, 0.125, 0.3, 0.8};
// The peaks a recording is struck at: the kit's own, or -20 and -6 dBFS.
const std::vector<double> kOwnLevel = {std::nan("")}, kLevels = {-20.0, -6.0};

const double kTempi[] = {100.0, 140.0, 170.0};
constexpr double kGroovePeak = -3.0;  // dBFS

const size_t kAttack = kAttackFrames, kTailFrom = size_t(0.1 * kRate), kTail = size_t(0.3 * kRate);

// A strike's attack and tail changes, dB; the tail NaN where the next strike falls in it.
struct Move {
  std::string hit;  // "first" or "settled, <spacing> s[, <level> dBFS]"
  double attack = 0, tail = 0;
};
// The first strike and the settled strike at every spacing and level, each rendered with
// the preset applied and then `adjust` run on the instance.
std::vector<Move> render(AudioComponent component, const std::string& preset,
                         const std::vector<float>& recording, const std::vector<double>& spacings,
                         const std::vector<double>& levels,
                         const std::function<void(zun::CHostUnit&)>& adjust) {
  std::vector<Move> moves;
  for (double level : levels)
    for (double spacing : spacings) {
      const double peakDb = std::isnan(level) ? 20.0 * std::log10(peakOf(recording)) : level;
      const Strikes hits = strikes(recording, spacing, peakDb, 0.5);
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
      // The first strike is alike at every spacing up to its tail; the widest spacing leaves
      // its tail alone.
      char name[48];
      if (spacing == spacings.back()) {
        std::snprintf(name, sizeof name, std::isnan(level) ? "first" : "first, %+.0f dBFS", level);
        move(name, hits.first);
      }
      if (std::isnan(level))
        std::snprintf(name, sizeof name, "settled, %.3f s", spacing);
      else
        std::snprintf(name, sizeof name, "settled, %.3f s, %+.0f dBFS", spacing, level);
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
  const std::vector<double>* spacings = &kWide;
  const std::vector<double>* levels = &kOwnLevel;
};
const Line kLines[] = {
    {"Kick Tightener", kick, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Kick Tightener", kick, Measure::tail, -kInf, -1.0},
    {"Kick Tightener", kick, Measure::attack, 0.0, kInf},
    {"Longer Sustain", snare, Measure::tailAgainstAttack, 3.0, kInf},
    {"Longer Sustain", snare, Measure::tail, 1.0, kInf},
    {"Longer Sustain", snare, Measure::attack, -2.5, kInf},
    {"Longer Sustain", tom, Measure::tailAgainstAttack, 3.0, kInf},
    {"Longer Sustain", tom, Measure::tail, 1.0, kInf},
    {"Longer Sustain", tom, Measure::attack, -2.5, kInf},
    {"Longer Sustain", floorTom, Measure::tailAgainstAttack, 3.0, kInf},
    {"Longer Sustain", floorTom, Measure::tail, 1.0, kInf},
    {"Longer Sustain", floorTom, Measure::attack, -2.5, kInf},
    {"Softer Attack", snare, Measure::attack, -kInf, 0.6},
    {"Softer Attack", kick, Measure::attack, -kInf, 0.6},
    {"Tighter Sustain", tom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Tighter Sustain", floorTom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Room Reducer", tom, Measure::tailAgainstAttack, -kInf, -2.0},
    {"Room Reducer", floorTom, Measure::tailAgainstAttack, -kInf, -2.0},
    {"Drum Punch", snare, Measure::tailAgainstAttack, -kInf, -2.0},
    {"Snare Crack", snare, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Legacy Drums", kick, Measure::attack, 0.0, kInf, &kAll, &kLevels},
    {"Legacy Drums", snare, Measure::attack, 0.0, kInf, &kAll, &kLevels},
};
// dB either way, the groove through every preset at every tempo: half a decibel inside the
// README's figure (2.5 dB). A roll's level is held to the same bound.
constexpr double kLoudnessBound = 2.0;
// The groove's peak from -3 dBFS, dBFS: under full scale, but for "Default" (the
// description's defaults) and "Legacy Drums", whose band split lifts a short hit's peak: the
// README's figures for them, less 0.3 dB.
constexpr double kPeakBound = 0.0;
const std::map<std::string, double> kPeakFigure = {{"Default", 3.0}, {"Legacy Drums", 5.0}};

// Every kit the two packages install.
std::vector<const Kit*> allKits() {
  std::vector<const Kit*> kits;
  for (const Kit& k : kKits) kits.push_back(&k);
  for (const Kit& k : kMoreKits) kits.push_back(&k);
  return kits;
}

TEST_P(HostRecordedDrums, FactoryPresetsKeepAGroovesLoudnessAndShapeHitsAsNamed) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  zun::CHostUnit probe;
  openUnit(probe, kRate, 1, 512);
  std::vector<std::string> names;
  ASSERT_EQ(probe.presets(names), nullptr);
  ASSERT_EQ(names.size(), 14u);

  // The worst groove figures per preset over every kit and tempo, for the summary.
  std::map<std::string, std::pair<double, double>> worst;
  for (const Kit* kit : allKits()) {
    SCOPED_TRACE(kit->name);
    Recordings r;
    std::string why;
    if (!readKit(*kit, r, why)) GTEST_SKIP() << why;

    for (double bpm : kTempi) {
      const Planes beat = groove(*kit, r, bpm, kGroovePeak);
      for (const std::string& name : names) {
        SCOPED_TRACE(name + ", " + std::to_string(int(bpm)) + " bpm");
        Planes out;
        size_t latency = 0;
        renderPreset(component, kRate, name, beat, nullptr, out, latency);
        if (HasFatalFailure()) return;
        const double loudness = changeDb(beat, out, latency, 0, beat[0].size() - latency);
        float peak = 0.0f;
        for (const auto& c : out) peak = std::max(peak, peakOf(c));
        const double peakDb = 20.0 * std::log10(peak);
        std::printf("%-22s %3.0f bpm %-16s groove loudness %+5.2f dB, peak %+5.2f dBFS\n",
                    kit->name, bpm, name.c_str(), loudness, peakDb);
        auto [at, fresh] = worst.try_emplace(name, std::fabs(loudness), peakDb);
        if (!fresh)
          at->second = {std::max(at->second.first, std::fabs(loudness)),
                        std::max(at->second.second, peakDb)};
        EXPECT_LE(std::fabs(loudness), kLoudnessBound)
            << "the groove's loudness moves " << loudness << " dB";
        const auto figure = kPeakFigure.find(name);
        EXPECT_LT(peakDb, figure == kPeakFigure.end() ? kPeakBound : figure->second - 0.3)
            << "a groove peaking at " << kGroovePeak << " dBFS comes out at " << peakDb
            << " dBFS";
      }
    }
  }
  for (const auto& [name, w] : worst)
    std::printf("%-16s groove loudness within %.2f dB, peak up to %+5.2f dBFS\n", name.c_str(),
                w.first, w.second);

  for (const Kit& kit : kKits) {
    SCOPED_TRACE(kit.name);
    Recordings r;
    std::string why;
    if (!readKit(kit, r, why)) GTEST_SKIP() << why;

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
          moves[key] = render(component, line.preset, r.at(file), *line.spacings, *line.levels,
                                nullptr);
          if (HasFatalFailure()) return;
        }
        for (const Move& m : moves.at(key)) {
          if (line.measure != Measure::attack && std::isnan(m.tail)) continue;
          SCOPED_TRACE(m.hit);
          const double value = line.measure == Measure::attack ? m.attack
                               : line.measure == Measure::tail ? m.tail
                                                               : m.tail - m.attack;
          std::printf("%-19s %-62s %-28s %+6.2f dB (attack %+5.2f, tail %+5.2f)\n", kit.name,
                      what.c_str(), m.hit.c_str(), value, m.attack, m.tail);
          EXPECT_GE(value, line.least);
          EXPECT_LE(value, line.most);
        }
      }
    }
  }
}

// 32nd-note snare rolls at 140 and 180 beats per minute (hits 54 and 42 ms apart), alone and
// closing a bar and a half of groove with a flam in it (support/RecordedMaterial), on every
// kit, peaking at -3 dBFS: every preset for drums keeps the roll's level (its span's energy)
// within the groove's loudness bound, as it keeps the groove's. Hits that close are not all
// taken as transients, so a preset whose output gain undoes a large transient gain would
// leave the roll with the output gain alone.
const char* const kDrumPresets[] = {"Drum Punch",      "Snare Crack",     "Kick Tightener",
                                    "Softer Attack",   "Longer Sustain",  "Tighter Sustain",
                                    "Room Reducer",    "Mix Bus Punch",   "Legacy Drums"};

TEST_P(HostRecordedDrums, DrumPresetsKeepASnareRollsLevel) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  std::map<std::string, double> worst;
  for (const Kit* kit : allKits()) {
    SCOPED_TRACE(kit->name);
    Recordings r;
    std::string why;
    if (!readKit(*kit, r, why)) GTEST_SKIP() << why;
    for (double bpm : {140.0, 180.0})
      for (bool inGroove : {false, true}) {
        const Roll row = roll(*kit, r, bpm, inGroove, kGroovePeak);
        for (const char* preset : kDrumPresets) {
          SCOPED_TRACE(std::string(preset) + ", " + std::to_string(int(bpm)) + " bpm" +
                       (inGroove ? ", in a groove" : ""));
          Planes out;
          size_t latency = 0;
          renderPreset(component, kRate, preset, row.in, nullptr, out, latency);
          if (HasFatalFailure()) return;
          const double level =
              changeDb(row.in, out, latency, row.rollFrom, row.rollTo - row.rollFrom);
          const double downbeat = changeDb(row.in, out, latency, row.downbeat, size_t(0.1 * kRate));
          std::printf("%-22s %3.0f bpm %-6s %-16s roll %+5.2f dB, downbeat %+5.2f dB\n", kit->name,
                      bpm, inGroove ? "groove" : "alone", preset, level, downbeat);
          worst[preset] = std::max(worst[preset], std::fabs(level));
          EXPECT_LE(std::fabs(level), kLoudnessBound) << "the roll's level moves " << level << " dB";
        }
      }
  }
  for (const auto& [name, w] : worst)
    std::printf("%-16s roll level within %.2f dB\n", name.c_str(), w);
}

// "Bass Definition" on a bass line with gaps between its notes and on one without
// (data/instruments), at peaks of -20 and -6 dBFS: after a gap the notes' first 15 ms rise,
// and rise at least 0.3 dB more than the 85 ms after them; without gaps they move no more than
// 0.4 dB the other way.
TEST_P(HostRecordedDrums, BassDefinitionLiftsABassLinesAttacksWithAndWithoutGaps) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  const size_t attack = size_t(0.015 * kRate), body = size_t(0.085 * kRate);
  for (const char* file : {"bass-gaps.flac", "bass-legato.flac"})
    for (double level : {-20.0, -6.0}) {
      Planes in(1);
      readInstrument(file, level, in[0]);
      if (HasFatalFailure()) return;
      const std::vector<size_t> onsets = noteOnsets(in[0], 0.1);
      ASSERT_GE(onsets.size(), 2u);
      std::vector<size_t> bodies;
      for (size_t at : onsets) bodies.push_back(at + attack);
      Planes out;
      size_t latency = 0;
      renderPreset(component, kRate, "Bass Definition", in, nullptr, out, latency);
      if (HasFatalFailure()) return;
      const double a = changeDb(in, out, latency, onsets, attack),
                   b = changeDb(in, out, latency, bodies, body);
      std::printf("Bass Definition, %-16s %+3.0f dBFS: attack %+5.2f dB, body %+5.2f dB\n", file,
                  level, a, b);
      // Notes after a gap are taken as transients; a legato line keeps its shape.
      const bool gaps = std::string(file) == "bass-gaps.flac";
      if (gaps) {
        EXPECT_GT(a, 0.0) << file << " at " << level << " dBFS";
      }
      EXPECT_GE(a - b, gaps ? 0.3 : -0.4) << file << " at " << level << " dBFS";
    }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRecordedDrums, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_recorded_drums_test
}  // namespace hosttest
