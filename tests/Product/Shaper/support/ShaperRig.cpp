#include "ShaperRig.h"

#include <cstdlib>

#include "CAppData.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun::test {

std::string ShaperTest::s_loadError;

CapturedLog::CapturedLog() : m_previous(CConsole::current()) {
  CConsole::setCurrent(this);
}

CapturedLog::~CapturedLog() {
  CConsole::setCurrent(m_previous);
}

void ShaperTest::SetUpTestSuite() {
  // The description lives for the whole process, as it does in the component.
  static const std::string error = [] {
    // App-data defaults (the processing modes' names) come from the embedded resources.
    ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/zun-shaper-tests", 1);
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    CEmbeddedResources::index(g_zunEmbeddedResources);
    // The product's table first, then the graph driver's stand-ins for the ids still free.
    CError::free(registerSystemTypes());
    ensureGraphTypes();
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    return takeMessage(shared->loadXMLData(CString("SharedData.xml"), true));
  }();
  s_loadError = error;
}

ShaperRig::ShaperRig(double sampleRate, int channels) : rate(sampleRate) {
  driver.env()->sampleRate = sampleRate;
  CError* e = driver.build();
  EXPECT_EQ(e, nullptr) << takeMessage(e);
  if (e) return;
  e = driver.setInputFormat(channels);
  EXPECT_EQ(e, nullptr) << takeMessage(e);
  if (e) return;
  built = true;
  // The composites make their children on their first block: an empty one makes them now,
  // so that their parameters exist before a test changes them.
  std::vector<double> none(1, 0.0);
  std::vector<const double*> pin(size_t(channels), none.data());
  std::vector<double*> pout(size_t(channels), nullptr);
  driver.renderChunk(pin.data(), pout.data(), 0);
}

Channels ShaperRig::run(const Channels& in, const std::vector<int>& chunks) {
  const int channels = int(in.size());
  const int frames = channels ? int(in[0].size()) : 0;
  Channels out(size_t(channels), Signal(size_t(frames), -99.0));
  if (!built) return out;
  int done = 0;
  for (size_t k = 0; done < frames; ++k) {
    int n = chunks[k % chunks.size()];
    if (n > frames - done) n = frames - done;
    std::vector<const double*> pin;
    std::vector<double*> pout;
    for (int c = 0; c < channels; ++c) {
      pin.push_back(in[size_t(c)].data() + done);
      pout.push_back(out[size_t(c)].data() + done);
    }
    driver.renderChunk(pin.data(), pout.data(), n);
    done += n;
  }
  return out;
}

void ShaperRig::set(const char* param, double value, int32_t group) {
  const std::string full = std::string("plugin.modMain.") + param;
  driver.collector()
      ->acquireParamRemapped(CString(full.c_str()))
      ->setValue(group, nullptr, nullptr, value);
}

void ShaperRig::setElements(const char* param, const std::vector<double>& values) {
  driver.setElements((std::string("plugin.modMain.") + param).c_str(), values);
}

CError* ShaperRig::apply(const CAudioPreset& preset, const char* prefix) {
  const CString base = CString("plugin.modMain.") + CString(prefix);
  for (auto* entry = preset.values.first(); entry; entry = CAudioPreset::CValues::next(entry)) {
    CAudioParam* p = driver.collector()->acquireParamRemapped(base + entry->key);
    if (!p)
      return CError::make(nullptr, CString("ShaperRig"), __LINE__, base + entry->key,
                          CString("no parameter"));
    if (CError* e = p->loadValues(entry->value, nullptr, false, nullptr, -1, -1, true)) return e;
  }
  return nullptr;
}

Signal sine(int n, double freq, double fs, double amp) {
  Signal s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = amp * std::sin(6.283185307179586 * freq * i / fs);
  return s;
}

Signal noise(int n, uint32_t seed, double amp) {
  Signal s(static_cast<size_t>(n));
  uint32_t x = seed;
  for (int i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    s[size_t(i)] = amp * ((x >> 8) * (2.0 / 16777216.0) - 1.0);
  }
  return s;
}

Signal drumHit(int n, int at, double fs) {
  Signal s = noise(n, 99u, 0.002);
  uint32_t x = 7u;
  for (int i = at; i < n; ++i) {
    const double t = (i - at) / fs;
    x = x * 1664525u + 1013904223u;
    const double click = ((x >> 8) * (2.0 / 16777216.0) - 1.0) * std::exp(-t / 0.002);
    const double body = std::sin(6.283185307179586 * 180.0 * t) * std::exp(-t / 0.06);
    s[size_t(i)] += 0.45 * click + 0.5 * body;
  }
  return s;
}

double crest(const Signal& s, int from, int count) {
  double peak = 0.0, sum = 0.0;
  for (int i = from; i < from + count; ++i) {
    const double v = s[size_t(i)];
    peak = std::max(peak, std::fabs(v));
    sum += v * v;
  }
  return peak / std::sqrt(sum / count);
}

bool clean(const Signal& s, std::string* where) {
  for (size_t i = 0; i < s.size(); ++i) {
    const int c = std::fpclassify(s[i]);
    if (c == FP_NAN || c == FP_INFINITE || c == FP_SUBNORMAL) {
      if (where) *where = "sample " + std::to_string(i) + " = " + std::to_string(s[i]);
      return false;
    }
  }
  return true;
}

}  // namespace zun::test
