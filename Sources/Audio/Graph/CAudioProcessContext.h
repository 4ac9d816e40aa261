#pragma once

// What every process of one instance receives when it is made: the instance's audio
// environment, its pool set, its parameter collector, its visualisation collector, the
// pool from which the graph's blocks come, the gate of the builds that change a rate and the
// fade of the output across such a change.

#include <cstdint>

namespace zun {

class CAudioEnv;
class CAudioBufferPoolSet;
class CAudioBufferPool;
class CAudioParamCollector;
class CAudioVizCollector;
class CAudioProcessBase;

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

// The output's way across a change of the graph's rate: the processes about to change it
// ask, in every pass while they wait or build, for the output to go over to its dry signal
// first; the process that fades the output (the fader) says when it is dry, and fades back
// once no pass has asked for a while. It is asked while audio plays and, in real time, also
// before the first block after a start or a reset (CAudioProcessBase::fadesRateChanges).
//
// Ordering: within a pass every asker runs before the fader. The fader reads only whether
// this pass asked (askedIn compares with this pass's clock), so an ask made after the fader
// ran would be lost and the change would wait a pass longer, or the output fade back while
// the change is made. The resamplers and the filters that ask sit inside the section the
// fader's main input comes from, so the graph's order keeps the rule; a debug build stops
// at an ask made after the fader ran in the same pass, and at a second fader.
struct CAudioRateFade {
  // Asks for the dry output in this pass and wakes the fader.
  void ask(double clock);
  bool askedIn(double clock) const { return m_asked == clock; }
  // The fader, at its turn in a pass: asks after this in the same pass break the rule above.
  void steered(double clock) { m_steered = clock; }

  CAudioProcessBase* fader = nullptr;
  uint8_t dry = 0;  // the fader's output is the dry signal alone

private:
  double m_asked = -1.0;
  double m_steered = -1.0;
};

struct CAudioProcessContext {
  CAudioEnv* env = nullptr;
  CAudioBufferPoolSet* poolSet = nullptr;
  CAudioParamCollector* collector = nullptr;
  CAudioVizCollector* vizCollector = nullptr;
  CAudioBufferPool* pool = nullptr;
  CAudioRateBuildGate rateBuilds;
  CAudioRateFade rateFade;
};

}  // namespace zun
