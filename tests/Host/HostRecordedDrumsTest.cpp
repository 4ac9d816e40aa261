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
// The hits of the drum presets are held over every kit below (spaced hits); these lines keep
// the presets that shape drums without naming a tail.
const Line kLines[] = {
    {"Softer Attack", snare, Measure::attack, -kInf, 0.6},
    {"Softer Attack", kick, Measure::attack, -kInf, 0.6},
    {"Legacy Drums", kick, Measure::attack, 0.0, kInf, &kAll, &kLevels},
    {"Legacy Drums", snare, Measure::attack, 0.0, kInf, &kAll, &kLevels},
};
// dB either way, the groove through every preset at every tempo: half a decibel inside the
// README's figure (2.5 dB). A roll's level is held to the same bound.
constexpr double kLoudnessBound = 2.0;
// The groove's peak from -3 dBFS, dBFS: under the README's -0.4 dBFS, but for "Default"
// (the description's defaults) and "Legacy Drums", whose band split lifts a short hit's
// peak: the README's figures for them, less 0.3 dB.
constexpr double kPeakBound = -0.45;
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

// What a drum preset's name promises of a hit: a harder attack (the rest of the hit lower
// against it), a shorter tail or a longer one, or no shape ("Legacy Drums" names the
// algorithm); a softer attack and "Legacy Drums" are held on a hit's attack by the lines
// above. The drums each is held to on spaced hits of every kit.
enum class Promise { attack, softerAttack, shorterTail, longerTail, none };
struct DrumPreset {
  const char* name;
  Promise promise;
  std::vector<Drum> drums;
};
const std::vector<Drum> kStruck = {kick, snare, tom, floorTom};
const DrumPreset kDrumPresets[] = {
    {"Drum Punch", Promise::attack, kStruck},
    {"Two-Band Punch", Promise::attack, kStruck},
    {"Accent Punch", Promise::attack, kStruck},
    {"Softer Attack", Promise::softerAttack, {}},
    {"Longer Sustain", Promise::longerTail, kStruck},
    {"Tighter Sustain", Promise::shorterTail, kStruck},
    {"Room Reducer", Promise::shorterTail, kStruck},
    {"Mix Bus Punch", Promise::attack, kStruck},
    {"Legacy Drums", Promise::none, {}},
};

// Spaced hits (struck every 0.8 s, the first and the settled strike, at peaks of -20 and -3
// dBFS) of every recording of every kit the preset's drums name: the tail (100 to 400 ms
// after the onset) moves against the attack (the first 10 ms) the way the name says by at
// least this much, dB (the README: 3.5), and the part the name names moves that way itself
// (a harder attack rises, a shorter tail falls, a longer one rises). A recording that has
// died away by 100 ms (a 94 ms snare of one kit) has no tail: a harder attack is held on its
// attack alone.
constexpr double kLeastHitMove = 3.6;
const std::vector<double> kSpacedLevels = {-20.0, -3.0};

TEST_P(HostRecordedDrums, DrumPresetsMoveWhatTheirNamesNameOnSpacedHitsOfEveryKit) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  std::map<std::string, double> weakest;  // the smallest move the named way, per preset
  for (const Kit* kit : allKits()) {
    SCOPED_TRACE(kit->name);
    Recordings r;
    std::string why;
    if (!readKit(*kit, r, why)) GTEST_SKIP() << why;
    for (const DrumPreset& preset : kDrumPresets)
      for (Drum drum : preset.drums)
        for (const auto* files : {kit->hard, kit->soft}) {
          const char* file = files[drum];
          if (!file) continue;
          const std::vector<float>& recording = r.at(file);
          for (double level : kSpacedLevels) {
            SCOPED_TRACE(std::string(preset.name) + ", " + kDrumNames[drum] + " (" + file + ") at " +
                         std::to_string(int(level)) + " dBFS");
            const Strikes hits = strikes(recording, 0.8, level, 0.5);
            Planes out;
            size_t latency = 0;
            renderPreset(component, kRate, preset.name, hits.in, nullptr, out, latency);
            if (HasFatalFailure()) return;
            for (size_t onset : {hits.first, hits.settled}) {
              SCOPED_TRACE(onset == hits.first ? "the first strike" : "the settled strike");
              const double attack = changeDb(hits.in, out, latency, onset, kAttack);
              const bool hasTail = energy(hits.in, onset + kTailFrom, kTail) >
                                   1e-6 * energy(hits.in, onset, kAttack);
              if (!hasTail) {
                if (preset.promise == Promise::attack) {
                  EXPECT_GT(attack, 0.0) << "a short hit's attack moves " << attack << " dB";
                }
                continue;
              }
              const double tail = changeDb(hits.in, out, latency, onset + kTailFrom, kTail);
              const double move = tail - attack;
              const int way = preset.promise == Promise::longerTail ? +1 : -1;
              auto [at, fresh] = weakest.try_emplace(preset.name, move * way);
              if (!fresh) at->second = std::min(at->second, move * way);
              EXPECT_GE(move * way, kLeastHitMove)
                  << "the tail moves " << move << " dB against the attack (attack " << attack
                  << ", tail " << tail << ")";
              if (preset.promise == Promise::attack) {
                EXPECT_GT(attack, 0.0) << "the attack moves " << attack << " dB";
              } else {
                EXPECT_GT(tail * way, 0.0) << "the tail moves " << tail << " dB";
              }
            }
          }
        }
  }
  for (const auto& [name, w] : weakest)
    std::printf("%-16s spaced hits: tail against attack at least %.2f dB the named way\n",
                name.c_str(), w);
}

// 32nd-note snare rolls at 140 and 180 beats per minute (hits 54 and 42 ms apart), alone and
// closing a bar and a half of groove with a flam in it (support/RecordedMaterial), on every
// kit, peaking at -3 dBFS. Hits that close are not all taken as transients, so a preset
// whose output gain undoes a large transient gain would leave the roll with the output gain
// alone: every preset that promises a harder or softer attack, and "Legacy Drums", keeps the
// roll's level (its span's energy) within the groove's loudness bound, as it keeps the
// groove's. A preset that promises a shorter or a longer tail may move the roll with the
// tails, that way, by no more than kRollWithTails (the README: 3.5 dB), and the other way
// no more than the loudness bound.
constexpr double kRollWithTails = 3.2;

TEST_P(HostRecordedDrums, DrumPresetsKeepASnareRollsLevel) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  std::map<std::string, std::pair<double, double>> range;
  for (const Kit* kit : allKits()) {
    SCOPED_TRACE(kit->name);
    Recordings r;
    std::string why;
    if (!readKit(*kit, r, why)) GTEST_SKIP() << why;
    for (double bpm : {140.0, 180.0})
      for (bool inGroove : {false, true}) {
        const Roll row = roll(*kit, r, bpm, inGroove, kGroovePeak);
        for (const DrumPreset& preset : kDrumPresets) {
          SCOPED_TRACE(std::string(preset.name) + ", " + std::to_string(int(bpm)) + " bpm" +
                       (inGroove ? ", in a groove" : ""));
          Planes out;
          size_t latency = 0;
          renderPreset(component, kRate, preset.name, row.in, nullptr, out, latency);
          if (HasFatalFailure()) return;
          const double level =
              changeDb(row.in, out, latency, row.rollFrom, row.rollTo - row.rollFrom);
          const double downbeat = changeDb(row.in, out, latency, row.downbeat, size_t(0.1 * kRate));
          std::printf("%-22s %3.0f bpm %-6s %-16s roll %+5.2f dB, downbeat %+5.2f dB\n", kit->name,
                      bpm, inGroove ? "groove" : "alone", preset.name, level, downbeat);
          auto [at, fresh] = range.try_emplace(preset.name, level, level);
          if (!fresh) at->second = {std::min(at->second.first, level), std::max(at->second.second, level)};
          const double least = preset.promise == Promise::shorterTail ? -kRollWithTails : -kLoudnessBound;
          const double most = preset.promise == Promise::longerTail ? kRollWithTails : kLoudnessBound;
          EXPECT_GE(level, least) << "the roll's level moves " << level << " dB";
          EXPECT_LE(level, most) << "the roll's level moves " << level << " dB";
        }
      }
  }
  for (const auto& [name, w] : range)
    std::printf("%-16s roll level %+5.2f to %+5.2f dB\n", name.c_str(), w.first, w.second);
}

// A mix of every kit's groove at each tempo of the grooves above and at 120 beats per minute,
// with the bass line without gaps and the piano chords of data/instruments (looped every
// 1.75 s), the drums leading as a mix usually has them (the bass's peak 6 dB and the piano's
// 8 dB under the drums'), peaking at -3 dBFS. "Mix Bus Punch" never softens a mix's snare
// attacks (the first 15 ms from each snare's onset) against their bodies (the 85 ms after)
// by more than kMixOpposite (the README: 0.4 dB), lifts them by at least kMixPunch on at
// least kMixPunched of the sixteen mixes at every tempo (the README: 1 dB on most), keeps
// every mix's loudness within the groove's bound and its peak under full scale. The General
// MIDI mix of HostPresetIntentsTest holds the lift on a mix whose snare stands out.
constexpr double kMixPunch = 1.0, kMixOpposite = 0.3;
constexpr int kMixPunched = 9;
const double kMixTempi[] = {100.0, 120.0, 140.0, 170.0};

TEST_P(HostRecordedDrums, MixBusPunchLiftsTheSnareOfAMixAtEveryTempo) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  std::vector<float> bass, piano;
  readInstrument("bass-legato.flac", -9.0, bass);
  readInstrument("piano.flac", -11.0, piano);
  if (HasFatalFailure()) return;
  const size_t attack = size_t(0.015 * kRate), body = size_t(0.085 * kRate),
               loop = size_t(1.75 * kRate);
  for (double bpm : kMixTempi) {
    SCOPED_TRACE(std::to_string(int(bpm)) + " bpm");
    const double sixteenth = 60.0 / bpm / 4.0 * kRate;
    double most = -kInf, least = kInf, loudest = 0.0;
    int punched = 0;
    for (const Kit* kit : allKits()) {
      SCOPED_TRACE(kit->name);
      Recordings r;
      std::string why;
      if (!readKit(*kit, r, why)) GTEST_SKIP() << why;
      std::vector<float> m = groove(*kit, r, bpm, -3.0)[0];
      for (size_t i = 0; i < m.size(); ++i)
        if (i % loop < bass.size()) m[i] += bass[i % loop] + piano[i % loop];
      const float scale = float(std::pow(10.0, kGroovePeak / 20.0)) / peakOf(m);
      for (float& v : m) v *= scale;
      const Planes in = {m};
      // The groove's snares, on 2 and 4 of the first bar and 2 of the second.
      std::vector<size_t> attacks, bodies;
      for (int step : {4, 12, 20}) {
        attacks.push_back(size_t(std::lround(step * sixteenth)) + onsetOf(r.at(kit->hard[snare])));
        bodies.push_back(attacks.back() + attack);
      }
      Planes out;
      size_t latency = 0;
      renderPreset(component, kRate, "Mix Bus Punch", in, nullptr, out, latency);
      if (HasFatalFailure()) return;
      const double a = changeDb(in, out, latency, attacks, attack),
                   b = changeDb(in, out, latency, bodies, body),
                   loudness = changeDb(in, out, latency, 0, m.size() - latency);
      const double peakDb = 20.0 * std::log10(peakOf(out[0]));
      std::printf("Mix Bus Punch, %3.0f bpm mix with %-22s snare attack %+5.2f dB, body %+5.2f dB, "
                  "loudness %+5.2f dB, peak %+5.2f dBFS\n",
                  bpm, kit->name, a, b, loudness, peakDb);
      most = std::max(most, a - b);
      least = std::min(least, a - b);
      loudest = std::max(loudest, std::fabs(loudness));
      if (a - b >= kMixPunch) ++punched;
      EXPECT_GE(a - b, -kMixOpposite) << "the snare's attacks move " << a << " dB, its bodies " << b;
      EXPECT_LE(std::fabs(loudness), kLoudnessBound) << "the mix's loudness moves " << loudness << " dB";
      EXPECT_LT(peakDb, 0.0) << "the mix comes out at " << peakDb << " dBFS";
    }
    std::printf("Mix Bus Punch on the %3.0f bpm mixes: snare attacks lifted against bodies by %.1f dB "
                "or more on %d, %+.2f to %+.2f dB, loudness within %.2f dB\n",
                bpm, kMixPunch, punched, least, most, loudest);
    EXPECT_GE(punched, kMixPunched) << "the snare's attacks lifted by " << kMixPunch
                                    << " dB or more on " << punched << " mixes";
  }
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
