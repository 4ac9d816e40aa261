#include "CAudioParamUndoData.h"

#include <cstring>

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamStorage.h"

namespace zun {

namespace {
// Takes a group's values (empty when asked, without format, beyond the groups or with
// no element) into values/count, copying referenced items into the snapshot's items.
void takeValues(CAudioParamUndoGroupValue& snap, CArray<double, 8>& values, uint32_t& count,
                int32_t group, const CAudioParamStorage& storage, bool empty) {
  values.setCount(0);
  count = 0;
  if (empty || !storage.hasFormat() || group < 0 || group >= storage.groupCount() ||
      storage.elementCount(group) == 0)
    return;
  const int32_t es = storage.format().elementSize;
  const int32_t c = storage.elementCount(group);
  const double* src = storage.groupValues(group);
  values.setCount(c * es);
  if (storage.format().dataType == kParamDataFloat) {
    std::memcpy(values.data(), src, size_t(c) * size_t(es) * sizeof(double));
  } else {
    for (int32_t k = 0; k < c * es; ++k)
      values[k] = snap.items.copyItem(paramItemId(src[k]), storage.items(), snap.dataType);
  }
  count = static_cast<uint32_t>(c);
}

void removeItems(CAudioParamUndoGroupValue& snap, const CArray<double, 8>& values) {
  if (snap.dataType == kParamDataFloat) return;
  for (double v : values) snap.items.removeItem(paramItemId(v));
}
}  // namespace

CAudioParamUndoGroupValue* CAudioParamUndoValue::findGroup(uint32_t group) const {
  for (CAudioParamUndoGroupValue* g : groups)
    if (g->group == group) return g;
  return nullptr;
}

CAudioParamUndoData::~CAudioParamUndoData() {
  for (auto& node : m_params) poolDelete(node.value);
}

CAudioParamUndoValue* CAudioParamUndoData::findOrAddParam(const CString& name) {
  auto* node = m_params.findOrInsert(name);
  if (!node->value) node->value = poolNew<CAudioParamUndoValue>();
  return node->value;
}

void CAudioParamUndoData::recordBefore(const CString& name, int32_t group,
                                       const CAudioParamStorage& storage, bool empty) {
  CAudioParamUndoValue* value = findOrAddParam(name);
  const uint32_t g = static_cast<uint32_t>(group);
  if (value->findGroup(g)) return;
  auto* snap = poolNew<CAudioParamUndoGroupValue>();
  snap->group = g;
  snap->elementSize = static_cast<uint32_t>(storage.format().elementSize);
  snap->dataType = storage.format().dataType;
  snap->singleGroup = storage.format().singleGroup;
  snap->singleElement = storage.format().singleElement;
  value->groups.add(snap);
  takeValues(*snap, snap->before, snap->beforeCount, group, storage, empty);
}

void CAudioParamUndoData::recordAfter(const CString& name, int32_t group,
                                      const CAudioParamStorage& storage, bool empty) {
  auto* node = m_params.find(name);
  if (!node) return;
  CAudioParamUndoGroupValue* snap = node->value->findGroup(static_cast<uint32_t>(group));
  if (!snap) return;
  const CAudioParamFormat& f = storage.format();
  if (snap->elementSize != static_cast<uint32_t>(f.elementSize) || snap->dataType != f.dataType ||
      (snap->singleGroup != 0) != f.singleGroup || (snap->singleElement != 0) != f.singleElement)
    return;
  removeItems(*snap, snap->after);
  // A 9999 record rewrote group 0; its snapshot reads that group.
  const int32_t source = static_cast<uint32_t>(group) == kParamAllGroups ? 0 : group;
  takeValues(*snap, snap->after, snap->afterCount, source, storage, empty);
}

bool CAudioParamUndoData::mergeFrom(CAudioParamUndoData& older, const CAudioParamUndoData& newer) {
  if (older.m_params.count() != newer.m_params.count()) return false;
  for (auto& node : older.m_params) {
    auto* other = newer.m_params.find(node.key);
    if (!other) return false;
    const auto& a = node.value->groups;
    const auto& b = other->value->groups;
    if (a.count() != b.count()) return false;
    for (int32_t k = 0; k < a.count(); ++k) {
      const CAudioParamUndoGroupValue& x = *a[k];
      const CAudioParamUndoGroupValue& y = *b[k];
      if (x.group != y.group || x.afterCount != y.afterCount || x.elementSize != y.elementSize ||
          x.dataType != y.dataType || x.singleGroup != y.singleGroup ||
          x.singleElement != y.singleElement)
        return false;
    }
  }
  for (auto& node : older.m_params) {
    const auto& b = newer.m_params.find(node.key)->value->groups;
    for (int32_t k = 0; k < node.value->groups.count(); ++k) {
      CAudioParamUndoGroupValue& x = *node.value->groups[k];
      const CAudioParamUndoGroupValue& y = *b[k];
      removeItems(x, x.after);
      x.after.setCount(y.after.count());
      for (int32_t i = 0; i < y.after.count(); ++i)
        x.after[i] = x.dataType == kParamDataFloat
                         ? y.after[i]
                         : x.items.copyItem(paramItemId(y.after[i]), y.items, x.dataType);
      x.afterCount = y.afterCount;
    }
  }
  return true;
}

void CAudioParamUndoData::apply(CAudioParamCollector* collector, bool before) {
  CAudioParamChangeList* list = CAudioParamCollector::newChangeList();
  CAudioParamChangeContext context;
  context.changeList = list;
  for (auto& node : m_params) {
    CAudioParam* param = collector->acquireParam(node.key);
    for (CAudioParamUndoGroupValue* snap : node.value->groups) {
      CAudioParamChange r;
      r.group = snap->group;
      r.first = 0;
      r.count = static_cast<int32_t>(before ? snap->beforeCount : snap->afterCount);
      r.truncate = 1;
      r.sender = this;
      r.elementSize = static_cast<int32_t>(snap->elementSize);
      r.dataType = snap->dataType;
      r.singleGroup = snap->singleGroup;
      r.singleElement = snap->singleElement;
      const CArray<double, 8>& values = before ? snap->before : snap->after;
      r.values = r.count > 0 ? values.data() : nullptr;
      r.data = &snap->items;
      param->setValues(r, nullptr, &context);
    }
  }
  collector->submitChangeList(list);
}

void CAudioParamUndoData::listParams(CArray<const CMap<int32_t, CAudioParam*>*>& out) const {
  out.clear();
  for (auto& node : m_params) out.add(&node.value->editedElements);
}

}  // namespace zun
