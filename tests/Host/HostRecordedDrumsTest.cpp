// The factory presets on recorded drums: the kit Debian's hydrogen-data installs (a sampled
// acoustic kit, 44.1 kHz mono), rendered through the component as a host renders it, at
// 44.1 kHz in stereo.
//
// Measures, all independent of the effect (energy ratios of output over input, in dB, the
// output taken the reported latency later):
// - a hit's onset is the first sample of the recording at or above -30 dB of its peak; its
//   attack is the first 15 ms from the onset, its tail 100 to 400 ms after it;
// - a groove (two bars at 120 beats per minute of kick, snare, closed hi-hat and two toms,
//   assembled from the recorded hits) has as its loudness the plain RMS of the whole
//   groove, both channels, unweighted.
// Every preset keeps the groove's loudness within 3 dB, so switching presets compares
// shapes, and each line of the table moves a recorded hit, struck hard and struck softly,
// the way the preset's name says.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "support/HostSuite.h"
#include "support/SwrenderFiles.h"

namespace hosttest {
namespace host_recorded_drums_test {

using HostRecordedDrums = HostSuite;

constexpr double kRate = 44100.0;
constexpr const char* kKit = "/usr/share/hydrogen/data/drumkits/GMRockKit/";
constexpr double kInf = std::numeric_limits<double>::infinity();

// A drum of the kit: its name here and the stem of its files ("<stem>-Hard.wav").
struct Drum {
  const char* name;
  const char* stem;
};
constexpr Drum kKick{"kick", "Kick"}, kSnare{"snare", "Snare"}, kTom{"tom", "Tom1"},
    kFloorTom{"floor tom", "TomFloor"};
constexpr const Drum* kDrums[] = {&kKick, &kSnare, &kTom, &kFloorTom};
// Each hit is checked struck hard and struck softly.
const char* const kVelocities[] = {"Hard", "Soft"};
std::string drumFile(const Drum& d, const std::string& velocity) {
  return std::string(d.stem) + "-" + velocity + ".wav";
}

// attack and tail: change in dB; tailAgainstAttack: the tail's change less the attack's.
enum class Measure { attack, tail, tailAgainstAttack };
const char* const kMeasureNames[] = {"attack", "tail", "tail against attack"};

struct Line {
  const char* preset;
  const Drum& drum;
  Measure measure;
  double least, most;  // dB, the measure must lie within
};
const Line kLines[] = {
    {"Kick Tightener", kKick, Measure::tail, -kInf, -3.0},
    {"Kick Tightener", kKick, Measure::attack, 0.0, kInf},
    {"Longer Sustain", kSnare, Measure::tail, 3.0, kInf},
    {"Longer Sustain", kSnare, Measure::attack, -2.0, kInf},
    {"Longer Sustain", kTom, Measure::tail, 3.0, kInf},
    {"Longer Sustain", kTom, Measure::attack, -2.0, kInf},
    {"Longer Sustain", kFloorTom, Measure::tail, 3.0, kInf},
    {"Longer Sustain", kFloorTom, Measure::attack, -2.0, kInf},
    {"Tighter Sustain", kTom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Tighter Sustain", kFloorTom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Room Reducer", kTom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Room Reducer", kFloorTom, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Drum Punch", kSnare, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Snare Crack", kSnare, Measure::tailAgainstAttack, -kInf, -3.0},
    {"Legacy Drums", kKick, Measure::attack, 0.0, kInf},
    {"Legacy Drums", kSnare, Measure::attack, 0.0, kInf},
};
constexpr double kLoudnessBound = 3.0;  // dB either way, the groove through every preset

// One recording, mono; empty when it cannot be read.
std::vector<float> recording(const std::string& file) {
  swrtest::Audio a;
  if (!swrtest::readAudio(std::string(kKit) + file, a) || a.channels != 1) return {};
  return a.samples;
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

// A recorded hit after 100 ms of silence, with its onset.
struct Hit {
  Planes in;
  size_t onset = 0;
};
Hit lone(const std::vector<float>& s, double seconds) {
  const size_t before = size_t(0.1 * kRate);
  std::vector<float> m(size_t(seconds * kRate));
  place(m, s, before, 1.0f);
  return {{m, m}, before + onsetOf(s)};
}

// Two bars at 120 beats per minute in eighths: kick on 1 and the "and" of 3, snare on 2 and
// 4 (the second bar's 4 given to a tom and the floor tom on its eighths), closed hi-hats on
// the eighths but the last two, accented on the beats, then a second to ring out.
Planes groove(const std::map<std::string, std::vector<float>>& kit) {
  const size_t eighth = size_t(kRate / 4);
  std::vector<float> m(16 * eighth + size_t(kRate));
  for (size_t step = 0; step < 14; ++step)
    place(m, kit.at(step % 2 ? "HatClosed-Med.wav" : "HatClosed-Hard.wav"), step * eighth, 0.5f);
  for (size_t step : {0, 5, 8, 13}) place(m, kit.at("Kick-Hard.wav"), step * eighth, 0.7f);
  for (size_t step : {2, 6, 10}) place(m, kit.at("Snare-Hard.wav"), step * eighth, 0.7f);
  place(m, kit.at("Tom1-Hard.wav"), 14 * eighth, 0.7f);
  place(m, kit.at("TomFloor-Hard.wav"), 15 * eighth, 0.7f);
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

TEST_P(HostRecordedDrums, FactoryPresetsKeepAGroovesLoudnessAndShapeHitsAsNamed) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  std::map<std::string, std::vector<float>> kit;
  std::vector<std::string> files = {"HatClosed-Hard.wav", "HatClosed-Med.wav"};
  for (const Drum* d : kDrums)
    for (const char* v : kVelocities) files.push_back(drumFile(*d, v));
  for (const std::string& file : files) {
    kit[file] = recording(file);
    if (kit[file].empty())
      GTEST_SKIP() << "no recorded drums: " << kKit << file
                   << " cannot be read as mono audio (Debian's hydrogen-data installs it)";
  }

  zun::CHostUnit probe;
  openUnit(probe, kRate, 2, 512);
  std::vector<std::string> names;
  ASSERT_EQ(probe.presets(names), nullptr);
  ASSERT_EQ(names.size(), 14u);

  const Planes beat = groove(kit);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Planes out;
    size_t latency = 0;
    renderPreset(component, kRate, name, beat, nullptr, out, latency);
    if (HasFatalFailure()) return;
    const double loudness = changeDb(beat, out, latency, 0, beat[0].size() - latency);
    std::printf("%-16s groove loudness %+5.2f dB\n", name.c_str(), loudness);
    EXPECT_LE(std::fabs(loudness), kLoudnessBound)
        << "the groove's loudness moves " << loudness << " dB";
  }

  const size_t attack = size_t(0.015 * kRate), tailFrom = size_t(0.1 * kRate),
               tail = size_t(0.3 * kRate);
  // Attack and tail changes per preset and recording, each rendered once.
  std::map<std::pair<std::string, std::string>, std::pair<double, double>> moves;
  for (const Line& line : kLines)
    for (const char* velocity : kVelocities) {
      const std::string file = drumFile(line.drum, velocity);
      const std::string what = std::string(line.preset) + ", " + line.drum.name + " (" + velocity +
                               "), " + kMeasureNames[int(line.measure)];
      SCOPED_TRACE(what);
      const auto key = std::make_pair(std::string(line.preset), file);
      if (!moves.count(key)) {
        const Hit hit = lone(kit.at(file), 1.2);
        Planes out;
        size_t latency = 0;
        renderPreset(component, kRate, line.preset, hit.in, nullptr, out, latency);
        if (HasFatalFailure()) return;
        moves[key] = {changeDb(hit.in, out, latency, hit.onset, attack),
                      changeDb(hit.in, out, latency, hit.onset + tailFrom, tail)};
      }
      const auto [a, t] = moves.at(key);
      const double value = line.measure == Measure::attack ? a
                           : line.measure == Measure::tail ? t
                                                           : t - a;
      std::printf("%-50s %+6.2f dB (attack %+5.2f, tail %+5.2f)\n", what.c_str(), value, a, t);
      EXPECT_GE(value, line.least);
      EXPECT_LE(value, line.most);
    }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRecordedDrums, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_recorded_drums_test
}  // namespace hosttest
