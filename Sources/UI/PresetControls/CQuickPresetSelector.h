#pragma once

// "ui:quick-preset-selector": a pop-up button over the presets of two stored preset
// lists ("alst" items "store-name" and "store-name-user"; only each item's first bank is
// offered), separated by a rule line. Choosing or stepping to an entry activates that
// preset through the registry "param-registry"; "load-preset" and "save-preset" open file
// dialogs whose answers load a preset file and activate it, or ask the audio side for the
// current preset and write it when the answer comes. The caption is the text of the UI
// parameter ".ui-param-title", or "forced-title" while that text matches the mask
// "forced-title-filter". A stored list rewritten elsewhere is reloaded; a list that does
// not read whole leaves the entries as they were. Editor thread only.
//
//   CQuickPresetSelector.cpp       type, registration, life cycle, caption
//   CQuickPresetSelectorLists.cpp  the stored lists, their entries, choosing and stepping
//   CQuickPresetSelectorFiles.cpp  preset files through the file dialog

#include <cstdint>

#include "CAudioPreset.h"
#include "CButton.h"
#include "CDynList.h"
#include "CMap.h"
#include "CParamInterfaceListener.h"
#include "CQuickPresetSelectorListListener.h"
#include "CStringList.h"
#include "CTarget.h"

namespace zun {

class CAppData;
class CAudioInterfaceClient;

class CQuickPresetSelector : public CButton, public CDynList, public CParamInterfaceRegistryListener {
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;
  enum EList : int32_t { kShared = 0, kUser = 1 };
  // A pending "request-preset" whose answer is to be written to path.
  struct CRequest {
    CString path;
    uint8_t writeToFile = 0;
  };

  CQuickPresetSelector();
  ~CQuickPresetSelector() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void deinit() override;
  CError* onPopupResult(CAttrMap& data) override;
  CError* onUIParamUpdate(const CUIParamUpdate& update) override;
  CError* selectNextItem(int32_t step, bool combineChanges) override;

  // --- Own operations (in slot order) -------------------------------------------------
  CError* getItemParams(int32_t listId, int32_t itemIndex, CStringMap& params) override;
  void onRegistryListen() override {}
  // The audio side's answer to a save: writes the preset to the request's file.
  CError* onRegistryPreset(uint32_t requestNumber, const CAudioPreset& preset) override;
  virtual CError* attrForcedTitle(CAttrValue& value);
  virtual CError* attrForcedTitleFilter(CAttrValue& value);
  virtual CError* onLoadPreset();
  virtual CError* onPerformLoadPreset(CAttrMap& data);
  virtual CError* onPerformSavePreset(CAttrMap& data);
  virtual CError* onSavePreset();
  virtual CError* onSharedBanksUpdate();
  void getItems(int32_t listId, CStringList& items) override;

  // Reads a stored list into the banks of that kind and rebuilds its titles; a list that
  // does not read whole changes nothing and returns the error.
  CError* loadBankList(const CString& itemName, EList which, bool reload);
  // The titles of the first bank's presets ("dynamic-list-updated" follows); no bank:
  // no titles.
  CError* rebuildItemTitles(EList which);
  CError* refreshTitle();

  // --- State, for the description's users and tests -------------------------------------
  uint32_t listenId() const { return m_listenId; }
  const CStringList& presetTitles() const { return m_titles[kShared]; }
  const CStringList& userPresetTitles() const { return m_titles[kUser]; }
  const CPtrList<CAudioPresetBank>& banks(EList which) const { return m_banks[which]; }
  const CMap<uint32_t, CRequest>& requests() const { return m_requests; }
  int32_t stepPosition() const { return m_stepPosition; }

private:
  CAppData* store() const;
  // The title parameter while it is usable, else null.
  CUIParam* titleParam() const;
  // The activation of an entry of a list; false when nothing was sent.
  CError* activate(EList which, int32_t index);
  // The dialog's answer: empty filename (cancelled), answer of no dialog of this selector,
  // or a refused name give an empty path; an error only for a refused name.
  CError* chosenFile(CAttrMap& data, int32_t& token, CString& path, const char* what);
  CError* openDialog(bool save);

  CMap<uint32_t, CRequest> m_requests;
  uint32_t m_listenId = kNoListen;
  CTarget<CAudioInterfaceClient*> m_client;
  bool m_globalData = false;
  uint32_t m_nextRequest = 1;
  CStringList m_titles[2];
  CPtrList<CAudioPresetBank> m_banks[2];
  CQuickPresetSelectorListListener m_listListeners[2];
  int32_t m_titleIndex = 0;
  int32_t m_stepPosition = -1;
  // Tokens of the open and save dialogs last opened (0: none); an answer must carry its own.
  int32_t m_dialogTokens[2] = {0, 0};
  int32_t m_nextToken = 1;
};

}  // namespace zun
