// Where the algorithms act on an onset, rendered through the component as a host renders it
// (mono, 1X, the defaults of a fresh instance but for the gains named):
// - "Legacy" at its neutral setting (both gains 0 dB) on every recording of Debian's
//   hydrogen-data and hydrogen-drumkits: a steady tone keeps its level, but the band split
//   turns the phase, and a hit's peak comes out moved, on a few by several decibels. Each
//   recording's opening (to 50 ms past its peak) is played after 40 ms of silence, at its
//   own rate; the rise is the output's peak over the input's, in dB.
// - how late the transient gain comes in: kick and snare hits, notes whose level rises over
//   a known time (a struck, a plucked, a sung and a bowed rise) and the instrument lines of
//   data/instruments, rendered at "Transient gain" +12 and 0 dB; the gain the transient
//   control adds is the output energy at +12 over that at 0 dB in 1 ms windows from the
//   onset, less the same ratio once the note has settled (150 to 200 ms in); it "comes in"
//   at the first window where it reaches half of its largest value.
// They measure sound, not memory: the sanitized builds (ZUN_SANITIZED_TESTS) skip them.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/HostSuite.h"
#include "support/RecordedMaterial.h"

namespace hosttest {
namespace host_recorded_onsets_test {

namespace fs = std::filesystem;

const char* const kAlgorithms[] = {"Legacy", "Precise", "PrecisU", "PrecisB"};

struct Controls {
  zun::SHostParam algorithm, gain, sustain;
  float algorithmValue[4] = {};
  float gainValue[2] = {};  // 0 and +12 dB
  float neutralSustain = 0.0f;
};

void findControls(zun::CHostUnit& probe, Controls& c) {
  ASSERT_TRUE(probe.findParameter("Algorit", c.algorithm));
  ASSERT_TRUE(probe.findParameter("1SgWind", c.gain));
  ASSERT_TRUE(probe.findParameter("1SuGain", c.sustain));
  for (int a = 0; a < 4; ++a)
    ASSERT_EQ(probe.textToValue(c.algorithm.id, kAlgorithms[a], c.algorithmValue[a]), nullptr);
  ASSERT_EQ(probe.textToValue(c.gain.id, "0 dB", c.gainValue[0]), nullptr);
  ASSERT_EQ(probe.textToValue(c.gain.id, "12 dB", c.gainValue[1]), nullptr);
  ASSERT_EQ(probe.textToValue(c.sustain.id, "0 dB", c.neutralSustain), nullptr);
}

class HostRecordedOnsets : public MeasuredSuite {
protected:
  void findControls(zun::CHostUnit& probe) override {
    host_recorded_onsets_test::findControls(probe, controls);
  }
  // Renders in with algorithm a at transient gain index g (0: 0 dB, 1: +12 dB).
  void render(double rate, int a, int g, const Planes& in, Planes& out, size_t& latency) {
    renderPreset(component, rate, "Default", in,
                 [&](zun::CHostUnit& unit) {
                   ASSERT_EQ(unit.setParameter(controls.algorithm.id, controls.algorithmValue[a]),
                             nullptr);
                   ASSERT_EQ(unit.setParameter(controls.gain.id, controls.gainValue[g]), nullptr);
                   ASSERT_EQ(unit.setParameter(controls.sustain.id, controls.neutralSustain),
                             nullptr);
                 },
                 out, latency);
  }
  Controls controls;
};

// A recording's opening, mono: up to 50 ms past its peak (read at most 1 s in: every
// recording installed peaks within 0.8 s); empty for a silent one.
struct Opening {
  std::string name;
  std::vector<float> samples;
};

bool readOpening(const std::string& path, Opening& o, int& rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return false;
  const sf_count_t want = std::min<sf_count_t>(info.frames, sf_count_t(info.samplerate));
  std::vector<float> frames(size_t(want) * size_t(info.channels));
  const sf_count_t got = sf_readf_float(f, frames.data(), want);
  sf_close(f);
  if (got <= 0 || info.channels < 1) return false;
  rate = info.samplerate;
  std::vector<float> mono(static_cast<size_t>(got));
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0.0f;
    for (int c = 0; c < info.channels; ++c) sum += frames[i * size_t(info.channels) + size_t(c)];
    mono[i] = sum / float(info.channels);
  }
  size_t peakAt = 0;
  for (size_t i = 0; i < mono.size(); ++i)
    if (std::fabs(mono[i]) > std::fabs(mono[peakAt])) peakAt = i;
  if (mono[peakAt] == 0.0f) mono.clear();  // a silent placeholder: nothing to measure
  mono.resize(std::min(mono.size(), peakAt + size_t(0.05 * rate)));
  o.samples = std::move(mono);
  return true;
}

TEST_P(HostRecordedOnsets, LegacyAtItsNeutralSettingTurnsDrumPeaksUp) {
  const std::string root = "/usr/share/hydrogen/data/drumkits";
  std::error_code absent;
  if (!fs::is_directory(root, absent))
    GTEST_SKIP() << "no recorded drums (Debian's hydrogen-data and hydrogen-drumkits)";
  std::map<int, std::vector<Opening>> byRate;
  for (const auto& e : fs::recursive_directory_iterator(root, absent)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".wav" && ext != ".flac" && ext != ".aiff")) continue;
    Opening o;
    int rate = 0;
    ASSERT_TRUE(readOpening(e.path().string(), o, rate)) << e.path();
    o.name = e.path().string().substr(root.size() + 1);
    if (!o.samples.empty()) byRate[rate].push_back(std::move(o));
  }
  std::vector<std::pair<double, std::string>> rises;
  for (const auto& [rate, openings] : byRate) {
    const size_t gap = size_t(0.04 * rate);
    std::vector<size_t> starts;
    Planes in(1);
    for (const Opening& o : openings) {
      in[0].resize(in[0].size() + gap);
      starts.push_back(in[0].size());
      in[0].insert(in[0].end(), o.samples.begin(), o.samples.end());
    }
    in[0].resize(in[0].size() + gap);
    Planes out;
    size_t latency = 0;
    render(rate, 0, 0, in, out, latency);
    if (HasFatalFailure()) return;
    for (size_t k = 0; k < openings.size(); ++k) {
      const size_t from = starts[k], count = openings[k].samples.size();
      float peakIn = 0.0f, peakOut = 0.0f;
      for (size_t i = from; i < from + count; ++i) peakIn = std::max(peakIn, std::fabs(in[0][i]));
      for (size_t i = from + latency; i < from + count + gap / 2 + latency && i < out[0].size();
           ++i)
        peakOut = std::max(peakOut, std::fabs(out[0][i]));
      rises.emplace_back(20.0 * std::log10(double(peakOut) / double(peakIn)), openings[k].name);
    }
  }
  std::sort(rises.begin(), rises.end());
  ASSERT_FALSE(rises.empty());
  const size_t n = rises.size();
  size_t over3 = 0, over6 = 0;
  for (const auto& r : rises) {
    over3 += r.first > 3.0;
    over6 += r.first > 6.0;
  }
  for (size_t k = n > 12 ? n - 12 : 0; k < n; ++k)
    std::printf("%+6.2f dB  %s\n", rises[k].first, rises[k].second.c_str());
  std::printf("%zu recordings: peak rise least %+.2f, median %+.2f, largest %+.2f dB; over 3 dB "
              "%zu, over 6 dB %zu\n",
              n, rises.front().first, rises[n / 2].first, rises.back().first, over3, over6);
  // The README: the median moves by less than 0.1 dB, fewer than 30 rise by more than 3 dB,
  // the largest rise is up to 9.7 dB (an Audiophob snare), the largest fall up to 3.2 dB.
  EXPECT_LE(std::fabs(rises[n / 2].first), 0.05);
  EXPECT_LE(over3, 28u);
  EXPECT_LE(rises.back().first, 9.65) << rises.back().second;
  EXPECT_GE(rises.back().first, 9.0) << rises.back().second;
  EXPECT_GE(rises.front().first, -3.15) << rises.front().second;
}

// A note that rises over `riseMs` (0: at once) and then dies away (time constant 120 ms): a
// tone with its octave, fifth above it and a high partial, so that every band of "Legacy"
// hears it. Notes follow each other every 0.25 s, each over the tail of the one before, as
// the instrument lines do.
void addNote(std::vector<float>& into, size_t at, double riseMs, double hz, double rate) {
  const size_t rise = size_t(riseMs * 0.001 * rate);
  for (size_t i = 0; i < size_t(0.6 * rate) && at + i < into.size(); ++i) {
    const double t = double(i) / rate;
    double env = std::exp(-std::max(0.0, t - riseMs * 0.001) / 0.12);
    if (i < rise) env = 0.5 - 0.5 * std::cos(M_PI * double(i) / double(rise));
    const double tone = std::sin(2 * M_PI * hz * t) + 0.5 * std::sin(2 * M_PI * 2 * hz * t) +
                        0.25 * std::sin(2 * M_PI * 3 * hz * t) +
                        0.1 * std::sin(2 * M_PI * 15 * hz * t);
    into[at + i] += float(0.25 * env * tone);
  }
}

const double kRisesMs[] = {0.0, 3.0, 15.0, 40.0, 80.0};
constexpr double kNoteSpacing = 0.25;  // s
constexpr int kNotesPerRise = 6;

// The gain the transient control adds in 1 ms windows from each onset, over the settled
// ratio (the windows 150 to 200 ms in), averaged in energy over the onsets.
std::vector<double> addedGain(const Planes& at0, size_t lat0, const Planes& at12, size_t lat12,
                              const std::vector<size_t>& onsets, double rate) {
  const size_t ms = size_t(0.001 * rate);
  auto ratio = [&](size_t from, size_t count) {
    double e0 = 0.0, e12 = 0.0;
    for (size_t on : onsets) {
      e0 += energy(at0, on + from + lat0, count);
      e12 += energy(at12, on + from + lat12, count);
    }
    return 10.0 * std::log10(e12 / e0);
  };
  const double settled = ratio(150 * ms, 50 * ms);
  std::vector<double> g;
  for (size_t w = 0; w < 100; ++w) g.push_back(ratio(w * ms, ms) - settled);
  return g;
}

// The first window (ms) where the added gain reaches half its largest value, and the largest.
std::pair<int, double> comesIn(const std::vector<double>& g) {
  const double most = *std::max_element(g.begin(), g.end());
  for (size_t w = 0; w < g.size(); ++w)
    if (g[w] >= 0.5 * most) return {int(w), most};
  return {-1, most};
}

// Where the README says the gain comes in (ms from the onset), per material, for "Legacy"
// and for the three "Precise" algorithms; each algorithm's figure lies in its range.
struct ComesIn {
  const char* material;
  int legacyFrom, legacyTo, preciseFrom, preciseTo;
};
const ComesIn kComesIn[] = {
    {"at once", 2, 2, 0, 2},  {"kick", 1, 3, 0, 2},        {"snare", 1, 3, 0, 2},
    {"3 ms", 3, 3, 3, 3},     {"15 ms", 8, 8, 8, 8},       {"40 ms", 18, 18, 19, 20},
    {"80 ms", 26, 26, 37, 44}, {"guitar-picked.flac", 10, 10, 6, 7},
    {"piano.flac", 7, 7, 5, 10}, {"bass-gaps.flac", 12, 12, 7, 7},
    {"voice.flac", 15, 15, 57, 58},
};

TEST_P(HostRecordedOnsets, HowLateTheTransientGainComesInOnSlowlyRisingNotes) {
  const double rate = kMaterialRate;
  // Synthetic notes: kNotesPerRise of each rise, the first 1 s in and 1 s after the last of
  // the rise before; the onsets of the notes after the first (their envelopes settled).
  const double riseSpan = 1.0 + kNoteSpacing * kNotesPerRise;
  Planes synth(1, std::vector<float>(size_t((1.0 + riseSpan * std::size(kRisesMs)) * rate)));
  std::vector<std::vector<size_t>> synthOnsets;
  const double kHz[] = {220.0, 277.2, 329.6};
  for (size_t r = 0; r < std::size(kRisesMs); ++r) {
    synthOnsets.emplace_back();
    for (int k = 0; k < kNotesPerRise; ++k) {
      const size_t at = size_t((1.0 + riseSpan * double(r) + kNoteSpacing * k) * rate);
      addNote(synth[0], at, kRisesMs[r], kHz[k % 3], rate);
      if (k > 0) synthOnsets.back().push_back(at);
    }
  }
  struct Material {
    std::string name;
    Planes in;
    std::vector<std::vector<size_t>> onsets;
    std::vector<std::string> labels;
  };
  std::vector<Material> material;
  material.push_back({"synthetic", synth, synthOnsets, {"at once", "3 ms", "15 ms", "40 ms", "80 ms"}});
  // Drum hits against them: the kick and the snare of hydrogen-data's acoustic kit, every
  // 0.25 s, peaking at -6 dBFS.
  Recordings kit;
  std::string why;
  if (!readKit(kKits[0], kit, why)) GTEST_SKIP() << why;
  for (Drum d : {kick, snare}) {
    const std::vector<float>& hit = kit.at(kKits[0].hard[d]);
    Material m{kDrumNames[d], Planes(1, std::vector<float>(size_t(2.5 * rate))), {{}}, {kDrumNames[d]}};
    const float level = float(std::pow(10.0, -6.0 / 20.0)) / peakOf(hit);
    for (double t = 0.1; t < 2.2; t += kNoteSpacing) {
      place(m.in[0], hit, size_t(t * rate), level);
      if (t >= 1.0) m.onsets[0].push_back(size_t(t * rate) + onsetOf(hit));
    }
    material.push_back(std::move(m));
  }
  for (const char* file : {"guitar-picked.flac", "voice.flac", "piano.flac", "bass-gaps.flac"}) {
    Material m{file, Planes(1), {}, {file}};
    readInstrument(file, -6.0, m.in[0]);
    if (HasFatalFailure()) return;
    m.onsets.push_back(noteOnsets(m.in[0], 0.2));
    material.push_back(std::move(m));
  }
  for (int a = 0; a < 4; ++a)
    for (const Material& m : material) {
      Planes out0, out12;
      size_t lat0 = 0, lat12 = 0;
      render(rate, a, 0, m.in, out0, lat0);
      render(rate, a, 1, m.in, out12, lat12);
      if (HasFatalFailure()) return;
      for (size_t k = 0; k < m.onsets.size(); ++k) {
        const std::vector<double> g = addedGain(out0, lat0, out12, lat12, m.onsets[k], rate);
        const auto [at, most] = comesIn(g);
        std::printf("%-8s %-20s half at %3d ms, largest %+5.1f dB;", kAlgorithms[a],
                    m.labels[k].c_str(), at, most);
        for (int w : {0, 2, 5, 10, 15, 20, 30, 40, 60, 80})
          std::printf(" %d:%+.1f", w, g[size_t(w)]);
        std::printf("\n");
        const ComesIn* row = nullptr;
        for (const ComesIn& c : kComesIn)
          if (m.labels[k] == c.material) row = &c;
        ASSERT_NE(row, nullptr) << m.labels[k];
        EXPECT_GE(at, a == 0 ? row->legacyFrom : row->preciseFrom)
            << kAlgorithms[a] << ", " << m.labels[k];
        EXPECT_LE(at, a == 0 ? row->legacyTo : row->preciseTo)
            << kAlgorithms[a] << ", " << m.labels[k];
        // The README: "Legacy" adds at most 7.5 dB at +12 dB, the others 9 to 11.5 dB.
        if (a == 0) {
          EXPECT_LE(most, 7.2) << m.labels[k];
        } else {
          EXPECT_GE(most, 9.05) << kAlgorithms[a] << ", " << m.labels[k];
          EXPECT_LE(most, 11.4) << kAlgorithms[a] << ", " << m.labels[k];
        }
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRecordedOnsets, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_recorded_onsets_test
}  // namespace hosttest
