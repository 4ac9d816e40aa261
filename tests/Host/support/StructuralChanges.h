#pragma once

// The structural changes the real-time tests and the host benchmark make through a host's
// calls (algorithm, oversampling, linear-phase oversampling, factory presets, a state),
// and the wait for the component's builder that lets the next render call install them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CHostUnit.h"

namespace hosttest {

struct Change {
  enum class Kind { algorithm, oversampling, linearPhase, preset, state };
  const char* label;
  Kind kind;
  std::function<zun::CError*(zun::CHostUnit&)> apply;
  // A host parameter's one call (SetParameter), which hosts make on their render thread too:
  // counted there as the render thread's own.
  bool hostParameter() const { return kind == Kind::algorithm || kind == Kind::oversampling; }
};

const char* kindName(Change::Kind kind);

// Sets a parameter to a value given as the effect displays it ("8X", "Precise B").
zun::CError* setByText(zun::CHostUnit& unit, AudioUnitParameterID id, const char* text);

// Every kind of change, each value more than once; empty when the unit lacks the
// parameters (the test component). state is loaded by the state change.
std::vector<Change> structuralChanges(zun::CHostUnit& unit, const std::vector<uint8_t>& state);

// A state with another algorithm and oversampling than the factory presets leave; the unit
// is back at its "Default" preset afterwards.
zun::CError* contrastingState(zun::CHostUnit& unit, std::vector<uint8_t>& state);

// Blocks until the builder of the component loaded from path has made and destroyed
// everything asked of it. Throws when the component is not loaded or has no builder to wait
// for (so a renamed entry point fails the tests rather than leaving them unpaced).
void waitForBuilds(const char* path);

// The same, bounded: false when the builder still had work after seconds.
bool waitForBuildsWithin(const char* path, double seconds);

// A host's pace: each render call comes one block's duration after the one before it. The
// time between is spent waiting for the builder of the component loaded from path to have
// nothing in flight, or for the next call's time, whichever comes first (the builder is not
// woken nor waited for past it). Nothing is waited for when the builder is idle: the unit
// sees no difference between an idle gap cut short and a whole one. Throws, as
// waitForBuilds, when the builder cannot be found.
class HostPace {
public:
  explicit HostPace(const char* path) : m_path(path) {}
  // Before a render call of frames at rate.
  void beforeRender(UInt32 frames, double rate);
  // The engine stopped: the next call comes at once.
  void restart() { m_started = false; }

private:
  const char* m_path;
  void* m_wait = nullptr;
  bool m_started = false;
  long long m_nextNs = 0;
};

}  // namespace hosttest
