#pragma once

// Recorded material the measurement tests play through the product: the drum kits of
// Debian's hydrogen-data and hydrogen-drumkits (44.1 kHz), read as mono, and the energy
// measures taken on a render (output over input, the output taken the reported latency
// later).

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/HostSuite.h"

namespace hosttest {

constexpr double kMaterialRate = 44100.0;

// Measurements of the product's sound, run in the plain build (the sanitized builds, where
// ZUN_SANITIZED_TESTS is defined, skip them: they measure sound, not memory). Before each
// case a probe instance at the material's rate is handed to findControls, which looks up
// the controls the case sets.
class MeasuredSuite : public HostSuite {
protected:
  void SetUp() override;
  virtual void findControls(zun::CHostUnit& probe) = 0;
};

enum Drum { kick, snare, tom, floorTom, hat, hatOffBeat, drumCount };
extern const char* const kDrumNames[drumCount];

// A kit: its folder and the recording of each drum struck hard and, where the kit has one,
// struck softly.
struct Kit {
  const char* name;
  const char* folder;
  const char* hard[drumCount];
  const char* soft[drumCount];
};
// Six kits: a sampled acoustic kit and a rendered 808 of hydrogen-data, two more acoustic
// kits and two electronic ones of hydrogen-drumkits ("The Black Pearl" there holds the same
// recordings as the acoustic kit of hydrogen-data, so it is not one of them).
extern const Kit kKits[6];
// The other kits the two packages install, on which the factory presets' level figures are
// held too (the electronic and hand-drum kits lend a second kick or a bongo to the toms).
extern const Kit kMoreKits[10];

// A kit's recordings, mono (a stereo file's channels averaged), by file name.
using Recordings = std::map<std::string, std::vector<float>>;

// Reads every recording of the kit; false, with the reason, when one cannot be read.
bool readKit(const Kit& kit, Recordings& out, std::string& why);
// Reads a mono or stereo file as mono at 44.1 kHz (another rate converted); false, with the
// reason, when it cannot.
bool readMono(const std::string& path, std::vector<float>& out, std::string& why);

// The first sample at or above -30 dB of the recording's peak.
size_t onsetOf(const std::vector<float>& s);
float peakOf(const std::vector<float>& s);
// `hit` added at `at` times `level`, cut at the end of `into`.
void place(std::vector<float>& into, const std::vector<float>& hit, size_t at, float level);

double energy(const Planes& p, size_t from, size_t count);
// Output over input energy of [from, from + count) in dB, the output `latency` frames later.
double changeDb(const Planes& in, const Planes& out, size_t latency, size_t from, size_t count);
// The same over several windows of `count` frames, their energies summed.
double changeDb(const Planes& in, const Planes& out, size_t latency,
                const std::vector<size_t>& from, size_t count);

// The instrument lines of data/instruments start a note 0.1 s in and every 0.25 s after; the
// onsets of the notes from 1 s on that leave `tail` seconds before the end: the first
// millisecond from the note's time on whose energy is over four times (6 dB) that of the
// millisecond at the note's time (the synthesizer sounds a note a few milliseconds late),
// else the note's time.
std::vector<size_t> noteOnsets(const std::vector<float>& clip, double tail);
// Reads a line of data/instruments, mono, scaled to a peak of `levelDb` dBFS; fails the test
// when it cannot.
void readInstrument(const std::string& file, double levelDb, std::vector<float>& out);

// A hit's attack: its first 10 ms from the onset.
constexpr size_t kAttackFrames = size_t(0.010 * kMaterialRate);

// One recording struck 100 ms in, at a peak of `levelDb` dBFS, and again every `spacing`
// seconds until a strike falls at least 1 s in, then `after` seconds; the onsets of the
// first and the last (settled) strike. Close strikes find the envelopes still moving from
// the strike before; far ones find them at rest.
struct Strikes {
  Planes in;
  size_t first = 0, settled = 0;
};
Strikes strikes(const std::vector<float>& s, double spacing, double levelDb, double after);

}  // namespace hosttest

namespace hosttest {

// Two bars of kick, snare, closed hi-hats and two toms at `bpm` beats per minute, in
// sixteenths: kick on 1 and the "and" of 3, snare on 2 and 4 (the second bar's 4 given to a
// tom and the floor tom on its eighths), hi-hats on every sixteenth but the last four,
// accented on the eighths, then a second to ring out; scaled to a peak of `peakDb` dBFS.
Planes groove(const Kit& kit, const Recordings& r, double bpm, double peakDb);

// A snare roll of 32nd notes over two beats at `bpm`, accented on the eighths, and the
// downbeat after it (kick and snare); inside a groove (`inGroove`) a bar and a half of the
// groove's kick, snare and hi-hats comes first, its second snare a flam (a soft grace note
// 30 ms early). Then a quarter second of the downbeat; scaled to a peak of `peakDb` dBFS. `roll` is the
// span of the roll in frames (its first onset to the downbeat's), `downbeat` the downbeat's
// onset.
struct Roll {
  Planes in;
  size_t rollFrom = 0, rollTo = 0, downbeat = 0;
};
Roll roll(const Kit& kit, const Recordings& r, double bpm, bool inGroove, double peakDb);

}  // namespace hosttest
