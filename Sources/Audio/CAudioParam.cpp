#include "CAudioParam.h"

#include <cstdio>
#include <cstring>

#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamInfo.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamUndoData.h"
#include "CLog.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParam";

void initRecursiveMutex(pthread_mutex_t& m) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m, &attr);
  pthread_mutexattr_destroy(&attr);
}

// Code unit by code unit, narrow and wide strings alike.
bool startsWith(const CString& text, const CString& prefix) {
  if (text.length() < prefix.length()) return false;
  for (int32_t i = 0; i < prefix.length(); ++i)
    if (text.at(i) != prefix.at(i)) return false;
  return true;
}
}  // namespace

// --- Lock ------------------------------------------------------------------------------------

CAudioParamLock::CAudioParamLock(CAudioParam* param, CAudioParamLock* outer)
    : m_param(param), m_outer(nullptr) {
  if (outer) {
    m_outer = outer->m_outer ? outer->m_outer : outer;
    return;
  }
  if (param->m_collector) param->m_collector->raiseLockDepth();
  pthread_mutex_lock(&param->m_mutex);
  m_locked = true;
}

void CAudioParamLock::unlock() {
  if (!m_locked) return;
  m_locked = false;
  pthread_mutex_unlock(&m_param->m_mutex);
  if (m_param->m_collector) m_param->m_collector->releaseLock(false);
}

// --- Parameter -------------------------------------------------------------------------------

CAudioParam::CAudioParam() {
  initRecursiveMutex(m_mutex);
  initRecursiveMutex(m_registryListMutex);
}

CAudioParam::~CAudioParam() {
  pthread_mutex_destroy(&m_registryListMutex);
  pthread_mutex_destroy(&m_mutex);
}

bool CAudioParam::isRecorded() const {
  return m_info && (m_info->storable || m_info->persistent);
}

CAudioParamChange CAudioParam::makeRecord(uint32_t group, uint32_t first, int32_t count,
                                          bool truncate, const double* values,
                                          const CAudioParamData* data) const {
  CAudioParamChange r;
  r.group = group;
  r.first = first;
  r.count = count;
  r.truncate = truncate;
  r.sender = this;
  r.setFormat(m_values.format());
  r.values = count > 0 ? values : nullptr;
  r.data = data ? data : &m_values.items();
  return r;
}

void CAudioParam::logUnexpected(const char* what, int32_t element, int32_t expected) const {
  char line[512];
  std::snprintf(line, sizeof line, what, element, expected, name().toUTF8().data());
  CString text(line);
  if (!name().isEmpty()) text = CString::concat(CString::concat(text, " // "), name());
  CConsole::print(reinterpret_cast<const char*>(text.toUTF8().data()), true);
}

void CAudioParam::setValues(const CAudioParamChange& record, CAudioParamLock* outer,
                            CAudioParamChangeContext* context) {
  // Records from outside may name any group or element: refuse what no store may grow to.
  if (!record.isWithinBounds() || (record.count > 0 && !record.values)) return;
  CAudioParamLock lock(this, outer);
  if (record.group != kParamAllGroups && m_values.hasFormat() &&
      m_values.format() == record.format()) {
    const int32_t c = m_values.elementCount(static_cast<int32_t>(record.group));
    if (int64_t{record.first} > c) {
      // Widen the record so that no gap is left: the gap takes the flat defaults.
      const int32_t es = record.elementSize;
      const int32_t gap = static_cast<int32_t>(record.first) - c;
      CArray<double, 8> values;
      values.setCount((gap + record.count) * es);
      CAudioParamData items;
      if (record.data) items = *record.data;
      for (int32_t k = 0; k < gap; ++k) {
        const double* d = m_values.defaultElement(c + k);
        double* dst = values.data() + int64_t{k} * es;
        if (record.dataType != kParamDataFloat)
          dst[0] = items.copyItem(d ? paramItemId(d[0]) : 0, m_values.items(), record.dataType);
        else if (d)
          std::memcpy(dst, d, size_t(es) * sizeof(double));
        else
          std::memset(dst, 0, size_t(es) * sizeof(double));
      }
      if (record.count > 0)
        std::memcpy(values.data() + int64_t{gap} * es, record.values,
                    size_t(record.count) * size_t(es) * sizeof(double));
      CAudioParamChange widened = record;
      widened.first = static_cast<uint32_t>(c);
      widened.count = record.count + gap;
      widened.values = values.data();
      widened.data = &items;
      setValues(widened, &lock, context);
      return;
    }
  }
  if (context && context->undo && isRecorded()) {
    const int32_t group = static_cast<int32_t>(record.group);
    context->undo->recordBefore(name(), group, m_values, false);
    m_values.applyChange(record);
    context->undo->recordAfter(name(), group, m_values, false);
  } else {
    m_values.applyChange(record);
  }
  publish(record, &lock, context);
}

void CAudioParam::publish(const CAudioParamChange& record, CAudioParamLock* lock,
                          CAudioParamChangeContext* context, bool selector) {
  if (context && context->changeList) {
    CAudioParamCollector::appendChange(context->changeList, this, record);
  } else if (m_collector) {
    m_collector->queueChange(this, record, context && context->applyNow);
  } else if (context && context->applyNow) {
    m_render.applyChange(record);
  }
  if (selector && m_selectorRegistry) m_selectorRegistry->onSelectorChange(this, record, context);
  if (m_collector) {
    CAudioParamUpdate update{record.sender, this, &record, lock, context};
    m_collector->notify(&update);
  }
  for (CAudioParamFilter* filter : m_filters) filter->sourceChanged(lock, record, context);
}

void CAudioParam::setValue(int32_t group, const void* sender, CAudioParamLock* outer,
                           double value) {
  CAudioParamLock lock(this, outer);
  if (!m_values.hasFormat() || m_values.format().dataType != kParamDataFloat) return;
  // Element 0 takes the value at index 0; its other values stay as they read now.
  const int32_t es = m_values.format().elementSize;
  CArray<double, 8> values;
  values.setCount(es);
  const double* current = m_values.readElement(group, 0);
  for (int32_t i = 0; i < es; ++i) values[i] = current ? current[i] : 0.0;
  values[0] = value;
  CAudioParamChange r =
      makeRecord(static_cast<uint32_t>(group), 0, 1, true, values.data(), nullptr);
  r.sender = sender ? sender : this;
  setValues(r, &lock, nullptr);
}

void CAudioParam::setString(int32_t group, int32_t element, const CString& text, const void* sender,
                            CAudioParamLock* outer, CAudioParamChangeContext* context) {
  CAudioParamLock lock(this, outer);
  if (!m_values.hasFormat() || m_values.format().dataType != kParamDataString) return;
  CAudioParamData items;
  const double id = items.addString(text);
  CAudioParamChange r = makeRecord(static_cast<uint32_t>(group), static_cast<uint32_t>(element), 1,
                                   false, &id, &items);
  r.sender = sender ? sender : this;
  setValues(r, &lock, context);
}

void CAudioParam::setRaw(int32_t group, int32_t element, CByteBuffer& bytes, const void* sender,
                         CAudioParamLock* outer, CAudioParamChangeContext* context) {
  CAudioParamLock lock(this, outer);
  if (!m_values.hasFormat() || m_values.format().dataType != kParamDataRaw) return;
  CAudioParamData items;
  const double id = items.addRaw(bytes);
  CAudioParamChange r = makeRecord(static_cast<uint32_t>(group), static_cast<uint32_t>(element), 1,
                                   false, &id, &items);
  r.sender = sender ? sender : this;
  setValues(r, &lock, context);
}

double CAudioParam::getValue(int32_t group, int32_t element, int32_t index) const {
  const double* e = m_values.readElement(group, element);
  if (!e || index < 0 || index >= m_values.format().elementSize) return 0.0;
  return e[index];
}

CString CAudioParam::getString(int32_t group, int32_t element) const {
  if (!m_values.hasFormat() || m_values.format().dataType != kParamDataString) return CString();
  const double* e = m_values.readElement(group, element);
  return e ? m_values.items().getString(paramItemId(e[0])) : CString();
}

void CAudioParam::setDefaultValues(int32_t group, int32_t element, bool truncate,
                                   CAudioParamLock* outer, CAudioParamChangeContext* context) {
  CAudioParamLock lock(this, outer);
  if (!m_values.hasFormat()) return;
  const int32_t es = m_values.format().elementSize;
  const int32_t flatCount = m_values.defaultCount() / es;
  const double* flat = m_values.defaults();
  if (group < 0) {
    const int32_t groups = m_values.groupCount() > 1 ? m_values.groupCount() : 1;
    for (int32_t g = 0; g < groups; ++g) {
      const CAudioParamChange r =
          makeRecord(static_cast<uint32_t>(g), 0, g == 0 ? flatCount : 0, true, flat, nullptr);
      setValues(r, &lock, context);
    }
    return;
  }
  const CAudioParamStorage* desc = m_info ? &m_info->defaultValues : nullptr;
  auto fromDescription = [&](int32_t count, const double* values) {
    CAudioParamChange r = makeRecord(kParamAllGroups, 0, count, true, values, &desc->items());
    r.setFormat(desc->format());
    return r;
  };
  if (element == -1) {
    if (group == 0) {
      setValues(makeRecord(0, 0, flatCount, true, flat, nullptr), &lock, context);
    } else if (static_cast<uint32_t>(group) == kParamAllGroups) {
      if (!desc || desc->groupCount() == 0) return;
      setValues(fromDescription(desc->elementCount(0), desc->groupValues(0)), &lock, context);
    } else {
      setValues(makeRecord(static_cast<uint32_t>(group), 0, 0, true, nullptr, nullptr), &lock,
                context);
    }
    return;
  }
  if (static_cast<uint32_t>(group) == kParamAllGroups) {
    if (!desc || desc->groupCount() == 0 || desc->elementCount(0) == 0) return;
    if (element == 0) {
      setValues(fromDescription(1, desc->groupValues(0)), &lock, context);
      return;
    }
    if (element != flatCount) {
      logUnexpected("Unexpected Element %i (expected %i), param '%s'.", element, flatCount);
      return;
    }
    // The current defaults, then element n of the description's first group.
    const int32_t n = element;
    const double* extra =
        desc->elementCount(0) > n ? desc->groupValues(0) + int64_t{n} * es : desc->groupValues(0);
    CArray<double, 8> values;
    values.setCount((n + 1) * es);
    std::memcpy(values.data(), flat, size_t(n) * size_t(es) * sizeof(double));
    CAudioParamData items = m_values.items();
    if (m_values.format().dataType != kParamDataFloat)
      values[n] = items.copyItem(paramItemId(extra[0]), desc->items(), m_values.format().dataType);
    else
      std::memcpy(values.data() + int64_t{n} * es, extra, size_t(es) * sizeof(double));
    setValues(makeRecord(kParamAllGroups, 0, n + 1, true, values.data(), &items), &lock, context);
    return;
  }
  if (element < 0 || flatCount == 0) return;
  setValues(makeRecord(static_cast<uint32_t>(group), static_cast<uint32_t>(element), 1, truncate,
                       flat, nullptr),
            &lock, context);
}

void CAudioParam::resetValues(int32_t group, int32_t element, CAudioParamLock* outer,
                              CAudioParamChangeContext* context, bool firstDefault) {
  CAudioParamLock lock(this, outer);
  if (!m_info || group >= m_values.groupCount()) return;
  const CAudioParamStorage& gd = m_groupDefaults;
  auto resetGroup = [&](int32_t g) {
    if (gd.hasFormat() && g < gd.groupCount() && gd.elementCount(g) >= 1) {
      CAudioParamChange r = makeRecord(static_cast<uint32_t>(g), 0, gd.elementCount(g), true,
                                       gd.groupValues(g), &gd.items());
      r.setFormat(gd.format());
      setValues(r, &lock, context);
    } else {
      setValues(makeRecord(static_cast<uint32_t>(g), 0, 0, true, nullptr, nullptr), &lock, context);
    }
  };
  if (group < 0) {
    const int32_t groups =
        m_values.groupCount() > gd.groupCount() ? m_values.groupCount() : gd.groupCount();
    for (int32_t g = 0; g < groups; ++g) resetGroup(g);
    return;
  }
  if (element == -1) {
    resetGroup(group);
    return;
  }
  if (element < 0) return;
  for (int32_t e = m_values.elementCount(group); e < element; ++e) {
    const double* d = m_values.defaultElement(e);
    if (!d) break;
    setValues(
        makeRecord(static_cast<uint32_t>(group), static_cast<uint32_t>(e), 1, false, d, nullptr),
        &lock, context);
  }
  const int32_t sg = firstDefault ? 0 : group;
  const int32_t se = firstDefault ? 0 : element;
  if (gd.hasFormat() && sg < gd.groupCount() && se < gd.elementCount(sg)) {
    CAudioParamChange r = makeRecord(static_cast<uint32_t>(group), static_cast<uint32_t>(element),
                                     1, false, gd.readElement(sg, se), &gd.items());
    r.setFormat(gd.format());
    setValues(r, &lock, context);
    return;
  }
  const double* d = m_values.defaultElement(firstDefault ? 0 : element);
  if (!d) return;
  setValues(makeRecord(static_cast<uint32_t>(group), static_cast<uint32_t>(element), 1, false, d,
                       nullptr),
            &lock, context);
}

void CAudioParam::setDef(const CAudioParamInfo* info, CAudioParamLock* outer,
                         CAudioParamChangeContext* context) {
  if (!info) return;
  CAudioParamLock lock(this, outer);
  if (m_info && m_info->name == info->name && m_info->format() == info->format()) return;
  m_info = info;
  m_selectorRegistry = nullptr;
  if (!info->registryName.isEmpty() && info->elementCount == 1 &&
      info->dataType == kParamDataFloat && m_collector)
    m_selectorRegistry =
        dynamic_cast<CAudioParamRegistry*>(m_collector->findObject(info->registryName));
  CAudioParamChangeContext inner;
  inner.changeList = context ? context->changeList : nullptr;
  inner.applyNow = context ? context->applyNow : 0;
  const CAudioParamStorage& dv = info->defaultValues;
  for (int32_t g = 0; g < dv.groupCount(); ++g) {
    CAudioParamChange r;
    r.group = g == 0 ? kParamAllGroups : static_cast<uint32_t>(g);
    r.first = 0;
    r.count = dv.elementCount(g);
    r.values = r.count > 0 ? dv.groupValues(g) : nullptr;
    r.truncate = true;
    r.sender = this;
    r.setFormat(info->format());
    r.data = &dv.items();
    setValues(r, &lock, &inner);
    m_groupDefaults.applyChange(r);
  }
}

const CAudioParamInfo* CAudioParam::findDefRemapped(const CArray<CAudioParamRemapPair*>& remaps,
                                                    const CString& fullName) {
  CObject* shared = CObject::sharedObject();
  if (!shared) return nullptr;
  for (const CAudioParamRemapPair* pair : remaps) {
    if (!startsWith(fullName, pair->orig)) continue;
    const CString path = pair->target + fullName.substring(pair->orig.length(), -1);
    if (auto* def = dynamic_cast<CAudioParamDef*>(shared->findObject(path))) return &def->info();
  }
  return nullptr;
}

bool CAudioParam::bindDefRemapped(const CArray<CAudioParamRemapPair*>& remaps,
                                  CAudioParamLock* outer, CAudioParamChangeContext* context) {
  CAudioParamLock lock(this, outer);
  if (m_info) return true;
  const CAudioParamInfo* info = findDefRemapped(remaps, name());
  if (!info) return false;
  setDef(info, &lock, context);
  return true;
}

// --- Filters and registries ------------------------------------------------------------------

void CAudioParam::addFilter(CAudioParamFilter* filter, CAudioParamLock* outer) {
  CAudioParamLock lock(this, outer);
  m_filters.add(filter);
  // The current values, as a change of all groups and then of each group would bring them.
  CAudioParamChange change;
  change.group = kParamAllGroups;
  change.count = m_values.hasFormat() ? m_values.defaultCount() / m_values.format().elementSize : 0;
  change.truncate = 1;
  change.sender = this;
  CAudioParamChangeContext context;
  context.applyNow = 1;
  filter->run(&lock, change, &context);
  for (int32_t g = 0; g < m_values.groupCount(); ++g) {
    change.group = static_cast<uint32_t>(g);
    change.count = m_values.elementCount(g);
    filter->run(&lock, change, &context);
  }
}

void CAudioParam::removeFilter(CAudioParamFilter* filter) {
  CAudioParamLock lock(this, nullptr);
  for (int32_t i = 0; i < m_filters.count(); ++i)
    if (m_filters[i] == filter) {
      m_filters.removeAt(i);
      return;
    }
}

void CAudioParam::linkRegistry(CAudioParamRegistry* registry) {
  pthread_mutex_lock(&m_registryListMutex);
  bool known = false;
  for (CAudioParamRegistry* r : m_registries) known = known || r == registry;
  if (!known) m_registries.add(registry);
  pthread_mutex_unlock(&m_registryListMutex);
}

void CAudioParam::unlinkRegistry(CAudioParamRegistry* registry) {
  pthread_mutex_lock(&m_registryListMutex);
  for (int32_t i = 0; i < m_registries.count(); ++i)
    if (m_registries[i] == registry) {
      m_registries.removeAt(i);
      break;
    }
  pthread_mutex_unlock(&m_registryListMutex);
}

void CAudioParam::forgetRegistry(CAudioParamRegistry* registry) {
  unlinkRegistry(registry);
  CAudioParamLock lock(this, nullptr);
  if (m_selectorRegistry == registry) m_selectorRegistry = nullptr;
}

void CAudioParam::setLinkedToUser(CAudioParamLock* outer, int32_t group,
                                  CAudioParamUndoData* undo) {
  CAudioParamLock lock(this, outer);
  CArray<CAudioParamRegistry*> registries;
  pthread_mutex_lock(&m_registryListMutex);
  for (CAudioParamRegistry* r : m_registries) registries.add(r);
  pthread_mutex_unlock(&m_registryListMutex);
  for (CAudioParamRegistry* r : registries) r->markPresetNameUser(this, group, undo);
}

// --- Value bytes -------------------------------------------------------------------------

void CAudioParam::saveValues(CByteBuffer& out, CAudioParamLock* outer, int32_t group) {
  CAudioParamLock lock(this, outer);
  CWriteSeqBuffer buffer;
  CError* e = buffer.writeString(m_info ? m_info->name : CString::empty());
  if (!e) e = m_values.save(buffer, group);
  if (e) {
    CError::log(e);
    CError::free(e);
  }
  buffer.copyTo(out);
}

CError* CAudioParam::loadValues(const CByteBuffer& bytes, CAudioParamLock* outer, bool asDefaults,
                                CAudioParamChangeContext* context, int32_t group, int32_t element,
                                bool truncate) {
  CAudioParamLock lock(this, outer);
  CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
  CString definitionName;
  if (CError* e = reader.readString(definitionName))
    return CError::make(e, CString(kPath), __LINE__, name(), CString::empty());
  auto located = [&](CError* e) {
    return CError::make(e, CString(kPath), __LINE__, name(), CString::empty());
  };
  if (asDefaults) {
    if (CError* e = m_groupDefaults.load(reader)) return located(e);
    if (m_info) m_groupDefaults.clampToRange(*m_info);
    return nullptr;
  }
  CAudioParamUndoData* undo = context && isRecorded() ? context->undo : nullptr;
  if (group < 0) {
    const int32_t before = m_values.groupCount();
    if (undo)
      for (int32_t g = 0; g < before; ++g) undo->recordBefore(name(), g, m_values, false);
    if (CError* e = m_values.load(reader)) return located(e);
    if (m_info) m_values.clampToRange(*m_info);
    const int32_t after = m_values.groupCount();
    if (undo) {
      for (int32_t g = before; g < after; ++g) undo->recordBefore(name(), g, m_values, true);
      for (int32_t g = 0; g < after; ++g) undo->recordAfter(name(), g, m_values, false);
      for (int32_t g = after; g < before; ++g) undo->recordAfter(name(), g, m_values, true);
    }
    for (int32_t g = 0; g < after; ++g)
      publish(makeRecord(static_cast<uint32_t>(g), 0, m_values.elementCount(g), true,
                         m_values.groupValues(g), nullptr),
              &lock, context);
    for (int32_t g = after; g < before; ++g)
      publish(makeRecord(static_cast<uint32_t>(g), 0, 0, true, nullptr, nullptr), &lock, context,
              false);
    return nullptr;
  }
  CAudioParamStorage temp;
  temp.reset(m_info ? m_info->format() : m_values.format());
  if (CError* e = temp.load(reader)) return located(e);
  if (m_info) temp.clampToRange(*m_info);
  if (temp.groupCount() == 0 || temp.elementCount(0) == 0) {
    setDefaultValues(group, element, truncate, &lock, context);
    return nullptr;
  }
  auto record = [&](uint32_t g, uint32_t first, int32_t count, bool trunc, const double* values,
                    const CAudioParamData* items) {
    CAudioParamChange r = makeRecord(g, first, count, trunc, values, items);
    r.setFormat(temp.format());
    return r;
  };
  if (element == -1) {
    setValues(record(static_cast<uint32_t>(group), 0, temp.elementCount(0), true,
                     temp.groupValues(0), &temp.items()),
              &lock, context);
  } else if (static_cast<uint32_t>(group) != kParamAllGroups) {
    if (element < 0) return nullptr;
    setValues(record(static_cast<uint32_t>(group), static_cast<uint32_t>(element), 1, truncate,
                     temp.groupValues(0), &temp.items()),
              &lock, context);
  } else if (element == 0) {
    setValues(record(kParamAllGroups, 0, 1, true, temp.groupValues(0), &temp.items()), &lock,
              context);
  } else {
    const int32_t es = temp.format().elementSize;
    const int32_t flatCount = m_values.hasFormat() ? m_values.defaultCount() / es : 0;
    if (element != flatCount) {
      logUnexpected("Unexpected LoadElement %i (expected %i).", element, flatCount);
      return nullptr;
    }
    CArray<double, 8> values;
    values.setCount((element + 1) * es);
    CAudioParamData items = temp.items();
    for (int32_t e = 0; e < element; ++e) {
      const double* d = m_values.defaultElement(e);
      if (temp.format().dataType != kParamDataFloat)
        values[e] = items.copyItem(paramItemId(d[0]), m_values.items(), temp.format().dataType);
      else
        std::memcpy(values.data() + int64_t{e} * es, d, size_t(es) * sizeof(double));
    }
    std::memcpy(values.data() + int64_t{element} * es, temp.groupValues(0),
                size_t(es) * sizeof(double));
    setValues(record(kParamAllGroups, 0, element + 1, true, values.data(), &items), &lock, context);
  }
  return nullptr;
}

CError* CAudioParam::checkValues(const CByteBuffer& bytes, CAudioParamLock* outer,
                                 bool asDefaults) {
  CAudioParamLock lock(this, outer);
  CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
  CString definitionName;
  CError* e = reader.readString(definitionName);
  if (!e) {
    CAudioParamStorage scratch;
    scratch.reset(asDefaults ? m_groupDefaults.format()
                             : (m_info ? m_info->format() : m_values.format()));
    e = scratch.load(reader);
  }
  return e ? CError::make(e, CString(kPath), __LINE__, name(), CString::empty()) : nullptr;
}

// --- Process bindings ----------------------------------------------------------------------

CAudioParamChangeSlot* CAudioParam::addChangeSlot(const CAudioParamStorage** out, uint8_t* changed,
                                                  uint32_t* mask, int32_t group, int32_t element) {
  CAudioParamChangeSlot* slot = m_collector->takeSlot();
  slot->param = this;
  slot->changed = changed;
  slot->mask = mask;
  slot->group = group;
  slot->element = element;
  slot->next = nullptr;
  slot->nextOfProcess = nullptr;
  {
    CSpinLockGuard guard(m_collector->slotLock());
    slot->prev = m_slotTail;
    if (m_slotTail)
      m_slotTail->next = slot;
    else
      m_slotHead = slot;
    m_slotTail = slot;
    uint32_t initial = 0;
    if (m_render.hasFormat()) {
      const int32_t groups = m_render.groupCount();
      if (group == -1)
        initial = groups >= 32 ? 0xFFFFFFFFu : ((1u << groups) - 1u);
      else if (group >= 0 && group < groups && group < 32)
        initial = 1u << group;
    }
    *mask = initial;
  }
  if (out) *out = &m_render;
  return slot;
}

void CAudioParam::removeChangeSlot(CAudioParamChangeSlot* slot) {
  {
    CSpinLockGuard guard(m_collector->slotLock());
    if (slot->prev)
      slot->prev->next = slot->next;
    else
      m_slotHead = slot->next;
    if (slot->next)
      slot->next->prev = slot->prev;
    else
      m_slotTail = slot->prev;
  }
  m_collector->returnSlot(slot);
}

}  // namespace zun
