#pragma once

// Scoped helpers of the registry layer: a mutex held for a scope, and a batch that
// holds the collector's host notifications back until the scope ends.

#include <pthread.h>

#include "CAudioParamCollector.h"

namespace zun {

class CRegistryMutex {
public:
  explicit CRegistryMutex(pthread_mutex_t& m) : m_m(m) { pthread_mutex_lock(&m_m); }
  ~CRegistryMutex() { pthread_mutex_unlock(&m_m); }
  CRegistryMutex(const CRegistryMutex&) = delete;
  CRegistryMutex& operator=(const CRegistryMutex&) = delete;

private:
  pthread_mutex_t& m_m;
};

class CRegistryBatch {
public:
  explicit CRegistryBatch(CAudioParamCollector* c) : m_c(c) { m_c->raiseBatchDepth(); }
  ~CRegistryBatch() { m_c->releaseLock(true); }
  CRegistryBatch(const CRegistryBatch&) = delete;
  CRegistryBatch& operator=(const CRegistryBatch&) = delete;

private:
  CAudioParamCollector* m_c;
};

}  // namespace zun
