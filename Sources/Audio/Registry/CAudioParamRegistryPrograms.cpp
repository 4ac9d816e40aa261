// The registry's programs, factory presets, preset and bank transfers, names, the
// default preset and A/B comparison.

#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamUndo.h"
#include "private/CRegistryLocks.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamRegistryPrograms";

CString displayPart(const CString& fullName) {
  for (int32_t i = 0; i < fullName.length(); ++i)
    if (fullName.at(i) == ':') return fullName.substring(i + 1, -1);
  return fullName;
}
}  // namespace

void CAudioParamRegistry::notifyListeners(const void* sender) {
  CAudioParamRegistryUpdate update{sender, 0};
  notify(&update);
}

CAudioParamUndoEntry* CAudioParamRegistry::newUndoEntry(const CString& label) {
  return m_undo ? CAudioParamUndo::newEntry(label) : nullptr;
}

void CAudioParamRegistry::commitUndo(CAudioParamUndoEntry* entry) {
  if (entry) m_undo->addEntry(entry);
}

bool CAudioParamRegistry::isPresetCompatible(const CString& presetName) const {
  int32_t colon = -1;
  for (int32_t i = 0; i < presetName.length() && colon < 0; ++i)
    if (presetName.at(i) == ':') colon = i;
  const CString prefix = colon < 0 ? CString() : presetName.substring(0, colon);
  return prefix == m_id;
}

// --- Queries
// ----------------------------------------------------------------------------------------

int32_t CAudioParamRegistry::getProgramCount() {
  if (!m_isMaster) return 0;
  CRegistryMutex main(m_mainLock);
  return m_programBank->count();
}

int32_t CAudioParamRegistry::getCurrentProgram() {
  CRegistryMutex main(m_mainLock);
  return m_currentProgram;
}

CString CAudioParamRegistry::getCurrentProgramName() {
  return getProgramName(getCurrentProgram());
}

CString CAudioParamRegistry::getProgramName(int32_t index) {
  if (!m_isMaster) return CString();
  CRegistryMutex main(m_mainLock);
  const CAudioPreset* p = m_programBank->at(index);
  return p ? p->name : CString();
}

void CAudioParamRegistry::getPresetNames(bool factory, CStringList& out, int32_t& current) {
  out.clear();
  current = -1;
  if (!m_isMaster) return;
  if (factory) {
    for (const CAudioPreset* p : m_factoryBank->presets) out.add(p->name);
    return;
  }
  CRegistryMutex main(m_mainLock);
  for (const CAudioPreset* p : m_programBank->presets) out.add(p->name);
  current = m_currentProgram;
}

// --- Programs and names
// ----------------------------------------------------------------------------

void CAudioParamRegistry::setCurrentProgram(int32_t index, const void* sender) {
  if (!m_isMaster) return;
  CRegistryMutex main(m_mainLock);
  if (index < 0 || index >= m_programBank->count() || index == m_currentProgram) return;
  capturePreset(*m_programBank->at(m_currentProgram), -1);
  if (m_undo)
    m_undo->exchangeHistory(&m_parkedHistories[m_currentProgram], &m_parkedHistories[index]);
  m_currentProgram = index;
  const CAudioPreset entering = *m_programBank->at(index);
  CAudioParamChangeContext empty;
  logAndFree(applyPresetValues(entering.values, false, false, &empty, -1, -1, false));
  if (m_presetNameParam) {
    CAudioParamChangeContext context;
    m_presetNameParam->setString(0, 0, displayPart(entering.name), sender, nullptr, &context);
  }
  notifyListeners(sender);
}

void CAudioParamRegistry::renamePreset(int32_t index, const CString& displayName,
                                       const void* sender) {
  if (!m_isMaster) return;
  CAudioParamUndoEntry* entry = nullptr;
  {
    CRegistryMutex main(m_mainLock);
    const CString full = m_id + ":" + displayName;
    if (index == m_currentProgram) {
      entry = newUndoEntry(CString("Program name change"));
      setCurrentPresetName(full, true, true, sender, entry ? &entry->data : nullptr, 0);
    } else if (index >= 0 && index < m_programBank->count()) {
      m_programBank->at(index)->name = full;
      notifyListeners(sender);
    }
  }
  // The history's lock comes after the registry's, never inside it (see setHistoryPos).
  commitUndo(entry);
}

void CAudioParamRegistry::setCurrentPresetName(const CString& fullName, bool setBankName,
                                               bool setParameter, const void* sender,
                                               CAudioParamUndoData* record, int32_t group) {
  if (m_isMaster && setBankName) {
    if (CAudioPreset* p = m_programBank->at(m_currentProgram)) p->name = fullName;
    notifyListeners(sender);
  }
  if (!setParameter || !m_presetNameParam) return;
  const CString display = displayPart(fullName);
  CAudioParamChangeContext context;
  context.undo = record;
  m_presetNameParam->setString(group, 0, display, this, nullptr, &context);
}

// --- Presets
// ---------------------------------------------------------------------------------------------

void CAudioParamRegistry::applyPreset(const CAudioPreset& preset, CAudioParamUndoData* record,
                                      bool includePersistent, int32_t group) {
  CAudioParamChangeContext context;
  context.undo = record;
  logAndFree(
      applyPresetValues(preset.values, false, includePersistent, &context, group, -1, false));
  setCurrentPresetName(preset.name, true, true, this, record, group < 0 ? 0 : group);
}

void CAudioParamRegistry::activateFactoryPreset(int32_t index) {
  if (!m_isMaster) return;
  const CAudioPreset* preset = m_factoryBank->at(index);
  if (!preset) return;
  CAudioParamUndoEntry* entry = newUndoEntry(CString("ROM preset activate"));
  {
    CRegistryMutex main(m_mainLock);
    applyPreset(*preset, entry ? &entry->data : nullptr, false, -1);
  }
  commitUndo(entry);
}

CError* CAudioParamRegistry::loadCheckedPreset(CInputStream& stream, bool includePersistent,
                                               CAudioPreset& preset) {
  if (CError* e = preset.load(stream)) return ZUN_LOCATION(kPath, e, getFullName());
  if (!isPresetCompatible(preset.name))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamRegistry_activatePreset_IncompatiblePreset "
                                "Incompatible preset."));
  return checkPresetValues(preset.values, false, includePersistent);
}

CError* CAudioParamRegistry::loadCheckedBank(CInputStream& stream, bool includePersistent,
                                             CAudioPresetBank& bank) {
  if (!m_isMaster)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamRegistry_activateBank_NonMasterRegistry "
                                "Activating a bank in a non-master registry is an error."));
  if (CError* e = bank.load(stream)) return ZUN_LOCATION(kPath, e, getFullName());
  CRegistryMutex main(m_mainLock);
  const int32_t n = bank.count() < m_programBank->count() ? bank.count() : m_programBank->count();
  for (int32_t i = 0; i < n; ++i)
    if (!isPresetCompatible(bank.at(i)->name))
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CAudioParamRegistry_activateBank_IncompatibleBank "
                                  "Incompatible bank."));
  for (int32_t i = 0; i < n; ++i)
    if (CError* e = checkPresetValues(bank.at(i)->values, false, includePersistent)) return e;
  return nullptr;
}

CError* CAudioParamRegistry::checkPreset(CInputStream& stream, bool includePersistent) {
  CAudioPreset preset;
  return loadCheckedPreset(stream, includePersistent, preset);
}

CError* CAudioParamRegistry::checkBank(CInputStream& stream, bool includePersistent) {
  CAudioPresetBank bank;
  return loadCheckedBank(stream, includePersistent, bank);
}

CError* CAudioParamRegistry::activatePreset(CInputStream& stream, bool includePersistent,
                                            int32_t group) {
  // Read and checked whole before anything changes.
  CAudioPreset preset;
  if (CError* e = loadCheckedPreset(stream, includePersistent, preset)) return e;
  CString label = m_presetNaming + " activate";
  if (group >= 0) {
    const CString groupName =
        m_groupNamesParam ? readText(m_groupNamesParam, 0, group) : CString::fromInt(group + 1);
    label = m_presetNaming + " activate (" + groupName + ")";
  }
  CAudioParamUndoEntry* entry = newUndoEntry(label);
  {
    CRegistryMutex main(m_mainLock);
    applyPreset(preset, entry ? &entry->data : nullptr, includePersistent, group);
  }
  commitUndo(entry);
  return nullptr;
}

CError* CAudioParamRegistry::activateBank(CInputStream& stream, bool includePersistent) {
  // Read and checked whole before anything changes: a damaged bank leaves the programs alone.
  CAudioPresetBank bank;
  if (CError* e = loadCheckedBank(stream, includePersistent, bank)) return e;
  CRegistryMutex main(m_mainLock);
  const int32_t n = bank.count() < m_programBank->count() ? bank.count() : m_programBank->count();
  for (int32_t i = 0; i < n; ++i) {
    *m_programBank->at(i) = *bank.at(i);
    if (m_parkedHistories[i]) poolDelete(m_parkedHistories[i]);
    m_parkedHistories[i] = nullptr;
  }
  if (bank.count() > m_currentProgram) {
    if (m_undo) m_undo->clearHistory();
    const CAudioPreset program = *m_programBank->at(m_currentProgram);
    applyPreset(program, nullptr, includePersistent, -1);
  } else {
    notifyListeners(this);
  }
  return nullptr;
}

CError* CAudioParamRegistry::acquirePreset(bool factory, int32_t index, int32_t group,
                                           COutputStream& stream) {
  auto indexError = [&]() {
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamRegistry_acquirePreset_PresetIndexError "
                                "Invalid preset index %1 specified."),
                        CString::fromInt(index));
  };
  if (!m_isMaster) {
    CRegistryMutex main(m_mainLock);
    CAudioPreset preset;
    capturePreset(preset, group);
    if (CError* e = preset.save(stream)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  if (factory) {
    const CAudioPreset* p = m_factoryBank->at(index);
    if (!p) return indexError();
    if (CError* e = p->save(stream)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CRegistryMutex main(m_mainLock);
  if (index == -1) index = m_currentProgram;
  CAudioPreset* p = m_programBank->at(index);
  if (!p) return indexError();
  if (index == m_currentProgram) capturePreset(*p, -1);
  if (CError* e = p->save(stream)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CAudioParamRegistry::captureBankProgram() {
  CAudioPreset* current = m_programBank->at(m_currentProgram);
  capturePreset(*current, -1);
  // Persistent values are the instance's, not a program's: every program carries them.
  CRegistryMutex map(m_mapLock);
  flushPendingParams();
  for (auto* n = m_params.first(); n; n = CMap<CString, CAudioParam*>::next(n)) {
    CAudioParamLock lock(n->value, nullptr);
    const CAudioParamInfo* info = n->value->info();
    if (!info || !info->persistent) continue;
    CByteBuffer bytes;
    n->value->saveValues(bytes, &lock, -1);
    for (int32_t i = 0; i < m_programBank->count(); ++i)
      if (i != m_currentProgram) m_programBank->at(i)->values.findOrInsert(n->key)->value = bytes;
  }
}

CError* CAudioParamRegistry::acquireBank(bool factory, COutputStream& stream) {
  if (!m_isMaster)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamRegistry_acquireBank_NonMasterRegistry "
                                "Acquiring bank in a non-master registry is an error."));
  if (factory) {
    if (CError* e = m_factoryBank->save(stream)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CRegistryMutex main(m_mainLock);
  captureBankProgram();
  if (CError* e = m_programBank->save(stream)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Default preset
// ------------------------------------------------------------------------------------

void CAudioParamRegistry::setDefaultPreset(CInputStream& stream) {
  if (!m_isMaster) return;
  CAudioPreset preset;
  if (CError* e = preset.load(stream)) {
    CError::free(e);
    return;
  }
  CRegistryMutex main(m_mainLock);
  CAudioParamChangeContext empty;
  logAndFree(applyPresetValues(preset.values, true, false, &empty, -1, -1, false));
}

void CAudioParamRegistry::activateDefaultPreset() {
  if (!m_isMaster) return;
  CAudioParamUndoEntry* entry = newUndoEntry(CString("Master reset"));
  CAudioParamChangeList* list = CAudioParamCollector::newChangeList();
  CAudioParamChangeContext context;
  context.undo = entry ? &entry->data : nullptr;
  context.changeList = list;
  {
    CRegistryBatch batch(m_collector);
    CRegistryMutex map(m_mapLock);
    // Members that arrived since the last walk are reset too.
    flushPendingParams();
    for (auto* n = m_params.first(); n; n = CMap<CString, CAudioParam*>::next(n)) {
      CAudioParamLock lock(n->value, nullptr);
      const CAudioParamInfo* info = n->value->info();
      if (info && info->storable) n->value->resetValues(-1, -1, &lock, &context, false);
    }
    if (m_presetNameParam) m_presetNameParam->resetValues(-1, -1, nullptr, &context, false);
    if (m_routing) m_routing->provideRoutingInfo(context.undo, list);
    m_collector->submitChangeList(list);
  }
  commitUndo(entry);
}

// --- A/B comparison
// -------------------------------------------------------------------------------------

void CAudioParamRegistry::updateShadowPreset() {
  CRegistryMutex main(m_mainLock);
  if (!m_shadowPreset) m_shadowPreset = poolNew<CAudioPreset>();
  capturePreset(*m_shadowPreset, -1);
  if (m_undo) m_undo->copyHistoryTo(&m_shadowHistory);
}

void CAudioParamRegistry::exchangeShadowPreset() {
  CRegistryMutex main(m_mainLock);
  if (!m_shadowPreset) updateShadowPreset();
  auto* current = poolNew<CAudioPreset>();
  capturePreset(*current, -1);
  applyPreset(*m_shadowPreset, nullptr, false, -1);
  if (m_undo) {
    CAudioParamUndoHistory* temp = nullptr;
    m_undo->exchangeHistory(&temp, &m_shadowHistory);
    m_shadowHistory = temp;
  }
  poolDelete(m_shadowPreset);
  m_shadowPreset = current;
}

}  // namespace zun
