// The factory presets named for an instrument, or for attacks on any material, on instrument
// lines rendered from a General MIDI sound font (data/instruments, README there), through the
// component as a host renders it, at 44.1 kHz mono and peaks of -20 and -6 dBFS.
//
// Measure, independent of the effect (energy ratios of output over input, in dB, the output
// taken the reported latency later): a note's attack is its first 15 ms from its onset, its
// body the 85 ms after that; a line's move is the attacks' change less the bodies' change,
// for the first note of the render (envelopes at rest) and for the settled notes from 1 s on
// (their energies summed). A tonal note rises over several milliseconds, so an algorithm
// that waits to see a transient shapes its early body instead of its attack: the table holds
// each preset to the way its name points on the material it names, on both kinds of note,
// and to no more than a small move the other way on the material beside it. The tonal presets
// use "Precise" at a high threshold: it takes a note after a rest (a line's or a phrase's
// first, a note after a gap) as a transient and leaves notes in a run as they are, so their
// settled notes are held only not to move the other way (HostPresetIntentsTest holds them on
// material generated across the kinds of playing).
// They measure sound, not memory: the sanitized builds (ZUN_SANITIZED_TESTS) skip them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/HostSuite.h"
#include "support/RecordedMaterial.h"

namespace hosttest {
namespace host_recorded_instruments_test {

using HostRecordedInstruments = HostSuite;

constexpr double kRate = kMaterialRate;
const size_t kAttack = size_t(0.015 * kRate), kBody = size_t(0.085 * kRate);

// The first note of a line: the first millisecond from 0.1 s on whose energy is over four
// times that of the millisecond at 0.1 s, as noteOnsets finds the later ones.
size_t firstOnset(const std::vector<float>& clip) {
  const size_t ms = size_t(0.001 * kRate), at = size_t(0.1 * kRate);
  auto energyAt = [&](size_t from) {
    double e = 0.0;
    for (size_t i = from; i < from + ms && i < clip.size(); ++i) e += double(clip[i]) * clip[i];
    return e;
  };
  const double before = energyAt(at);
  for (size_t k = 0; k <= 30; ++k)
    if (energyAt(at + k * ms) > 4.0 * before) return at + k * ms;
  return at;
}

// The attacks' change less the bodies' change over the notes starting at `onsets`, dB.
double attackAgainstBody(const Planes& in, const Planes& out, size_t latency,
                         const std::vector<size_t>& onsets) {
  std::vector<size_t> bodies;
  for (size_t at : onsets) bodies.push_back(at + kAttack);
  return changeDb(in, out, latency, onsets, kAttack) - changeDb(in, out, latency, bodies, kBody);
}

// A row: the preset on a line moves attacks against bodies the way `direction` points (+1
// attacks up, -1 down) by at least `first` dB on the first note and `settled` dB on the
// settled ones. A negative least bounds a move the other way (material beside the named one).
struct Row {
  const char* preset;
  const char* file;
  int direction;
  double first, settled;
};
const Row kRows[] = {
    {"Pick Tamer", "guitar-picked.flac", -1, 1.0, -0.4},
    {"Pick Tamer", "guitar-strummed.flac", -1, -0.5, -0.5},
    {"Softer Attack", "guitar-picked.flac", -1, 1.0, -0.4},
    {"Softer Attack", "piano.flac", -1, 1.0, -0.4},
    {"Softer Attack", "voice.flac", -1, -0.5, -0.5},
    {"Soft Vocal Entry", "voice.flac", -1, 1.0, -0.4},
    {"Piano Presence", "piano.flac", +1, 1.0, -0.4},
    {"Piano Presence", "guitar-picked.flac", +1, -0.5, -0.5},
    {"Bass Definition", "bass-gaps.flac", +1, 1.0, 0.3},
    {"Bass Definition", "bass-legato.flac", +1, 1.0, -0.4},
};

TEST_P(HostRecordedInstruments, PresetsMoveAttacksAgainstBodiesAsTheirNamesSay) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  for (const Row& row : kRows)
    for (double level : {-20.0, -6.0}) {
      SCOPED_TRACE(std::string(row.preset) + " on " + row.file + " at " +
                   std::to_string(int(level)) + " dBFS");
      Planes in(1);
      readInstrument(row.file, level, in[0]);
      if (HasFatalFailure()) return;
      const std::vector<size_t> settled = noteOnsets(in[0], 0.1);
      ASSERT_GE(settled.size(), 2u);
      Planes out;
      size_t latency = 0;
      renderPreset(component, kRate, row.preset, in, nullptr, out, latency);
      if (HasFatalFailure()) return;
      const double first = attackAgainstBody(in, out, latency, {firstOnset(in[0])}),
                   later = attackAgainstBody(in, out, latency, settled);
      std::printf("%-16s %-21s %+3.0f dBFS: attack against body, first %+5.2f dB, settled %+5.2f dB\n",
                  row.preset, row.file, level, first, later);
      EXPECT_GE(first * row.direction, row.first) << "the first note";
      EXPECT_GE(later * row.direction, row.settled) << "the settled notes";
    }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRecordedInstruments, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_recorded_instruments_test
}  // namespace hosttest
