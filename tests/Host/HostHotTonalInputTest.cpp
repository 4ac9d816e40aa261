// The two factory presets that may pass full scale from -3 dBFS input, "Default" and "Legacy
// Drums" (both "Legacy" with a positive transient gain: its band split lines up an attack's
// partials higher than they went in), on tonal material: every instrument line generated
// from the sound fonts (support/SoundFontMaterial.h) and every line of data/instruments,
// peaking at -3 dBFS. Their peaks stay under the README's figures for tonal input, less 0.3
// dB; every other preset stays under full scale on the same lines (HostPresetIntentsTest) and
// on drums (HostRecordedDrumsTest).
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
namespace host_hot_tonal_input_test {

using HostHotTonalInput = HostSuite;

constexpr double kInputPeak = -3.0;  // dBFS
// The README's figures, dBFS: the highest peak either preset gives a -3 dBFS tonal line.
const std::map<std::string, double> kPeakFigure = {{"Default", 4.5}, {"Legacy Drums", 6.5}};
constexpr double kMargin = 0.3;

const char* const kDataLines[] = {"bass-gaps.flac",       "bass-legato.flac", "guitar-picked.flac",
                                  "guitar-strummed.flac", "piano.flac",       "voice.flac",
                                  "mix.flac"};

double peakDb(const Planes& p) {
  float peak = 0.0f;
  for (const auto& c : p) peak = std::max(peak, peakOf(c));
  return 20.0 * std::log10(std::max(peak, 1e-10f));
}

TEST_P(HostHotTonalInput, DefaultAndLegacyDrumsStayUnderTheirFiguresOnTonalLines) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
#ifdef ZUN_SANITIZED_TESTS
  GTEST_SKIP() << "measured in the plain build";
#endif
  std::string why;
  const std::vector<GeneratedLine>& generated = generatedLines(why);
  if (generated.empty()) GTEST_SKIP() << "no sound-font material: " << why;
  // Every line at -3 dBFS, with its name and rate.
  struct Line {
    std::string name;
    double rate;
    Planes in;
  };
  std::vector<Line> lines;
  for (const GeneratedLine& line : generated)
    lines.push_back({line.name(), line.rate, atLevel(line, kInputPeak)});
  for (const char* file : kDataLines) {
    Planes in(1);
    readInstrument(file, kInputPeak, in[0]);
    if (HasFatalFailure()) return;
    lines.push_back({file, kMaterialRate, in});
  }
  for (const auto& [preset, figure] : kPeakFigure) {
    double highest = -200.0;
    std::string where;
    for (const Line& line : lines) {
      SCOPED_TRACE(preset + " on " + line.name);
      Planes out;
      size_t latency = 0;
      renderPreset(component, line.rate, preset, line.in, nullptr, out, latency);
      if (HasFatalFailure()) return;
      const double peak = peakDb(out);
      if (peak > highest) highest = peak, where = line.name;
      EXPECT_LT(peak, figure - kMargin) << "a line peaking at " << kInputPeak
                                        << " dBFS comes out at " << peak << " dBFS";
    }
    std::printf("%-13s on tonal lines from %+.0f dBFS: peaks up to %+5.2f dBFS (%s)\n",
                preset.c_str(), kInputPeak, highest, where.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostHotTonalInput, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_hot_tonal_input_test
}  // namespace hosttest
