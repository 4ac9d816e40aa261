#include "CAudioBuilder.h"

#include <time.h>

#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioBuilder";
// Free memory of every pool class in use kept ahead after each build: what the render
// thread allocates when it wires a build in (links, modules, units, records) comes from
// it. A multiband algorithm makes some hundred units of one class at once.
constexpr size_t kWarmBytes = 32 * 1024;
constexpr uint32_t kWarmBlocks = 16;
std::atomic<CAudioBuilder*> g_current{nullptr};
// Initial-exec: the render thread asks too, and the first use of a library's dynamic TLS
// on a thread allocates.
__attribute__((tls_model("initial-exec"))) thread_local bool t_building = false;

pthread_mutex_t g_sharedLock = PTHREAD_MUTEX_INITIALIZER;
CAudioBuilder* g_shared = nullptr;
int32_t g_sharedHolders = 0;
}  // namespace

void CAudioBuildJob::abandon(CAudioBuildJob* job) {
  if (!job) return;
  int32_t expected = kPosted;
  if (job->state.compare_exchange_strong(expected, kAbandoned, std::memory_order_acq_rel)) return;
  poolDelete(job);
}

CAudioBuilder::CAudioBuilder() {
  sem_init(&m_wake, 0, 0);
  pthread_mutex_init(&m_idleLock, nullptr);
  pthread_cond_init(&m_idle, nullptr);
}

CAudioBuilder::~CAudioBuilder() {
  stopThread();
  runPending();
  CAudioBuilder* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  pthread_cond_destroy(&m_idle);
  pthread_mutex_destroy(&m_idleLock);
  sem_destroy(&m_wake);
}

CAudioBuilder* CAudioBuilder::current() {
  return g_current.load(std::memory_order_acquire);
}

void CAudioBuilder::setCurrent(CAudioBuilder* builder) {
  g_current.store(builder, std::memory_order_release);
}

void CAudioBuilder::acquireShared() {
  pthread_mutex_lock(&g_sharedLock);
  if (g_sharedHolders++ == 0) {
    g_shared = poolNew<CAudioBuilder>();
    if (CError* e = g_shared->startThread()) {
      // Without its thread the instances build in place, as before.
      CError::log(e);
      CError::free(e);
      poolDelete(g_shared);
      g_shared = nullptr;
    }
    setCurrent(g_shared);
  }
  pthread_mutex_unlock(&g_sharedLock);
}

void CAudioBuilder::releaseShared() {
  pthread_mutex_lock(&g_sharedLock);
  if (g_sharedHolders > 0 && --g_sharedHolders == 0) {
    setCurrent(nullptr);
    poolDelete(g_shared);
    g_shared = nullptr;
  }
  pthread_mutex_unlock(&g_sharedLock);
}

bool CAudioBuilder::building() {
  return t_building;
}

CAudioBuilder* CAudioBuilder::forOwner(const CAudioEnv* env) {
  if (env && (env->offline.load(std::memory_order_relaxed) ||
              env->buildsInPlace.load(std::memory_order_relaxed)))
    return nullptr;
  return current();
}

void CAudioBuilder::post(CAudioBuildJob* job) {
  m_inFlight.fetch_add(1, std::memory_order_acq_rel);
  CAudioBuildJob* head = m_head.load(std::memory_order_relaxed);
  do {
    job->next = head;
  } while (!m_head.compare_exchange_weak(head, job, std::memory_order_release,
                                         std::memory_order_relaxed));
}

int32_t CAudioBuilder::runPending() {
  CAudioBuildJob* list = m_head.exchange(nullptr, std::memory_order_acquire);
  // The stack holds the newest first.
  CAudioBuildJob* ordered = nullptr;
  while (list) {
    CAudioBuildJob* next = list->next;
    list->next = ordered;
    ordered = list;
    list = next;
  }
  int32_t built = 0;
  while (ordered) {
    CAudioBuildJob* job = ordered;
    ordered = job->next;
    job->next = nullptr;
    t_building = true;
    const bool structural = job->isStructural();
    job->build();
    CZunMemAllocator::reserveFree(kWarmBytes, kWarmBlocks);
    t_building = false;
    if (structural) ++built;
    int32_t expected = CAudioBuildJob::kPosted;
    // The owner went while its job was built.
    if (!job->state.compare_exchange_strong(expected, CAudioBuildJob::kDone,
                                            std::memory_order_acq_rel))
      poolDelete(job);
    if (m_inFlight.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      pthread_mutex_lock(&m_idleLock);
      pthread_cond_broadcast(&m_idle);
      pthread_mutex_unlock(&m_idleLock);
    }
  }
  return built;
}

void CAudioBuilder::waitIdle() {
  if (!m_running) {
    runPending();
    return;
  }
  // Posts from the render thread wait for the next look; a waiter needs them now.
  if (busy()) sem_post(&m_wake);
  pthread_mutex_lock(&m_idleLock);
  while (busy()) pthread_cond_wait(&m_idle, &m_idleLock);
  pthread_mutex_unlock(&m_idleLock);
}

void CAudioBuilder::waitSharedIdle() {
  pthread_mutex_lock(&g_sharedLock);
  if (g_shared) g_shared->waitIdle();
  pthread_mutex_unlock(&g_sharedLock);
}

bool CAudioBuilder::waitSharedIdleUntil(const timespec& deadline) {
  pthread_mutex_lock(&g_sharedLock);
  bool idle = true;
  if (CAudioBuilder* b = g_shared) {
    pthread_mutex_lock(&b->m_idleLock);
    while (b->busy())
      if (pthread_cond_clockwait(&b->m_idle, &b->m_idleLock, CLOCK_MONOTONIC, &deadline) != 0) break;
    idle = !b->busy();
    pthread_mutex_unlock(&b->m_idleLock);
  }
  pthread_mutex_unlock(&g_sharedLock);
  return idle;
}

void* CAudioBuilder::threadEntry(void* self) {
  auto* b = static_cast<CAudioBuilder*>(self);
  // Looks without a job in a row; after a second's worth it looks less often.
  constexpr long kQuietLooks = 1000000 / kPollMicros;
  long quiet = 0;
  for (;;) {
    const long wait = quiet >= kQuietLooks ? kIdlePollMicros : kPollMicros;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += wait * 1000;
    if (until.tv_nsec >= 1000000000) {
      until.tv_nsec -= 1000000000;
      ++until.tv_sec;
    }
    // Woken early by a waiter or stopThread; else the time is up: either way, look.
    sem_clockwait(&b->m_wake, CLOCK_MONOTONIC, &until);
    if (b->m_stop.load(std::memory_order_acquire)) break;
    if (b->m_head.load(std::memory_order_relaxed)) {
      quiet = 0;
      b->runPending();
    } else if (quiet < kQuietLooks) {
      ++quiet;
    }
  }
  return nullptr;
}

CError* CAudioBuilder::startThread() {
  if (m_running) return nullptr;
  m_stop.store(false, std::memory_order_release);
  if (pthread_create(&m_thread, nullptr, &threadEntry, this) != 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioBuilder_startThread_Failed Builder thread could "
                                "not be started."));
  m_running = true;
  return nullptr;
}

void CAudioBuilder::stopThread() {
  if (!m_running) return;
  m_stop.store(true, std::memory_order_release);
  sem_post(&m_wake);
  pthread_join(m_thread, nullptr);
  m_running = false;
}

}  // namespace zun
