#pragma once

// Instrument material generated from the General MIDI sound fonts Debian installs
// (fluid-soundfont-gm's FluidR3_GM.sf2 at 44.1 kHz, timgm6mb-soundfont's TimGM6mb.sf2 at
// 48 kHz), rendered by libfluidsynth without reverb or chorus and mixed to mono: every kind
// of playing each instrument is played with, for the measurement tests. The lines are
// rendered once per process, on first use; a build without libfluidsynth, or a machine
// without the fonts, has none, and says why.

#include <cstddef>
#include <string>
#include <vector>

#include "support/HostSuite.h"

namespace hosttest {

enum class Instrument {
  piano,           // Acoustic Grand Piano
  guitarPicked,    // Steel-string guitar, single strings
  guitarStrummed,  // the same, six-string chords strummed down and up
  bassFinger,      // Electric Bass (finger)
  bassSlap,        // Slap Bass 1
  voiceOohs,       // Voice Oohs
  choirAahs,       // Choir Aahs
  strings,         // String Ensemble 1
  mix,             // GM kit (kick, snare, closed hi-hat), finger bass and piano
  count
};
const char* instrumentName(Instrument i);

// Every line's first note starts 0.1 s in, its last note by 1.5 s (the phrases' by 2.1 s, the
// mix's by 3 s), and the line ends 0.3 s after its last note ends.
enum class Playing {
  melody300,  // single notes 300, 200, 150 and 100 ms apart, each released shortly before the next
  melody200,
  melody150,
  melody100,
  chords,     // triads 300 ms apart
  legato,     // single notes 300 ms apart, each held into the next
  gaps,       // single notes 250 ms apart, each 110 ms long
  strums,     // six-string strums 250 ms apart, strings 8 ms apart, down and up in turn
  phrases,    // three notes 180 ms apart, then a rest: a phrase every 0.8 s
  groove,     // the mix: a bar and a half of sixteenths at 120 beats per minute
  count
};
const char* playingName(Playing p);

// What a measured onset starts in a line (the mix holds several parts).
enum class Part { note, kick, snare, hat, bass, piano };

struct GeneratedNote {
  // Frame: the first millisecond from the note's time whose energy is over four times that of
  // the millisecond before the note and within 20 dB of the loudest millisecond of the note's
  // first 60 ms (a synthesizer's quiet lead-in before a pluck is not the attack), else the
  // note's time.
  size_t onset = 0;
  bool phraseFirst = false;  // the first note of the line or of a phrase after a rest
  Part part = Part::note;
};

struct GeneratedLine {
  std::string font;  // "FluidR3" or "TimGM6mb"
  Instrument instrument = Instrument::piano;
  Playing playing = Playing::melody300;
  double rate = 44100.0;
  std::vector<float> samples;  // mono, at a peak of 0 dBFS
  std::vector<GeneratedNote> notes;
  std::string name() const;  // "FluidR3 piano melody 200 ms"
};

// Every line of both fonts, rendered on the first call; empty, with the reason in `why`,
// when libfluidsynth or a font is missing.
const std::vector<GeneratedLine>& generatedLines(std::string& why);

// The line at a peak of `peakDb` dBFS, one plane.
Planes atLevel(const GeneratedLine& line, double peakDb);

}  // namespace hosttest
