#include "StructuralChanges.h"

#include <dlfcn.h>
#include <time.h>

#include <stdexcept>

#include "EditorChurn.h"

namespace hosttest {

const char* kindName(Change::Kind kind) {
  switch (kind) {
    case Change::Kind::algorithm: return "algorithm";
    case Change::Kind::oversampling: return "oversampling";
    case Change::Kind::linearPhase: return "linear phase";
    case Change::Kind::preset: return "factory preset";
    case Change::Kind::state: return "state load";
  }
  return "?";
}

zun::CError* setByText(zun::CHostUnit& unit, AudioUnitParameterID id, const char* text) {
  float value = 0;
  zun::CError* e = unit.textToValue(id, text, value);
  return e ? e : unit.setParameter(id, value);
}

std::vector<Change> structuralChanges(zun::CHostUnit& unit, const std::vector<uint8_t>& state) {
  zun::SHostParam algo, over;
  if (!unit.findParameter("Algorit", algo) || !unit.findParameter("Oversmp", over)) return {};
  using Kind = Change::Kind;
  // Host values are normalised: each change is named as the effect displays it. The text is
  // converted here, as a host does away from its render thread: the change is the one call
  // that sets the value.
  const auto set = [&unit](AudioUnitParameterID id, const char* text) {
    float value = 0;
    zun::CError* converted = unit.textToValue(id, text, value);
    zun::CError::free(converted);
    return [id, text, value, failed = converted != nullptr](zun::CHostUnit& u) {
      return failed ? setByText(u, id, text) : u.setParameter(id, value);
    };
  };
  // Linear-phase oversampling is an editor's setting, not a host parameter.
  const auto linearPhase = [](double on) {
    return [on](zun::CHostUnit& u) -> zun::CError* {
      const OSStatus s = editorSetValue(u, "plugin.modMain.lp-oversampling-enable", on);
      return s == noErr ? nullptr
                        : zun::CError::make(nullptr, zun::CString("StructuralChanges"), __LINE__,
                                            zun::CString(),
                                            zun::CString("editor change refused"));
    };
  };
  const auto preset = [](const char* name) {
    return [name](zun::CHostUnit& u) { return u.applyPreset(name); };
  };
  return {
      {"algorithm Precise", Kind::algorithm, set(algo.id, "Precise")},
      {"oversampling 8X", Kind::oversampling, set(over.id, "8X")},
      {"linear phase on", Kind::linearPhase, linearPhase(1)},
      {"algorithm Precise B", Kind::algorithm, set(algo.id, "Precise B")},
      {"oversampling 2X", Kind::oversampling, set(over.id, "2X")},
      {"oversampling 4X", Kind::oversampling, set(over.id, "4X")},
      {"linear phase off", Kind::linearPhase, linearPhase(0)},
      {"algorithm Legacy", Kind::algorithm, set(algo.id, "Legacy")},
      {"oversampling 1X", Kind::oversampling, set(over.id, "1X")},
      {"preset Mix Bus Punch", Kind::preset, preset("Mix Bus Punch")},
      {"preset Legacy Drums", Kind::preset, preset("Legacy Drums")},
      {"state", Kind::state, [state](zun::CHostUnit& u) { return u.loadState(state); }},
      {"oversampling 8X again", Kind::oversampling, set(over.id, "8X")},
      {"algorithm Precise U", Kind::algorithm, set(algo.id, "Precise U")},
  };
}

zun::CError* contrastingState(zun::CHostUnit& unit, std::vector<uint8_t>& state) {
  zun::SHostParam algo, over;
  if (!unit.findParameter("Algorit", algo) || !unit.findParameter("Oversmp", over))
    return zun::CError::make(nullptr, zun::CString("StructuralChanges"), __LINE__, zun::CString(),
                             zun::CString("no algorithm or oversampling parameter"));
  zun::CError* e = setByText(unit, algo.id, "Precise B");
  if (!e) e = setByText(unit, over.id, "4X");
  if (!e) e = unit.saveState(state);
  if (!e) e = unit.applyPreset("Default");
  return e;
}

namespace {
// The builder's waits the host tests pace by, found in the loaded component (the tests'
// build, which exports its harness functions). One that cannot be found stops the test: unpaced, the rows would still pass.
void* builderEntry(const char* path, const char* symbol) {
  void* lib = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  void* entry = lib ? dlsym(lib, symbol) : nullptr;
  // The component stays loaded while its units are open.
  if (lib) dlclose(lib);
  if (!entry)
    throw std::runtime_error(std::string(lib ? "the component has no " : "the component is not loaded to find ") +
                             symbol + " (" + path + "): the builder cannot be waited for");
  return entry;
}
}  // namespace

void waitForBuilds(const char* path) {
  using WaitFn = void (*)();
  reinterpret_cast<WaitFn>(builderEntry(path, "zunWaitBuildsIdle"))();
}

namespace {
long long monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}
}  // namespace

bool waitForBuildsWithin(const char* path, double seconds) {
  using WaitFn = int (*)(const timespec*);
  auto wait = reinterpret_cast<WaitFn>(builderEntry(path, "zunWaitBuildsIdleUntil"));
  const long long until = monotonicNs() + (long long)(seconds * 1e9);
  const timespec deadline{time_t(until / 1000000000LL), long(until % 1000000000LL)};
  return wait(&deadline) != 0;
}

void HostPace::beforeRender(UInt32 frames, double rate) {
  if (!m_wait) m_wait = builderEntry(m_path, "zunWaitBuildsIdleUntil");
  if (m_started) {
    using WaitFn = int (*)(const timespec*);
    const timespec until{time_t(m_nextNs / 1000000000LL), long(m_nextNs % 1000000000LL)};
    reinterpret_cast<WaitFn>(m_wait)(&until);
  }
  const long long now = monotonicNs();
  // A call that comes late (the test's own work) starts the pace anew from it.
  m_nextNs = (m_started && m_nextNs > now ? m_nextNs : now) +
             (long long)(1e9 * double(frames) / rate);
  m_started = true;
}

}  // namespace hosttest
