#include "support/HostSuite.h"

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "ScratchFolder.h"

namespace hosttest {

namespace {
// The component stores editor settings (linear-phase oversampling among them) with the
// user's preferences: the host tests keep theirs in a scratch folder of their own, named
// before any test loads the component, and removed at exit.
const bool g_preferences = [] {
  const std::string& path = zun::test::useScratchLibrary("zun-host-", "/User");
  if (!path.empty()) ::setenv("ZUN_LOCAL_LIBRARY_DIR", (path + "/Local").c_str(), 1);
  return true;
}();
}  // namespace

const char* productComponentPath() {
  static const std::string path = [] {
    const char* given = std::getenv(kProductComponentVariable);
    return std::string(given && *given ? given : ZUN_PRODUCT_COMPONENT_PATH);
  }();
  return path.c_str();
}

std::vector<ComponentCase> suiteComponents() {
  // The product shows the mode of its first channel group under its short host name.
  return {{"test", ZUN_TEST_COMPONENT_PATH, false, "Processing mode"},
          {"product", productComponentPath(), true, "1Mode"}};
}

std::string caseName(const testing::TestParamInfo<ComponentCase>& info) {
  return info.param.label;
}

std::string errorText(CError* e) {
  return zun::hostTakeErrorText(e);
}

AudioComponent loadComponent(const ComponentCase& c, zun::EHostEntry way, std::string& why) {
  AudioComponent component = nullptr;
  if (CError* e = zun::hostLoadComponent(c.path, way, component)) why = errorText(e);
  return component;
}

void HostSuite::SetUp() {
  std::string why;
  component = loadComponent(GetParam(), zun::EHostEntry::factory, why);
  // A component that does not load is a broken build, the product's as much as the
  // test component's: its cases fail rather than skip.
  if (!component)
    FAIL() << "the " << GetParam().label
           << " component cannot be loaded, so its cases cannot run: " << why;
}

void HostSuite::openUnit(zun::CHostUnit& unit, double rate, UInt32 channels, UInt32 maxFrames) {
  ASSERT_EQ(unit.open(component), nullptr);
  CError* e = unit.configure(rate, channels, maxFrames);
  ASSERT_EQ(e, nullptr) << errorText(e);
}

double noiseTolerance(const ComponentCase& c) {
  return c.product ? 2 * 8 * std::ldexp(1.0, -41) : 0.0;
}

double largestStep(const std::vector<float>& v, size_t from, size_t to) {
  double m = 0;
  for (size_t i = from + 1; i < to; ++i) m = std::fmax(m, std::fabs(double(v[i]) - v[i - 1]));
  return m;
}

long firstBeyond(const std::vector<float>& out, const std::vector<float>& ref, double tolerance) {
  if (out.size() != ref.size()) return -2;
  for (size_t i = 0; i < out.size(); ++i) {
    if (tolerance == 0) {
      if (out[i] != ref[i]) return static_cast<long>(i);
      continue;
    }
    const float r = std::fabs(ref[i]);
    const double step = std::nextafter(r, INFINITY) - r;
    if (std::fabs(double(out[i]) - double(ref[i])) > tolerance + step) return static_cast<long>(i);
  }
  return -1;
}

const char* signalName(Signal s) {
  switch (s) {
    case Signal::silence:
      return "silence";
    case Signal::noise:
      return "full-scale noise";
    case Signal::sine:
      return "sine";
    case Signal::impulses:
      return "impulses";
    case Signal::nonFinite:
      return "noise with NaN and infinities";
  }
  return "?";
}

Planes makeSignal(Signal s, UInt32 channels, size_t frames, double rate, uint32_t seed) {
  Planes p(channels, std::vector<float>(frames, 0.0f));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> full(-1.0f, 1.0f);
  for (UInt32 c = 0; c < channels; ++c) {
    for (size_t i = 0; i < frames; ++i) {
      switch (s) {
        case Signal::silence:
          break;
        case Signal::noise:
          p[c][i] = full(rng);
          break;
        case Signal::sine:
          p[c][i] = static_cast<float>(0.9 * std::sin(2 * M_PI * (440.0 + 110.0 * c) * i / rate));
          break;
        case Signal::impulses:
          p[c][i] = (i % 4410 == 17 * c) ? 1.0f : 0.0f;
          break;
        case Signal::nonFinite:
          p[c][i] = full(rng);
          break;
      }
    }
  }
  if (s == Signal::nonFinite && frames > 0) {
    const float bad[] = {NAN, INFINITY, -INFINITY};
    const size_t at[] = {0, 1000 + 7 * channels, 4095, 4096, frames / 2, frames - 1};
    int k = 0;
    for (UInt32 c = 0; c < channels; ++c)
      for (size_t f : at) p[c][std::min(f + c, frames - 1)] = bad[k++ % 3];
  }
  return p;
}

Planes finiteAsZero(Planes in) {
  for (auto& c : in)
    for (float& v : c)
      if (!std::isfinite(v)) v = 0.0f;
  return in;
}

CError* renderAll(zun::CHostUnit& unit, const Planes& in, UInt32 block, Planes& out) {
  const UInt32 channels = static_cast<UInt32>(in.size());
  const size_t frames = in.empty() ? 0 : in[0].size();
  out.assign(channels, std::vector<float>(frames, 0.0f));
  std::vector<const float*> ip(channels);
  std::vector<float*> op(channels);
  for (size_t at = 0; at < frames; at += block) {
    const UInt32 n = static_cast<UInt32>(std::min<size_t>(block, frames - at));
    for (UInt32 c = 0; c < channels; ++c) {
      ip[c] = in[c].data() + at;
      op[c] = out[c].data() + at;
    }
    if (CError* e = unit.render(ip.data(), op.data(), n)) return e;
  }
  return nullptr;
}

void renderPreset(AudioComponent component, double rate, const std::string& preset,
                  const Planes& in, const std::function<void(zun::CHostUnit&)>& adjust, Planes& out,
                  size_t& latency) {
  zun::CHostUnit unit;
  ASSERT_EQ(unit.open(component), nullptr);
  CError* e = unit.configure(rate, static_cast<UInt32>(in.size()), 512);
  ASSERT_EQ(e, nullptr) << errorText(e);
  ASSERT_EQ(unit.setOffline(true), nullptr);
  e = unit.applyPreset(preset);
  ASSERT_EQ(e, nullptr) << errorText(e);
  if (adjust) {
    adjust(unit);
    if (testing::Test::HasFatalFailure()) return;
  }
  e = renderAll(unit, in, 512, out);
  ASSERT_EQ(e, nullptr) << errorText(e);
  UInt32 frames = 0;
  ASSERT_EQ(unit.latencyFrames(frames), nullptr);
  latency = frames;
  for (const auto& c : out) ASSERT_EQ(firstUnclean(c), -1);
}

long firstUnclean(const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    const int k = std::fpclassify(v[i]);
    if (k == FP_NAN || k == FP_INFINITE || k == FP_SUBNORMAL) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace hosttest
