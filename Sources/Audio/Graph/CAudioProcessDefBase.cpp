#include "CAudioProcessDefBase.h"

#include "CAudioBuilder.h"
#include "CAudioParam.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioProcess.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessContext.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioProcessMB.h"
#include "CAudioProcessStack.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kBasePath = "Sources/Audio/CAudioProcessDefBase";
constexpr const char* kInitPath = "Sources/Audio/CAudioProcessDefBaseInit";
constexpr const char* kDefPath = "Sources/Audio/CAudioProcessDef";

bool isCoreObject(CObject* o) {
  return CString::compare(o->getTypeTag(), CString("core:object")) == 0;
}
}  // namespace

// --- Parameter-related children ---------------------------------------------------------------

CAudioProcessDefBaseInit::~CAudioProcessDefBaseInit() {
  for (const CNamedParamDef& d : m_paramDefs) poolDelete(d.relativeName);
  for (const CNamedFilterDef& f : m_paramFilters) poolDelete(f.prefix);
  for (const CNamedStorage& s : m_sharedStorages) poolDelete(s.relativeName);
}

void CAudioProcessDefBaseInit::collect(CObject* child, const CString& prefix, bool container) {
  if (auto* storage = dynamic_cast<CAudioParamSharedStorage*>(child)) {
    CString name = CString::concat(CString::concat(prefix, "."), storage->param());
    m_sharedStorages.add(CNamedStorage{storage, poolNew<CString>(name)});
  } else if (auto* def = dynamic_cast<CAudioParamDef*>(child)) {
    CString name = CString::concat(CString::concat(prefix, "."), def->getName());
    m_paramDefs.add(CNamedParamDef{def, poolNew<CString>(name)});
  } else if (auto* filter = dynamic_cast<CAudioParamFilterDef*>(child)) {
    m_paramFilters.add(CNamedFilterDef{filter, poolNew<CString>(prefix)});
  } else if (container) {
    return;
  } else if (auto* alloc = dynamic_cast<CAudioParamAllocDef*>(child)) {
    m_allocs.findOrInsert(alloc->index())->value = alloc;
  } else if (auto* remap = dynamic_cast<CAudioParamRemapDef*>(child)) {
    m_remaps.add(remap);
  }
}

CError* CAudioProcessDefBaseInit::initChilds() {
  if (CError* e = CObject::initChilds())
    return CError::make(e, CString(kInitPath), 11, getFullName(), CString::empty());
  for (CObject* child : getChildren()) {
    if (isCoreObject(child)) {
      const CString prefix = CString::concat(CString("."), child->getName());
      for (CObject* inner : child->getChildren()) collect(inner, prefix, true);
    } else {
      collect(child, CString::empty(), false);
    }
  }
  return nullptr;
}

CAudioParamDef* CAudioProcessDefBaseInit::findParamDef(const CString& name) const {
  const CString relative = CString::concat(CString("."), name);
  for (const CNamedParamDef& d : m_paramDefs)
    if (CString::compare(*d.relativeName, relative) == 0) return d.def;
  return nullptr;
}

// --- Process attributes and creation ------------------------------------------------------------

CError* CAudioProcessDefBase::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kBasePath), 11, getFullName(), CString::empty());
  m_mbFreqParam = getAttrString("multiband-freq-param");
  m_mbCountParam = getAttrString("multiband-count-param");
  m_stackParam = getAttrString("stack-param");
  m_isStacked = getAttrBool("is-stacked");
  m_isSmoothUpdate = getAttrBool("is-smooth-update");
  m_stackIndexShift = getAttrInt("stack-index-shift");
  m_isMultiband = getAttrBool("is-multiband");
  m_isChannelStack = getAttrBool("is-channel-stack");
  m_isTerminalWhole = getAttrBool("is-terminal-whole");
  m_isPrototype = getAttrBool("is-prototype");
  m_isOutOfOrder = getAttrBool("is-outoforder");
  m_bypassStateId = getAttrInt("bypass-state-id");
  m_isCompInput = getAttrBool("is-comp-input");
  const CString& combo = getAttrString("input-combo-mode");
  m_inputComboMode = CString::compare(combo, CString("avg")) == 0   ? 1
                     : CString::compare(combo, CString("max")) == 0 ? 2
                                                                    : 0;
  if (m_stackIndexShift < 0)
    return CError::make(nullptr, CString(kBasePath), 47, getFullName(),
                        CString("@zunstr_CAudioProcessDefBase_init_InvalidStackIndexShift Invalid "
                                "stack index shift value '%1' specified."),
                        CString::fromInt(m_stackIndexShift));
  return nullptr;
}

CString CAudioProcessDefBase::resolveParamName(const CString& processName, const CString& name) {
  if (name.length() > 0 && name.at(0) == '/') return name.substring(1, name.length() - 1);
  CString base = processName;
  int32_t i = 0;
  while (i < name.length() && name.at(i) == '^') {
    int32_t dot = -1;
    for (int32_t k = base.length() - 1; k >= 0; --k)
      if (base.at(k) == '.') {
        dot = k;
        break;
      }
    base = dot < 0 ? CString() : base.substring(0, dot);
    ++i;
  }
  const CString rest = name.substring(i, name.length() - i);
  if (rest.isEmpty()) return base;
  if (rest.at(0) == '.') return CString::concat(base, rest);
  return CString::concat(CString::concat(base, "."), rest);
}

CError* CAudioProcessDefBase::createProcess(CAudioProcessBase** out, const CString& fullName,
                                            CAudioProcessContext* context, int32_t group,
                                            int32_t element, CAudioBufferPool* pool, bool inStack,
                                            bool inMultiband) {
  CAudioProcessBase* process;
  if (m_isMultiband && !inMultiband)
    process = poolNew<CAudioProcessMB>();
  else if (m_isStacked && !inStack)
    process = poolNew<CAudioProcessStack>();
  else
    process = newProcess();
  process->setIdentity(fullName, this, context, group,
                       uint32_t(element) + uint32_t(m_stackIndexShift));
  process->setPools(context ? context->poolSet : nullptr, pool);

  CAudioParamCollector* collector = context ? context->collector : nullptr;
  if (!inStack && !inMultiband && collector) {
    for (CAudioParamRemapDef* remap : remaps()) {
      for (int32_t i = 0; i < remap->pairCount(); ++i) {
        const CString from = resolveParamName(fullName, remap->pair(i).orig);
        const CString to = resolveParamName(fullName, remap->pair(i).target);
        collector->addRemap(from, to);
        process->addRegisteredRemap(from);
      }
    }
    // Built on the render thread (or before it runs), the first values of the parameters
    // they define reach the render copies at once. Queued, they would arrive a chunk later,
    // after the new process had run on fallback values, and restart its modules: a builder
    // queues them and the render thread installs its processes only after taking them.
    CAudioParamChangeContext now;
    now.applyNow = CAudioBuilder::building() ? 0 : 1;
    for (const CNamedParamDef& d : paramDefs()) {
      const CAudioParamInfo& info = d.def->info();
      if (!(info.global || info.storable || info.persistent)) continue;
      const CString name = CString::concat(fullName, *d.relativeName);
      if (collector->isParamRemapped(name)) continue;
      collector->acquireParam(name)->setDef(&info, nullptr, &now);
    }
    // Shared storages become shared parameters of the collector.
    for (const CNamedStorage& s : sharedStorages()) {
      if (!s.storage->store()) continue;
      collector->addSharedParam(CString::concat(fullName, *s.relativeName), s.storage->store(),
                                s.storage->dataName());
    }
  }
  if (!inStack && !inMultiband && collector) {
    for (const CNamedFilterDef& f : paramFilters()) {
      if (CError* e = process->addParamFilter(f.def, *f.prefix)) {
        poolDelete(process);
        return CError::make(e, CString(kBasePath), 279, getFullName(), CString::empty());
      }
    }
  }
  if (!inStack && !inMultiband) process->bindParams();

  if (*out) poolDelete(*out);
  *out = process;
  if (CError* e = process->init())
    return CError::make(e, CString(kBasePath), 286, getFullName(), CString::empty());
  return nullptr;
}

// --- Composite definition ---------------------------------------------------------------------

CObject* CAudioProcessDef::create() {
  return poolNew<CAudioProcessDef>();
}

CError* CAudioProcessDef::initChilds() {
  if (CError* e = CAudioProcessDefBaseInit::initChilds())
    return CError::make(e, CString(kDefPath), 11, getFullName(), CString::empty());
  m_isAutoLinks = getAttrBool("is-auto-links");
  for (CObject* child : getChildren()) {
    if (auto* def = dynamic_cast<CAudioProcessDefBase*>(child))
      m_childDefs.add(def);
    else if (auto* link = dynamic_cast<CAudioProcessLinkDef*>(child))
      m_links.findOrInsert(link->stateId())->value.add(link);
    else if (auto* state = dynamic_cast<CAudioProcessLinkStateDef*>(child))
      m_linkStates.add(state);
    else if (auto* bypass = dynamic_cast<CAudioProcessBypassStateDef*>(child))
      m_bypassStates.add(bypass);
  }
  return nullptr;
}

CAudioProcessBase* CAudioProcessDef::newProcess() {
  return poolNew<CAudioProcess>();
}

}  // namespace zun
