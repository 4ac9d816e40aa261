#include "CPresetManager.h"

#include "CAudioInterfaceClient.h"
#include "CClassInfo.h"
#include "CParamGroupSelector.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CPresetManager";

using CPlain = CError* (CPresetManager::*)();
using CWithData = CError* (CPresetManager::*)(CAttrMap&);

template <CPlain F>
CError* plain(CObject* o) {
  if (CError* e = (static_cast<CPresetManager*>(o)->*F)())
    return ZUN_LOCATION(kPath, e, o->getFullName());
  return nullptr;
}

template <CWithData F>
CError* withData(CObject* o, CAttrMap* data) {
  CAttrMap empty;
  if (CError* e = (static_cast<CPresetManager*>(o)->*F)(data ? *data : empty))
    return ZUN_LOCATION(kPath, e, o->getFullName());
  return nullptr;
}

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
  info->addDataHandler("bank-add", &withData<&CPresetManager::onBankAdd>);
  info->addHandler("bank-can-rename", &plain<&CPresetManager::onBankCanRename>);
  info->addHandler("bank-delete", &plain<&CPresetManager::onBankDelete>);
  info->addHandler("bank-load", &plain<&CPresetManager::onBankLoad>);
  info->addHandler("bank-rename", &plain<&CPresetManager::onBankRename>);
  info->addHandler("bank-save", &plain<&CPresetManager::onBankSave>);
  info->addHandler("bank-sort", &plain<&CPresetManager::onBankSort>);
  info->addDataHandler("perform-bank-load", &withData<&CPresetManager::onPerformBankLoad>);
  info->addDataHandler("perform-bank-save", &withData<&CPresetManager::onPerformBankSave>);
  info->addDataHandler("perform-preset-load", &withData<&CPresetManager::onPerformPresetLoad>);
  info->addDataHandler("perform-preset-save", &withData<&CPresetManager::onPerformPresetSave>);
  info->addHandler("preset-activate", &plain<&CPresetManager::onPresetActivate>);
  info->addDataHandler("preset-add", &withData<&CPresetManager::onPresetAdd>);
  info->addHandler("preset-can-rename", &plain<&CPresetManager::onPresetCanRename>);
  info->addHandler("preset-delete", &plain<&CPresetManager::onPresetDelete>);
  info->addHandler("preset-load", &plain<&CPresetManager::onPresetLoad>);
  info->addDataHandler("preset-rename", &withData<&CPresetManager::onPresetRename>);
  info->addHandler("preset-replace", &plain<&CPresetManager::onPresetReplace>);
  info->addHandler("preset-save", &plain<&CPresetManager::onPresetSave>);
  info->addHandler("preset-set-default", &plain<&CPresetManager::onPresetSetDefault>);
  info->addHandler("preset-update", &plain<&CPresetManager::onPresetUpdate>);
  info->addHandler("shared-banks-update", &plain<&CPresetManager::onSharedBanksUpdate>);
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
