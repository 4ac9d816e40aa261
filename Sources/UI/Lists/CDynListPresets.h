#pragma once

// "ui:dynlist-presets": the banks and presets behind the preset pop-ups. Bank mode: list 0
// holds "Session Bank", "Factory ROM" and the stored user banks, each opening the list of
// its presets (the session bank's presets are the host's programs, the current one
// active). Flat mode: list 0 holds the presets of the first bank of "store-name", a rule
// line and the presets of the first bank of "store-name-user". Choosing an item
// ("activate-preset") activates the preset through the registry listen. Stored presets
// that do not suit the routing can be marked "(n/a) ". Store notices from any thread
// reload the banks on the provider's own thread; a damaged item keeps the banks shown.

#include <cstdint>

#include "CAppDataBridgedListener.h"
#include "CAudioPreset.h"
#include "CDynList.h"
#include "CParamInterfaceListener.h"
#include "CTarget.h"

namespace zun {

class CAudioInterfaceClient;

class CDynListPresets : public CDynListObject, public CParamInterfaceRegistryListener {
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;
  static constexpr const char* kNotAvailable = "(n/a) ";

  CDynListPresets();
  ~CDynListPresets() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void deinit() override;

  // --- Own operations (in slot order) ---------------------------------------------------------
  void onRegistryListen() override {}
  void onUpdateRegistry(bool factory, const CString& registryId, const CStringList& names,
                        uint32_t currentProgram) override;
  int32_t getActiveItem(int32_t listId) override;
  int32_t getSubListId(int32_t listId, int32_t itemIndex) override;
  virtual CError* onActivatePreset(CAttrMap& data);
  virtual CError* onSharedBanksUpdate();
  void getItems(int32_t listId, CStringList& items) override;

  // The text after the first ':' (all of it without one).
  static CString displayTitle(const CString& name);
  // Reads the stored bank list "itemName" (the file with reload, else the store's cached
  // copy) into target, only when the whole list reads; an absent or empty item leaves
  // target as it is and sets *taken false, a damaged one returns its error.
  static CError* readStoredBanks(CAppData* store, const CString& itemName, bool reload,
                                 CPtrList<CAudioPresetBank>& target, bool* taken);

  uint32_t listenId() const { return m_listenId; }
  const CPtrList<CAudioPresetBank>& banks() const { return m_banks; }
  const CPtrList<CAudioPresetBank>& userBanks() const { return m_userBanks; }

private:
  CAppData* store() const;
  CError* loadBanks(const CString& itemName, CPtrList<CAudioPresetBank>& target);
  void addBankItems(int32_t listId, const CAudioPresetBank& bank, CStringList& items);

  uint32_t m_listenId = kNoListen;
  int32_t m_currentProgram = -1;
  CStringList m_factoryNames;
  CStringList m_programNames;
  CString m_registryId;
  CTarget<CAudioInterfaceClient*> m_client;
  bool m_checkRouting = false;
  bool m_globalData = false;
  bool m_midSide = false;
  bool m_sidechain = false;
  bool m_showBanks = false;
  CPtrList<CAudioPresetBank> m_banks;
  CPtrList<CAudioPresetBank> m_userBanks;
  CAppDataBridgedListener m_banksListener;
  CAppDataBridgedListener m_userBanksListener;
  CString m_storeName;
  CString m_storeNameUser;
};

}  // namespace zun
