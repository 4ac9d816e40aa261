#include "FFTSetupCache.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>

#include "CProcessSlot.h"

namespace zun {
namespace {

const char* const kPath = "dsp/FFTSetupCache";

// 64-byte aligned heap block. Set-ups can be given back after the memory pool's teardown
// at unload, so they keep their memory outside the pool.
uint8_t* alignedBlock(uint32_t bytes) {
  void* block = nullptr;
  if (posix_memalign(&block, 64, bytes ? bytes : 64) != 0) return nullptr;
  return static_cast<uint8_t*>(block);
}

struct CSetupCache {
  pthread_mutex_t mutex;
  CFFTSetup* heads[kFFTSetupMaxOrder + 1] = {};

  CSetupCache() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~CSetupCache() {
    pthread_mutex_lock(&mutex);
    for (int order = int(kFFTSetupMaxOrder); order >= 0; --order) {
      clearFFTSetupChain(heads[order]);
      heads[order] = nullptr;
    }
    pthread_mutex_unlock(&mutex);
    pthread_mutex_destroy(&mutex);
  }
};

CProcessSlot<CSetupCache> s_cache;
// Set by the unload, cleared by the start-up: a set-up given back after the unload is
// freed, since nothing would free it from a cache made again.
std::atomic<bool> s_unloaded{false};

CSetupCache& cache() {
  return s_cache.get();
}

class CLock {
public:
  explicit CLock(CSetupCache& c) : m_cache(c) { pthread_mutex_lock(&m_cache.mutex); }
  ~CLock() { pthread_mutex_unlock(&m_cache.mutex); }

private:
  CSetupCache& m_cache;
};

CError* statusError(int line, const char* call, FftStatus status, uint32_t order) {
  CString what(call);
  return CError::make(nullptr, CString(kPath), line, CString(),
                      CString("@zunstr_CFFTSetup_init_FftError FFT set-up of order %1 failed in "
                              "%2 with status %3."),
                      CString::fromInt(int32_t(order)), what, CString::fromInt(status));
}

}  // namespace

CError* CFFTSetup::init(uint32_t newOrder) {
  order = newOrder;
  size = newOrder < 31 ? (1u << newOrder) : 0;
  invSize = size ? 1.0 / double(size) : 0.0;
  next = nullptr;
  spec = nullptr;
  specMemory = workMemory = nullptr;
  uint32_t specBytes = 0, initBytes = 0;
  int32_t workBytes = 0;
  FftStatus status = fftGetSizes(int32_t(newOrder), 8, 1, &specBytes, &initBytes, &workBytes);
  if (status != statusOk) return statusError(__LINE__, "fftGetSizes", status, newOrder);
  specMemory = alignedBlock(specBytes);
  workMemory = alignedBlock(workBytes > 0 ? uint32_t(workBytes) : 0);
  uint8_t* initBuffer = alignedBlock(initBytes);
  if (!specMemory || !workMemory || !initBuffer) {
    std::free(initBuffer);
    destroy();
    return statusError(__LINE__, "allocation", statusNoMemory, newOrder);
  }
  status = fftInitSpec(&spec, int32_t(newOrder), 8, 1, specMemory, initBuffer);
  std::free(initBuffer);
  if (status != statusOk || !spec) {
    destroy();
    return statusError(__LINE__, "fftInitSpec", status, newOrder);
  }
  return nullptr;
}

void CFFTSetup::destroy() {
  std::free(workMemory);
  std::free(specMemory);
  workMemory = specMemory = nullptr;
  spec = nullptr;
}

CFFTSetup* getFFTSetup(uint32_t order, CError** error) {
  if (error) *error = nullptr;
  CSetupCache& c = cache();
  {
    CLock lock(c);
    if (order <= kFFTSetupMaxOrder && c.heads[order]) {
      CFFTSetup* setup = c.heads[order];
      c.heads[order] = setup->next;
      setup->next = nullptr;
      return setup;
    }
  }
  // Building needs no lock: the new set-up belongs to the caller until released.
  CError* failure = nullptr;
  CFFTSetup* setup = nullptr;
  if (order > kFFTSetupMaxOrder) {
    failure = statusError(__LINE__, "getFFTSetup", statusBadOrder, order);
  } else {
    setup = new CFFTSetup;
    failure = setup->init(order);
    if (failure) {
      delete setup;
      setup = nullptr;
    }
  }
  if (failure) {
    if (error)
      *error = failure;
    else
      CError::free(failure);
  }
  return setup;
}

void releaseFFTSetup(CFFTSetup* setup) {
  if (!setup) return;
  if (s_unloaded.load(std::memory_order_acquire) || setup->order > kFFTSetupMaxOrder) {
    setup->destroy();
    delete setup;
    return;
  }
  CSetupCache& c = cache();
  CLock lock(c);
  setup->next = c.heads[setup->order];
  c.heads[setup->order] = setup;
}

void clearFFTSetupChain(CFFTSetup* setup) {
  while (setup) {
    CFFTSetup* next = setup->next;
    setup->destroy();
    delete setup;
    setup = next;
  }
}

void makeFFTSetupCache() {
  s_unloaded.store(false, std::memory_order_release);
  s_cache.make();
}

void releaseFFTSetupCache() {
  s_unloaded.store(true, std::memory_order_release);
  s_cache.release();
}

bool hasFFTSetupCache() {
  return s_cache.isMade();
}

int32_t fftSetupCacheCount(uint32_t order) {
  if (order > kFFTSetupMaxOrder) return 0;
  CSetupCache& c = cache();
  CLock lock(c);
  int32_t n = 0;
  for (CFFTSetup* s = c.heads[order]; s; s = s->next) ++n;
  return n;
}

}  // namespace zun
