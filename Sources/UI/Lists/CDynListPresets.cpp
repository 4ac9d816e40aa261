#include "CDynListPresets.h"
#include "CClassRegistration.h"
#include "CListTexts.h"

#include "CAudioInterfaceClient.h"
#include "CLog.h"
#include "CMemoryReader.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CDynListPresets";

int32_t intOf(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  if (!n) return 0;
  bool ok = false;
  const int32_t v = n->value.getString().toInt(0, &ok);
  return ok ? v : 0;
}

void dropError(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace

CDynListPresets::CDynListPresets()
    : m_banksListener(this, "shared-banks-update"), m_userBanksListener(this, "shared-banks-update") {}

CDynListPresets::~CDynListPresets() {
  m_banksListener.detach();
  m_userBanksListener.detach();
}

CObject* CDynListPresets::create() {
  return poolNew<CDynListPresets>();
}

void CDynListPresets::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CDynListPresets, kPath> r(info);
  r.dataHandler<&CDynListPresets::onActivatePreset>("activate-preset");
  r.handler<&CDynListPresets::onSharedBanksUpdate>("shared-banks-update");
}

CError* CDynListPresets::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  m_checkRouting = getAttrBool("is-check-routing-compatibility");
  m_globalData = getAttrBool("is-global-data");
  m_midSide = getAttrBool("is-mid-side");
  m_sidechain = getAttrBool("is-sidechain");
  m_showBanks = getAttrBool("is-show-banks");
  return nullptr;
}

CAppData* CDynListPresets::store() const {
  return m_globalData ? CAppData::global() : CAppData::local();
}

CError* CDynListPresets::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CAudioInterfaceClient* c = m_client.resolve()) c->listenRegistry(registry, this, &m_listenId);
  m_storeName = getAttrString("store-name");
  if (!m_storeName.isEmpty()) m_banksListener.attachTo(store(), m_storeName);
  if (!m_showBanks) {
    m_storeNameUser = getAttrString("store-name-user");
    if (!m_storeNameUser.isEmpty()) m_userBanksListener.attachTo(store(), m_storeNameUser);
  }
  if (CError* e = onSharedBanksUpdate()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CDynListPresets::deinit() {
  m_banksListener.detach();
  m_userBanksListener.detach();
  if (m_listenId != kNoListen)
    if (CAudioInterfaceClient* c = m_client.resolve()) c->unlistenRegistry(m_listenId);
  m_listenId = kNoListen;
  CObject::deinit();
}

CString CDynListPresets::displayTitle(const CString& name) {
  const int32_t colon = name.find(CString(":"), 0);
  return colon < 0 ? name : name.substring(colon + 1, -1);
}

void CDynListPresets::onUpdateRegistry(bool factory, const CString& registryId,
                                       const CStringList& names, uint32_t currentProgram) {
  m_registryId = registryId;
  if (!factory) {
    m_programNames = names;
    m_currentProgram = int32_t(currentProgram);
  } else {
    m_factoryNames = names;
  }
  dropError(notifyListUpdated());
}

int32_t CDynListPresets::getSubListId(int32_t listId, int32_t itemIndex) {
  if (listId == -1) return 0;
  if (listId == 0 && m_showBanks) return itemIndex + 1;
  return -1;
}

int32_t CDynListPresets::getActiveItem(int32_t listId) {
  return m_showBanks && listId == 1 ? m_currentProgram : -1;
}

void CDynListPresets::addBankItems(int32_t listId, const CAudioPresetBank& bank,
                                   CStringList& items) {
  for (int32_t i = 0; i < bank.count(); ++i) {
    const CAudioPreset* preset = bank.at(i);
    CString title = displayTitle(preset->name);
    if (m_checkRouting && !CAudioPreset::matchesRouting(preset->values, m_midSide, m_sidechain)) {
      item(listId, items.count()).unavailable = true;
      title = CString(kNotAvailable) + title;
    }
    items.add(title);
  }
}

void CDynListPresets::getItems(int32_t listId, CStringList& items) {
  if (!m_showBanks) {
    if (listId != 0) return;
    if (m_banks.count() > 0) addBankItems(listId, *m_banks[0], items);
    if (!m_storeNameUser.isEmpty() && m_userBanks.count() > 0 && m_userBanks[0]->count() > 0) {
      items.add(CListTexts::ruleLine());
      addBankItems(listId, *m_userBanks[0], items);
    }
    return;
  }
  if (listId == 0) {
    items.add(CString("Session Bank"));
    items.add(CString("Factory ROM"));
    for (int32_t b = 0; b < m_banks.count(); ++b) items.add(m_banks[b]->name);
    return;
  }
  if (listId == 1 || listId == 2) {
    if (m_listenId == kNoListen) return;
    const CStringList& names = listId == 1 ? m_programNames : m_factoryNames;
    for (int32_t i = 0; i < names.count(); ++i) items.add(displayTitle(names.at(i)));
    return;
  }
  const int32_t b = listId - 3;
  if (b < 0 || b >= m_banks.count()) {
    items.clear();
    items.add(CString("Invalid list identifier ") + CString::fromInt(listId));
    item(listId, 0).unavailable = true;
    return;
  }
  addBankItems(listId, *m_banks[b], items);
}

CError* CDynListPresets::onActivatePreset(CAttrMap& data) {
  if (m_listenId == kNoListen) return nullptr;
  CAudioInterfaceClient* c = m_client.resolve();
  if (!c) return nullptr;
  const int32_t b = m_showBanks ? intOf(data, "list-id") - 1 : -1;
  const int32_t index = intOf(data, "index");
  if (b == 0) {
    c->setCurrentProgram(m_listenId, uint32_t(index));
    return nullptr;
  }
  if (b == 1) {
    c->activateFactoryPreset(m_listenId, uint32_t(index));
    return nullptr;
  }
  if (m_banks.count() == 0 || index < 0) return nullptr;
  const CAudioPreset* preset = nullptr;
  if (m_showBanks) {
    if (b >= 2 && b - 2 < m_banks.count()) preset = m_banks[b - 2]->at(index);
  } else {
    const int32_t c0 = m_banks[0]->count();
    if (index < c0)
      preset = m_banks[0]->at(index);
    else if (m_userBanks.count() > 0)
      preset = m_userBanks[0]->at(index - c0 - 1);
  }
  if (preset) c->activatePreset(m_listenId, *preset, 0xFFFFFFFFu);
  return nullptr;
}

CError* CDynListPresets::onSharedBanksUpdate() {
  dropError(loadBanks(m_storeName, m_banks));
  dropError(loadBanks(m_storeNameUser, m_userBanks));
  return nullptr;
}

CError* CDynListPresets::readStoredBanks(CAppData* store, const CString& itemName, bool reload,
                                         CPtrList<CAudioPresetBank>& target, bool* taken) {
  *taken = false;
  if (itemName.isEmpty() || !store) return nullptr;
  CByteBuffer bytes;
  store->read(itemName, bytes, kBankListTag, reload);
  if (bytes.size() == 0) return nullptr;
  // Read into a fresh list: a damaged item leaves the banks shown as they are.
  CAudioPresetBankList fresh;
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  if (CError* e = fresh.load(reader)) return ZUN_LOCATION(kPath, e, itemName);
  target.setCapacity(0);
  for (int32_t i = 0; i < fresh.banks.count(); ++i) target.add(fresh.banks[i]);
  fresh.banks.clear();
  *taken = true;
  return nullptr;
}

CError* CDynListPresets::loadBanks(const CString& itemName, CPtrList<CAudioPresetBank>& target) {
  bool taken = false;
  if (CError* e = readStoredBanks(store(), itemName, false, target, &taken)) return ZUN_LOCATION(kPath, e, getFullName());
  if (!taken) return nullptr;
  if (CError* e = notifyListUpdated()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
