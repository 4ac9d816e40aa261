#include "support/SoundFontMaterial.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "MissingMaterial.h"

#ifdef ZUN_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace hosttest {

const char* instrumentName(Instrument i) {
  static const char* const names[] = {"piano",      "picked guitar", "strummed guitar",
                                      "finger bass", "slap bass",     "Voice Oohs",
                                      "Choir Aahs",  "strings",       "mix"};
  return names[int(i)];
}

const char* playingName(Playing p) {
  static const char* const names[] = {"melody 300 ms", "melody 200 ms", "melody 150 ms",
                                      "melody 100 ms", "chords",        "legato",
                                      "gaps",          "strums",        "phrases",
                                      "groove"};
  return names[int(p)];
}

std::string GeneratedLine::name() const {
  return font + " " + instrumentName(instrument) + " " + playingName(playing);
}

Planes atLevel(const GeneratedLine& line, double peakDb) {
  const float scale = float(std::pow(10.0, peakDb / 20.0));
  Planes p(1, line.samples);
  for (float& v : p[0]) v *= scale;
  return p;
}

namespace soundfont_material {

// One note of a score: `measured` notes give the line an onset (a chord or a strum gives one,
// its first string).
struct ScoreNote {
  double time, length;
  int channel, key, velocity;
  bool measured, phraseFirst;
  Part part;
};

struct Voicing {
  int program, base;  // GM program (0-based) and the key the lines are built on
};
Voicing voicingOf(Instrument i) {
  switch (i) {
    case Instrument::piano: return {0, 60};
    case Instrument::guitarPicked:
    case Instrument::guitarStrummed: return {25, 52};
    case Instrument::bassFinger: return {33, 36};
    case Instrument::bassSlap: return {36, 36};
    case Instrument::voiceOohs: return {53, 64};
    case Instrument::choirAahs: return {52, 60};
    case Instrument::strings: return {48, 60};
    default: return {0, 60};
  }
}

// The kinds of playing each instrument is given.
std::vector<Playing> playingsOf(Instrument i) {
  using P = Playing;
  switch (i) {
    case Instrument::piano:
      return {P::melody300, P::melody200, P::melody150, P::melody100, P::chords, P::legato, P::gaps, P::phrases};
    case Instrument::guitarPicked:
    case Instrument::bassFinger:
      return {P::melody300, P::melody200, P::melody150, P::melody100, P::legato, P::gaps, P::phrases};
    case Instrument::guitarStrummed: return {P::strums, P::chords};
    case Instrument::bassSlap: return {P::melody200, P::melody150, P::legato, P::gaps, P::phrases};
    case Instrument::voiceOohs: return {P::melody300, P::melody200, P::legato, P::gaps, P::phrases};
    case Instrument::choirAahs:
    case Instrument::strings: return {P::melody300, P::legato, P::chords, P::phrases};
    case Instrument::mix: return {P::groove};
    default: return {};
  }
}

// A melody's steps over its base key, and the velocities it cycles through.
const int kSteps[] = {0, 4, 7, 5, 9, 7, 4, 2, 0, 7, 12, 11, 7, 5, 4, 2};
const int kVelocities[] = {100, 86, 108, 92};
constexpr double kStart = 0.1, kLastNote = 1.5, kTail = 0.3;

std::vector<ScoreNote> scoreOf(Instrument instrument, Playing playing) {
  const int base = voicingOf(instrument).base;
  std::vector<ScoreNote> s;
  auto single = [&](double spacing, double length) {
    int n = 0;
    for (double t = kStart; t <= kLastNote + 1e-9; t += spacing, ++n)
      s.push_back({t, length, 0, base + kSteps[n % 16], kVelocities[n % 4], true, n == 0, Part::note});
  };
  switch (playing) {
    case Playing::melody300: single(0.3, 0.26); break;
    case Playing::melody200: single(0.2, 0.17); break;
    case Playing::melody150: single(0.15, 0.13); break;
    case Playing::melody100: single(0.1, 0.085); break;
    case Playing::legato: single(0.3, 0.34); break;
    case Playing::gaps: single(0.25, 0.11); break;
    case Playing::chords: {
      const int roots[] = {0, 5, 7, 5};
      int n = 0;
      for (double t = kStart; t <= kLastNote + 1e-9; t += 0.3, ++n)
        for (int k : {0, 4, 7})
          s.push_back({t, 0.28, 0, base + roots[n % 4] + k, kVelocities[n % 4], k == 0, n == 0, Part::note});
      break;
    }
    case Playing::strums: {
      // E major and A major shapes, low string first on a down strum, the top four strings
      // from the top on an up strum, each string ringing until the next strum.
      const std::vector<int> shapes[] = {{40, 47, 52, 56, 59, 64}, {45, 52, 57, 61, 64}};
      int n = 0;
      for (double t = kStart; t <= kLastNote + 1e-9; t += 0.25, ++n) {
        std::vector<int> keys = shapes[(n / 4) % 2];
        const bool down = n % 2 == 0;
        if (!down) {
          keys.erase(keys.begin(), keys.end() - 4);
          std::reverse(keys.begin(), keys.end());
        }
        for (size_t k = 0; k < keys.size(); ++k)
          s.push_back({t + 0.008 * double(k), 0.25 - 0.008 * double(k), 0, keys[k], down ? 104 : 84,
                       k == 0, n == 0, Part::note});
      }
      break;
    }
    case Playing::phrases:
      for (int phrase = 0; phrase < 3; ++phrase)
        for (int k = 0; k < 3; ++k)
          s.push_back({kStart + 0.8 * phrase + 0.18 * k, 0.16, 0, base + kSteps[(3 * phrase + k) % 16],
                       kVelocities[k % 4], true, k == 0, Part::note});
      break;
    case Playing::groove: {
      // Channel 0 the finger bass, 1 the piano, 9 the drums; sixteenths at 120 bpm.
      const double step = 0.125;
      for (int i = 0; i < 24; ++i) {
        const double t = kStart + step * i;
        if (i % 2 == 0) s.push_back({t, 0.05, 9, 42, i % 4 ? 70 : 90, true, false, Part::hat});
        if (i % 8 == 0 || i % 16 == 10) s.push_back({t, 0.1, 9, 36, 110, true, false, Part::kick});
        if (i % 8 == 4) s.push_back({t, 0.1, 9, 38, 110, true, false, Part::snare});
        if (i % 2 == 0)
          s.push_back({t, 0.24, 0, 36 + kSteps[(i / 2) % 8], 100, true, i == 0, Part::bass});
        if (i % 4 == 2)
          for (int k : {0, 4, 7})
            s.push_back({t, 0.2, 1, 60 + (i / 8 % 2 ? 5 : 0) + k, 80, k == 0, false, Part::piano});
      }
      break;
    }
    default: break;
  }
  return s;
}

// The onset of a note sounded at `at`, the next note sounding at `next`: as GeneratedNote
// says, within 30 ms.
size_t onsetFrom(const std::vector<float>& v, size_t at, size_t next, double rate) {
  const size_t ms = size_t(0.001 * rate);
  auto energyAt = [&](size_t from) {
    double e = 0.0;
    for (size_t i = from; i < from + ms && i < v.size(); ++i) e += double(v[i]) * v[i];
    return e;
  };
  double loudest = 0.0;
  for (size_t k = 0; k < 60 && at + (k + 1) * ms <= next; ++k) loudest = std::max(loudest, energyAt(at + k * ms));
  const double floor = std::max(4.0 * energyAt(at >= ms ? at - ms : 0), 0.01 * loudest);
  for (size_t k = 0; k <= 30; ++k)
    if (energyAt(at + k * ms) > floor) return at + k * ms;
  return at;
}

#ifdef ZUN_HAVE_FLUIDSYNTH

struct FontSource {
  const char* name;
  const char* path;
  double rate;
};
const FontSource kFonts[] = {{"FluidR3", "/usr/share/sounds/sf2/FluidR3_GM.sf2", 44100.0},
                             {"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2", 48000.0}};

struct Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int font = -1;
  ~Synth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

// FluidSynth takes events at the start of its 64-frame blocks: notes are placed on them.
constexpr size_t kSynthBlock = 64;

bool renderLine(Synth& s, const FontSource& f, Instrument instrument, Playing playing,
            GeneratedLine& line, std::string& why) {
  fluid_synth_system_reset(s.synth);
  const int program = voicingOf(instrument).program;
  if (fluid_synth_program_select(s.synth, 0, s.font, 0, program) != FLUID_OK ||
      fluid_synth_program_select(s.synth, 1, s.font, 0, 0) != FLUID_OK ||
      fluid_synth_program_select(s.synth, 9, s.font, 128, 0) != FLUID_OK) {
    why = std::string(f.path) + " lacks a General MIDI program";
    return false;
  }
  const std::vector<ScoreNote> score = scoreOf(instrument, playing);
  auto frameOf = [&](double t) {
    return size_t(std::lround(t * f.rate / double(kSynthBlock))) * kSynthBlock;
  };
  struct Event {
    size_t frame;
    bool on;
    const ScoreNote* note;
  };
  std::vector<Event> events;
  double end = 0.0;
  for (const ScoreNote& n : score) {
    events.push_back({frameOf(n.time), true, &n});
    events.push_back({frameOf(n.time + n.length), false, &n});
    end = std::max(end, n.time + n.length);
  }
  // Offs before ons at the same frame: a note repeated is struck again.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.frame != b.frame ? a.frame < b.frame : !a.on && b.on;
  });
  const size_t frames = frameOf(end + kTail);
  std::vector<float> left(frames), right(frames);
  size_t done = 0;
  auto renderTo = [&](size_t to) {
    if (to > done)
      fluid_synth_write_float(s.synth, int(to - done), left.data(), int(done), 1, right.data(),
                              int(done), 1);
    done = std::max(done, to);
  };
  for (const Event& e : events) {
    renderTo(std::min(e.frame, frames));
    if (e.on)
      fluid_synth_noteon(s.synth, e.note->channel, e.note->key, e.note->velocity);
    else
      fluid_synth_noteoff(s.synth, e.note->channel, e.note->key);
  }
  renderTo(frames);
  line.font = f.name;
  line.instrument = instrument;
  line.playing = playing;
  line.rate = f.rate;
  line.samples.resize(frames);
  float peak = 0.0f;
  for (size_t i = 0; i < frames; ++i) {
    line.samples[i] = 0.5f * (left[i] + right[i]);
    peak = std::max(peak, std::fabs(line.samples[i]));
  }
  if (peak <= 0.0f) {
    why = line.name() + " renders silent";
    return false;
  }
  for (float& v : line.samples) v /= peak;
  for (const ScoreNote& n : score) {
    if (!n.measured) continue;
    size_t next = frames;
    for (const ScoreNote& o : score)
      if (o.channel == n.channel && o.time > n.time + 1e-6) next = std::min(next, frameOf(o.time));
    line.notes.push_back({onsetFrom(line.samples, frameOf(n.time), next, f.rate), n.phraseFirst, n.part});
  }
  return true;
}

bool renderFonts(std::vector<GeneratedLine>& lines, std::string& why) {
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  for (const FontSource& f : kFonts) {
    Synth s;
    s.settings = new_fluid_settings();
    if (!s.settings) {
      why = "FluidSynth's settings cannot be made";
      return false;
    }
    fluid_settings_setnum(s.settings, "synth.sample-rate", f.rate);
    fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth) {
      why = "FluidSynth cannot start";
      return false;
    }
    s.font = fluid_synth_sfload(s.synth, f.path, 0);
    if (s.font == FLUID_FAILED) {
      why = std::string(f.path) +
            " cannot be read (Debian's fluid-soundfont-gm and timgm6mb-soundfont install the fonts)";
      return false;
    }
    for (int i = 0; i < int(Instrument::count); ++i)
      for (Playing p : playingsOf(Instrument(i))) {
        lines.emplace_back();
        if (!renderLine(s, f, Instrument(i), p, lines.back(), why)) return false;
      }
  }
  return true;
}

#endif

}  // namespace soundfont_material

const std::vector<GeneratedLine>& generatedLines(std::string& why) {
  static const std::vector<GeneratedLine> empty;
  static std::string failure;
  static std::unique_ptr<std::vector<GeneratedLine>> lines;
  if (!lines && failure.empty()) {
#ifdef ZUN_HAVE_FLUIDSYNTH
    auto made = std::make_unique<std::vector<GeneratedLine>>();
    if (soundfont_material::renderFonts(*made, failure))
      lines = std::move(made);
#else
    failure = "built without libfluidsynth (Debian's libfluidsynth-dev)";
#endif
  }
  why = failure;
  if (!lines) zun::test::noteMissingMaterial("sound-font material (" + failure + ")");
  return lines ? *lines : empty;
}

}  // namespace hosttest
