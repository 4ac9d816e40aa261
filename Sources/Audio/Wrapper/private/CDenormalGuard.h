#pragma once

// Flush-to-zero and denormals-are-zero (MXCSR bits 0x8040) for the lifetime of the guard;
// the caller's setting comes back when the guard goes, also when an exception passes.

#include <pthread.h>

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zun {

class CDenormalGuard {
public:
  static constexpr uint32_t kFlushBits = 0x8040;

#if defined(__SSE__) || defined(__x86_64__)
  CDenormalGuard() : m_saved(_mm_getcsr()) {
    if ((m_saved & kFlushBits) != kFlushBits) _mm_setcsr(m_saved | kFlushBits);
  }
  ~CDenormalGuard() {
    _mm_setcsr(m_saved);
  }
#else
  CDenormalGuard() : m_saved(0) {}
#endif
  CDenormalGuard(const CDenormalGuard&) = delete;
  CDenormalGuard& operator=(const CDenormalGuard&) = delete;

private:
  uint32_t m_saved;
};

// Activation, deactivation and render exclude one another. Activation waits for a render
// call to end; a render call never waits (tryEnter) and renders silence instead.
class CRenderSection {
public:
  explicit CRenderSection(pthread_mutex_t* mutex) : m_mutex(mutex) {
    pthread_mutex_lock(m_mutex);
    m_held = true;
  }
  CRenderSection(pthread_mutex_t* mutex, bool tryOnly) : m_mutex(mutex) {
    m_held = tryOnly ? pthread_mutex_trylock(m_mutex) == 0 : pthread_mutex_lock(m_mutex) == 0;
  }
  ~CRenderSection() {
    if (m_held) pthread_mutex_unlock(m_mutex);
  }
  CRenderSection(const CRenderSection&) = delete;
  CRenderSection& operator=(const CRenderSection&) = delete;
  bool held() const { return m_held; }

private:
  pthread_mutex_t* m_mutex;
  bool m_held = false;
};

}  // namespace zun
