#include "CAudioParamUndo.h"

#include <cstring>

#include "CAudioParamCollector.h"
#include "private/CRegistryLocks.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamUndo";

class CLock {
public:
  explicit CLock(pthread_mutex_t& m) : m_m(m) { pthread_mutex_lock(&m_m); }
  ~CLock() { pthread_mutex_unlock(&m_m); }

private:
  pthread_mutex_t& m_m;
};

int32_t snapshotCount(const CAudioParamUndoData& data) {
  int32_t n = 0;
  for (auto* node = data.params().first(); node;
       node = CMap<CString, CAudioParamUndoValue*>::next(node))
    n += node->value->groups.count();
  return n;
}
}  // namespace

void copyUndoData(const CAudioParamUndoData& from, CAudioParamUndoData& to) {
  for (auto* node = from.params().first(); node;
       node = CMap<CString, CAudioParamUndoValue*>::next(node)) {
    CAudioParamUndoValue* dst = to.findOrAddParam(node->key);
    dst->editedElements = node->value->editedElements;
    for (const CAudioParamUndoGroupValue* g : node->value->groups) {
      auto* c = poolNew<CAudioParamUndoGroupValue>();
      c->group = g->group;
      c->elementSize = g->elementSize;
      c->dataType = g->dataType;
      c->singleGroup = g->singleGroup;
      c->singleElement = g->singleElement;
      c->beforeCount = g->beforeCount;
      c->afterCount = g->afterCount;
      c->before.setCount(g->before.count());
      if (g->before.count())
        std::memcpy(c->before.data(), g->before.data(), size_t(g->before.count()) * sizeof(double));
      c->after.setCount(g->after.count());
      if (g->after.count())
        std::memcpy(c->after.data(), g->after.data(), size_t(g->after.count()) * sizeof(double));
      c->items = g->items;
      dst->groups.add(c);
    }
  }
}

CAudioParamUndoHistory* CAudioParamUndoHistory::clone() const {
  auto* h = poolNew<CAudioParamUndoHistory>();
  h->position = position;
  for (const CAudioParamUndoEntry* e : entries) {
    auto* c = poolNew<CAudioParamUndoEntry>();
    c->label = e->label;
    c->merge = e->merge;
    c->mergeId = e->mergeId;
    copyUndoData(e->data, c->data);
    h->entries.add(c);
  }
  return h;
}

CObject* CAudioParamUndo::create() {
  return poolNew<CAudioParamUndo>();
}

CAudioParamUndo::CAudioParamUndo() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CAudioParamUndo::~CAudioParamUndo() {
  if (m_history) poolDelete(m_history);
  pthread_mutex_destroy(&m_mutex);
}

CError* CAudioParamUndo::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  const int32_t max = getAttrInt("undo-count-max");
  m_maximum = max >= 5 ? max : 4;
  if (!getAttrString("param-collector").isEmpty())
    if (CError* e =
            findObjectByAttr<CAudioParamCollector>(&m_collector, CString("param-collector"), true))
      return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CAudioParamUndoEntry* CAudioParamUndo::newEntry(const CString& label, bool merge, int32_t mergeId) {
  auto* e = poolNew<CAudioParamUndoEntry>();
  e->label = label;
  e->merge = merge;
  e->mergeId = mergeId;
  return e;
}

int32_t CAudioParamUndo::entryCount() {
  CLock lock(m_mutex);
  return m_history ? m_history->entries.count() : 0;
}

void CAudioParamUndo::addEntry(CAudioParamUndoEntry* entry) {
  if (!entry) return;
  CLock lock(m_mutex);
  if (snapshotCount(entry->data) == 0) {
    poolDelete(entry);
    return;
  }
  if (!m_history) m_history = poolNew<CAudioParamUndoHistory>();
  CAudioParamUndoHistory& h = *m_history;
  if (h.position >= 1 && entry->merge) {
    CAudioParamUndoEntry* below = h.entries[h.position - 1];
    if (below->merge && below->mergeId == entry->mergeId &&
        CAudioParamUndoData::mergeFrom(below->data, entry->data)) {
      poolDelete(entry);
      return;
    }
  }
  h.entries.setCapacity(h.position);  // drops the redo tail, last first
  if (h.entries.count() >= m_maximum) {
    poolDelete(h.entries[0]);
    h.entries.removeAt(0);
    h.position = h.entries.count();
  }
  h.entries.add(entry);
  h.position = h.entries.count();
  onUndoHistoryChanged();
}

void CAudioParamUndo::getHistory(CStringList& labels, uint32_t& position) {
  labels.clear();
  labels.add(CString("Undo history start"));
  CLock lock(m_mutex);
  position = 0;
  if (!m_history) return;
  for (const CAudioParamUndoEntry* e : m_history->entries) labels.add(e->label);
  position = static_cast<uint32_t>(m_history->position);
}

void CAudioParamUndo::setHistoryPos(int32_t target, bool notify) {
  if (!m_collector) return;
  // The moves set off work that takes registry locks (filters, preset selectors, the
  // program name); registries take this history's lock inside theirs, so that work is
  // held back until the lock below is released.
  CRegistryBatch batch(m_collector);
  CLock lock(m_mutex);
  if (target < 0 || !m_history || target > m_history->entries.count() ||
      target == m_history->position)
    return;
  CAudioParamUndoHistory& h = *m_history;
  while (h.position > target) {
    --h.position;
    h.entries[h.position]->data.applyBefore(m_collector);
  }
  while (h.position < target) {
    h.entries[h.position]->data.applyAfter(m_collector);
    ++h.position;
  }
  if (notify) onUndoHistoryChanged();
}

void CAudioParamUndo::exchangeHistory(CAudioParamUndoHistory** a, CAudioParamUndoHistory** b) {
  CLock lock(m_mutex);
  CAudioParamUndoHistory* current = m_history;
  m_history = *b;
  *b = nullptr;
  if (*a && *a != current) poolDelete(*a);
  *a = current;
  onUndoHistoryChanged();
}

void CAudioParamUndo::clearHistory() {
  CLock lock(m_mutex);
  if (m_history) poolDelete(m_history);
  m_history = nullptr;
  onUndoHistoryChanged();
}

void CAudioParamUndo::copyHistoryTo(CAudioParamUndoHistory** slot) {
  CLock lock(m_mutex);
  if (*slot) poolDelete(*slot);
  *slot = m_history ? m_history->clone() : nullptr;
}

}  // namespace zun
