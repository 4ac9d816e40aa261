// Every factory preset is its own shape: no two differ only by level, on any kind of material
// the test packages install, and a preset whose name names a drum favours that drum.
//
// Material, rendered once per process through every preset (the host's way, offline, mono):
// - recorded drums: the kick, the snare, the tom and the floor tom of each of the sixteen kits
//   of hydrogen-data and hydrogen-drumkits (support/RecordedMaterial), struck in turn 250 ms
//   apart, peaking at -3 dBFS; each kit is a kind of its own;
// - instrument lines generated from both General MIDI sound fonts (support/SoundFontMaterial):
//   each instrument is a kind, played the way its lines end the list (phrases, chords, the
//   mix's groove), from both fonts, peaking at -6 dBFS.
//
// Two presets differ by a level change only when one's output is the other's times a gain.
// Over a kind (its outputs, each taken its reported latency later, summed), the residual of
// the best such match, against the output's energy, is 1 - <a,b>^2 / (|a|^2 |b|^2) in dB. A
// level change alone leaves rounding: -124 dB at worst on this material (two presets that
// differed only by their output gain), so every pair must leave kLeastResidualDb, well clear
// of it (the README: -90 dB). On a kit's hits every one is a transient that each preset
// shapes, and two presets that shape them alike leave little more: one "Precise" variant
// against another at equal settings left about -51 dB on a drum loop, so on drums a pair must
// leave kLeastResidualOnDrumsDb, the residual of a 0.1 dB move on a tenth of the energy (the
// README: -50 dB).
// A name that names a drum ("Kick", "Snare", "Tom") promises that drum a move the others do
// not get: on every kit, the named drum's attack (its first 10 ms) moves against the
// 90 ms after it, in the way the preset moves it, at least kFavour more than every other
// struck drum's does (energies summed over the kits).
//
// They measure sound, not memory: the sanitized builds (ZUN_SANITIZED_TESTS) skip them.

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
namespace host_preset_shapes_test {


constexpr double kLeastResidualDb = -87.0, kLeastResidualOnDrumsDb = -48.0;
constexpr double kFavour = 1.0;  // dB
constexpr double kSpacing = 0.25, kDrumPeak = -3.0, kLinePeak = -6.0;  // s, dBFS, dBFS

// One render's input with, for a kit, the onset of each drum.
struct Piece {
  std::string kind;
  double rate = kMaterialRate;
  Planes in;
  std::map<Drum, std::vector<size_t>> onsets;
};

// What the material and the renders could not be made from, empty when they were.
struct Material {
  std::vector<Piece> pieces;
  std::vector<std::string> presets;
  // outputs[preset][piece], each advanced by its reported latency and cut to its input's length.
  std::vector<std::vector<std::vector<float>>> outputs;
  std::string skip;
};

std::vector<Piece> pieces(std::string& skip) {
  std::vector<Piece> out;
  std::vector<const Kit*> kits;
  for (const Kit& k : kKits) kits.push_back(&k);
  for (const Kit& k : kMoreKits) kits.push_back(&k);
  for (const Kit* kit : kits) {
    Recordings r;
    if (!readKit(*kit, r, skip)) return {};
    Piece p;
    p.kind = std::string("kit ") + kit->name;
    std::vector<float> m(size_t((kSpacing * 4 + 0.2) * kMaterialRate));
    size_t at = size_t(0.05 * kMaterialRate);
    for (Drum drum : {kick, snare, tom, floorTom}) {
      const std::vector<float>& hit = r.at(kit->hard[drum]);
      place(m, hit, at, 1.0f);
      p.onsets[drum] = {at + onsetOf(hit)};
      at += size_t(kSpacing * kMaterialRate);
    }
    const float scale = float(std::pow(10.0, kDrumPeak / 20.0)) / peakOf(m);
    for (float& v : m) v *= scale;
    p.in = {m};
    out.push_back(std::move(p));
  }
  const std::vector<GeneratedLine>& lines = generatedLines(skip);
  if (lines.empty()) return {};
  std::map<Instrument, Playing> last;
  for (const GeneratedLine& l : lines) last[l.instrument] = l.playing;
  for (const GeneratedLine& l : lines) {
    if (l.playing != last[l.instrument]) continue;
    Piece p;
    p.kind = std::string("lines of ") + instrumentName(l.instrument);
    p.rate = l.rate;
    p.in = atLevel(l, kLinePeak);
    out.push_back(std::move(p));
  }
  skip.clear();
  return out;
}

// The factory presets' names, as an instance lists them; false where none can be had.
bool listPresets(AudioComponent component, std::vector<std::string>& names) {
  zun::CHostUnit probe;
  return !probe.open(component) && !probe.configure(kMaterialRate, 1, 512) &&
         !probe.presets(names);
}

// Every preset over every piece, once per process.
const Material& material(AudioComponent component) {
  static Material m;
  static bool made = false;
  if (made) return m;
  made = true;
  m.pieces = pieces(m.skip);
  if (!m.skip.empty()) return m;
  if (!listPresets(component, m.presets)) {
    m.skip = "no instance to list the presets";
    ADD_FAILURE() << m.skip;
    return m;
  }
  for (const std::string& preset : m.presets) {
    m.outputs.emplace_back();
    for (const Piece& p : m.pieces) {
      Planes out;
      size_t latency = 0;
      renderPreset(component, p.rate, preset, p.in, nullptr, out, latency);
      if (testing::Test::HasFatalFailure()) {
        m.skip = "a render failed";
        return m;
      }
      std::vector<float> aligned(p.in[0].size());
      for (size_t i = 0; i < aligned.size() && i + latency < out[0].size(); ++i)
        aligned[i] = out[0][i + latency];
      m.outputs.back().push_back(std::move(aligned));
    }
  }
  return m;
}

class HostPresetShapes : public HostSuite {
protected:
  // The material through every preset; null, the case skipped, where it cannot be had.
  void renderedOrSkip(const Material*& out) {
    out = nullptr;
    if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
    GTEST_SKIP() << "measured in the plain build";
#endif
    const Material& m = material(component);
    if (!m.skip.empty()) GTEST_SKIP() << m.skip;
    out = &m;
  }
};

TEST_P(HostPresetShapes, EveryPairDiffersByMoreThanALevelChangeOnEveryKindOfMaterial) {
  const Material* rendered = nullptr;
  renderedOrSkip(rendered);
  if (!rendered) return;
  const Material& m = *rendered;
  ASSERT_EQ(m.presets.size(), 14u);
  std::vector<std::string> kinds;
  for (const Piece& p : m.pieces)
    if (std::find(kinds.begin(), kinds.end(), p.kind) == kinds.end()) kinds.push_back(p.kind);
  // The closest pair on each kind, for the summary.
  for (const std::string& kind : kinds) {
    const bool drums = kind.rfind("kit ", 0) == 0;
    double closest = 1e9;
    std::string which;
    for (size_t a = 0; a < m.presets.size(); ++a)
      for (size_t b = a + 1; b < m.presets.size(); ++b) {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (size_t k = 0; k < m.pieces.size(); ++k) {
          if (m.pieces[k].kind != kind) continue;
          const std::vector<float>&x = m.outputs[a][k], &y = m.outputs[b][k];
          for (size_t i = 0; i < x.size(); ++i) {
            ab += double(x[i]) * y[i];
            aa += double(x[i]) * x[i];
            bb += double(y[i]) * y[i];
          }
        }
        const double residual = 10.0 * std::log10(std::max(1.0 - ab * ab / (aa * bb), 1e-30));
        EXPECT_GT(residual, drums ? kLeastResidualOnDrumsDb : kLeastResidualDb)
            << "\"" << m.presets[a] << "\" and \"" << m.presets[b] << "\" on " << kind
            << " differ by a level change and " << residual << " dB";
        if (residual < closest) {
          closest = residual;
          which = m.presets[a] + "\" and \"" + m.presets[b];
        }
      }
    std::printf("%-34s closest pair \"%s\": residual %+6.1f dB\n", kind.c_str(), which.c_str(),
                closest);
  }
}

// The drum a name names, or drumCount for none.
Drum drumNamed(const std::string& name) {
  for (const auto& [word, drum] : std::vector<std::pair<std::string, Drum>>{
           {"Kick", kick}, {"Snare", snare}, {"Tom", tom}})
    if (name.find(word) != std::string::npos) return drum;
  return drumCount;
}

TEST_P(HostPresetShapes, APresetNamedForADrumFavoursIt) {
  // The class is the bank's names: where none names a drum there is nothing to render.
  std::vector<std::string> names;
  if (GetParam().product && listPresets(component, names) &&
      std::none_of(names.begin(), names.end(),
                   [](const std::string& n) { return drumNamed(n) != drumCount; })) {
    std::printf("no factory preset names a drum\n");
    return;
  }
  const Material* rendered = nullptr;
  renderedOrSkip(rendered);
  if (!rendered) return;
  const Material& m = *rendered;
  const size_t attack = kAttackFrames, after = size_t(0.09 * kMaterialRate);
  for (size_t a = 0; a < m.presets.size(); ++a) {
    const Drum named = drumNamed(m.presets[a]);
    if (named == drumCount) continue;
    // Each drum's attack against the 90 ms after it, energies summed over the kits.
    std::map<Drum, double> moves;
    for (Drum drum : {kick, snare, tom, floorTom}) {
      double inA = 0, outA = 0, inB = 0, outB = 0;
      for (size_t k = 0; k < m.pieces.size(); ++k) {
        const Piece& p = m.pieces[k];
        if (p.onsets.empty()) continue;
        const std::vector<float>&x = p.in[0], &y = m.outputs[a][k];
        for (size_t at : p.onsets.at(drum))
          for (size_t i = at; i < at + attack + after && i < x.size(); ++i) {
            const bool isAttack = i < at + attack;
            (isAttack ? inA : inB) += double(x[i]) * x[i];
            (isAttack ? outA : outB) += double(y[i]) * y[i];
          }
      }
      moves[drum] = 10.0 * std::log10(outA / inA) - 10.0 * std::log10(outB / inB);
    }
    const double way = moves[named] < 0.0 ? -1.0 : 1.0;
    for (const auto& [drum, move] : moves) {
      std::printf("\"%s\": %-9s attack against the 90 ms after it %+5.2f dB\n",
                  m.presets[a].c_str(), kDrumNames[drum], move);
      if (drum == named || (named == tom && drum == floorTom)) continue;
      EXPECT_GE(way * (moves[named] - move), kFavour)
          << "\"" << m.presets[a] << "\" moves a " << kDrumNames[named] << " " << moves[named]
          << " dB and a " << kDrumNames[drum] << " " << move << " dB";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostPresetShapes, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_preset_shapes_test
}  // namespace hosttest
