#pragma once

// What the host tests share: the components they load (the test component and the
// product), test signals, rendering a whole signal in blocks, and the checks on output
// samples.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CHostUnit.h"

namespace hosttest {

using zun::CError;

using Planes = std::vector<std::vector<float>>;

struct ComponentCase {
  const char* label;
  const char* path;
  bool product;
  // Host name of the parameter that selects the processing mode.
  const char* modeParam;
};

// The components every suite runs against.
inline void PrintTo(const ComponentCase& c, std::ostream* os) {
  *os << c.label;
}

// The product's library: the build's, or the one the environment variable names (a test
// gives a library that cannot be loaded, to see the suite fail).
constexpr const char* kProductComponentVariable = "ZUN_HOST_PRODUCT_COMPONENT";
const char* productComponentPath();

std::vector<ComponentCase> suiteComponents();
std::string caseName(const testing::TestParamInfo<ComponentCase>& info);

// Loads the component; an empty result with a reason when it cannot be loaded.
AudioComponent loadComponent(const ComponentCase& c, zun::EHostEntry way, std::string& why);

// A fixture per component: every case fails, naming the reason, when the component
// cannot be loaded.
class HostSuite : public testing::TestWithParam<ComponentCase> {
protected:
  void SetUp() override;
  // Opens and configures unit (fails the test on error).
  void openUnit(zun::CHostUnit& unit, double rate, UInt32 channels, UInt32 maxFrames);

  AudioComponent component = nullptr;
};

std::string errorText(CError* e);

// nonFinite: full-scale noise with NaN, +inf and -inf at a few frames of each channel (the
// first and the last among them, and either side of a 4096-frame boundary).
enum class Signal { silence, noise, sine, impulses, nonFinite };
const char* signalName(Signal s);
Planes makeSignal(Signal s, UInt32 channels, size_t frames, double rate, uint32_t seed = 1);

// in with every NaN and infinity replaced by 0.
Planes finiteAsZero(Planes in);

// Renders all of in through the unit in blocks of block frames (the last one shorter).
// An error stops the run and is returned.
CError* renderAll(zun::CHostUnit& unit, const Planes& in, UInt32 block, Planes& out);

// Renders all of in (one plane a channel) through a fresh offline instance of the component
// at a rate, in blocks of 512 frames, with a factory preset applied and then `adjust` run
// on the instance (when given); out and the latency the instance reports in frames. Fails
// the test on an error or an unclean output sample.
void renderPreset(AudioComponent component, double rate, const std::string& preset,
                  const Planes& in, const std::function<void(zun::CHostUnit&)>& adjust, Planes& out,
                  size_t& latency);

// How far two renders of the same input may differ: 0 for the test component. The product
// keeps denormals out of its graph with a noise floor in [-2^-42, 2^-42) per sample, seeded
// per instance and drawn per buffer, so instances and block sizes see different noise: two
// floors differ by less than 2^-41. At its default setting the transient gain is +6 dB (x2);
// the tolerance allows that times 8 for the filters' and the oversampler's overshoot, about
// 7e-12 (seen: under 1e-12). A reset does not restart the floor, so one instance cannot
// replay it.
double noiseTolerance(const ComponentCase& c);

// Index of the first sample of out farther than tolerance from ref, plus one float step at
// the sample (the float output may round the other way once the floor moves the value); -1
// when none is, -2 when the lengths differ. With tolerance 0 the planes must be equal.
long firstBeyond(const std::vector<float>& out, const std::vector<float>& ref, double tolerance);

// The largest difference between neighbouring samples of v[from, to).
double largestStep(const std::vector<float>& v, size_t from, size_t to);

// Index of the first NaN, infinity or subnormal sample, -1 when every sample is clean.
long firstUnclean(const std::vector<float>& v);

// Renders in through a fresh unit opened by open, in blocks of block frames, and fails the
// test unless every output channel is clean and within tolerance of reference.
template <typename Open>
void expectCleanRender(Open open, const Planes& in, UInt32 block, const Planes& reference,
                       double tolerance) {
  zun::CHostUnit unit;
  open(unit);
  if (testing::Test::HasFatalFailure()) return;
  Planes out;
  CError* e = renderAll(unit, in, block, out);
  ASSERT_EQ(e, nullptr) << errorText(e);
  for (size_t c = 0; c < out.size(); ++c) {
    ASSERT_EQ(firstUnclean(out[c]), -1) << "channel " << c;
    ASSERT_EQ(firstBeyond(out[c], reference[c], tolerance), -1) << "channel " << c;
  }
}

}  // namespace hosttest
