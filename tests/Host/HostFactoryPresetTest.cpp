// Every factory preset does what its name says, through the host calls a user's host makes.
//
// No preset sets a control that does nothing in its algorithm: for each control of the first
// channel group (and the global ones) whose value after the preset differs from the default
// the description gives it, the preset rendered with that control put back to its default
// must sound different. The rule is the effect's own (its renders), not a list kept here.
//
// Each preset moves the tails of a drum-like signal against its attacks the way its name
// says. The measure is independent of the effect: over six hits, the energy of the tails
// (80 to 450 ms after each onset) in the output over that in the input, in dB, less the same
// ratio of the attacks (the first 10 ms), the output taken the reported latency later.
// Negative: tails lowered against the attacks; positive: raised.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "support/HostSuite.h"

namespace hosttest {
namespace host_factory_preset_test {

using HostFactoryPreset = HostSuite;

constexpr double kRate = 48000.0;
constexpr int kHits = 6;
constexpr double kSpacing = 0.5;  // s between hits

// Where the name points: -1 tails down against the attacks, +1 up, 0 no direction; the
// least size of the move in dB where the name asks for a clear one.
struct Expectation {
  int direction;
  double least;
};
const std::map<std::string, Expectation> kByName = {
    {"Default", {0, 0.0}},          {"Drum Punch", {-1, 3.0}},      {"Two-Band Punch", {-1, 3.0}},
    {"Accent Punch", {-1, 3.0}},    {"Softer Attack", {+1, 3.0}},   {"Pick Tamer", {+1, 0.0}},
    {"Longer Sustain", {+1, 3.0}},  {"Tighter Sustain", {-1, 3.0}}, {"Room Reducer", {-1, 3.0}},
    {"Bass Definition", {-1, 0.0}}, {"Soft Vocal Entry", {+1, 0.0}},  {"Piano Presence", {-1, 0.0}},
    {"Mix Bus Punch", {-1, 0.0}},   {"Legacy Drums", {0, 0.0}},
};

// Hits of a click, a 180 Hz body dying over 60 ms and a quieter room dying over 250 ms, on a
// noise bed; the onsets in frames.
Planes drums(std::vector<size_t>* onsets) {
  const size_t n = size_t(kRate * (0.1 + kSpacing * kHits));
  std::vector<float> s(n);
  uint32_t x = 3u;
  auto uniform = [&x] {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) * (2.0 / 16777216.0) - 1.0;
  };
  for (size_t i = 0; i < n; ++i) s[i] = float(0.001 * uniform());
  for (int k = 0; k < kHits; ++k) {
    const size_t at = size_t(kRate * (0.1 + kSpacing * k));
    onsets->push_back(at);
    for (size_t i = at; i < n; ++i) {
      const double t = double(i - at) / kRate;
      s[i] += float(0.45 * uniform() * std::exp(-t / 0.002) +
                    0.5 * std::sin(6.283185307179586 * 180.0 * t) * std::exp(-t / 0.06) +
                    0.06 * uniform() * std::exp(-t / 0.25));
    }
  }
  return {s, s};
}

double energy(const std::vector<float>& v, size_t from, size_t count) {
  double e = 0.0;
  for (size_t i = from; i < from + count && i < v.size(); ++i) e += double(v[i]) * v[i];
  return e;
}

// Tails against attacks of out over in, dB (both channels).
double tailsAgainstAttacks(const Planes& in, const Planes& out, const std::vector<size_t>& onsets,
                           size_t latency) {
  const size_t attack = size_t(kRate * 0.01), tailFrom = size_t(kRate * 0.08),
               tail = size_t(kRate * 0.37);
  double ai = 0, ao = 0, ti = 0, to = 0;
  for (size_t c = 0; c < in.size(); ++c)
    for (size_t at : onsets) {
      ai += energy(in[c], at, attack);
      ao += energy(out[c], at + latency, attack);
      ti += energy(in[c], at + tailFrom, tail);
      to += energy(out[c], at + tailFrom + latency, tail);
    }
  return 10.0 * std::log10(to / ti) - 10.0 * std::log10(ao / ai);
}

struct Render {
  Planes out;
  size_t latency = 0;
};

// A fresh instance with the preset applied, then the one control set to a value when given.
void renderPreset(const AudioComponent component, const std::string& preset, const Planes& in,
                  const zun::SHostParam* control, float value, Render& r) {
  std::function<void(zun::CHostUnit&)> setControl;
  if (control)
    setControl = [&](zun::CHostUnit& unit) {
      ASSERT_EQ(unit.setParameter(control->id, value), nullptr);
    };
  hosttest::renderPreset(component, kRate, preset, in, setControl, r.out, r.latency);
}

TEST_P(HostFactoryPreset, EachActsWithLiveControlsAsItsNameSays) {
  if (!GetParam().product) GTEST_SKIP() << "the factory presets are the product's";
  zun::CHostUnit probe;
  openUnit(probe, kRate, 2, 512);
  std::vector<std::string> names;
  ASSERT_EQ(probe.presets(names), nullptr);
  ASSERT_EQ(names.size(), kByName.size());
  std::vector<zun::SHostParam> params;
  ASSERT_EQ(probe.parameters(params), nullptr);

  std::vector<size_t> onsets;
  const Planes in = drums(&onsets);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto expected = kByName.find(name);
    ASSERT_NE(expected, kByName.end()) << "a preset this test does not know";

    Render preset;
    renderPreset(component, name, in, nullptr, 0.0f, preset);
    if (HasFatalFailure()) return;
    const double move = tailsAgainstAttacks(in, preset.out, onsets, preset.latency);
    std::printf("%-16s tails against attacks %+6.2f dB\n", name.c_str(), move);
    const Expectation& x = expected->second;
    if (x.direction != 0) {
      EXPECT_GT(move * x.direction, x.least) << "tails against attacks " << move << " dB";
    }

    // Every control the preset moves from its default acts. Controls of the other channel
    // groups (their host names begin with another digit) do not reach a stereo instance.
    ASSERT_EQ(probe.applyPreset(name), nullptr);
    for (const zun::SHostParam& p : params) {
      if (!p.name.empty() && std::isdigit(static_cast<unsigned char>(p.name[0])) &&
          p.name[0] != '1')
        continue;
      float value = 0;
      ASSERT_EQ(probe.getParameter(p.id, value), nullptr);
      if (value == p.defaultValue) continue;
      SCOPED_TRACE(p.name);
      Render back;
      renderPreset(component, name, in, &p, p.defaultValue, back);
      if (HasFatalFailure()) return;
      double largest = 0.0;
      for (size_t c = 0; c < in.size(); ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
          largest = std::max(largest, std::fabs(double(back.out[c][i]) - preset.out[c][i]));
      // Two instances differ by their noise floors alone (noiseTolerance); a control that
      // acts moves the output far more.
      std::string shown, fallback;
      ASSERT_EQ(probe.valueToText(p.id, value, shown), nullptr);
      ASSERT_EQ(probe.valueToText(p.id, p.defaultValue, fallback), nullptr);
      EXPECT_GT(largest, 1e-5) << p.name << " is " << shown << " (default " << fallback
                               << ") but does nothing in this preset's algorithm";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostFactoryPreset, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_factory_preset_test
}  // namespace hosttest
