// Binding of process parameters to the parameter model through change slots.

#include "CAudioParam.h"
#include "CAudioModule.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessBuildJob.h"
#include "CAudioProcessDefBase.h"
#include "CProcessSlot.h"

namespace zun {

namespace {

CProcessSlot<CAudioParamStorage> s_emptyStorage;

}  // namespace

const CAudioParamStorage* CAudioProcessBase::emptyStorage() {
  return &s_emptyStorage.get();
}

void CAudioProcessBase::makeEmptyStorage() {
  s_emptyStorage.make();
}

void CAudioProcessBase::releaseEmptyStorage() {
  s_emptyStorage.release();
}

bool CAudioProcessBase::hasEmptyStorage() {
  return s_emptyStorage.isMade();
}

void CAudioProcessBase::bindParam(int32_t index, const CAudioParamStorage** valueOut,
                                  uint32_t* maskOut) {
  if (!m_definition) return;
  auto* node = m_definition->paramAllocs().find(index);
  if (node) bindParamAlloc(node->value, valueOut, maskOut);
}

void CAudioProcessBase::bindParamAlloc(const CAudioParamAllocDef* alloc,
                                       const CAudioParamStorage** valueOut, uint32_t* maskOut) {
  const CString name = CString::concat(CString::concat(m_fullName, "."), alloc->paramName());
  CAudioParamCollector* collector = m_context ? m_context->collector : nullptr;
  CAudioParamDef* local = m_definition ? m_definition->findParamDef(alloc->paramName()) : nullptr;
  const bool global =
      local && (local->info().global || local->info().storable || local->info().persistent);
  if (collector && (collector->isParamRemapped(name) || global)) {
    CAudioParam* param = collector->acquireParamRemapped(name);
    CAudioParamChangeSlot* slot = param->addChangeSlot(
        valueOut, &m_updatePending, maskOut, alloc->useAllGroups() ? -1 : m_groupIndex,
        alloc->useAllElements() ? -1 : int32_t(m_elementIndex));
    slot->nextOfProcess = m_changeSlots;
    m_changeSlots = slot;
    return;
  }
  m_localMasks.add(maskOut);
  *valueOut = local ? &local->info().defaultValues : emptyStorage();
}

double CAudioProcessBase::currentParamValue(int32_t index, uint32_t group, uint32_t element,
                                           double fallback) {
  auto* node = m_definition ? m_definition->paramAllocs().find(index) : nullptr;
  if (!node) return readParamValue(emptyStorage(), group, element, fallback);
  const CAudioParamAllocDef* alloc = node->value;
  const CString name = CString::concat(CString::concat(m_fullName, "."), alloc->paramName());
  CAudioParamCollector* collector = m_context ? m_context->collector : nullptr;
  CAudioParamDef* local = m_definition->findParamDef(alloc->paramName());
  const bool global =
      local && (local->info().global || local->info().storable || local->info().persistent);
  if (collector && (collector->isParamRemapped(name) || global)) {
    CAudioParam* param = collector->acquireParamRemapped(name);
    const CAudioProcessBuildJob* job = CAudioProcessBuildJob::current();
    double value = fallback;
    if (job && job->recall(param, group, element, &value)) return value;
    {
      CAudioParamLock lock(param, nullptr);
      value = readParamValue(&param->values(), group, element, fallback);
    }
    if (job) job->remember(param, group, element, value);
    return value;
  }
  return readParamValue(local ? &local->info().defaultValues : emptyStorage(), group, element,
                        fallback);
}

void CAudioProcessBase::bindNamedParam(const CString& name, const CAudioParamStorage** valueOut,
                                       uint32_t* maskOut, bool allGroups, bool allElements) {
  CAudioParamCollector* collector = m_context ? m_context->collector : nullptr;
  if (!collector) {
    m_localMasks.add(maskOut);
    *valueOut = emptyStorage();
    return;
  }
  CAudioParam* param = collector->acquireParamRemapped(name);
  CAudioParamChangeSlot* slot =
      param->addChangeSlot(valueOut, &m_updatePending, maskOut, allGroups ? -1 : m_groupIndex,
                           allElements ? -1 : int32_t(m_elementIndex));
  slot->nextOfProcess = m_changeSlots;
  m_changeSlots = slot;
}

CError* CAudioProcessBase::addParamFilter(CAudioParamFilterDef* def, const CString& prefix) {
  CAudioParamCollector* collector = m_context ? m_context->collector : nullptr;
  if (!def || !collector) return nullptr;
  const CString base = CString::concat(m_fullName, prefix);
  CStringList sources;
  CStringList destinations;
  for (const CString* name : def->sources())
    sources.add(CAudioProcessDefBase::resolveParamName(base, *name));
  for (const CString* name : def->destinations())
    destinations.add(CAudioProcessDefBase::resolveParamName(base, *name));
  CAudioParamFilter* filter = def->createFilter();
  if (CError* e = filter->init(def, collector, sources, destinations)) {
    poolDelete(filter);
    return CError::make(e, CString("Sources/Audio/CAudioProcessBase"), 302, m_fullName,
                        CString::empty());
  }
  filter->update();
  m_paramFilters.add(filter);
  return nullptr;
}

}  // namespace zun
