#pragma once

// Ground of the whole-effect tests: the product's shared-data description loaded once from
// the embedded resources, the default main graph rendered through the graph driver at a
// given rate, parameter changes by name, presets applied value by value, test signals and
// a console that keeps every logged line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CAudioPreset.h"
#include "CLog.h"
#include "driver/GraphDriver.h"

namespace zun::test {

using Signal = std::vector<double>;
using Channels = std::vector<Signal>;

// Keeps the lines logged while it is installed.
class CapturedLog : public CConsole {
public:
  CapturedLog();
  ~CapturedLog() override;
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }

  std::vector<std::string> lines;

private:
  CConsole* m_previous;
};

class ShaperTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  void SetUp() override { ASSERT_EQ(s_loadError, "") << s_loadError; }

  static std::string s_loadError;
};

// "plugin.modMain" of the product, stereo (one group), at a sample rate.
struct ShaperRig {
  explicit ShaperRig(double rate = 48000.0, int channels = 2);
  // Renders the signals (one per channel) in chunks that cycle through `chunks`.
  Channels run(const Channels& in, const std::vector<int>& chunks = {512});
  // Sets group 0 of a parameter relative to "plugin.modMain." to a value in its own units
  // (linear gain, seconds, Hz, indexes).
  void set(const char* param, double value, int32_t group = 0);
  // Elements 0.. of group 0 of a per-element parameter.
  void setElements(const char* param, const std::vector<double>& values);
  // Applies a preset's values below a prefix relative to "plugin.modMain." ("" or
  // "modSurgewinder.procmode-params."); the first error, or null.
  CError* apply(const CAudioPreset& preset, const char* prefix);
  // Latency the output process reports, in samples of the base rate.
  int32_t latency() const { return driver.outputLatency(); }

  GraphDriver driver;
  double rate;
  bool built = false;
};

// The stereo pair of one signal.
inline Channels stereo(const Signal& s) {
  return {s, s};
}
Signal sine(int n, double freq, double fs, double amp = 1.0);
// Uniform noise in [-amp, amp), repeatable.
Signal noise(int n, uint32_t seed, double amp = 1.0);
// A synthetic drum hit at `at`: a sharp click and a 180 Hz body decaying over ~60 ms,
// on a quiet noise bed, with a peak near 0.8.
Signal drumHit(int n, int at, double fs);
// Peak over RMS in [from, from + count).
double crest(const Signal& s, int from, int count);
// dB to linear amplitude.
inline double dbToGain(double db) {
  return std::pow(10.0, db / 20.0);
}
// Whether every sample is finite and not subnormal.
bool clean(const Signal& s, std::string* where = nullptr);

}  // namespace zun::test
