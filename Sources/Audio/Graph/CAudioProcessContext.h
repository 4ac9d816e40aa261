#pragma once

// What every process of one instance receives when it is made: the instance's audio
// environment, its pool set, its parameter collector, its visualisation collector, the
// pool from which the graph's blocks come and the gate of the builds that change a rate.

#include <cstdint>

namespace zun {

class CAudioEnv;
class CAudioBufferPoolSet;
class CAudioBufferPool;
class CAudioParamCollector;
class CAudioVizCollector;

// Builds that change a sample rate (the stages of the resamplers at both ends of an
// oversampled section) go in together, whichever is finished first: their owners note at
// every turn whether theirs could be taken, and take it only in a pass that follows one in
// which every build noted could, so that all of them go in in that pass. Passes are told
// apart by the instance's clock. Render thread only.
struct CAudioRateBuildGate {
  // An owner with a build waiting, at the end of its turn.
  void note(double clock, bool ready) {
    enter(clock);
    if (!ready) m_waiting = 1;
  }
  // At the start of a turn: whether a finished build may be taken in this pass.
  bool open(double clock) {
    enter(clock);
    return m_waited == 0;
  }

private:
  void enter(double clock) {
    if (clock == m_pass) return;
    m_waited = m_waiting;
    m_waiting = 0;
    m_pass = clock;
  }
  double m_pass = -1.0;
  uint8_t m_waiting = 0;  // a build noted in this pass could not be taken yet
  uint8_t m_waited = 1;   // the same for the last pass before that noted or opened
};

struct CAudioProcessContext {
  CAudioEnv* env = nullptr;
  CAudioBufferPoolSet* poolSet = nullptr;
  CAudioParamCollector* collector = nullptr;
  CAudioVizCollector* vizCollector = nullptr;
  CAudioBufferPool* pool = nullptr;
  CAudioRateBuildGate rateBuilds;
};

}  // namespace zun
