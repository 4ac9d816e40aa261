// The preset manager's window model: finding the lists and buttons, the list rebuild,
// the button states, the registry link and the stored selection.

#include "CAudioInterfaceClient.h"
#include "CListTexts.h"
#include "CDynListPresets.h"
#include "CLog.h"
#include "CPresetManager.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CValueList.h"
#include "private/CPresetManagerSupport.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CPresetManager";
constexpr const char* kSelectionItem = "preset-manager-selection";

int32_t selectedOf(const CTextView* list) {
  return list && list->getWrapper() ? list->getWrapper()->selectedParagraph : -1;
}

int32_t rowsOf(const CTextView* list) {
  return list && list->getWrapper() ? list->getWrapper()->paragraphCount() : 0;
}

}  // namespace

int32_t CPresetManager::selectedBankRow() const {
  return selectedOf(m_bankList);
}

int32_t CPresetManager::selectedPresetRow() const {
  return selectedOf(m_presetList);
}

int32_t CPresetManager::currentBankIndex() const {
  return m_bankList ? selectedBankRow() - 2 : 0;
}

bool CPresetManager::presetListHasRows() const {
  return m_presetList && !m_presetList->isNoItems && rowsOf(m_presetList) > 0;
}

int32_t CPresetManager::presetRowOrNone() const {
  const int32_t s = selectedPresetRow();
  return presetListHasRows() && s >= -1 ? s : -1;
}

void CPresetManager::selectRow(CTextView* list, int32_t row, bool reveal) {
  if (!list || !list->getWrapper()) return;
  // A row past the end is taken in advance: the rebuild that adds it keeps it selected.
  list->getWrapper()->setSelectedParagraph(row);
  if (!reveal) return;
  list->paragraphToShow = row;
  list->scrollToParagraphUntil = list->getCurrentTime() + 1.0;
  list->requestLayoutUpdate();
}

CError* CPresetManager::initChilds() {
  if (CError* e = CWinDrag::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_bankList = dynamic_cast<CTextView*>(findObject(CString(".") + getAttrString("bank-list-path")));
  m_presetList =
      dynamic_cast<CTextView*>(findObject(CString(".") + getAttrString("preset-list-path")));
  if (!m_presetList)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CPresetManager_initChilds_NoPresetList No preset list "
                                "view found."));
  const CString presets = m_presetList->getFullName();
  listenObject(presets, CString("selected-paragraph-changed"), CString("preset-update"));
  if (m_bankList) {
    const CString banks = m_bankList->getFullName();
    listenObject(banks, CString("selected-paragraph-changed"), CString("preset-update"));
    listenObject(banks, CString("paragraph-text-changed"), CString("bank-rename"));
  }
  listenObject(presets, CString("paragraph-dbl-clicked"), CString("preset-activate"));
  listenObject(presets, CString("paragraph-text-changed"), CString("preset-rename"));

  static const char* const kBankNames[kBankButtons] = {"add", "delete", "load", "save"};
  static const char* const kPresetNames[kPresetButtons] = {"add",  "delete",   "replace",
                                                           "load", "save",     "activate",
                                                           "set-default"};
  const CString bankParent = CString(".") + getAttrString("bank-buttons-path") + ".";
  const CString presetParent = CString(".") + getAttrString("preset-buttons-path") + ".";
  for (int32_t i = 0; i < kBankButtons; ++i)
    m_bankButtons[i] = dynamic_cast<CView*>(findObject(bankParent + kBankNames[i]));
  for (int32_t i = 0; i < kPresetButtons; ++i)
    m_presetButtons[i] = dynamic_cast<CView*>(findObject(presetParent + kPresetNames[i]));

  const CString registry = getAttrString("param-registry");
  if (!registry.isEmpty())
    if (CAudioInterfaceClient* c = client()) c->listenRegistry(registry, this, &m_listenId);
  m_storeName = getAttrString("store-name");
  if (!m_storeName.isEmpty()) m_listListener.attachTo(store(), m_storeName);
  logAndFree(loadBanks(true));
  if (CError* e = onPresetUpdate()) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_bankList)
    if (CError* e = restoreSelection()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPresetUpdate() {
  CValueList* presetValues = m_presetList ? m_presetList->valueList() : nullptr;
  if (!presetValues || !m_presetList->getWrapper()) return nullptr;
  CTextWrapper* presetWrapper = m_presetList->getWrapper();
  presetWrapper->setActiveParagraph(-1);

  CStringList lines;
  bool programsShown = false;
  int32_t userBank = 0;
  CValueList* bankValues = m_bankList ? m_bankList->valueList() : nullptr;
  if (bankValues) {
    CStringList banks;
    banks.add(CString("Session Bank"));
    banks.add(CString("Factory ROM"));
    for (int32_t b = 0; b < m_userBanks.count(); ++b) banks.add(m_userBanks[b]->name);
    if (CError* e = bankValues->setValues(banks)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = m_bankList->selectParagraph(false)) return ZUN_LOCATION(kPath, e, getFullName());
    const int32_t r = selectedBankRow();
    userBank = r - 2;
    if (r < 2 && m_listenId != kNoListen) {
      const CStringList& names = r == 1 ? m_factoryNames : m_programNames;
      for (int32_t i = 0; i < names.count(); ++i)
        lines.add(CDynListPresets::displayTitle(names.at(i)));
      programsShown = r != 1;
    }
  }
  if (userBank >= 0 && userBank < m_userBanks.count()) {
    const CAudioPresetBank& bank = *m_userBanks[userBank];
    for (int32_t i = 0; i < bank.count(); ++i) {
      const CAudioPreset* preset = bank.at(i);
      CString line = CDynListPresets::displayTitle(preset->name);
      if (m_checkRouting && !CAudioPreset::matchesRouting(preset->values, m_midSide, m_sidechain))
        line = CListTexts::unavailable() + CDynListPresets::kNotAvailable + line;
      lines.add(line);
    }
  }
  if (CError* e = presetValues->setValues(lines)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = m_presetList->selectParagraph(false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (programsShown) presetWrapper->setActiveParagraph(int32_t(m_currentProgram));
  if (m_pendingPresetRow >= 0 && presetListHasRows()) {
    if (m_pendingPresetRow < rowsOf(m_presetList)) selectRow(m_presetList, m_pendingPresetRow, true);
    m_pendingPresetRow = -1;
  }
  updateButtons();
  if (m_bankAdded) {
    m_bankAdded = 0;
    if (m_bankList)
      if (CError* e = m_bankList->beginParagraphEdit(selectedBankRow(), true))
        return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (m_presetAdded) {
    m_presetAdded = 0;
    if (CError* e = m_presetList->beginParagraphEdit(selectedPresetRow(), true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

void CPresetManager::updateButtons() {
  const int32_t r = m_bankList ? selectedBankRow() : 0;
  const bool user = r > 1 || !m_bankList;
  const bool factory = r == 1;
  const int32_t s = selectedPresetRow();
  const bool hasSelection = s != -1 && presetListHasRows();
  const bool activeIsSelected =
      m_presetList && m_presetList->getWrapper() && m_presetList->getWrapper()->activeParagraph == s;
  const bool bankDisabled[kBankButtons] = {false, !user, false, false};
  const bool presetDisabled[kPresetButtons] = {
      !user,
      !(user && hasSelection),
      !(user && hasSelection),
      ((factory || !hasSelection) && !user) || (m_bankList && r == 0 && !activeIsSelected),
      !hasSelection,
      !hasSelection,
      !hasSelection};
  for (int32_t i = 0; i < kBankButtons; ++i)
    if (m_bankButtons[i]) logAndFree(m_bankButtons[i]->setDisabled(bankDisabled[i]));
  for (int32_t i = 0; i < kPresetButtons; ++i)
    if (m_presetButtons[i]) logAndFree(m_presetButtons[i]->setDisabled(presetDisabled[i]));
  int32_t hidden = 0;
  if (!m_presetList || m_presetList->isNoItems)
    hidden = 1;
  else
    hidden = rowsOf(m_presetList) < 2 || (m_bankList && r < 2) ? 1 : 0;
  logAndFree(setAttrInt(CString("is-sort-button-hidden"), hidden, true));
}

void CPresetManager::onUpdateRegistry(bool factory, const CString& registryId,
                                      const CStringList& names, uint32_t currentProgram) {
  m_presetId = registryId;
  if (!factory) {
    m_programNames = names;
    m_currentProgram = currentProgram;
  } else {
    m_factoryNames = names;
  }
  logAndFree(onPresetUpdate());
}

void CPresetManager::saveSelection() {
  const CString text =
      CString::fromInt(selectedBankRow()) + " " + CString::fromInt(selectedPresetRow());
  CAppData::writeString(CAppData::local(), CString(kSelectionItem), text, this);
}

CError* CPresetManager::restoreSelection() {
  const CString text = CAppData::readString(CAppData::local(), CString(kSelectionItem), CString());
  CStringList pieces;
  text.split(pieces, ' ', true, true);
  if (pieces.count() != 2) return nullptr;
  const int32_t bankRow = pieces.at(0).toInt(0);
  const int32_t presetRow = pieces.at(1).toInt(0);
  if (bankRow < 0 || bankRow >= rowsOf(m_bankList) || presetRow < 0) return nullptr;
  selectRow(m_bankList, bankRow, true);
  m_pendingPresetRow = presetRow;
  if (CError* e = onPresetUpdate()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
