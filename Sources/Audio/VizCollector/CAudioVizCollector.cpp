#include "CAudioVizCollector.h"

#include "CAudioBuilder.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CError.h"
#include "CStream.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Audio/CAudioVizCollector";

#define VIZ_PASS(e, context) \
  ::zun::CError::make((e), ::zun::CString(kPath), __LINE__, (context), ::zun::CString())

// A grave accent separates the pieces of a published slot name, so none may stand in a
// piece itself.
CString escapeNamePiece(const CString& text) {
  CString out = text;
  out.replaceAll("`", "'");
  return out;
}

CString textOf(CAudioParam* param, int32_t group, int32_t element) {
  if (!param) return CString();
  CAudioParamLock lock(param, nullptr);
  return param->getString(group, element);
}

int32_t roundedValue(CAudioParam* param, int32_t group, CAudioParamLock* outer) {
  if (!param) return 0;
  CAudioParamLock lock(param, outer);
  return paramRound32(param->getValue(group, 0));
}

}  // namespace

// --- Queues ------------------------------------------------------------------------------------

CAudioVizData* CAudioVizCollector::CRecordQueue::push(CAudioVizData* record) {
  if (count == ring.count()) {
    const int32_t next =
        count < 8 ? 16 : (count * 2 < kMaxQueuedRecords ? count * 2 : kMaxQueuedRecords);
    // Full, or a queue made where records arrive (the render thread) that would grow past
    // what a pool class holds (a system allocation; prepareQueue grows queues whole, ahead):
    // the newest record takes the place of the oldest.
    if (count == kMaxQueuedRecords ||
        size_t(next) * sizeof(CAudioVizData*) > CZunMemAllocator::kMaxClassSize) {
      CAudioVizData* oldest = ring[start];
      ring[start] = record;
      start = (start + 1) % count;
      return oldest;
    }
    growTo(next);
  }
  ring[(start + count) % ring.count()] = record;
  ++count;
  return nullptr;
}

void CAudioVizCollector::CRecordQueue::growTo(int32_t capacity) {
  if (capacity <= ring.count()) return;
  CArray<CAudioVizData*> grown;
  grown.setCount(capacity);
  for (int32_t i = 0; i < count; ++i) grown[i] = at(i);
  ring.setCount(capacity);
  for (int32_t i = 0; i < count; ++i) ring[i] = grown[i];
  start = 0;
}

void CAudioVizCollector::prepareQueue(CQueueMap*& queues, CSource* source) {
  if (!queues) queues = poolNew<CQueueMap>();
  bool inserted = false;
  auto* node = queues->findOrInsert(source, &inserted);
  if (inserted) node->value = poolNew<CRecordQueue>();
  node->value->growTo(kMaxQueuedRecords);
}

void CAudioVizCollector::deleteQueues(CQueueMap* queues) {
  if (!queues) return;
  for (auto& entry : *queues) {
    CRecordQueue* queue = entry.value;
    for (int32_t i = 0; i < queue->count; ++i) poolDelete(queue->at(i));
    poolDelete(queue);
  }
  poolDelete(queues);
}

// --- Listeners of the name parameters ------------------------------------------------------------

void CAudioVizCollector::CExportSlotParamListener::onUpdate(const void*) {
  if (CAudioEnv* env = m_owner->m_env) {
    CSpinLockGuard guard(env->spinLock);
    m_owner->m_slotNamesChanged = true;
  }
  m_owner->publishSlotNames();
}

void CAudioVizCollector::CNameParamListener::onUpdate(const void*) {
  m_owner->publishSlotNames();
}

// --- Life --------------------------------------------------------------------------------------

CObject* CAudioVizCollector::create() {
  return poolNew<CAudioVizCollector>();
}

// The builder's side of the enable hand-over. The owner is cleared when the collector
// goes; a build that starts later does nothing.
struct CAudioVizCollector::CEnableJob : CAudioBuildJob {
  std::atomic<CAudioVizCollector*> owner{nullptr};
  void build() override {
    if (CAudioVizCollector* c = owner.load(std::memory_order_acquire)) c->applyRequestedEnables();
  }
};

CAudioVizCollector::CAudioVizCollector() {
  for (int32_t& n : m_exportSlotNumbers) n = -1;
  // Meters make their records on the render thread from free pool blocks only: their class
  // is in use from here on, so the top-ups keep blocks of it ahead.
  CZunMemAllocator::free(CZunMemAllocator::alloc(sizeof(CAudioVizDataMeter)));
}

CAudioVizCollector::~CAudioVizCollector() {
  dropEnableJob();
  deleteHeldRecords();
  deleteListeners();
  deleteQueues(m_queues);
  deleteQueues(m_spareQueues);
  poolDelete(m_pendingLocal);
  poolDelete(m_pendingSlotListeners);
}

void CAudioVizCollector::dropEnableJob() {
  if (!m_enableJob) return;
  m_enableJob->owner.store(nullptr, std::memory_order_release);
  // A build already running ends while the parameters it sets still exist.
  if (m_enableJob->state.load(std::memory_order_acquire) == CAudioBuildJob::kPosted)
    CAudioBuilder::waitSharedIdle();
  CAudioBuildJob::abandon(m_enableJob);
  m_enableJob = nullptr;
}

void CAudioVizCollector::deleteListeners() {
  for (int32_t i = 4; i >= 0; --i) {
    poolDelete(m_nameListeners[i]);
    m_nameListeners[i] = nullptr;
  }
  poolDelete(m_exportSlotListener);
  m_exportSlotListener = nullptr;
}

CError* CAudioVizCollector::init() {
  if (CError* e = CObject::init()) return VIZ_PASS(e, getFullName());
  CObject* shared = CObject::sharedObject();
  CObject* def = shared ? shared->findObject(CString("audio.param-enable-viz")) : nullptr;
  m_enableDef = dynamic_cast<CAudioParamDef*>(def);
  if (!m_enableDef)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioVizCollector_init_NoEnableDef Parameter definition "
                                "'%1' not found."),
                        CString("shared::audio.param-enable-viz"));
  if (CError* e = findObjectByAttr<CAudioEnv>(&m_env, CString("env"), true))
    return VIZ_PASS(e, getFullName());
  if (CError* e = findObjectByAttr<CAudioParamCollector>(&m_paramCollector,
                                                         CString("param-collector"), true))
    return VIZ_PASS(e, getFullName());
  if (!m_enableJob) {
    m_enableJob = poolNew<CEnableJob>();
    m_enableJob->owner.store(this, std::memory_order_release);
  }

  const CString slotParam = getAttrString("export-slot-param");
  if (slotParam.isEmpty()) return nullptr;
  m_slotManager = CAudioVizSlotManager::acquireShared(m_instanceId);
  m_namesGeneration = 0xFFFFFFFFu;

  m_exportSlotParam = m_paramCollector->acquireParam(slotParam);
  m_groupNamesParam =
      m_paramCollector->acquireParam(CString("plugin.modMain.io-params.group-names"));
  m_instanceNameParam = m_paramCollector->acquireParam(CString("plugin.modMain.instance-name"));
  m_trackNameParam = m_paramCollector->acquireParam(CString("plugin.modMain.host-track-name"));
  const CString opt1 = getAttrString("export-opt-param1");
  const CString opt2 = getAttrString("export-opt-param2");
  m_option1Param = opt1.isEmpty() ? nullptr : m_paramCollector->acquireParam(opt1);
  m_option2Param = opt2.isEmpty() ? nullptr : m_paramCollector->acquireParam(opt2);

  deleteListeners();
  m_exportSlotListener = poolNew<CExportSlotParamListener>(this);
  m_exportSlotListener->attach(m_paramCollector, m_exportSlotParam);
  CAudioParam* watched[5] = {m_groupNamesParam, m_instanceNameParam, m_trackNameParam,
                             m_option1Param, m_option2Param};
  for (int32_t i = 0; i < 5; ++i) {
    m_nameListeners[i] = poolNew<CNameParamListener>(this);
    if (watched[i]) m_nameListeners[i]->attach(m_paramCollector, watched[i]);
  }
  publishSlotNames();
  return nullptr;
}

void CAudioVizCollector::deinit() {
  dropEnableJob();
  if (m_exportSlotListener) m_exportSlotListener->detach();
  for (CNameParamListener* listener : m_nameListeners)
    if (listener) listener->detach();
  if (m_slotManager) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
      if (!m_exportSlots[g]) continue;
      m_slotManager->releaseSlot(m_exportSlotNumbers[g], m_instanceId);
      m_exportSlots[g] = nullptr;
      --m_slotsHeld;
    }
    // A name published for a slot never claimed would otherwise outlive the instance.
    m_slotManager->setSlotNames(CMap<int32_t, CString>(), m_instanceId);
  }
  CObject::deinit();
}

// --- Slot names
// ------------------------------------------------------------------------------------

void CAudioVizCollector::readSlotChoice(int32_t (&slots)[kGroupCount]) {
  CAudioParamLock lock(m_exportSlotParam, nullptr);
  for (int32_t g = 0; g < kGroupCount; ++g) {
    const int32_t n = roundedValue(m_exportSlotParam, g, &lock) - 1;
    slots[g] = CAudioVizSlotManager::isSlotNumber(n) ? n : -1;
  }
}

void CAudioVizCollector::publishSlotNames() {
  if (!m_slotManager) return;
  int32_t slots[kGroupCount];
  int32_t opt1[kGroupCount];
  int32_t opt2[kGroupCount];
  readSlotChoice(slots);
  for (int32_t g = 0; g < kGroupCount; ++g) {
    opt1[g] = roundedValue(m_option1Param, g, nullptr);
    opt2[g] = roundedValue(m_option2Param, g, nullptr);
  }
  CString name = textOf(m_instanceNameParam, 0, 0);
  if (name.isEmpty()) name = textOf(m_trackNameParam, 0, 0);
  name = escapeNamePiece(name);

  CMap<int32_t, CString> names;
  {
    CAudioParamLock lock(m_groupNamesParam, nullptr);
    for (int32_t g = 0; g < kGroupCount; ++g) {
      if (slots[g] < 0) continue;
      CString text = CString::fromInt(slots[g] + 1);
      text.append(CString(": "));
      text.append(name);
      text.append(CString(" ("));
      text.append(escapeNamePiece(m_groupNamesParam->getString(0, g)));
      text.append(CString(")`opt1="));
      text.append(CString::fromInt(opt1[g]));
      text.append(CString("`opt2="));
      text.append(CString::fromInt(opt2[g]));
      names.findOrInsert(slots[g])->value = text;
    }
  }
  m_slotManager->setSlotNames(names, m_instanceId);
}

CError* CAudioVizCollector::writeExportSlotNames(COutputStream& out) {
  CError* e = nullptr;
  if (!m_slotManager) {
    const uint32_t zero = 0;
    e = out.write(&zero, 4);
  } else {
    e = m_slotManager->writeSlotNames(out);
  }
  return e ? VIZ_PASS(e, getFullName()) : nullptr;
}

// --- Sources and listeners ----------------------------------------------------------------------

CAudioVizCollector::CSource* CAudioVizCollector::acquireSource(const CString& name) {
  CSpinLockGuard guard(m_sourceLock);
  bool inserted = false;
  auto* node = m_sources.findOrInsert(name, &inserted);
  if (inserted) {
    node->value.collector = this;
    node->value.name = &node->key;
  }
  return &node->value;
}

void CAudioVizCollector::changeLocal(CSource* source, int32_t change) {
  if (!source || !m_env) return;
  CSpinLockGuard guard(m_env->spinLock);
  if (!m_pendingLocal) m_pendingLocal = poolNew<CLocalChangeList>();
  for (CLocalChange& entry : *m_pendingLocal) {
    if (entry.source == source) {
      entry.change += change;
      return;
    }
  }
  m_pendingLocal->add(CLocalChange{source, change});
}

void CAudioVizCollector::addLocalListener(CSource* source) {
  if (source) {
    CSpinLockGuard guard(m_queueLock);
    prepareQueue(m_queues, source);
    if (m_spareQueues) prepareQueue(m_spareQueues, source);
  }
  changeLocal(source, +1);
}

void CAudioVizCollector::removeLocalListener(CSource* source) {
  changeLocal(source, -1);
}

void CAudioVizCollector::changeSlotListener(uint32_t slot, const CString& name, int32_t change) {
  if (!CAudioVizSlotManager::isSlotNumber(slot)) return;
  if (m_slotManager) {
    if (change > 0)
      m_slotManager->addConsumer(int32_t(slot), name);
    else
      m_slotManager->removeConsumer(int32_t(slot), name);
  }
  CSpinLockGuard guard(m_slotListenerLock);
  if (!m_pendingSlotListeners) m_pendingSlotListeners = poolNew<CSlotCounts>();
  CArray<CSlotCount>& list = m_pendingSlotListeners->findOrInsert(name)->value;
  for (CSlotCount& entry : list) {
    if (entry.slot == slot) {
      entry.count += change;
      return;
    }
  }
  list.add(CSlotCount{slot, change});
}

void CAudioVizCollector::addSlotListener(uint32_t slot, const CString& name) {
  changeSlotListener(slot, name, +1);
}

void CAudioVizCollector::removeSlotListener(uint32_t slot, const CString& name) {
  changeSlotListener(slot, name, -1);
}

void CAudioVizCollector::changeListenerCount(CSource* source, int32_t change, int32_t group) {
  const int32_t old = source->listeners;
  const bool activated = change > 0 && old == 0;
  const bool deactivated = change != 0 && old == -change;
  source->listeners += change;
  if (group >= 0 && group < kGroupCount) {
    source->slotListeners += change;
    source->slotListenersPerGroup[group] += change;
  }
  if (source->listeners < 0) source->listeners = 0;
  if (!activated && !deactivated) return;

  if (source->listeners == 0) {
    // The queue is emptied, not freed: the render thread gives no large block back to the
    // system. While a request holds the queues it takes this one's records with them.
    CAudioVizData* dropped[kMaxQueuedRecords];
    int32_t droppedCount = 0;
    if (m_queueLock.tryLock()) {
      if (m_queues) {
        if (auto* node = m_queues->find(source)) {
          CRecordQueue* queue = node->value;
          for (int32_t i = 0; i < queue->count; ++i) dropped[droppedCount++] = queue->at(i);
          queue->count = 0;
          queue->start = 0;
        }
      }
      m_queueLock.unlock();
    }
    for (int32_t i = 0; i < droppedCount; ++i) poolDelete(dropped[i]);
  }

  requestEnable(source, activated);
}

void CAudioVizCollector::requestEnable(CSource* source, bool on) {
  if (!m_paramCollector) return;
  if (!m_enableJob || !CAudioBuilder::forOwner(m_env)) {
    // In place (offline or without a builder): what the builder would set, set now, after
    // any switch it still holds.
    applyRequestedEnables();
    __atomic_store_n(&source->enableWanted, uint8_t(on ? 1 : 0), __ATOMIC_RELEASE);
    applyEnable(source, on);
    return;
  }
  __atomic_store_n(&source->enableWanted, uint8_t(on ? 1 : 0), __ATOMIC_RELEASE);
  if (__atomic_exchange_n(&source->enableQueued, uint8_t(1), __ATOMIC_ACQ_REL)) return;
  CSource* head = m_enableList.load(std::memory_order_relaxed);
  do {
    source->nextEnable = head;
  } while (!m_enableList.compare_exchange_weak(head, source, std::memory_order_release,
                                               std::memory_order_relaxed));
  postEnableJob();
}

void CAudioVizCollector::postEnableJob() {
  if (!m_enableJob || !m_enableList.load(std::memory_order_acquire)) return;
  CAudioBuilder* builder = CAudioBuilder::forOwner(m_env);
  if (!builder) return;
  // A posted job takes the list when it builds; what comes later is posted again.
  // The render thread and a listener's thread both ask.
  if (m_enableJob->markPosted()) builder->post(m_enableJob);
}

void CAudioVizCollector::applyRequestedEnables() {
  CSource* list = m_enableList.exchange(nullptr, std::memory_order_acq_rel);
  while (list) {
    CSource* source = list;
    list = source->nextEnable;
    source->nextEnable = nullptr;
    // Cleared before the value is read: a switch after this pushes the source again.
    __atomic_store_n(&source->enableQueued, uint8_t(0), __ATOMIC_SEQ_CST);
    const bool on = __atomic_load_n(&source->enableWanted, __ATOMIC_SEQ_CST) != 0;
    if (on != (source->enableApplied != 0)) applyEnable(source, on);
  }
}

void CAudioVizCollector::applyEnable(CSource* source, bool on) {
  source->enableApplied = on ? 1 : 0;
  CAudioParam* enable = m_paramCollector->acquireParam(CString::concat(*source->name, "-enable"));
  CAudioParamLock lock(enable, nullptr);
  if (!enable->info() && m_enableDef) enable->setDef(&m_enableDef->info(), &lock, nullptr);
  const double value = on ? 1.0 : 0.0;
  CAudioParamChange record;
  record.group = 0;
  record.first = 0;
  record.count = 1;
  record.truncate = 1;
  record.sender = this;
  if (enable->values().hasFormat())
    record.setFormat(enable->values().format());
  else if (enable->info())
    record.setFormat(enable->info()->format());
  record.values = &value;
  enable->setValues(record, &lock, nullptr);
}

// --- Render thread ----------------------------------------------------------------------------

void CAudioVizCollector::putData(CSource* source, CAudioVizData* record) {
  if (!record) return;
  if (!source) {
    poolDelete(record);
    return;
  }
  const uint32_t g = record->groupIndex;
  const bool allFromSlots = source->listeners == source->slotListeners;
  CAudioVizData* own = record;
  if (g < uint32_t(kGroupCount) && source->slotListenersPerGroup[g] > 0 && m_exportSlots[g]) {
    CAudioVizData* exported = record;
    if (allFromSlots)
      own = nullptr;
    else
      exported = CAudioVizData::clone(*record);
    exported->exportSlot = uint32_t(m_exportSlotNumbers[g]);
    exported->time = 0.0;
    m_exportSlots[g]->put(*source->name, exported, uint32_t(source->slotListenersPerGroup[g]),
                          m_env ? m_env->clock : 0.0);
  } else if (allFromSlots) {
    poolDelete(record);
    return;
  }
  if (!own) return;
  own->exportSlot = CAudioVizData::kOwnInstance;
  // A request holding the queues does not hold the render thread up: the record waits
  // for the next put or render block (at most kHeldRecords of them; a record beyond is
  // dropped, as a full queue drops its oldest).
  if (queueRecords(source, own)) return;
  if (m_heldCount < kHeldRecords)
    m_held[m_heldCount++] = CHeldRecord{source, own};
  else
    poolDelete(own);
}

bool CAudioVizCollector::queueRecords(CSource* source, CAudioVizData* own) {
  if (!m_queueLock.tryLock()) return false;
  CAudioVizData* dropped[kHeldRecords + 1];
  int32_t droppedCount = 0;
  const auto push = [&](CSource* s, CAudioVizData* r) {
    if (!m_queues) m_queues = poolNew<CQueueMap>();
    bool inserted = false;
    auto* node = m_queues->findOrInsert(s, &inserted);
    if (inserted) node->value = poolNew<CRecordQueue>();
    if (CAudioVizData* d = node->value->push(r)) dropped[droppedCount++] = d;
  };
  for (int32_t i = 0; i < m_heldCount; ++i)
    // A source that lost its listeners meanwhile takes no more records.
    if (m_held[i].source->listeners > m_held[i].source->slotListeners)
      push(m_held[i].source, m_held[i].record);
    else
      dropped[droppedCount++] = m_held[i].record;
  m_heldCount = 0;
  if (own) push(source, own);
  m_queueLock.unlock();
  for (int32_t i = 0; i < droppedCount; ++i) poolDelete(dropped[i]);
  return true;
}

CAudioVizCollector::CLocalChangeList* CAudioVizCollector::takePendingLocalChanges() {
  CLocalChangeList* taken = m_pendingLocal;
  m_pendingLocal = nullptr;
  return taken;
}

bool CAudioVizCollector::takeSlotNamesChanged() {
  if (!m_slotManager) return false;
  const bool changed = m_slotNamesChanged;
  m_slotNamesChanged = false;
  return changed;
}

int32_t CAudioVizCollector::heldExportSlot(int32_t group) const {
  if (group < 0 || group >= kGroupCount || !m_exportSlots[group]) return -1;
  return m_exportSlotNumbers[group];
}

void CAudioVizCollector::onRenderChunk(CLocalChangeList* pending, bool slotNamesChanged) {
  // A switch made while the last enable build ran is posted now.
  postEnableJob();
  if (m_slotManager) {
    if (m_claimPending) {
      const uint32_t generation = m_slotManager->generation();
      if (generation != m_claimGeneration) slotNamesChanged = true;
      m_claimGeneration = generation;
    }
    if (slotNamesChanged) assignExportSlots();
    const double now = m_env ? m_env->clock : 0.0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
      CAudioVizSlotManager::CSlot* slot = m_exportSlots[g];
      if (!slot) continue;
      slot->expire(now);
      CAudioVizSlotManager::CCountMap* changes = slot->takePendingConsumers();
      if (!changes) continue;
      slot->applyConsumers(*changes);
      for (const auto& change : *changes) {
        CSource* source = acquireSource(change.key);
        changeListenerCount(source, change.value, g);
        if (source->slotListeners <= 0) slot->removeRecords(change.key);
      }
      poolDelete(changes);
    }
  }
  if (pending) {
    for (const CLocalChange& entry : *pending) changeListenerCount(entry.source, entry.change, -1);
    poolDelete(pending);
  }
  // Records held while a request had the queues go in now, even when no record follows them
  // (the producer paused, or waits for the editor to read what it sent).
  if (m_heldCount > 0) queueRecords(nullptr, nullptr);
}

void CAudioVizCollector::assignExportSlots() {
  int32_t slots[kGroupCount];
  readSlotChoice(slots);
  m_claimPending = false;
  for (int32_t g = 0; g < kGroupCount; ++g) {
    const int32_t cur = m_exportSlotNumbers[g];
    if (slots[g] == cur && (m_exportSlots[g] || cur == -1)) continue;
    if (CAudioVizSlotManager::CSlot* held = m_exportSlots[g]) {
      --m_slotsHeld;
      if (const CAudioVizSlotManager::CCountMap* consumers = held->consumers())
        for (const auto& entry : *consumers)
          changeListenerCount(acquireSource(entry.key), -entry.value, g);
      m_slotManager->releaseSlot(cur, m_instanceId);
      m_exportSlots[g] = nullptr;
    }
    m_exportSlotNumbers[g] = slots[g];
    if (slots[g] == -1) continue;
    CAudioVizSlotManager::CSlot* claimed = m_slotManager->claimSlot(slots[g], m_instanceId);
    if (!claimed) {
      m_claimPending = true;
      continue;
    }
    m_exportSlots[g] = claimed;
    ++m_slotsHeld;
    if (const CAudioVizSlotManager::CCountMap* consumers = claimed->consumers())
      for (const auto& entry : *consumers)
        changeListenerCount(acquireSource(entry.key), entry.value, g);
  }
}

// --- Requests ------------------------------------------------------------------------------------

CError* CAudioVizCollector::writeSourceRecords(COutputStream& out, const CString& name,
                                               const CRecordQueue& queue) {
  const uint32_t count = uint32_t(queue.count);
  CError* e = out.write(&count, 4);
  if (!e) e = out.writeString(name);
  for (int32_t i = 0; i < queue.count && !e; ++i) e = CAudioVizData::writeFramed(out, *queue.at(i));
  return e;
}

CError* CAudioVizCollector::collectData(COutputStream& out, double displayRate) {
  double now = 0.0;
  if (m_env) {
    CSpinLockGuard guard(m_env->spinLock);
    now = m_env->chunkEndTime;
    m_env->requestedVizRate = displayRate;
  }
  CQueueMap* queues = nullptr;
  {
    CSpinLockGuard guard(m_queueLock);
    queues = m_queues;
    m_queues = m_spareQueues;
    m_spareQueues = nullptr;
  }
  CError* e = out.write(&now, 8);
  if (queues) {
    for (auto& entry : *queues) {
      if (e) break;
      if (entry.value->count > 0) e = writeSourceRecords(out, *entry.key->name, *entry.value);
    }
  }
  if (e) {
    deleteQueues(queues);
    return VIZ_PASS(e, getFullName());
  }

  bool changed = false;
  if (m_slotManager) {
    CAudioVizMutexGuard collectGuard(m_collectLock);
    const uint32_t generation = m_slotManager->generation();
    changed = generation != m_namesGeneration;
    m_namesGeneration = generation;

    CSlotCounts* pending = nullptr;
    {
      CSpinLockGuard guard(m_slotListenerLock);
      pending = m_pendingSlotListeners;
      m_pendingSlotListeners = nullptr;
    }
    if (pending) {
      for (auto& entry : *pending) {
        for (const CSlotCount& change : entry.value) {
          if (change.count == 0) continue;
          bool inserted = false;
          auto* node = m_slotListeners.findOrInsert(entry.key, &inserted);
          CArray<CSlotCount>& list = node->value;
          int32_t found = -1;
          for (int32_t i = 0; i < list.count() && found < 0; ++i)
            if (list[i].slot == change.slot) found = i;
          if (found >= 0) {
            list[found].count += change.count;
            if (list[found].count <= 0) list.removeAt(found);
          } else if (change.count > 0) {
            list.add(change);
          }
          if (list.isEmpty()) m_slotListeners.removeNode(node);
        }
      }
      poolDelete(pending);
    }

    struct CTaken {
      CAudioVizSlotManager::CSlot* slot;
      CAudioVizData* record;
    };
    CArray<CTaken> taken;
    CArray<CAudioVizData*> read;
    for (auto& entry : m_slotListeners) {
      taken.clear();
      for (const CSlotCount& listener : entry.value) {
        CAudioVizSlotManager::CSlot* slot = m_slotManager->slot(int32_t(listener.slot));
        if (!slot) continue;
        read.clear();
        slot->readRecords(entry.key, m_instanceId, read);
        for (CAudioVizData* record : read) taken.add(CTaken{slot, record});
      }
      // A write error ends this name only; the references go back either way.
      CError* writeError = nullptr;
      for (const CTaken& t : taken) {
        const uint32_t one = 1;
        writeError = out.write(&one, 4);
        if (!writeError) writeError = out.writeString(entry.key);
        if (!writeError) writeError = CAudioVizData::writeFramed(out, *t.record);
        if (writeError) break;
      }
      CError::free(writeError);
      for (const CTaken& t : taken) t.slot->giveBack(t.record);
    }
  }

  const uint32_t terminator = 0;
  e = out.write(&terminator, 4);
  if (!e && m_slotManager && changed) {
    const CUpdateData update{0, 0};
    notify(&update);
  }
  recycleQueues(queues);
  return e ? VIZ_PASS(e, getFullName()) : nullptr;
}

void CAudioVizCollector::recycleQueues(CQueueMap* queues) {
  if (!queues) return;
  // Emptied and at their full size here, the queues go back for the render thread to fill:
  // it then never grows one between two requests.
  for (auto& entry : *queues) {
    CRecordQueue* queue = entry.value;
    for (int32_t i = 0; i < queue->count; ++i) poolDelete(queue->at(i));
    queue->count = 0;
    queue->start = 0;
    queue->growTo(kMaxQueuedRecords);
  }
  {
    CSpinLockGuard guard(m_queueLock);
    if (!m_queues) {
      m_queues = queues;
      queues = nullptr;
    } else if (!m_spareQueues) {
      m_spareQueues = queues;
      queues = nullptr;
    }
  }
  deleteQueues(queues);
}

void CAudioVizCollector::clearData() {
  CQueueMap* queues = nullptr;
  CQueueMap* spare = nullptr;
  {
    CSpinLockGuard guard(m_queueLock);
    queues = m_queues;
    m_queues = nullptr;
    spare = m_spareQueues;
    m_spareQueues = nullptr;
  }
  deleteQueues(spare);
  for (CAudioVizSlotManager::CSlot* slot : m_exportSlots)
    if (slot) CAudioVizSlotManager::CSlot::releaseRecords(slot->takeRecords(), slot->recordLock());
  deleteQueues(queues);
  deleteHeldRecords();
}

void CAudioVizCollector::deleteHeldRecords() {
  for (int32_t i = 0; i < m_heldCount; ++i) poolDelete(m_held[i].record);
  m_heldCount = 0;
}

}  // namespace zun

// The macro is this file's own: sources built with it in one unit define their own.
#undef VIZ_PASS
