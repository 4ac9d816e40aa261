// The preset manager's bank and preset commands and the answers of the audio side.

#include <cstdio>

#include "CAudioInterfaceClient.h"
#include "CDynListPresets.h"
#include "CLog.h"
#include "CPresetManager.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "private/CPresetManagerSupport.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CPresetManager";

bool boolOf(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  return n && n->value.getBool();
}

int32_t rowOf(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  if (!n) return -1;
  bool ok = false;
  const int32_t v = n->value.getString().toInt(-1, &ok);
  return ok ? v : -1;
}

// The part of a name before its first colon (empty without one).
CString prefixOf(const CString& name) {
  const int32_t colon = name.find(CString(":"), 0);
  return colon < 0 ? CString() : name.substring(0, colon);
}

}  // namespace

CError* CPresetManager::onBankAdd(CAttrMap& data) {
  if (!m_bankList || reloadIfChangedElsewhere()) return nullptr;
  const CString name = getAttrString("defbankname");
  int32_t index = m_userBanks.count();
  if (boolOf(data, "is-insert")) {
    const int32_t r = selectedBankRow();
    index = r < 3 ? 0 : r - 2;
  }
  auto* bank = poolNew<CAudioPresetBank>();
  bank->name = name;
  insertOwned(m_userBanks, index, bank);
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  selectRow(m_bankList, index + 2, true);
  m_bankAdded = 1;
  return nullptr;
}

CError* CPresetManager::onBankCanRename() {
  if (!m_bankList || selectedBankRow() < 2) return nullptr;
  if (CError* e = m_bankList->beginParagraphEdit(selectedBankRow(), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onBankDelete() {
  const int32_t b = currentBankIndex();
  if (!m_bankList || b < 0 || b >= m_userBanks.count()) return nullptr;
  if (reloadIfChangedElsewhere()) return nullptr;
  removeOwned(m_userBanks, b);
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::refuseUndrawnName(CTextView* list, const CString& name, bool& refused) {
  refused = false;
  CTextWrapper* w = list ? list->getWrapper() : nullptr;
  if (!w) return nullptr;
  // Each character once, those the field did not take first, then those in the name, in
  // the order typed; a few name the fault well enough.
  const CString all = w->refusedChars + name;
  const int32_t refusedCount = w->refusedChars.length();
  w->refusedChars = CString();
  CString missing;
  int32_t listed = 0;
  for (int32_t i = 0; i < all.length(); ++i) {
    const uint32_t c = all.at(i);
    bool seen = false;
    for (int32_t k = 0; k < i && !seen; ++k) seen = all.at(k) == c;
    if (seen || (i >= refusedCount && w->drawsChar(c))) continue;
    if (listed++ == 8) {
      missing.append(", ...");
      break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "%sU+%04X", listed > 1 ? ", " : "", unsigned(c));
    missing.append(code);
  }
  if (missing.isEmpty()) return nullptr;
  refused = true;
  // The lists show the names as they were.
  if (CError* e = onPresetUpdate()) return ZUN_LOCATION(kPath, e, getFullName());
  return runError("error-name", CString("The name \"") + name +
                                    "\" is not kept: a name cannot hold characters the editor does not take or cannot show (" +
                                    missing + "); the name stays as it was.");
}

CError* CPresetManager::onBankRename() {
  const int32_t b = currentBankIndex();
  if (!m_bankList || b < 0 || b >= m_userBanks.count()) return nullptr;
  const CString text = rowText(m_bankList, selectedBankRow());
  bool refused = false;
  if (CError* e = refuseUndrawnName(m_bankList, text, refused)) return ZUN_LOCATION(kPath, e, getFullName());
  if (refused) return nullptr;
  if (reloadIfChangedElsewhere() || b >= m_userBanks.count()) return nullptr;
  m_userBanks[b]->name = text;
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onBankSort() {
  const int32_t b = currentBankIndex();
  if (b < 0 || b >= m_userBanks.count()) return nullptr;
  if (reloadIfChangedElsewhere() || b >= m_userBanks.count()) return nullptr;
  auto* sorted = poolNew<CAudioPresetBank>();
  m_userBanks[b]->assignSorted(*sorted);
  poolDelete(m_userBanks[b]);
  m_userBanks[b] = sorted;
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPresetActivate() {
  if (m_listenId == kNoListen) return nullptr;
  CAudioInterfaceClient* c = client();
  if (!c) return nullptr;
  const int32_t s = selectedPresetRow();
  if (m_bankList) {
    const int32_t r = selectedBankRow();
    if (r == 1) {
      if (s >= 0) c->activateFactoryPreset(m_listenId, uint32_t(s));
      return nullptr;
    }
    if (r == 0) {
      if (s >= 0) c->setCurrentProgram(m_listenId, uint32_t(s));
      return nullptr;
    }
  }
  const int32_t b = currentBankIndex();
  if (b < 0 || b >= m_userBanks.count()) return nullptr;
  if (const CAudioPreset* preset = m_userBanks[b]->at(s)) c->activatePreset(m_listenId, *preset, groupIndex());
  return nullptr;
}

CError* CPresetManager::onPresetAdd(CAttrMap& data) {
  return requestCurrentState(boolOf(data, "is-insert"), false);
}

CError* CPresetManager::onPresetReplace() {
  return requestCurrentState(false, true);
}

CError* CPresetManager::requestCurrentState(bool insert, bool replace) {
  if (m_listenId == kNoListen || (m_bankList && selectedBankRow() < 2) || m_presetId.isEmpty())
    return nullptr;
  CAudioInterfaceClient* c = client();
  if (!c) return nullptr;
  if (m_userBanks.count() == 0) m_userBanks.add(poolNew<CAudioPresetBank>());
  const int32_t b = currentBankIndex();
  if (b < 0 || b >= m_userBanks.count()) return nullptr;
  CPresetRequest* request = nullptr;
  const uint32_t id = newRequest(request);
  request->addPreset = 1;
  request->insert = insert ? 1 : 0;
  request->replace = replace ? 1 : 0;
  request->bankIndex = b;
  request->bankName = m_userBanks[b]->name;
  request->presetRow = selectedPresetRow();
  if (const CAudioPreset* p = m_userBanks[b]->at(request->presetRow)) request->presetName = p->name;
  c->requestPreset(m_listenId, id, false, -1, groupIndex());
  return nullptr;
}

CError* CPresetManager::onPresetCanRename() {
  if (m_bankList && selectedBankRow() == 1) return nullptr;
  if (CError* e = m_presetList->beginParagraphEdit(selectedPresetRow(), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPresetDelete() {
  if (m_bankList && selectedBankRow() < 2) return nullptr;
  const int32_t b = currentBankIndex();
  const int32_t s = selectedPresetRow();
  if (b < 0 || b >= m_userBanks.count() || !m_userBanks[b]->at(s)) return nullptr;
  if (reloadIfChangedElsewhere()) return nullptr;
  removeOwned(m_userBanks[b]->presets, s);
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_bankList)
    if (CError* e = m_bankList->selectParagraph(true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPresetRename(CAttrMap& data) {
  const int32_t i = rowOf(data, "paragraph-index");
  if (i < 0) return nullptr;
  const int32_t b = currentBankIndex();
  const CString text = rowText(m_presetList, i);
  bool refused = false;
  if (CError* e = refuseUndrawnName(m_presetList, text, refused)) return ZUN_LOCATION(kPath, e, getFullName());
  if (refused) return nullptr;
  if (b == -2) {
    if (m_listenId != kNoListen)
      if (CAudioInterfaceClient* c = client()) c->renamePreset(m_listenId, uint32_t(i), text);
    return nullptr;
  }
  if (b < 0 || b >= m_userBanks.count() || !m_userBanks[b]->at(i)) return nullptr;
  if (reloadIfChangedElsewhere()) return nullptr;
  if (b >= m_userBanks.count() || !m_userBanks[b]->at(i)) return nullptr;
  CAudioPreset* preset = m_userBanks[b]->at(i);
  preset->name = prefixOf(preset->name) + ":" + text;
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPresetSetDefault() {
  const int32_t s = selectedPresetRow();
  if (s < 0) return nullptr;
  const int32_t b = currentBankIndex();
  if (b < 0) {
    requestRegistryPreset(b, s, &CPresetRequest::setDefault, CString());
    return nullptr;
  }
  CByteBuffer bytes;
  if (userPresetBytes(b, s, bytes)) logAndFree(storeDefaultPreset(bytes));
  return nullptr;
}

void CPresetManager::requestRegistryPreset(int32_t b, int32_t s, uint8_t CPresetRequest::*flag,
                                           const CString& path) {
  if (m_listenId == kNoListen) return;
  CAudioInterfaceClient* c = client();
  if (!c) return;
  CPresetRequest* request = nullptr;
  const uint32_t id = newRequest(request);
  request->*flag = 1;
  request->path = path;
  c->requestPreset(m_listenId, id, b == -1, s, CParamInterfaceClient::kAllPresetGroups);
}

bool CPresetManager::takeRequest(uint32_t tag, CPresetRequest& out) {
  auto* node = m_requests.find(tag);
  if (!node) return false;
  out = node->value;
  m_requests.removeNode(node);
  return true;
}

CError* CPresetManager::onRegistryPreset(uint32_t tag, const CAudioPreset& preset) {
  CPresetRequest request;
  if (!takeRequest(tag, request)) return nullptr;
  if (request.addPreset) {
    if (CError* e = addAnsweredPreset(request, preset)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CByteBuffer bytes;
  if (CError* e = serialise(preset, bytes)) {
    logAndFree(e);
    return nullptr;
  }
  if (request.presetToFile) {
    if (CError* e = writePresetFile(request.path, bytes)) return ZUN_LOCATION(kPath, e, getFullName());
  } else if (request.setDefault) {
    logAndFree(storeDefaultPreset(bytes));
  }
  return nullptr;
}

CError* CPresetManager::addAnsweredPreset(CPresetRequest& request, const CAudioPreset& preset) {
  // The store may have changed since the request went out: find the bank again.
  reloadIfChangedElsewhere();
  int32_t b = request.bankIndex;
  if (b < 0 || b >= m_userBanks.count() || m_userBanks[b]->name != request.bankName) {
    b = -1;
    for (int32_t i = 0; i < m_userBanks.count() && b < 0; ++i)
      if (m_userBanks[i]->name == request.bankName) b = i;
  }
  if (b < 0) return nullptr;
  CAudioPresetBank& bank = *m_userBanks[b];
  int32_t s = request.presetRow;
  const bool rowHoldsPreset = bank.at(s) && bank.at(s)->name == request.presetName;
  bool replace = false;
  CAudioPreset* target = nullptr;
  if (request.insert && rowHoldsPreset) {
    target = poolNew<CAudioPreset>();
    insertOwned(bank.presets, s, target);
  } else if (request.replace && rowHoldsPreset) {
    target = bank.at(s);
    replace = true;
  } else {
    target = bank.addPreset();
    s = bank.count() - 1;
  }
  CString display;
  if (replace) {
    display = CDynListPresets::displayTitle(target->name);
  } else {
    display = CDynListPresets::displayTitle(preset.name);
    if (display.isEmpty()) display = getAttrString("defpresetname");
  }
  target->cloneValueNode(preset.values);
  target->name = m_presetId + ":" + display;
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  if (currentBankIndex() != b) return nullptr;
  selectRow(m_presetList, s, !replace);
  if (!replace) m_presetAdded = 1;
  return nullptr;
}

CError* CPresetManager::onRegistryBank(uint32_t tag, const CAudioPresetBank& bank) {
  CPresetRequest request;
  if (!takeRequest(tag, request) || !request.bankToFile) return nullptr;
  CByteBuffer bytes;
  if (CError* e = serialise(bank, bytes)) {
    logAndFree(e);
    return nullptr;
  }
  if (CError* e = writeBankFile(request.path, bytes)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
