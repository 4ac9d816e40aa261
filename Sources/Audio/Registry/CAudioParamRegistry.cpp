#include "CAudioParamRegistry.h"

#include "CAppData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamInfo.h"
#include "CAudioParamUndo.h"
#include "CMemoryReader.h"
#include "private/CRegistryLocks.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamRegistry";

void initRecursive(pthread_mutex_t& m) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m, &attr);
  pthread_mutexattr_destroy(&attr);
}

bool hasNamePrefix(const CString& text, const CString& prefix) {
  if (text.length() < prefix.length()) return false;
  for (int32_t i = 0; i < prefix.length(); ++i)
    if (text.at(i) != prefix.at(i)) return false;
  return true;
}

}  // namespace

CObject* CAudioParamRegistry::create() {
  return poolNew<CAudioParamRegistry>();
}

CAudioParamRegistry::CAudioParamRegistry() {
  initRecursive(m_mainLock);
  initRecursive(m_mapLock);
  initRecursive(m_pendingLock);
  pthread_mutex_init(&m_deferredLock, nullptr);
  m_deferred = CAudioParamDeferred::create(this);
}

CAudioParamRegistry::~CAudioParamRegistry() {
  // Listeners first: once they are gone nothing can ask for deferred work.
  m_nameListener.detach();
  m_deferred->release();
  if (m_userBank) poolDelete(m_userBank);
  if (m_pending) poolDelete(m_pending);
  for (CAudioParamUndoHistory* h : m_parkedHistories)
    if (h) poolDelete(h);
  if (m_shadowHistory) poolDelete(m_shadowHistory);
  if (m_shadowPreset) poolDelete(m_shadowPreset);
  if (m_factoryBank) poolDelete(m_factoryBank);
  if (m_programBank) poolDelete(m_programBank);
  for (CAudioParamRemapPair* p : m_remaps) poolDelete(p);
  pthread_mutex_destroy(&m_deferredLock);
  pthread_mutex_destroy(&m_pendingLock);
  pthread_mutex_destroy(&m_mapLock);
  pthread_mutex_destroy(&m_mainLock);
}

void CAudioParamRegistry::logAndFree(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

// --- Initialisation ------------------------------------------------------------------------------

CError* CAudioParamRegistry::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_prefix = getAttrString("hierarchy") + ".";
  const CString remap = getAttrString("def-name-remap");
  if (!remap.isEmpty()) {
    CStringList pieces;
    remap.split(pieces, ' ', true, true);
    for (int32_t i = 0; i < pieces.count(); ++i) {
      CStringList parts;
      pieces.at(i).split(parts, '=', true, true);
      if (parts.count() != 2)
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CAudioParamRegistry_init_InvalidRemap Invalid "
                                    "remapping string '%1' defined."),
                            remap);
      m_remaps.add(poolNew<CAudioParamRemapPair>(CAudioParamRemapPair{parts.at(0), parts.at(1)}));
    }
  }
  m_isMaster = getAttrBool("is-master");
  m_isEnumerated = getAttrBool("is-enumerated");
  m_isElementEnum = getAttrBool("is-element-enum");
  m_id = getAttrString("id");
  m_isGlobalStorable = getAttrBool("is-global-param-storable");
  m_defaultPresetLoaded = false;
  if (CError* e =
          findObjectByAttr<CAudioParamCollector>(&m_collector, CString("param-collector"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_presetNaming = getAttrString("preset-naming");

  CRegistryMutex main(m_mainLock);
  m_currentProgram = 0;
  const CString undoPath = getAttrString("param-undo");
  m_undo = undoPath.isEmpty() ? nullptr : dynamic_cast<CAudioParamUndo*>(findObject(undoPath));
  const CString nameParam = getAttrString("preset-name-param");
  if (!nameParam.isEmpty()) m_presetNameParam = m_collector->acquireParam(nameParam);
  const CString groupsParam = getAttrString("group-names-param");
  if (!groupsParam.isEmpty()) m_groupNamesParam = m_collector->acquireParam(groupsParam);

  if (!m_isMaster) {
    const CString store = getAttrString("store-name");
    if (!m_isEnumerated || store.isEmpty()) return nullptr;
    const bool global = store.at(0) == '/';
    CAppData* data = global ? CAppData::global() : CAppData::local();
    CByteBuffer bytes;
    if (data) data->read(global ? store.substring(1, -1) : store, bytes, kBankListTag, false);
    if (bytes.size() == 0) return nullptr;
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Read into a bank of our own: a damaged list leaves the registry as it was.
    auto* bank = poolNew<CAudioPresetBank>();
    uint32_t count = 0;
    if (CError* e = CAudioPresetBankList::loadFirst(reader, count, *bank)) {
      poolDelete(bank);
      return ZUN_LOCATION(kPath, e, getFullName());
    }
    if (count < 1) {
      poolDelete(bank);
      return nullptr;
    }
    if (m_userBank) poolDelete(m_userBank);
    m_userBank = bank;
    return nullptr;
  }

  if (m_factoryBank) poolDelete(m_factoryBank);
  if (m_programBank) poolDelete(m_programBank);
  m_factoryBank = poolNew<CAudioPresetBank>();
  m_programBank = poolNew<CAudioPresetBank>();
  const CString file = getAttrString("file");
  if (!file.isEmpty()) {
    if (CError* e = m_factoryBank->loadFile(file)) {
      CError::free(e);
      m_factoryBank->copyFrom(*m_programBank);
    } else {
      m_programBank->copyFrom(*m_factoryBank);
    }
  }
  m_factoryBank->name = CString("Factory ROM");
  m_programBank->name = CString("Session Bank");
  if (m_programBank->count() == 0) m_programBank->addPreset()->name = m_id + ":Default";
  for (int32_t i = m_programBank->count(); i < m_parkedHistories.count(); ++i)
    if (m_parkedHistories[i]) poolDelete(m_parkedHistories[i]);
  const int32_t old = m_parkedHistories.count();
  m_parkedHistories.setCount(m_programBank->count());
  for (int32_t i = old; i < m_parkedHistories.count(); ++i) m_parkedHistories[i] = nullptr;
  if (CAppData* local = CAppData::local()) {
    CByteBuffer bytes;
    local->read(CString("default-preset"), bytes, kPresetTag, false);
    if (bytes.size() > 0) {
      CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
      CAudioPreset preset;
      if (CError* e = preset.load(reader)) {
        CError::free(e);
      } else {
        *m_programBank->at(0) = preset;
        m_defaultPresetLoaded = true;
      }
    }
  }
  return nullptr;
}

CError* CAudioParamRegistry::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_presetNameParam) m_nameListener.attach(m_collector, m_presetNameParam);
  if (!m_registered) m_collector->addRegistry(this);
  m_registered = true;
  return nullptr;
}

void CAudioParamRegistry::deinit() {
  if (!m_isEnumerated && !m_isMaster && m_presetNameParam) {
    CRegistryMutex map(m_mapLock);
    flushPendingParams();
    for (auto* n = m_params.first(); n; n = CMap<CString, CAudioParam*>::next(n))
      if (n->value != m_presetNameParam) n->value->unlinkRegistry(this);
  }
  if (m_presetNameParam) m_nameListener.detach();
  if (m_registered) {
    // Also clears this registry from the parameters that select its presets.
    m_collector->removeRegistry(this);
    m_registered = false;
  }
  CObject::deinit();
}

// --- Membership ---------------------------------------------------------------------------------

bool CAudioParamRegistry::addParam(const CString& fullName, CAudioParam* param) {
  if (!hasNamePrefix(fullName, m_prefix)) return false;
  {
    CRegistryMutex lock(m_pendingLock);
    if (!m_pending) m_pending = poolNew<CArray<CPendingMember>>();
    m_pending->add(CPendingMember{param, &param->name()});
  }
  if (m_presetNameParam && !m_isEnumerated && !m_isMaster && param != m_presetNameParam)
    param->linkRegistry(this);
  return true;
}

void CAudioParamRegistry::flushPendingParams() {
  CArray<CPendingMember>* taken = nullptr;
  {
    CRegistryMutex lock(m_pendingLock);
    taken = m_pending;
    m_pending = nullptr;
  }
  if (!taken) return;
  for (int32_t i = taken->count() - 1; i >= 0; --i) {
    const CString& full = *(*taken)[i].name;
    m_params.findOrInsert(full.substring(m_prefix.length(), -1))->value = (*taken)[i].param;
  }
  poolDelete(taken);
}

int32_t CAudioParamRegistry::memberCount() {
  CRegistryMutex lock(m_mapLock);
  flushPendingParams();
  return m_params.count();
}

// --- Tests of a member's definition ---------------------------------------------------------

bool CAudioParamRegistry::passesApply(const CAudioParamInfo* info, bool includePersistent) const {
  return info && (info->storable || (includePersistent && info->persistent) ||
                  (m_isGlobalStorable && info->global));
}
bool CAudioParamRegistry::passesCapture(const CAudioParamInfo* info) const {
  return info && (info->storable || info->persistent || (m_isGlobalStorable && info->global));
}
bool CAudioParamRegistry::passesSelectorReset(const CAudioParamInfo* info) const {
  return info && (info->storable || (m_isGlobalStorable && info->global));
}

// --- Applying and capturing ------------------------------------------------------------------

CAudioParam* CAudioParamRegistry::memberFor(const CString& key) {
  auto* node = m_params.find(key);
  if (!node) {
    // A name no definition answers to would only make a parameter that every pass then
    // skips, kept for the instance's life: an entry under an unknown name is skipped
    // without one.
    const CString full = m_prefix + key;
    if (!CAudioParam::findDefRemapped(m_remaps, full)) return nullptr;
    m_collector->acquireParam(full);
    flushPendingParams();
    node = m_params.find(key);
  }
  return node ? node->value : nullptr;
}

CError* CAudioParamRegistry::checkPresetValues(const CAudioPreset::CValues& values, bool asDefaults,
                                               bool includePersistent,
                                               CAudioParamChangeContext* binding) {
  CRegistryBatch batch(m_collector);
  CRegistryMutex map(m_mapLock);
  flushPendingParams();
  // Members are bound as the apply pass would bind them; what binding changes goes with
  // the caller's changes, or out on its own.
  CAudioParamChangeContext own;
  if (!binding) own.changeList = CAudioParamCollector::newChangeList();
  CAudioParamChangeContext& work = binding ? *binding : own;
  CError* error = nullptr;
  for (auto* entry = values.first(); entry && !error; entry = CAudioPreset::CValues::next(entry)) {
    CAudioParam* param = memberFor(entry->key);
    if (!param) continue;
    CAudioParamLock lock(param, nullptr);
    param->bindDefRemapped(m_remaps, &lock, &work);
    if (!passesApply(param->info(), includePersistent)) continue;
    if (CError* e = param->checkValues(entry->value, &lock, asDefaults))
      error = ZUN_LOCATION(kPath, e, getFullName());
  }
  if (!binding) m_collector->submitChangeList(own.changeList);
  flushPendingParams();
  return error;
}

CError* CAudioParamRegistry::applyPresetValues(const CAudioPreset::CValues& values, bool asDefaults,
                                               bool includePersistent,
                                               CAudioParamChangeContext* context, int32_t group,
                                               int32_t element, bool last) {
  CRegistryBatch batch(m_collector);
  CRegistryMutex map(m_mapLock);
  flushPendingParams();
  CAudioParamChangeContext work;
  if (context) work = *context;
  CAudioParamChangeList* own = nullptr;
  if (!work.changeList && !work.applyNow) {
    own = CAudioParamCollector::newChangeList();
    work.changeList = own;
  }
  // Every entry decodes before any value changes.
  if (CError* e = checkPresetValues(values, asDefaults, includePersistent, &work)) {
    m_collector->submitChangeList(own);
    return e;
  }
  CMap<CAudioParam*, uint8_t> notApplied;
  if (!asDefaults)
    for (auto* n = m_params.first(); n; n = CMap<CString, CAudioParam*>::next(n))
      notApplied.findOrInsert(n->value);

  for (auto* entry = values.first(); entry; entry = CAudioPreset::CValues::next(entry)) {
    CAudioParam* param = memberFor(entry->key);
    if (!param) continue;
    notApplied.remove(param);
    CAudioParamLock lock(param, nullptr);
    param->bindDefRemapped(m_remaps, &lock, &work);
    if (!passesApply(param->info(), includePersistent)) continue;
    if (CError* e =
            param->loadValues(entry->value, &lock, asDefaults, &work, group, element, last)) {
      CAudioParamCollector::freeChangeList(own);
      return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  if (!asDefaults) {
    for (auto* n = notApplied.first(); n; n = CMap<CAudioParam*, uint8_t>::next(n)) {
      CAudioParamLock lock(n->key, nullptr);
      n->key->bindDefRemapped(m_remaps, &lock, &work);
      if (passesApply(n->key->info(), includePersistent))
        n->key->setDefaultValues(group, element, last, &lock, &work);
    }
    if (m_routing) m_routing->provideRoutingInfo(work.undo, work.changeList);
  }
  if (own) m_collector->submitChangeList(own);
  flushPendingParams();
  return nullptr;
}

void CAudioParamRegistry::resetParams(CAudioParamChangeContext* context, int32_t group,
                                      int32_t element, bool last) {
  CRegistryBatch batch(m_collector);
  CRegistryMutex map(m_mapLock);
  flushPendingParams();
  CAudioParamChangeContext work;
  if (context) work = *context;
  CAudioParamChangeList* own = nullptr;
  if (!work.changeList && !work.applyNow) {
    own = CAudioParamCollector::newChangeList();
    work.changeList = own;
  }
  for (auto* n = m_params.first(); n; n = CMap<CString, CAudioParam*>::next(n)) {
    CAudioParamLock lock(n->value, nullptr);
    n->value->bindDefRemapped(m_remaps, &lock, &work);
    if (passesSelectorReset(n->value->info()))
      n->value->setDefaultValues(group, element, last, &lock, &work);
  }
  if (own) m_collector->submitChangeList(own);
  flushPendingParams();
}

void CAudioParamRegistry::capturePreset(CAudioPreset& preset, int32_t group) {
  preset.clearValues();
  if (m_isMaster) {
    CRegistryMutex main(m_mainLock);
    if (CAudioPreset* p = m_programBank->at(m_currentProgram)) preset.name = p->name;
  } else if (m_presetNameParam) {
    preset.name = m_id + ":" + readText(m_presetNameParam, group < 0 ? 0 : group, 0);
  } else {
    preset.name = m_id + ":";
  }
  CRegistryMutex map(m_mapLock);
  flushPendingParams();
  for (auto* n = m_params.first(); n; n = CMap<CString, CAudioParam*>::next(n)) {
    CAudioParam* param = n->value;
    CAudioParamLock lock(param, nullptr);
    if (!passesCapture(param->info())) continue;
    if (group != -1 &&
        (param->values().groupCount() < group + 1 || param->values().elementCount(group) < 1))
      continue;
    param->saveValues(preset.values.findOrInsert(n->key)->value, &lock, group);
  }
}

CString CAudioParamRegistry::readText(CAudioParam* param, int32_t group, int32_t element) {
  CAudioParamLock lock(param, nullptr);
  return param->getString(group, element);
}

void CAudioParamRegistry::applyStartupProgram() {
  if (!m_isMaster) return;
  CRegistryMutex main(m_mainLock);
  CAudioParam* instanceName = m_collector->acquireParam(CString("plugin.modMain.instance-name"));
  CAudioPreset program = *m_programBank->at(0);
  CAudioParamChangeContext empty;
  logAndFree(applyPresetValues(program.values, false, true, &empty, -1, -1, false));
  logAndFree(applyPresetValues(program.values, true, false, &empty, -1, -1, false));
  if (!m_defaultPresetLoaded) {
    CAudioParamChangeContext context;
    instanceName->resetValues(0, 0, nullptr, &context, false);
  }
}

// --- Links to edited parameters -----------------------------------------------------------------

void CAudioParamRegistry::markPresetNameUser(CAudioParam* edited, int32_t group,
                                             CAudioParamUndoData* undo) {
  const CAudioParamInfo* info = edited->info();
  CAudioParam* nameParam = m_presetNameParam;
  if (!nameParam || !info) return;
  if (!info->storable && !(m_isGlobalStorable && info->global)) return;
  CAudioParamLock nameLock(nameParam, nullptr);
  if (!nameParam->values().hasFormat() || nameParam->values().format().dataType != kParamDataString)
    return;
  if (nameParam->getString(group, 0) == CString("User")) return;
  CAudioParamChangeContext context;
  context.undo = undo;
  nameParam->setString(group, 0, CString("User"), edited, &nameLock, &context);
}

// --- Selector and name listener ----------------------------------------------------------------

void CAudioParamRegistry::onSelectorChange(CAudioParam* selector, const CAudioParamChange& record,
                                           CAudioParamChangeContext*) {
  if (!m_userBank) return;
  if (!m_isElementEnum && record.first != 0) return;
  {
    CRegistryMutex lock(m_deferredLock);
    bool known = false;
    for (const CPendingSelector& s : m_pendingSelectors)
      known = known || (s.param == selector && s.group == record.group);
    if (!known) m_pendingSelectors.add(CPendingSelector{selector, record.group});
  }
  // Applying takes the map lock and other parameters' locks: it waits for the selector's
  // lock to be released.
  m_deferred->request(m_collector);
}

void CAudioParamRegistry::CNameListener::onUpdate(const void* data) {
  const auto* update = static_cast<const CAudioParamUpdate*>(data);
  CAudioParamRegistry* r = m_owner;
  if (update->sender == r || update->record->group != 0) return;
  {
    CRegistryMutex lock(r->m_deferredLock);
    r->m_pendingName = true;
    r->m_pendingNameSender = update->sender;
  }
  r->m_deferred->request(r->m_collector);
}

void CAudioParamRegistry::runDeferred() {
  CArray<CPendingSelector> selectors;
  bool name = false;
  {
    CRegistryMutex lock(m_deferredLock);
    for (const CPendingSelector& s : m_pendingSelectors) selectors.add(s);
    m_pendingSelectors.clear();
    name = m_pendingName;
    m_pendingName = false;
  }
  if (name && m_presetNameParam) {
    const CString full = m_id + ":" + readText(m_presetNameParam, 0, 0);
    CRegistryMutex main(m_mainLock);
    setCurrentPresetName(full, true, false, this, nullptr, 0);
  }
  for (const CPendingSelector& s : selectors) runSelector(s.param, s.group);
}

void CAudioParamRegistry::runSelector(CAudioParam* selector, uint32_t group) {
  if (!m_userBank) return;
  // The selector's values as they stand now; a later change queues its own run.
  CArray<int32_t> indexes;
  {
    CAudioParamLock lock(selector, nullptr);
    const CAudioParamStorage& v = selector->values();
    const int32_t g = group == kParamAllGroups ? 0 : static_cast<int32_t>(group);
    const int32_t n = v.hasFormat() ? v.elementCount(g) : 0;
    const double* values = n > 0 ? v.groupValues(g) : nullptr;
    const int32_t es = v.hasFormat() ? v.format().elementSize : 1;
    for (int32_t i = 0; i < n; ++i) indexes.add(paramRound32(values[int64_t{i} * es]));
  }
  const int32_t g = static_cast<int32_t>(group);
  CAudioParamChangeContext context;
  auto apply = [&](int32_t index, int32_t element, bool last) {
    if (const CAudioPreset* p = m_userBank->at(index))
      logAndFree(applyPresetValues(p->values, false, false, &context, g, element, last));
    else
      resetParams(&context, g, element, last);
  };
  if (!m_isElementEnum) {
    apply(indexes.count() > 0 ? indexes[0] : -1, -1, false);
    return;
  }
  if (indexes.count() == 0) {
    resetParams(&context, g, -1, false);
    return;
  }
  for (int32_t i = 0; i < indexes.count(); ++i) apply(indexes[i], i, i == indexes.count() - 1);
}

}  // namespace zun
