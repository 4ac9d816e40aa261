#pragma once

// SIGINT, SIGTERM and SIGHUP kept from ending the process while a write that cannot be
// taken back is under way (a file written in place, half new until it ends): the handler
// hostRemovePartsOnInterrupt installs, on whichever thread takes the signal, only notes
// it, and the last such write to end sends it again, which then ends the process as it
// would have.

namespace zun {

class CInterruptsDeferred {
public:
  // Nothing is held back when wanted is false.
  explicit CInterruptsDeferred(bool wanted = true);
  ~CInterruptsDeferred();
  CInterruptsDeferred(const CInterruptsDeferred&) = delete;
  CInterruptsDeferred& operator=(const CInterruptsDeferred&) = delete;

  // True when wanted while an interrupt is already ending the process: the write must not
  // begin.
  bool refused() const { return m_refused; }

private:
  bool m_held = false;
  bool m_refused = false;
};

// For the signal handler (lock-free atomics only): true when sig is noted for the end of
// the deferred writes under way; otherwise false, and the process is marked as ending, so
// no deferred write begins.
bool deferInterrupt(int sig);

}  // namespace zun
