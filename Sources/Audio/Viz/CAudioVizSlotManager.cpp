#include "CAudioVizSlotManager.h"

#include "CError.h"
#include "CProcessSlot.h"
#include "CStream.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Audio/CAudioVizSlotManager";

// The creation lock and the process-wide manager, made by the component's start-up (or
// else on first use) with no manager yet; at unload the manager goes with its slots
// (last first), then the lock.
struct CSharedManager {
  CAudioVizMutex creationLock;
  CAudioVizSlotManager* manager = nullptr;
  ~CSharedManager() { poolDelete(manager); }
};

CProcessSlot<CSharedManager> s_shared;

CSharedManager& sharedManager() {
  return s_shared.get();
}

CAudioVizMutex& creationLock() {
  return sharedManager().creationLock;
}

// Frees the nodes of a list after their records were released.
void freeList(CAudioVizSlotManager::CRecordList& list) {
  for (CAudioVizSlotManager::CRecordNode* node = list.head; node;) {
    CAudioVizSlotManager::CRecordNode* next = node->next;
    poolDelete(node);
    node = next;
  }
  list.head = list.tail = nullptr;
}

}  // namespace

// --- Slot ------------------------------------------------------------------------------------

CAudioVizSlotManager::CSlot::~CSlot() {
  releaseRecords(m_records, m_recordLock);
  poolDelete(m_pendingConsumers);
  poolDelete(m_consumers);
}

void CAudioVizSlotManager::CSlot::releaseNode(CRecordNode* node) {
  CAudioVizData::releaseRef(node->record);
  poolDelete(node);
}

void CAudioVizSlotManager::CSlot::put(const CString& name, CAudioVizData* record,
                                      uint32_t expectedReaders, double time) {
  auto* node = poolNew<CRecordNode>();
  node->time = time;
  node->record = record;
  node->expectedReaders = expectedReaders;
  CAudioVizMutexGuard guard(m_recordLock);
  if (!m_records) m_records = poolNew<CRecordMap>();
  CRecordList& list = m_records->findOrInsert(name)->value;
  node->prev = list.tail;
  if (list.tail)
    list.tail->next = node;
  else
    list.head = node;
  list.tail = node;
}

void CAudioVizSlotManager::CSlot::expire(double now) {
  CAudioVizMutexGuard guard(m_recordLock);
  if (!m_records) return;
  const double limit = now - kRecordLifetime;
  for (auto& entry : *m_records) {
    CRecordList& list = entry.value;
    while (list.head && list.head->time < limit) {
      CRecordNode* node = list.head;
      list.head = node->next;
      if (list.head)
        list.head->prev = nullptr;
      else
        list.tail = nullptr;
      releaseNode(node);
    }
  }
}

void CAudioVizSlotManager::CSlot::releaseRecords(CRecordMap* records, CAudioVizMutex& lock) {
  if (!records) return;
  for (auto& entry : *records) {
    for (CRecordNode* node = entry.value.head; node; node = node->next) {
      CAudioVizMutexGuard guard(lock);
      CAudioVizData::releaseRef(node->record);
      node->record = nullptr;
    }
    freeList(entry.value);
  }
  poolDelete(records);
}

CAudioVizSlotManager::CRecordMap* CAudioVizSlotManager::CSlot::takeRecords() {
  CAudioVizMutexGuard guard(m_recordLock);
  CRecordMap* taken = m_records;
  m_records = nullptr;
  return taken;
}

void CAudioVizSlotManager::CSlot::removeRecords(const CString& name) {
  CRecordList list;
  {
    CAudioVizMutexGuard guard(m_recordLock);
    if (!m_records) return;
    auto* node = m_records->find(name);
    if (!node) return;
    list = node->value;
    m_records->removeNode(node);
  }
  for (CRecordNode* node = list.head; node; node = node->next) {
    CAudioVizMutexGuard guard(m_recordLock);
    CAudioVizData::releaseRef(node->record);
    node->record = nullptr;
  }
  freeList(list);
}

void CAudioVizSlotManager::CSlot::readRecords(const CString& name, uint32_t readerId,
                                              CArray<CAudioVizData*>& out) {
  CRecordNode* done = nullptr;  // nodes every expected reader has taken
  {
    CAudioVizMutexGuard guard(m_recordLock);
    if (!m_records) return;
    auto* entry = m_records->find(name);
    if (!entry) return;
    CRecordList& list = entry->value;
    for (CRecordNode* node = list.tail; node;) {
      CRecordNode* older = node->prev;
      bool seen = false;
      for (uint32_t id : node->readersDone) seen = seen || id == readerId;
      if (seen) break;  // older nodes were taken by this reader already
      ++node->record->refCount;
      out.add(node->record);
      if (uint64_t(node->readersDone.count()) + 1 >= node->expectedReaders) {
        if (node->prev)
          node->prev->next = node->next;
        else
          list.head = node->next;
        if (node->next)
          node->next->prev = node->prev;
        else
          list.tail = node->prev;
        node->next = done;
        done = node;
      } else {
        node->readersDone.add(readerId);
      }
      node = older;
    }
  }
  while (done) {
    CRecordNode* next = done->next;
    CAudioVizMutexGuard guard(m_recordLock);
    releaseNode(done);
    done = next;
  }
}

void CAudioVizSlotManager::CSlot::giveBack(CAudioVizData* record) {
  CAudioVizMutexGuard guard(m_recordLock);
  CAudioVizData::releaseRef(record);
}

int32_t CAudioVizSlotManager::CSlot::recordCount(const CString& name) {
  CAudioVizMutexGuard guard(m_recordLock);
  if (!m_records) return 0;
  auto* entry = m_records->find(name);
  int32_t n = 0;
  for (CRecordNode* node = entry ? entry->value.head : nullptr; node; node = node->next) ++n;
  return n;
}

uint32_t CAudioVizSlotManager::CSlot::owner() {
  CAudioVizMutexGuard guard(m_recordLock);
  return m_owner;
}

void CAudioVizSlotManager::CSlot::changeConsumer(const CString& name, int32_t change) {
  CAudioVizMutexGuard guard(m_consumerLock);
  if (!m_pendingConsumers) m_pendingConsumers = poolNew<CCountMap>();
  bool inserted = false;
  auto* node = m_pendingConsumers->findOrInsert(name, &inserted);
  node->value += change;
  if (node->value == 0) m_pendingConsumers->removeNode(node);
}

CAudioVizSlotManager::CCountMap* CAudioVizSlotManager::CSlot::takePendingConsumers() {
  CAudioVizMutexGuard guard(m_consumerLock);
  CCountMap* taken = m_pendingConsumers;
  m_pendingConsumers = nullptr;
  if (taken && taken->isEmpty()) {
    poolDelete(taken);  // changes that cancelled out
    taken = nullptr;
  }
  return taken;
}

void CAudioVizSlotManager::CSlot::applyConsumers(const CCountMap& changes) {
  for (const auto& change : changes) {
    if (!m_consumers) m_consumers = poolNew<CCountMap>();
    auto* node = m_consumers->findOrInsert(change.key);
    node->value += change.value;
    if (node->value == 0) m_consumers->removeNode(node);
  }
}

// --- Manager ---------------------------------------------------------------------------------

void CAudioVizSlotManager::makeShared() {
  s_shared.make();
}

void CAudioVizSlotManager::releaseShared() {
  s_shared.release();
}

bool CAudioVizSlotManager::isSharedMade() {
  return s_shared.isMade();
}

CAudioVizSlotManager* CAudioVizSlotManager::acquireShared(uint32_t& instanceId) {
  CSharedManager& holder = sharedManager();
  CAudioVizMutexGuard guard(holder.creationLock);
  if (!holder.manager) holder.manager = poolNew<CAudioVizSlotManager>();
  instanceId = holder.manager->newInstanceId();
  return holder.manager;
}

uint32_t CAudioVizSlotManager::newInstanceId() {
  CAudioVizMutexGuard guard(creationLock());
  return ++m_instanceCounter;
}

CAudioVizSlotManager::CSlot* CAudioVizSlotManager::claimSlot(int32_t n, uint32_t instanceId) {
  CSlot* s = slot(n);
  if (!s) return nullptr;
  CAudioVizMutexGuard guard(s->m_recordLock);
  if (s->m_owner != kNoOwner) return nullptr;
  s->m_owner = instanceId;
  return s;
}

void CAudioVizSlotManager::releaseSlot(int32_t n, uint32_t instanceId) {
  CSlot* s = slot(n);
  if (!s) return;
  CRecordMap* taken = nullptr;
  {
    CAudioVizMutexGuard guard(s->m_recordLock);
    if (s->m_owner != instanceId) return;
    s->m_owner = kNoOwner;
    taken = s->m_records;
    s->m_records = nullptr;
  }
  CSlot::releaseRecords(taken, s->m_recordLock);
  CAudioVizMutexGuard guard(m_managerLock);
  CPtrList<CNameEntry>& names = s->m_names;
  for (int32_t i = 0; i < names.count(); ++i) {
    if (names[i]->instanceId != instanceId) continue;
    poolDelete(names[i]);
    names.removeAt(i);
    if (names.isEmpty() || i == 0) ++m_generation;
    break;
  }
}

void CAudioVizSlotManager::addConsumer(int32_t n, const CString& name) {
  if (CSlot* s = slot(n)) s->changeConsumer(name, +1);
}

void CAudioVizSlotManager::removeConsumer(int32_t n, const CString& name) {
  if (CSlot* s = slot(n)) s->changeConsumer(name, -1);
}

void CAudioVizSlotManager::setSlotNames(const CMap<int32_t, CString>& names, uint32_t id) {
  CAudioVizMutexGuard guard(m_managerLock);
  bool changed = false;
  for (int32_t n = 0; n < kSlotCount; ++n) {
    CPtrList<CNameEntry>& list = m_slots[n].m_names;
    if (names.find(n)) continue;
    for (int32_t i = 0; i < list.count(); ++i) {
      if (list[i]->instanceId != id) continue;
      poolDelete(list[i]);
      list.removeAt(i);
      changed = changed || list.isEmpty() || i == 0;
      break;
    }
  }
  for (const auto& entry : names) {
    if (!isSlotNumber(entry.key)) continue;
    CPtrList<CNameEntry>& list = m_slots[entry.key].m_names;
    int32_t found = -1;
    for (int32_t i = 0; i < list.count() && found < 0; ++i)
      if (list[i]->instanceId == id) found = i;
    if (found >= 0) {
      if (list[found]->text != entry.value) {
        list[found]->text = entry.value;
        changed = changed || found == 0;
      }
    } else {
      changed = changed || list.isEmpty();
      list.add(poolNew<CNameEntry>(CNameEntry{id, entry.value}));
    }
  }
  if (changed) ++m_generation;
}

CError* CAudioVizSlotManager::writeSlotNames(COutputStream& out) {
  CAudioVizMutexGuard guard(m_managerLock);
  uint32_t count = 0;
  for (const CSlot& s : m_slots) count += s.m_names.isEmpty() ? 0 : 1;
  CError* e = out.write(&count, 4);
  for (uint32_t n = 0; n < uint32_t(kSlotCount) && !e; ++n) {
    const CPtrList<CNameEntry>& list = m_slots[n].m_names;
    if (list.isEmpty()) continue;
    e = out.write(&n, 4);
    if (!e) e = out.writeString(list[0]->text);
  }
  return e ? CError::make(e, CString(kPath), __LINE__, CString(), CString()) : nullptr;
}

uint32_t CAudioVizSlotManager::generation() {
  CAudioVizMutexGuard guard(m_managerLock);
  return m_generation;
}

}  // namespace zun
