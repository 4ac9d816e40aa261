#include "CPresetManager.h"

#include "CAudioInterfaceClient.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CParamGroupSelector.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CPresetManager";

}  // namespace

CPresetManagerListListener::CPresetManagerListListener(CPresetManager* owner)
    : CAppDataBridgedListener(owner, "shared-banks-update"), m_manager(owner) {}

CPresetManager::CPresetManager() : m_listListener(this) {}

CPresetManager::~CPresetManager() {
  m_listListener.attachTo(nullptr, CString());
}

CObject* CPresetManager::create() {
  return poolNew<CPresetManager>();
}

void CPresetManager::registerHandlers(CClassInfo* info) {
  CFrame::registerHandlers(info);
  // Alphabetical, the order of the handlers' slots.
  CClassRegistration<CPresetManager, kPath, CRegErrors::kLocatedNamed> r(info);
  r.dataHandler<&CPresetManager::onBankAdd>("bank-add");
  r.handler<&CPresetManager::onBankCanRename>("bank-can-rename");
  r.handler<&CPresetManager::onBankDelete>("bank-delete");
  r.handler<&CPresetManager::onBankLoad>("bank-load");
  r.handler<&CPresetManager::onBankRename>("bank-rename");
  r.handler<&CPresetManager::onBankSave>("bank-save");
  r.handler<&CPresetManager::onBankSort>("bank-sort");
  r.dataHandler<&CPresetManager::onPerformBankLoad>("perform-bank-load");
  r.dataHandler<&CPresetManager::onPerformBankSave>("perform-bank-save");
  r.dataHandler<&CPresetManager::onPerformPresetLoad>("perform-preset-load");
  r.dataHandler<&CPresetManager::onPerformPresetSave>("perform-preset-save");
  r.handler<&CPresetManager::onPresetActivate>("preset-activate");
  r.dataHandler<&CPresetManager::onPresetAdd>("preset-add");
  r.handler<&CPresetManager::onPresetCanRename>("preset-can-rename");
  r.handler<&CPresetManager::onPresetDelete>("preset-delete");
  r.handler<&CPresetManager::onPresetLoad>("preset-load");
  r.dataHandler<&CPresetManager::onPresetRename>("preset-rename");
  r.handler<&CPresetManager::onPresetReplace>("preset-replace");
  r.handler<&CPresetManager::onPresetSave>("preset-save");
  r.handler<&CPresetManager::onPresetSetDefault>("preset-set-default");
  r.handler<&CPresetManager::onPresetUpdate>("preset-update");
  r.handler<&CPresetManager::onSharedBanksUpdate>("shared-banks-update");
}

CError* CPresetManager::init() {
  if (CError* e = CWinDrag::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_checkRouting = getAttrBool("is-check-routing-compatibility");
  m_midSide = getAttrBool("is-mid-side");
  m_sidechain = getAttrBool("is-sidechain");
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  if (CError* e = findObjectByAttr<CParamGroupSelector>(&m_groupSelector, CString("group-selector"),
                                                        false))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_globalData = getAttrBool("is-global-data");
  // The file dialogs answer with these events of the manager itself.
  const CString self = getFullName();
  listenObject(self, CString("on-bank-load"), CString("perform-bank-load"));
  listenObject(self, CString("on-bank-save"), CString("perform-bank-save"));
  listenObject(self, CString("on-preset-load"), CString("perform-preset-load"));
  listenObject(self, CString("on-preset-save"), CString("perform-preset-save"));
  return nullptr;
}

void CPresetManager::deinit() {
  if (m_bankList && m_presetList) saveSelection();
  m_listListener.attachTo(nullptr, CString());
  if (m_listenId != kNoListen)
    if (CAudioInterfaceClient* c = m_client.resolve()) c->unlistenRegistry(m_listenId);
  m_listenId = kNoListen;
  // Answers that arrive from now on find no request.
  m_requests.clear();
  CWinDrag::deinit();
}

CAppData* CPresetManager::store() const {
  return m_globalData ? CAppData::global() : CAppData::local();
}

CAudioInterfaceClient* CPresetManager::client() {
  return m_client.resolve();
}

uint32_t CPresetManager::groupIndex() {
  return m_groupSelector ? uint32_t(m_groupSelector->getGroupIndex())
                         : CParamInterfaceClient::kAllPresetGroups;
}

uint32_t CPresetManager::newRequest(CPresetRequest*& request) {
  const uint32_t id = ++m_requestCounter;
  request = &m_requests.findOrInsert(id)->value;
  *request = CPresetRequest();
  return id;
}

}  // namespace zun
