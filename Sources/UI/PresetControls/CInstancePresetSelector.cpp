#include "CInstancePresetSelector.h"

#include "CAudioInterfaceClient.h"
#include "CReadOut.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CInstancePresetSelector";
constexpr const char* kHeader = "Sources/UI/Controls/CInstancePresetSelector";

template <CError* (CInstancePresetSelector::*Method)()>
CError* plain(CObject* o) {
  if (CError* e = (static_cast<CInstancePresetSelector*>(o)->*Method)())
    return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

}  // namespace

CInstancePresetSelector::~CInstancePresetSelector() {
  m_client.unlistenAll();
  m_readout.unlistenAll();
}

CObject* CInstancePresetSelector::create() {
  return poolNew<CInstancePresetSelector>();
}

void CInstancePresetSelector::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  info->addHandler("next-preset", &plain<&CInstancePresetSelector::onNextPreset>);
  info->addHandler("prev-preset", &plain<&CInstancePresetSelector::onPrevPreset>);
  info->addHandler("text-changed", &plain<&CInstancePresetSelector::onTextChanged>);
}

CError* CInstancePresetSelector::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  m_readout.init(this, CString(), CString(), nullptr, CString("preset-name-readout"));
  m_readout.reportMissing = true;
  m_readout.listen(CString("text-changed"), CString("text-changed"));
  return nullptr;
}

CError* CInstancePresetSelector::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString& registry = getAttrString("param-registry");
  if (registry.isEmpty()) return nullptr;
  if (CAudioInterfaceClient* client = m_client.get()) client->listenRegistry(registry, this, &m_listenId);
  return nullptr;
}

void CInstancePresetSelector::deinit() {
  const bool report = m_client.reportMissing;
  m_client.reportMissing = false;
  CAudioInterfaceClient* client = m_client.resolve();
  m_client.reportMissing = report;
  if (client && m_listenId != kNoListen) client->unlistenRegistry(m_listenId);
  CView::deinit();
}

void CInstancePresetSelector::onUpdateRegistry(bool factory, const CString&, const CStringList& names,
                                               uint32_t currentProgram) {
  // Only the host's programs are shown.
  if (factory) return;
  m_programNames = names;
  m_currentIndex = int32_t(currentProgram);
  refreshReadout();
}

void CInstancePresetSelector::refreshReadout() {
  CReadOut* readout = m_readout.get();
  if (!readout) return;
  CString title;
  if (m_currentIndex >= 0 && m_currentIndex < m_programNames.count()) {
    CString prefix;
    splitNamePrefix(m_programNames.at(m_currentIndex), prefix, title);
  }
  // Names are the user's text: shown literally, never expanded as attribute references.
  if (CError* e = readout->setAttrLiteral(CString("title"), title, true)) {
    CError::log(e);
    CError::free(e);
  }
}

uint32_t CInstancePresetSelector::stepTarget(int32_t i, int32_t n, int32_t step) {
  if (step > 0) {
    const int64_t c = i >= -1 ? int64_t(i) + 1 : int64_t(n) - 1;
    return c < n ? uint32_t(c) : 0;
  }
  const int64_t c = i >= 1 ? int64_t(i) : int64_t(n);
  return c <= n ? uint32_t(c - 1) : 0;
}

void CInstancePresetSelector::stepPreset(int32_t step) {
  const int32_t n = m_programNames.count();
  if (m_listenId == kNoListen || n == 0) return;
  CAudioInterfaceClient* client = m_client.get();
  if (!client) return;
  const int64_t c = int64_t(m_currentIndex) + step;
  const uint32_t target = c < 0 ? uint32_t(n - 1) : c >= n ? 0 : uint32_t(c);
  client->setCurrentProgram(m_listenId, target);
}

void CInstancePresetSelector::requestStep(int32_t step) {
  const int32_t n = m_programNames.count();
  if (m_listenId == kNoListen || n == 0) return;
  if (CAudioInterfaceClient* client = m_client.get())
    client->setCurrentProgram(m_listenId, stepTarget(m_currentIndex, n, step));
}

CError* CInstancePresetSelector::onNextPreset() {
  requestStep(1);
  return nullptr;
}

CError* CInstancePresetSelector::onPrevPreset() {
  requestStep(-1);
  return nullptr;
}

CError* CInstancePresetSelector::onTextChanged() {
  CReadOut* readout = m_readout.get();
  if (!readout) return nullptr;
  const CString text = readout->getAttrString("title");
  const bool report = m_client.reportMissing;
  m_client.reportMissing = false;
  CAudioInterfaceClient* client = m_client.resolve();
  m_client.reportMissing = report;
  if (!client || m_listenId == kNoListen || m_currentIndex < 0) return nullptr;
  client->renamePreset(m_listenId, uint32_t(m_currentIndex), text);
  return nullptr;
}

}  // namespace zun
