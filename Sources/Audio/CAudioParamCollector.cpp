#include "CAudioParamCollector.h"

#include <cstring>

#include "CAudioParamRegistry.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamCollector";
}

CObject* CAudioParamCollector::create() {
  return poolNew<CAudioParamCollector>();
}

CAudioParamCollector::CAudioParamCollector() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CAudioParamCollector::~CAudioParamCollector() {
  for (int32_t k = m_sharedParams.count() - 1; k >= 0; --k) poolDelete(m_sharedParams[k]);
  m_sharedParams.clear();
  m_remaps.clear();
  m_params.clear();
  pthread_mutex_destroy(&m_mutex);
  freeChangeList(m_pending);
  m_pending = nullptr;
  freeSpentLists();
  if (m_notifications) poolDelete(m_notifications);
}

CError* CAudioParamCollector::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  if (CError* e = findObjectByAttr<CAudioEnv>(&m_env, CString("env"), true))
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  return nullptr;
}

// --- Parameters by name --------------------------------------------------------------------

CAudioParam* CAudioParamCollector::acquireParam(const CString& name) {
  pthread_mutex_lock(&m_mutex);
  bool inserted = false;
  auto* node = m_params.findOrInsert(name, &inserted);
  if (inserted) {
    node->value.bind(this, &node->key);
    if (m_active) offerParam(node->key, &node->value, m_registries);
  }
  pthread_mutex_unlock(&m_mutex);
  return &node->value;
}

CAudioParam* CAudioParamCollector::findParam(const CString& name) {
  pthread_mutex_lock(&m_mutex);
  auto* node = m_params.find(name);
  pthread_mutex_unlock(&m_mutex);
  return node ? &node->value : nullptr;
}

void CAudioParamCollector::offerParam(const CString& name, CAudioParam* param,
                                      const CArray<CAudioParamRegistry*>& registries) {
  for (CAudioParamRegistry* r : registries)
    if (r->isEnumerated() && r->addParam(name, param)) return;
  for (CAudioParamRegistry* r : registries)
    if (!r->isEnumerated()) r->addParam(name, param);
}

void CAudioParamCollector::addRegistry(CAudioParamRegistry* registry) {
  pthread_mutex_lock(&m_mutex);
  m_registriesByLength.findOrInsert(registry->prefix().length())->value.add(registry);
  m_registries.clear();
  for (auto* n = m_registriesByLength.first(); n; n = decltype(m_registriesByLength)::next(n))
    for (CAudioParamRegistry* r : n->value) m_registries.add(r);
  pthread_mutex_unlock(&m_mutex);
}

void CAudioParamCollector::removeRegistry(CAudioParamRegistry* registry) {
  CArray<CAudioParam*> params;
  pthread_mutex_lock(&m_mutex);
  for (auto* n = m_registriesByLength.first(); n; n = decltype(m_registriesByLength)::next(n))
    for (int32_t i = 0; i < n->value.count(); ++i)
      if (n->value[i] == registry) n->value.removeAt(i--);
  m_registries.clear();
  for (auto* n = m_registriesByLength.first(); n; n = decltype(m_registriesByLength)::next(n))
    for (CAudioParamRegistry* r : n->value) m_registries.add(r);
  for (auto* n = m_params.first(); n; n = decltype(m_params)::next(n)) params.add(&n->value);
  pthread_mutex_unlock(&m_mutex);
  // Outside the collector's mutex: forgetting takes each parameter's lock.
  for (CAudioParam* p : params) p->forgetRegistry(registry);
}

CAudioParamRegistry* CAudioParamCollector::findRegistry(const CString& name) {
  pthread_mutex_lock(&m_mutex);
  CAudioParamRegistry* found = nullptr;
  for (CAudioParamRegistry* r : m_registries)
    if (r->getFullName() == name) {
      found = r;
      break;
    }
  pthread_mutex_unlock(&m_mutex);
  return found;
}

void CAudioParamCollector::getRegistries(CArray<CAudioParamRegistry*>& out) {
  pthread_mutex_lock(&m_mutex);
  out.clear();
  for (CAudioParamRegistry* r : m_registries) out.add(r);
  pthread_mutex_unlock(&m_mutex);
}

CAudioParam* CAudioParamCollector::acquireParamRemapped(const CString& name) {
  pthread_mutex_lock(&m_mutex);
  // A chain that comes back to a name already visited ends there.
  CMap<CString, uint8_t> visited;
  CString current = name;
  for (;;) {
    visited.findOrInsert(current);
    auto* node = m_remaps.find(current);
    if (!node || visited.find(node->value.target)) break;
    current = node->value.target;
  }
  CAudioParam* param = acquireParam(current);
  pthread_mutex_unlock(&m_mutex);
  return param;
}

bool CAudioParamCollector::isParamRemapped(const CString& name) {
  pthread_mutex_lock(&m_mutex);
  auto* node = m_remaps.find(name);
  const bool remapped = node && node->value.target != name;
  pthread_mutex_unlock(&m_mutex);
  return remapped;
}

void CAudioParamCollector::addRemap(const CString& name, const CString& target) {
  pthread_mutex_lock(&m_mutex);
  CRemap& remap = m_remaps.findOrInsert(name)->value;
  remap.target = target;
  ++remap.uses;
  pthread_mutex_unlock(&m_mutex);
}

void CAudioParamCollector::releaseRemap(const CString& name) {
  pthread_mutex_lock(&m_mutex);
  auto* node = m_remaps.find(name);
  if (node && (node->value.uses == 0 || --node->value.uses == 0)) m_remaps.remove(name);
  pthread_mutex_unlock(&m_mutex);
}

void CAudioParamCollector::bindParams() {
  CArray<CAudioParamRegistry*> registries;
  pthread_mutex_lock(&m_mutex);
  if (m_active) {
    pthread_mutex_unlock(&m_mutex);
    return;
  }
  m_active = 1;
  for (CAudioParamRegistry* r : m_registries) registries.add(r);
  // Parameters made from here on are offered by acquireParam; these are the ones before.
  for (auto* n = m_params.first(); n; n = decltype(m_params)::next(n))
    offerParam(n->key, &n->value, registries);
  pthread_mutex_unlock(&m_mutex);
  // The start-up programs take registry and parameter locks: never under the collector's
  // mutex, which threads holding those locks take to acquire parameters.
  for (CAudioParamRegistry* r : registries) r->applyStartupProgram();
}

bool CAudioParamCollector::isActive() {
  pthread_mutex_lock(&m_mutex);
  const bool active = m_active != 0;
  pthread_mutex_unlock(&m_mutex);
  return active;
}

int32_t CAudioParamCollector::paramCount() {
  pthread_mutex_lock(&m_mutex);
  const int32_t n = m_params.count();
  pthread_mutex_unlock(&m_mutex);
  return n;
}

// --- Change lists ---------------------------------------------------------------------------

CAudioParamChangeList* CAudioParamCollector::newChangeList() {
  return poolNew<CAudioParamChangeList>();
}

void CAudioParamCollector::freeChangeList(CAudioParamChangeList* list) {
  if (!list) return;
  for (CAudioParamQueuedChange* from : {list->head, list->dropped})
    for (CAudioParamQueuedChange* c = from; c;) {
      CAudioParamQueuedChange* next = c->next;
      poolDelete(c);
      c = next;
    }
  poolDelete(list);
}

namespace {
// Free memory per pool class kept ahead when a change carrying items is queued.
constexpr size_t kItemReserveBytes = 1024;
}  // namespace

CAudioParamQueuedChange* CAudioParamCollector::copyChange(CAudioParam* param,
                                                          const CAudioParamChange& r) {
  auto* c = poolNew<CAudioParamQueuedChange>();
  c->param = param;
  c->record = r;
  const int32_t n = r.count > 0 && r.values ? r.count * r.elementSize : 0;
  c->values.setCount(n);
  if (n > 0) {
    if (r.dataType == kParamDataFloat) {
      std::memcpy(c->values.data(), r.values, size_t(n) * sizeof(double));
    } else {
      const CAudioParamData none;
      for (int32_t k = 0; k < n; ++k)
        c->values[k] =
            c->data.copyItem(paramItemId(r.values[k]), r.data ? *r.data : none, r.dataType);
      // The render copy clones these items again on the render thread: the pool keeps
      // blocks of every class in use ahead for it, so that it takes none from the system.
      CZunMemAllocator::reserveFree(kItemReserveBytes, uint32_t(n) * 2 + 8);
    }
  }
  c->record.count = n > 0 ? r.count : 0;
  c->attach();
  return c;
}

void CAudioParamCollector::appendChange(CAudioParamChangeList* list, CAudioParam* param,
                                        const CAudioParamChange& record) {
  CAudioParamQueuedChange* c = copyChange(param, record);
  c->prev = list->tail;
  if (list->tail)
    list->tail->next = c;
  else
    list->head = c;
  list->tail = c;
}

bool CAudioParamCollector::mergeChange(CAudioParamQueuedChange& E, const CAudioParamChange& R) {
  CAudioParamChange& e = E.record;
  if (R.group == kParamAllGroups || e.group == kParamAllGroups) return false;
  if (!(e.format() == R.format())) return false;
  const int64_t es = e.elementSize;
  const int64_t e0 = e.first, m = e.count, r0 = R.first, n = R.count;
  // The merged run as pieces taken from E or from R.
  int64_t first, count;
  bool truncate = e.truncate != 0;
  struct Piece {
    bool fromR;
    int64_t from;   // element index within the source run
    int64_t count;  // elements
  } pieces[3];
  int pieceCount = 0;
  if (r0 <= e0) {
    if (R.truncate) {
      first = r0, count = n, truncate = true;
      pieces[pieceCount++] = {true, 0, n};
    } else if (r0 + n < e0) {
      return false;
    } else if (r0 + n >= e0 + m) {
      first = r0, count = n;
      pieces[pieceCount++] = {true, 0, n};
    } else {
      first = r0, count = m + (e0 - r0);
      pieces[pieceCount++] = {true, 0, n};
      pieces[pieceCount++] = {false, r0 + n - e0, e0 + m - (r0 + n)};
    }
  } else {
    if (r0 > e0 + m) return false;
    const int64_t offset = r0 - e0;
    first = e0;
    count = offset + n > m ? offset + n : m;
    if (R.truncate) {
      count = offset + n;
      truncate = true;
    }
    pieces[pieceCount++] = {false, 0, offset};
    pieces[pieceCount++] = {true, 0, n};
    if (count > offset + n) pieces[pieceCount++] = {false, offset + n, count - offset - n};
  }
  CArray<double, 8> values;
  values.setCount(static_cast<int32_t>(count * es));
  const bool items = e.dataType != kParamDataFloat;
  CAudioParamData data;
  const CAudioParamData none;
  int64_t at = 0;
  for (int p = 0; p < pieceCount; ++p) {
    const Piece& piece = pieces[p];
    const double* src = piece.fromR ? R.values : E.values.data();
    for (int64_t k = 0; k < piece.count * es; ++k) {
      const double v = src[piece.from * es + k];
      if (items) {
        const CAudioParamData& from = piece.fromR ? (R.data ? *R.data : none) : E.data;
        values[static_cast<int32_t>(at)] = data.copyItem(paramItemId(v), from, e.dataType);
      } else {
        values[static_cast<int32_t>(at)] = v;
      }
      ++at;
    }
  }
  E.values.setCount(static_cast<int32_t>(at));
  if (at > 0) std::memcpy(E.values.data(), values.data(), size_t(at) * sizeof(double));
  if (items) E.data = data;
  e.first = static_cast<uint32_t>(first);
  e.count = static_cast<int32_t>(count);
  e.truncate = truncate;
  e.sender = R.sender;
  E.attach();
  return true;
}

void CAudioParamCollector::setPendingLocked(CAudioParamChangeList* list) {
  m_pending = list;
  m_pendingSerial.fetch_add(1, std::memory_order_acq_rel);
  if (list)
    for (CAudioParamQueuedChange* q = list->head; q; q = q->next) indexLocked(q);
}

void CAudioParamCollector::indexLocked(CAudioParamQueuedChange* change) {
  CAudioParam* p = change->param;
  if (p->m_queueSerial != m_pendingSerial) {
    p->m_queueSerial = m_pendingSerial;
    p->m_queueLast = nullptr;
    p->m_queueLastAll = nullptr;
  }
  if (change->record.group == kParamAllGroups) {
    change->prevOfParam = nullptr;
    p->m_queueLast = nullptr;
    p->m_queueLastAll = change;
    return;
  }
  change->prevOfParam = p->m_queueLast;
  p->m_queueLast = change;
}

CAudioParamQueuedChange* CAudioParamCollector::findMergeTargetLocked(CAudioParam* param,
                                                                     uint32_t group) const {
  if (param->m_queueSerial != m_pendingSerial) return nullptr;
  for (CAudioParamQueuedChange* q = param->m_queueLast; q; q = q->prevOfParam)
    if (q->record.group == group) return q;
  return nullptr;
}

void CAudioParamCollector::dropWrittenOverLocked(const CAudioParamQueuedChange& change) {
  const CAudioParamChange& r = change.record;
  CAudioParam* p = change.param;
  if (p->m_queueSerial != m_pendingSerial) return;
  if (r.group == kParamAllGroups) {
    // It starts the store over: nothing pending for the parameter before it is left, of any
    // group, item or plain (indexLocked then starts the index over).
    for (CAudioParamQueuedChange* e = p->m_queueLast; e;) {
      CAudioParamQueuedChange* before = e->prevOfParam;
      dropLocked(e);
      e = before;
    }
    if (p->m_queueLastAll) dropLocked(p->m_queueLastAll);
    return;
  }
  // Every earlier change of the group whose run the new one writes over whole. Dropped
  // changes leave the index, so each walk looks only at changes still in the list. Item
  // changes too: items are copied by value and the ones written over removed by the id the
  // store holds then, so an item change left out leaves the same texts.
  for (CAudioParamQueuedChange** link = &p->m_queueLast; *link;) {
    CAudioParamQueuedChange* e = *link;
    const CAudioParamChange& q = e->record;
    if (q.group == r.group && q.first >= r.first && q.first + q.count <= r.first + r.count &&
        q.truncate == r.truncate && q.dataType == r.dataType && q.format() == r.format()) {
      *link = e->prevOfParam;
      dropLocked(e);
    } else {
      link = &e->prevOfParam;
    }
  }
}

void CAudioParamCollector::dropLocked(CAudioParamQueuedChange* change) {
  CAudioParamChangeList* list = m_pending;
  if (change->prev)
    change->prev->next = change->next;
  else
    list->head = change->next;
  if (change->next)
    change->next->prev = change->prev;
  else
    list->tail = change->prev;
  change->prev = nullptr;
  change->prevOfParam = nullptr;
  change->next = list->dropped;
  list->dropped = change;
}

void CAudioParamCollector::enqueueLocked(CAudioParamQueuedChange* change) {
  if (!m_pending) setPendingLocked(newChangeList());
  const bool active = m_env && m_env->active;
  const CAudioParamChange& r = change->record;
  if (!active && r.group != kParamAllGroups) {
    // The last change of the same parameter and group after its last 9999 change.
    CAudioParamQueuedChange* candidate = findMergeTargetLocked(change->param, r.group);
    if (candidate && mergeChange(*candidate, r)) {
      poolDelete(change);
      return;
    }
  }
  dropWrittenOverLocked(*change);
  change->next = nullptr;
  change->prev = m_pending->tail;
  if (m_pending->tail)
    m_pending->tail->next = change;
  else
    m_pending->head = change;
  m_pending->tail = change;
  indexLocked(change);
}

void CAudioParamCollector::queueChange(CAudioParam* param, const CAudioParamChange& record,
                                       bool applyNow) {
  if (applyNow) {
    applyToRender(param, record);
    return;
  }
  freeSpentLists();
  // The copy is made before the spin lock is taken: nothing allocates under it.
  CAudioParamQueuedChange* change = copyChange(param, record);
  CSpinLockGuard guard(pendingLock());
  enqueueLocked(change);
}

void CAudioParamCollector::submitChangeList(CAudioParamChangeList* list) {
  if (!list) return;
  freeSpentLists();
  CAudioParamChangeList* spare = nullptr;
  {
    CSpinLockGuard guard(pendingLock());
    CAudioParamQueuedChange* head = list->head;
    list->head = list->tail = nullptr;
    // Its changes go in one by one, as queued ones do, so it drops and merges alike; with
    // nothing pending the list itself (now empty) takes them, so nothing is made here.
    if (!m_pending)
      setPendingLocked(list);
    else
      spare = list;
    for (CAudioParamQueuedChange* c = head; c;) {
      CAudioParamQueuedChange* next = c->next;
      c->next = nullptr;
      enqueueLocked(c);
      c = next;
    }
  }
  // Its dropped changes went with its serial: nothing leads to them now.
  freeChangeList(spare);
}

CAudioParamChangeList* CAudioParamCollector::takePendingChanges() {
  CSpinLockGuard guard(pendingLock());
  CAudioParamChangeList* list = m_pending;
  setPendingLocked(nullptr);
  return list;
}

// The render copy changes under the slot lock: a process built on the builder thread reads
// its format there when it binds its change slots.
void CAudioParamCollector::applyToRender(CAudioParam* param, const CAudioParamChange& r) {
  CSpinLockGuard guard(m_slotLock);
  param->m_render.applyChange(r);
  flagSlotsLocked(param, r);
}

bool CAudioParamCollector::tryApplyPendingChanges() {
  // The slot lock first: the list is taken only when it can be applied at once.
  if (!m_slotLock.tryLock()) return false;
  CSpinLock& pending = pendingLock();
  if (!pending.tryLock()) {
    m_slotLock.unlock();
    return false;
  }
  CAudioParamChangeList* list = m_pending;
  setPendingLocked(nullptr);
  pending.unlock();
  if (list)
    for (CAudioParamQueuedChange* c = list->head; c; c = c->next) {
      c->param->m_render.applyChange(c->record);
      flagSlotsLocked(c->param, c->record);
    }
  m_slotLock.unlock();
  if (list) {
    list->nextSpent = m_spent.load(std::memory_order_relaxed);
    while (!m_spent.compare_exchange_weak(list->nextSpent, list, std::memory_order_release,
                                          std::memory_order_relaxed)) {
    }
  }
  return true;
}

void CAudioParamCollector::freeSpentLists() {
  if (!m_spent.load(std::memory_order_relaxed)) return;
  for (CAudioParamChangeList* l = m_spent.exchange(nullptr, std::memory_order_acquire); l;) {
    CAudioParamChangeList* next = l->nextSpent;
    freeChangeList(l);
    l = next;
  }
}

void CAudioParamCollector::flagSlotsLocked(CAudioParam* param, const CAudioParamChange& r) {
  for (CAudioParamChangeSlot* s = param->m_slotHead; s; s = s->next) {
    const bool all = r.group == kParamAllGroups;
    bool hit = all;
    if (!all) {
      const bool groupHit = s->group == -1 || static_cast<uint32_t>(s->group) == r.group ||
                            (r.group == 0 && r.singleGroup);
      const int64_t e = s->element;
      const bool elementHit = s->element == -1 || (r.first == 0 && r.singleElement) ||
                              (e >= r.first && e < int64_t{r.first} + r.count) ||
                              (r.truncate && e >= r.first);
      hit = groupHit && elementHit;
    }
    if (!hit) continue;
    *s->changed = 1;
    *s->mask = all ? 0xFFFFFFFFu : (1u << (r.group % 32));
  }
}

void CAudioParamCollector::applyQueuedChanges(CAudioParamChangeList* list) {
  if (!list) return;
  for (CAudioParamQueuedChange* c = list->head; c; c = c->next)
    applyToRender(c->param, c->record);
}

// --- Lock depths ------------------------------------------------------------------------------

void CAudioParamCollector::raiseLockDepth() {
  CSpinLockGuard guard(m_depthLock);
  ++m_lockDepth;
}

void CAudioParamCollector::raiseBatchDepth() {
  CSpinLockGuard guard(m_depthLock);
  ++m_batchDepth;
}

int32_t CAudioParamCollector::lockDepth() {
  CSpinLockGuard guard(m_depthLock);
  return m_lockDepth;
}

void CAudioParamCollector::queueNotification(CAudioParamNotificationTarget* target, uint32_t id,
                                             double value) {
  // The list is made outside the spin lock.
  CNotificationList* fresh = poolNew<CNotificationList>();
  m_depthLock.lock();
  if (!m_notifications) {
    m_notifications = fresh;
    fresh = nullptr;
  }
  *m_notifications->add() = CPendingNotification{target, id, value};
  m_depthLock.unlock();
  if (fresh) poolDelete(fresh);
}

void CAudioParamCollector::releaseLock(bool batch) {
  CNotificationList* delivered = nullptr;
  for (;;) {
    m_depthLock.lock();
    const int32_t lockDepth = batch ? m_lockDepth : m_lockDepth - 1;
    const int32_t batchDepth = batch ? m_batchDepth - 1 : m_batchDepth;
    if (lockDepth > 0 || batchDepth > 0 || !m_notifications || m_notifications->count() == 0) {
      m_lockDepth = lockDepth;
      m_batchDepth = batchDepth;
      m_depthLock.unlock();
      if (delivered) poolDelete(delivered);
      return;
    }
    CNotificationList* list = m_notifications;
    m_notifications = nullptr;
    m_depthLock.unlock();
    if (delivered) poolDelete(delivered);
    delivered = list;
    for (const CPendingNotification& n : *list) n.target->onParamNotification(n.id, n.value);
  }
}

// --- Slot pool ----------------------------------------------------------------------------------

CAudioParamChangeSlot* CAudioParamCollector::takeSlot() {
  CSlotBlock* block = nullptr;
  for (;;) {
    {
      CSpinLockGuard guard(m_slotLock);
      if (m_freeSlots) {
        CAudioParamChangeSlot* slot = m_freeSlots;
        m_freeSlots = slot->next;
        if (block) poolDelete(block);
        return slot;
      }
      if (block) {
        m_slotBlocks.add(block);
        for (int k = 255; k >= 0; --k) {
          block->slots[k].next = m_freeSlots;
          m_freeSlots = &block->slots[k];
        }
        block = nullptr;
        continue;
      }
    }
    // The pool grows by one block, allocated outside the spin lock.
    block = poolNew<CSlotBlock>();
  }
}

void CAudioParamCollector::returnSlot(CAudioParamChangeSlot* slot) {
  CSpinLockGuard guard(m_slotLock);
  slot->next = m_freeSlots;
  m_freeSlots = slot;
}

}  // namespace zun
