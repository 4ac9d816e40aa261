#include "CWorkerThreadPool.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {

const char* const kSourcePath = "Sources/Core/CWorkerThreadPool";

struct CIdleThreads {
  CIdleThreads() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~CIdleThreads() { pthread_mutex_destroy(&mutex); }

  pthread_mutex_t mutex;
  CPersistentThread* head = nullptr;
};

// Made on first use, so a pool works before the start-up code has run.
CIdleThreads*& idleSlot() {
  static CIdleThreads* idle = poolNew<CIdleThreads>();
  return idle;
}

void spinLockPool(os_unfair_lock* lock) {
  while (!os_unfair_lock_trylock(lock)) {
  }
}

}  // namespace

CWorkerThread::~CWorkerThread() {
  CError::free(m_error);
}

CPersistentThread::CPersistentThread() : CPersistentThreadBase(CString("worker-thread")) {}

CPersistentThread::~CPersistentThread() {
  // The list is deleted iteratively, so a long idle list cannot exhaust the stack.
  CPersistentThread* next = m_nextIdle;
  m_nextIdle = nullptr;
  while (next) {
    CPersistentThread* after = next->m_nextIdle;
    next->m_nextIdle = nullptr;
    poolDelete(next);
    next = after;
  }
  poolDelete(m_job);
  m_job = nullptr;
  // The body must end before the members it reads go away.
  stop();
}

CError* CPersistentThread::run() {
  while (waitSignal()) {
    CWorkerThread* job = m_job;
    job->m_error = job->run();
    spinLockPool(m_poolLock);
    m_busy = 0;
    if (*m_poolWaiting) {
      *m_poolWaiting = 0;
      pthread_mutex_lock(m_poolWaitMutex);
      *m_poolSignalled = 1;
      pthread_cond_signal(m_poolWaitCondition);
      pthread_mutex_unlock(m_poolWaitMutex);
    }
    os_unfair_lock_unlock(m_poolLock);
  }
  return nullptr;
}

void CPersistentThread::startJob() {
  spinLockPool(m_poolLock);
  m_busy = 1;
  os_unfair_lock_unlock(m_poolLock);
  signal();
}

CWorkerThreadPool::CWorkerThreadPool() {
  pthread_mutex_init(&m_waitMutex, nullptr);
  pthread_cond_init(&m_waitCondition, nullptr);
}

CWorkerThreadPool::~CWorkerThreadPool() {
  clear();
  pthread_mutex_destroy(&m_waitMutex);
  pthread_cond_destroy(&m_waitCondition);
}

CError* CWorkerThreadPool::addJob(CWorkerThread* job) {
  CIdleThreads* idle = idleSlot();
  CPersistentThread* thread;
  pthread_mutex_lock(&idle->mutex);
  if (!idle->head) {
    thread = poolNew<CPersistentThread>();
    if (CError* err = thread->runThread(false)) {
      pthread_mutex_unlock(&idle->mutex);
      // Never started, so deleting it joins nothing; the job stays with the caller.
      poolDelete(thread);
      return CError::make(err, kSourcePath, __LINE__, CString::empty(), CString::empty());
    }
  } else {
    thread = idle->head;
    idle->head = thread->m_nextIdle;
    thread->m_nextIdle = nullptr;
  }
  pthread_mutex_unlock(&idle->mutex);

  job->m_thread = thread;
  thread->m_poolLock = &m_lock;
  poolDelete(thread->m_job);
  thread->m_job = job;
  thread->m_poolWaitMutex = &m_waitMutex;
  thread->m_poolWaitCondition = &m_waitCondition;
  thread->m_poolSignalled = &m_signalled;
  thread->m_poolWaiting = &m_waiting;
  m_workers.add(thread);
  return nullptr;
}

CError* CWorkerThreadPool::waitAll(bool returnError) {
  for (;;) {
    spinLockPool(&m_lock);
    bool running = false;
    for (CPersistentThread* worker : m_workers) {
      if (worker->m_busy) {
        running = true;
        continue;
      }
      CWorkerThread* job = worker->m_job;
      if (!job || !job->m_error) continue;
      CError* err = job->m_error;
      job->m_error = nullptr;
      if (returnError) {
        os_unfair_lock_unlock(&m_lock);
        return CError::make(err, kSourcePath, __LINE__, CString::empty(), CString::empty());
      }
      CError::log(err);
      CError::free(err);
    }
    if (!running) {
      m_waiting = 0;
      os_unfair_lock_unlock(&m_lock);
      return nullptr;
    }
    m_waiting = 1;
    os_unfair_lock_unlock(&m_lock);
    pthread_mutex_lock(&m_waitMutex);
    while (!m_signalled) pthread_cond_wait(&m_waitCondition, &m_waitMutex);
    m_signalled = 0;
    pthread_mutex_unlock(&m_waitMutex);
  }
}

void CWorkerThreadPool::clear() {
  waitAll(false);
  CIdleThreads* idle = idleSlot();
  for (CPersistentThread* worker : m_workers) {
    poolDelete(worker->m_job);
    worker->m_job = nullptr;
    pthread_mutex_lock(&idle->mutex);
    worker->m_nextIdle = idle->head;
    idle->head = worker;
    pthread_mutex_unlock(&idle->mutex);
  }
  m_workers.setCount(0);
}

void CWorkerThreadPool::releaseIdleThreads() {
  CIdleThreads* idle = idleSlot();
  if (!idle) return;
  pthread_mutex_lock(&idle->mutex);
  CPersistentThread* head = idle->head;
  idle->head = nullptr;
  poolDelete(head);
  pthread_mutex_unlock(&idle->mutex);
}

int32_t CWorkerThreadPool::idleThreadCount() {
  CIdleThreads* idle = idleSlot();
  if (!idle) return 0;
  pthread_mutex_lock(&idle->mutex);
  int32_t n = 0;
  for (CPersistentThread* t = idle->head; t; t = t->m_nextIdle) ++n;
  pthread_mutex_unlock(&idle->mutex);
  return n;
}

void CWorkerThreadPool::startup() {
  // Made again after an unload released it.
  if (!idleSlot()) idleSlot() = poolNew<CIdleThreads>();
}

void CWorkerThreadPool::teardown() {
  CIdleThreads*& idle = idleSlot();
  if (!idle) return;
  releaseIdleThreads();
  poolDelete(idle);
  idle = nullptr;
}

}  // namespace zun
