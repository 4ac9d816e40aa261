#pragma once

// Observer pair for data that changes outside the object tree's events. A listener is
// attached to at most one notifier under one key; notify calls every listener of the
// update's key, synchronously, with the notifier's mutex held (recursive, so a listener
// may call back into the notifier on the same thread).
//
// Either side may be destroyed first, from any thread. A process-wide set of live
// notifiers, split into 64 stripes each with its own mutex, tells a listener whether the
// notifier it points to still exists without touching it; a dying notifier detaches all
// its listeners.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "CCheckedObject.h"
#include "CMap.h"

namespace zun {

class CUpdateListener;

// Update data handed to notify: any record whose second 64-bit word is the key. The
// rest is defined by the notifier's class and passed on unchanged.
struct CUpdateData {
  uint64_t head;
  int64_t key;
};

class CUpdateNotifier : public CCheckedObject {
public:
  static constexpr int kStripeCount = 64;

  CUpdateNotifier();
  virtual ~CUpdateNotifier();
  CUpdateNotifier(const CUpdateNotifier&) = delete;
  CUpdateNotifier& operator=(const CUpdateNotifier&) = delete;

  // Key of a listener attached with that argument; by default the argument itself.
  virtual int64_t getUpdateKey(const void* argument);

  // Calls onUpdate of every listener of the key (the second 64-bit word of updateData,
  // 0 for null), in ascending listener address order.
  void notify(const void* updateData);
  // Enters the listener under the key (the listener's own fields are not changed).
  void addListener(CUpdateListener* listener, int64_t key);

  // Stripe of a notifier address (a 128-bit multiply hash of the address, 0..63).
  static int stripeOf(const void* address);
  // Whether a notifier lives at that address; the address is never dereferenced.
  static bool isAlive(const void* address);

  // Creates the stripes (start-up; later calls do nothing) and destroys them (unload).
  static void startup();
  static void teardown();

  // Listeners of a key, for inspection (locks the notifier).
  int32_t listenerCount(int64_t key);

private:
  friend class CUpdateListener;
  using CListenerSet = CMap<CUpdateListener*, uint32_t>;

  // Removes the listener from the key's set; a set that becomes empty goes.
  void removeListener(CUpdateListener* listener, int64_t key);

  pthread_mutex_t m_mutex;  // recursive
  CMap<int64_t, CListenerSet> m_keys;
};

class CUpdateListener : public CCheckedObject {
public:
  CUpdateListener();
  // Leaves the notifier's key set when the notifier is still alive.
  virtual ~CUpdateListener();
  CUpdateListener(const CUpdateListener&) = delete;
  CUpdateListener& operator=(const CUpdateListener&) = delete;

  virtual void onUpdate(const void* updateData) = 0;

  // A subclass whose onUpdate reads its own members calls detach first in its
  // destructor: this base destructor runs only after those members are gone, and a
  // notify on another thread could reach the listener in between. detach waits until a
  // running notify of the notifier has finished.
  void detach() { attach(nullptr, nullptr); }

  // Detaches from the current notifier, then registers with the new one under the key
  // its getUpdateKey gives for the argument. A null notifier only detaches.
  void attach(CUpdateNotifier* notifier, const void* argument);
  void clearNotifier();

  CUpdateNotifier* notifier();
  int64_t key();

private:
  friend class CUpdateNotifier;

  // Removes this listener from its notifier's key set when that notifier is alive.
  // Called with m_mutex held.
  void leaveNotifier();

  pthread_mutex_t m_mutex;  // recursive; guards m_key and changes of m_notifier
  // Also cleared by a dying notifier, which does not take m_mutex (see its destructor).
  std::atomic<CUpdateNotifier*> m_notifier{nullptr};
  int64_t m_key = 0;
};

}  // namespace zun
