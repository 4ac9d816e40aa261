#pragma once

// "ui:preset-manager": the window where users keep banks and presets. The bank list shows
// "Session Bank" (the host's programs), "Factory ROM" (the registry's factory presets) and
// the user banks, kept in one app-data item shared by every instance; the preset list
// shows the presets of the selected bank. Buttons and lists send the bank and preset
// commands; bank files (".cbf") and preset files (".cpf") go through the file dialog.
// Without a bank list the manager works on user bank 0.
//
//   CPresetManager.cpp          type, registration, init, teardown
//   CPresetManagerLists.cpp     list rebuild, button states, registry link, stored selection
//   CPresetManagerCommands.cpp  bank and preset commands, answers of the audio side
//   CPresetManagerStore.cpp     the bank item, the default preset, bank and preset files
//
// No failure loses stored banks: a damaged item is never written over (it is moved aside
// before the next write), a command first re-reads the item and reloads instead when
// another writer changed it, and files are written to a temporary file and renamed.
// Editor thread only.

#include <cstdint>

#include "CAudioPreset.h"
#include "CMap.h"
#include "CParamInterfaceListener.h"
#include "CPresetManagerListListener.h"
#include "CPresetRequest.h"
#include "CStringList.h"
#include "CTarget.h"
#include "CWinDrag.h"

namespace zun {

class CAppData;
class CAudioInterfaceClient;
class CParamGroupSelector;
class CTextView;
class CView;

class CPresetManager : public CWinDrag, public CParamInterfaceRegistryListener {
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;
  static constexpr int32_t kBankButtons = 4;
  static constexpr int32_t kPresetButtons = 7;
  enum EBankButton : int32_t { kBankAdd = 0, kBankDelete, kBankLoad, kBankSave };
  enum EPresetButton : int32_t {
    kPresetAdd = 0, kPresetDelete, kPresetReplace, kPresetLoad, kPresetSave, kPresetActivate,
    kPresetSetDefault
  };
  // Longest proposed file name in bytes, extension included.
  static constexpr int32_t kMaxFileNameBytes = 255;

  CPresetManager();
  ~CPresetManager() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void deinit() override;

  // --- Registry listener -----------------------------------------------------------------
  void onRegistryListen() override {}
  void onUpdateRegistry(bool factory, const CString& registryId, const CStringList& names,
                        uint32_t currentProgram) override;
  CError* onRegistryPreset(uint32_t tag, const CAudioPreset& preset) override;
  CError* onRegistryBank(uint32_t tag, const CAudioPresetBank& bank) override;

  // --- Event handlers (in slot order) -----------------------------------------------------
  virtual CError* onBankAdd(CAttrMap& data);
  virtual CError* onBankCanRename();
  virtual CError* onBankDelete();
  virtual CError* onBankLoad();
  virtual CError* onBankRename();
  virtual CError* onBankSave();
  virtual CError* onBankSort();
  virtual CError* onPerformBankLoad(CAttrMap& data);
  virtual CError* onPerformBankSave(CAttrMap& data);
  virtual CError* onPerformPresetLoad(CAttrMap& data);
  virtual CError* onPerformPresetSave(CAttrMap& data);
  virtual CError* onPresetActivate();
  virtual CError* onPresetAdd(CAttrMap& data);
  virtual CError* onPresetCanRename();
  virtual CError* onPresetDelete();
  virtual CError* onPresetLoad();
  virtual CError* onPresetRename(CAttrMap& data);
  virtual CError* onPresetReplace();
  virtual CError* onPresetSave();
  virtual CError* onPresetSetDefault();
  virtual CError* onPresetUpdate();
  virtual CError* onSharedBanksUpdate();

  // --- Store and files ----------------------------------------------------------------------
  // Reads the user banks from the item (from the file with reload, else the cache). A
  // damaged item leaves the banks as they are and is reported once.
  CError* loadBanks(bool reload);
  // Writes every user bank to the item; a failed write runs "error-bank-save" (the banks
  // stay in memory) and returns that command's error. An item that cannot be read is
  // never written over or moved: the save is refused with a message naming its file, and
  // a list past the bounds of what reads back is refused too.
  CError* saveBanks();
  CError* storeDefaultPreset(const CByteBuffer& preset);
  CError* writeBankFile(const CString& path, const CByteBuffer& bank);
  CError* writePresetFile(const CString& path, const CByteBuffer& preset);
  bool userPresetBytes(int32_t bank, int32_t row, CByteBuffer& bytes);

  // --- Lists ----------------------------------------------------------------------------
  void updateButtons();
  void saveSelection();
  CError* restoreSelection();

  // The name a save dialog proposes: prefix and text with control characters as spaces,
  // without leading dots, cut on a character boundary so that it and "." + extension fit
  // kMaxFileNameBytes.
  static CString proposeFileName(const CString& prefix, const CString& text,
                                 const CString& extension);
  // Whether a dialog's answer names a file in a folder: filename not empty, not "." or
  // "..", without '/' or control characters; path absolute.
  static bool isSafeFileChoice(const CString& fileName, const CString& path);

  // --- State, for the window's users and tests --------------------------------------------
  const CPtrList<CAudioPresetBank>& userBanks() const { return m_userBanks; }
  const CMap<uint32_t, CPresetRequest>& pendingRequests() const { return m_requests; }
  uint32_t listenId() const { return m_listenId; }
  const CString& presetId() const { return m_presetId; }
  CTextView* bankList() const { return m_bankList; }
  CTextView* presetList() const { return m_presetList; }
  CView* bankButton(int32_t i) const { return m_bankButtons[i]; }
  CView* presetButton(int32_t i) const { return m_presetButtons[i]; }
  int32_t selectedBankRow() const;
  int32_t selectedPresetRow() const;

private:
  friend class CPresetManagerListListener;

  CAppData* store() const;
  CAudioInterfaceClient* client();
  uint32_t groupIndex();
  // User bank index of the current bank (-2 Session Bank, -1 Factory ROM).
  int32_t currentBankIndex() const;
  // The selected preset row, -1 when the list shows no rows (or only its placeholder).
  int32_t presetRowOrNone() const;
  bool presetListHasRows() const;
  uint32_t newRequest(CPresetRequest*& request);
  // Runs an error command; a message given replaces the one it shows.
  CError* runError(const char* event, const CString& message = CString());
  // A name typed or pasted into list that holds a character its font cannot draw is not
  // kept: the lists show the names as they were and "error-name" says which characters.
  CError* refuseUndrawnName(CTextView* list, const CString& name, bool& refused);
  // The file of the user list, as its user finds it.
  CString storedListPath();
  // Runs the error command with a message naming the list's file, which cannot be read
  // (for reason, when given; taken), and saying it is kept as it is.
  CError* reportUnreadableList(const char* event, CError* reason);
  // Re-reads the item before a change: true when another writer changed it since the
  // last load (the banks were reloaded and the change must not be applied).
  bool reloadIfChangedElsewhere();
  CError* parseBanks(const CByteBuffer& bytes, bool notifyRebuild);
  // Whether the item's file holds no readable bank list now.
  bool isStoredItemDamaged();
  // Accepts a preset name made by this registry (or "preset-id-compat", converted).
  bool acceptPrefix(CString& name) const;
  void selectRow(CTextView* list, int32_t row, bool reveal);
  CError* openDialog(bool save, bool bank);
  static bool fileChoice(CAttrMap& data, CString& fullPath);
  // Asks the audio side for preset s of a registry row (b -2 programs, -1 factory) with
  // the request's flag (and file path) set; nothing without a registry link.
  void requestRegistryPreset(int32_t b, int32_t s, uint8_t CPresetRequest::*flag, const CString& path);
  // Removes the request of that id into out; false when there is none.
  bool takeRequest(uint32_t tag, CPresetRequest& out);
  // "request-preset" for the current state, answered into the current user bank.
  CError* requestCurrentState(bool insert, bool replace);
  CError* addAnsweredPreset(CPresetRequest& request, const CAudioPreset& preset);

  CMap<uint32_t, CPresetRequest> m_requests;
  CTextView* m_bankList = nullptr;
  CView* m_bankButtons[kBankButtons] = {};
  CView* m_presetButtons[kPresetButtons] = {};
  uint32_t m_listenId = kNoListen;
  uint32_t m_currentProgram = 0;
  CStringList m_factoryNames;
  CTarget<CAudioInterfaceClient*> m_client;
  uint8_t m_checkRouting = 0;
  uint8_t m_globalData = 0;
  uint8_t m_midSide = 0;
  uint8_t m_sidechain = 0;
  uint32_t m_requestCounter = 0xFFFFFFFFu;
  uint8_t m_bankAdded = 0;
  uint8_t m_presetAdded = 0;
  int32_t m_pendingPresetRow = -1;
  CParamGroupSelector* m_groupSelector = nullptr;
  CString m_presetId;
  CTextView* m_presetList = nullptr;
  CPtrList<CAudioPresetBank> m_userBanks;
  CPresetManagerListListener m_listListener;
  CStringList m_programNames;
  CString m_storeName;
  // The item's payload as last loaded or stored: what a re-read is compared with.
  CByteBuffer m_loadedBytes;
  // The item on disk could not be read: no save writes over it until it reads again or is gone.
  uint8_t m_storeDamaged = 0;
  uint8_t m_damageReported = 0;
  // The damage was reported by the read before the save under way (one message for both).
  uint8_t m_damageJustReported = 0;
};

}  // namespace zun
