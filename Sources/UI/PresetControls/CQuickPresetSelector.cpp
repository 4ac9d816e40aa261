// The quick preset selector: type, registration, life cycle and caption.

#include "CQuickPresetSelector.h"

#include "CAppData.h"
#include "CAudioInterfaceClient.h"
#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CQuickPresetSelector";
constexpr const char* kHeader = "Sources/UI/Controls/CQuickPresetSelector";

using CSelf = CQuickPresetSelector;

template <CError* (CSelf::*Method)()>
CError* plain(CObject* o) {
  if (CError* e = (static_cast<CSelf*>(o)->*Method)()) return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

template <CError* (CSelf::*Method)(CAttrMap&)>
CError* withData(CObject* o, CAttrMap* data) {
  if (CError* e = (static_cast<CSelf*>(o)->*Method)(*data)) return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

template <CError* (CSelf::*Method)(CAttrValue&)>
CError* setter(CObject* o, CAttrValue* v) {
  if (CError* e = (static_cast<CSelf*>(o)->*Method)(*v)) return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

}  // namespace

CQuickPresetSelectorListListener::CQuickPresetSelectorListListener(CQuickPresetSelector* owner)
    : CAppDataBridgedListener(owner, "shared-banks-update"), m_selector(owner) {}

CQuickPresetSelector::CQuickPresetSelector()
    : m_listListeners{CQuickPresetSelectorListListener(this), CQuickPresetSelectorListListener(this)} {}

CQuickPresetSelector::~CQuickPresetSelector() {
  m_listListeners[kShared].attachTo(nullptr, CString());
  m_listListeners[kUser].attachTo(nullptr, CString());
  m_client.unlistenAll();
}

CObject* CQuickPresetSelector::create() {
  return poolNew<CQuickPresetSelector>();
}

void CQuickPresetSelector::registerHandlers(CClassInfo* info) {
  CButton::registerHandlers(info);
  info->addSetter("forced-title", &setter<&CSelf::attrForcedTitle>);
  info->addSetter("forced-title-filter", &setter<&CSelf::attrForcedTitleFilter>);
  info->addHandler("load-preset", &plain<&CSelf::onLoadPreset>);
  info->addDataHandler("perform-load-preset", &withData<&CSelf::onPerformLoadPreset>);
  info->addDataHandler("perform-save-preset", &withData<&CSelf::onPerformSavePreset>);
  info->addHandler("save-preset", &plain<&CSelf::onSavePreset>);
  info->addHandler("shared-banks-update", &plain<&CSelf::onSharedBanksUpdate>);
}

CAppData* CQuickPresetSelector::store() const {
  return m_globalData ? CAppData::global() : CAppData::local();
}

CError* CQuickPresetSelector::init() {
  if (CError* e = CButton::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  // A missing title parameter must not make the button inactive.
  tolerateAbsent = true;
  m_titleIndex = registerUIParam(CString(".ui-param-title"), true);
  m_globalData = getAttrBool("is-global-data");
  listenObject(getFullName(), CString("on-load-preset"), CString("perform-load-preset"));
  listenObject(getFullName(), CString("on-save-preset"), CString("perform-save-preset"));
  return nullptr;
}

CError* CQuickPresetSelector::initChilds() {
  if (CError* e = CButton::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString& registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CAudioInterfaceClient* client = m_client.get()) client->listenRegistry(registry, this, &m_listenId);
  const CString& shared = getAttrString("store-name");
  const CString& user = getAttrString("store-name-user");
  if (!shared.isEmpty()) m_listListeners[kShared].attachTo(store(), shared);
  if (!user.isEmpty()) m_listListeners[kUser].attachTo(store(), user);
  for (CError* e : {loadBankList(shared, kShared, true), loadBankList(user, kUser, true)}) {
    CError::log(e);
    CError::free(e);
  }
  return nullptr;
}

void CQuickPresetSelector::deinit() {
  m_listListeners[kShared].attachTo(nullptr, CString());
  m_listListeners[kUser].attachTo(nullptr, CString());
  const bool report = m_client.reportMissing;
  m_client.reportMissing = false;
  CAudioInterfaceClient* client = m_client.resolve();
  m_client.reportMissing = report;
  if (client && m_listenId != kNoListen) client->unlistenRegistry(m_listenId);
  CButton::deinit();
}

CUIParam* CQuickPresetSelector::titleParam() const {
  if (!hasRegistrations() || !isAllActive()) return nullptr;
  return registeredParam(m_titleIndex);
}

CError* CQuickPresetSelector::refreshTitle() {
  const CString& forced = getAttrString("forced-title");
  CString caption = forced;
  if (CUIParam* param = titleParam()) {
    const CString text = param->getValueText(0, 0, -1, 0);
    const CString mask = getAttrString("forced-title-filter");
    bool force = false;
    if (!forced.isEmpty()) {
      if (mask.isWide())
        force = text.matchMask(mask.wideData());
      else
        force = text.matchMask(mask.isEmpty() ? "" : mask.narrowData());
    }
    if (!force) caption = text;
  }
  // The caption is data (a scheme name), never expanded as attribute references.
  if (CError* e = setAttrLiteral(CString("title"), caption, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CQuickPresetSelector::attrForcedTitle(CAttrValue&) {
  return refreshTitle();
}

CError* CQuickPresetSelector::attrForcedTitleFilter(CAttrValue&) {
  return refreshTitle();
}

CError* CQuickPresetSelector::onUIParamUpdate(const CUIParamUpdate& update) {
  if (CError* e = CButton::onUIParamUpdate(update)) return ZUN_LOCATION(kPath, e, getFullName());
  if (update.index == m_titleIndex)
    if (CError* e = refreshTitle()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
