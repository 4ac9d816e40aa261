#include "CUpdateNotifier.h"

#include <functional>

#include "CZunMemAllocator.h"

namespace zun {

namespace {

void initRecursive(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

// The live notifiers, by stripe.
struct CNotifierStripes {
  CNotifierStripes() {
    for (pthread_mutex_t& m : mutexes) initRecursive(&m);
  }
  ~CNotifierStripes() {
    for (int i = CUpdateNotifier::kStripeCount - 1; i >= 0; --i) live[i].clear();
    for (int i = CUpdateNotifier::kStripeCount - 1; i >= 0; --i) pthread_mutex_destroy(&mutexes[i]);
  }

  pthread_mutex_t mutexes[CUpdateNotifier::kStripeCount];
  CMap<CUpdateNotifier*, uint32_t> live[CUpdateNotifier::kStripeCount];
};

// Made on first use, so notifiers made before the start-up code find it too.
CNotifierStripes*& stripesSlot() {
  static CNotifierStripes* stripes = poolNew<CNotifierStripes>();
  return stripes;
}

// Holds the stripe mutex of an address for a scope.
class CStripeLock {
public:
  explicit CStripeLock(const void* address)
      : m_stripes(stripesSlot()), m_index(CUpdateNotifier::stripeOf(address)) {
    pthread_mutex_lock(&m_stripes->mutexes[m_index]);
  }
  ~CStripeLock() { pthread_mutex_unlock(&m_stripes->mutexes[m_index]); }
  CStripeLock(const CStripeLock&) = delete;
  CStripeLock& operator=(const CStripeLock&) = delete;

  CMap<CUpdateNotifier*, uint32_t>& live() { return m_stripes->live[m_index]; }

private:
  CNotifierStripes* m_stripes;
  int m_index;
};

void mul128(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  hi = static_cast<uint64_t>(p >> 64);
  lo = static_cast<uint64_t>(p);
}

}  // namespace

int CUpdateNotifier::stripeOf(const void* address) {
  const uint64_t a = reinterpret_cast<uintptr_t>(address) ^ 0x01D2EE0AE40A48DCull;
  uint64_t hi1, lo1, hi2, lo2;
  mul128(a, 0x4EF2E8526FEA8BC8ull, hi1, lo1);
  const uint64_t c = hi1 + 0x4EF2E8526FEA8BC9ull;
  const uint64_t b = lo1 ^ c;
  mul128(b, c, hi2, lo2);
  return static_cast<int>((lo2 ^ (c + hi2)) & 63);
}

bool CUpdateNotifier::isAlive(const void* address) {
  CStripeLock lock(address);
  // The set is keyed by address only; the address is never dereferenced.
  return lock.live().find(static_cast<CUpdateNotifier*>(const_cast<void*>(address))) != nullptr;
}

void CUpdateNotifier::startup() {
  // Made again after an unload released it.
  if (!stripesSlot()) stripesSlot() = poolNew<CNotifierStripes>();
}

void CUpdateNotifier::teardown() {
  CNotifierStripes*& stripes = stripesSlot();
  poolDelete(stripes);
  stripes = nullptr;
}

CUpdateNotifier::CUpdateNotifier() {
  initRecursive(&m_mutex);
  CStripeLock lock(this);
  lock.live().findOrInsert(this);
}

CUpdateNotifier::~CUpdateNotifier() {
  // The stripe stays locked until every listener has been let go: a listener destroyed
  // on another thread meanwhile waits for it, and so is still there when its notifier
  // field is cleared here. Once this notifier has left the live set, no listener takes
  // its mutex any more. The lock order is the listeners' own (stripe, then notifier);
  // listener mutexes are not taken here, the field is cleared atomically instead.
  CStripeLock lock(this);
  lock.live().remove(this);
  pthread_mutex_lock(&m_mutex);
  for (auto& key : m_keys) {
    for (auto& entry : key.value) {
      // Only a listener still pointing here is cleared: one that has moved on to
      // another notifier keeps that one.
      CUpdateNotifier* expected = this;
      entry.key->m_notifier.compare_exchange_strong(expected, nullptr);
    }
  }
  m_keys.clear();
  pthread_mutex_unlock(&m_mutex);
  pthread_mutex_destroy(&m_mutex);
}

int64_t CUpdateNotifier::getUpdateKey(const void* argument) {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(argument));
}

void CUpdateNotifier::notify(const void* updateData) {
  const int64_t key = updateData ? static_cast<const CUpdateData*>(updateData)->key : 0;
  pthread_mutex_lock(&m_mutex);
  // Each step looks the key's set up again and takes the first listener above the one
  // just called, so a listener may detach itself or others from inside onUpdate without
  // leaving this walk on a removed entry.
  CUpdateListener* previous = nullptr;
  for (;;) {
    auto* keyNode = m_keys.find(key);
    if (!keyNode) break;
    CListenerSet::CNode* next = nullptr;
    std::less<CUpdateListener*> less;
    for (auto* node = keyNode->value.root(); node;) {
      if (!previous || less(previous, node->key)) {
        next = node;
        node = node->leftNode();
      } else {
        node = node->rightNode();
      }
    }
    if (!next) break;
    previous = next->key;
    previous->onUpdate(updateData);
  }
  pthread_mutex_unlock(&m_mutex);
}

void CUpdateNotifier::addListener(CUpdateListener* listener, int64_t key) {
  pthread_mutex_lock(&m_mutex);
  m_keys.findOrInsert(key)->value.findOrInsert(listener)->value = 0;
  pthread_mutex_unlock(&m_mutex);
}

void CUpdateNotifier::removeListener(CUpdateListener* listener, int64_t key) {
  pthread_mutex_lock(&m_mutex);
  if (auto* keyNode = m_keys.find(key)) {
    if (keyNode->value.remove(listener) && keyNode->value.isEmpty()) m_keys.remove(key);
  }
  pthread_mutex_unlock(&m_mutex);
}

int32_t CUpdateNotifier::listenerCount(int64_t key) {
  pthread_mutex_lock(&m_mutex);
  auto* keyNode = m_keys.find(key);
  const int32_t n = keyNode ? keyNode->value.count() : 0;
  pthread_mutex_unlock(&m_mutex);
  return n;
}

CUpdateListener::CUpdateListener() {
  initRecursive(&m_mutex);
}

CUpdateListener::~CUpdateListener() {
  pthread_mutex_lock(&m_mutex);
  leaveNotifier();
  pthread_mutex_unlock(&m_mutex);
  pthread_mutex_destroy(&m_mutex);
}

void CUpdateListener::leaveNotifier() {
  CUpdateNotifier* notifier = m_notifier.load();
  if (!notifier) return;
  CStripeLock lock(notifier);
  if (lock.live().find(notifier)) notifier->removeListener(this, m_key);
}

void CUpdateListener::attach(CUpdateNotifier* notifier, const void* argument) {
  pthread_mutex_lock(&m_mutex);
  leaveNotifier();
  m_notifier.store(notifier);
  if (notifier) {
    CStripeLock lock(notifier);
    if (lock.live().find(notifier)) {
      m_key = notifier->getUpdateKey(argument);
      notifier->addListener(this, m_key);
    }
  }
  pthread_mutex_unlock(&m_mutex);
}

void CUpdateListener::clearNotifier() {
  pthread_mutex_lock(&m_mutex);
  m_notifier.store(nullptr);
  pthread_mutex_unlock(&m_mutex);
}

CUpdateNotifier* CUpdateListener::notifier() {
  return m_notifier.load();
}

int64_t CUpdateListener::key() {
  pthread_mutex_lock(&m_mutex);
  const int64_t k = m_key;
  pthread_mutex_unlock(&m_mutex);
  return k;
}

}  // namespace zun
