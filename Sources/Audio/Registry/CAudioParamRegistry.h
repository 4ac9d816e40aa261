#pragma once

// "audio:param-registry": gives the parameters whose full names begin with its
// hierarchy prefix preset semantics. It captures their values into presets, applies
// presets back (live or as the group defaults), resets them, and records each such
// operation as one undo entry. The master registry also keeps the factory bank, the
// host's programs, the default preset and the A/B shadow preset; an enumerated registry
// keeps a user bank whose presets a selector parameter picks.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CAudioParam.h"
#include "CAudioParamDeferred.h"
#include "CAudioPreset.h"
#include "CMap.h"
#include "CAudioParamProcessDefs.h"
#include "CObject.h"
#include "CStringList.h"
#include "CUpdateNotifier.h"

namespace zun {

class CAudioParamCollector;
class CAudioParamUndo;
class CAudioParamUndoEntry;
class CAudioParamUndoHistory;
class CInputStream;
class COutputStream;

// The plug-in instance's routing hook: adds its routing-dependent changes to the change
// list of a preset application or reset.
class CAudioRoutingInfoProvider {
public:
  virtual ~CAudioRoutingInfoProvider() = default;
  virtual void provideRoutingInfo(CAudioParamUndoData* undo, CAudioParamChangeList* list) = 0;
};

// What the registry's listeners receive (key 0).
struct CAudioParamRegistryUpdate {
  const void* sender;
  int64_t key;
};

class CAudioParamRegistry : public CObject,
                            public CUpdateNotifier,
                            private CAudioParamDeferredTask {
public:
  static CObject* create();
  CAudioParamRegistry();
  ~CAudioParamRegistry() override;

  CError* init() override;
  CError* initChilds() override;
  void deinit() override;

  // --- Membership and binding -------------------------------------------------------------
  // Takes the parameter when its full name begins with the hierarchy prefix.
  bool addParam(const CString& fullName, CAudioParam* param);
  // The master registry puts its first program on its members (called once by the
  // collector when it binds all parameters); other registries do nothing.
  void applyStartupProgram();
  // A change of a parameter whose description names this registry as its "param-registry":
  // the preset of the selected index is applied (or the members reset) once the
  // parameter's lock is released.
  void onSelectorChange(CAudioParam* selector, const CAudioParamChange& record,
                        CAudioParamChangeContext* context);
  // An edit of a linked member: the preset-name parameter shows "User".
  void markPresetNameUser(CAudioParam* edited, int32_t group, CAudioParamUndoData* undo);

  // --- Preset values ---------------------------------------------------------------------------
  // Applies every entry or, when one of them does not decode, none (the error returned).
  CError* applyPresetValues(const CAudioPreset::CValues& values, bool asDefaults,
                            bool includePersistent, CAudioParamChangeContext* context,
                            int32_t group, int32_t element, bool last);
  // Decodes every entry applyPresetValues would apply into scratch stores; the first that
  // does not decode gives its error. No value changes; members bound on the way send
  // their records through binding's list (or their own when null).
  CError* checkPresetValues(const CAudioPreset::CValues& values, bool asDefaults,
                            bool includePersistent, CAudioParamChangeContext* binding = nullptr);
  void capturePreset(CAudioPreset& preset, int32_t group);
  void resetParams(CAudioParamChangeContext* context, int32_t group, int32_t element, bool last);

  // --- Programs, presets, banks, A/B -----------------------------------------------------------
  int32_t getProgramCount();
  int32_t getCurrentProgram();
  CString getCurrentProgramName();
  CString getProgramName(int32_t index);
  void getPresetNames(bool factory, CStringList& out, int32_t& current);
  void setCurrentProgram(int32_t index, const void* sender);
  void renamePreset(int32_t index, const CString& displayName, const void* sender);
  void activateFactoryPreset(int32_t index);
  // A preset or bank that does not read whole, is meant for another registry or holds an
  // entry that does not decode is refused: nothing changes and no undo entry is added.
  CError* activatePreset(CInputStream& stream, bool includePersistent, int32_t group);
  CError* activateBank(CInputStream& stream, bool includePersistent);
  // What activatePreset and activateBank would refuse, without applying anything.
  CError* checkPreset(CInputStream& stream, bool includePersistent);
  CError* checkBank(CInputStream& stream, bool includePersistent);
  CError* acquirePreset(bool factory, int32_t index, int32_t group, COutputStream& stream);
  CError* acquireBank(bool factory, COutputStream& stream);
  void setDefaultPreset(CInputStream& stream);
  void activateDefaultPreset();
  void updateShadowPreset();
  void exchangeShadowPreset();

  // --- Accessors
  // ----------------------------------------------------------------------------------
  const CString& id() const { return m_id; }
  const CString& prefix() const { return m_prefix; }
  bool isMaster() const { return m_isMaster; }
  bool isEnumerated() const { return m_isEnumerated; }
  CAudioParamUndo* undo() const { return m_undo; }
  const CAudioPresetBank* factoryBank() const { return m_factoryBank; }
  const CAudioPresetBank* userBank() const { return m_userBank; }
  const CArray<CAudioParamRemapPair*>& remaps() const { return m_remaps; }
  void setRoutingHook(CAudioRoutingInfoProvider* hook) { m_routing = hook; }
  bool isPresetCompatible(const CString& presetName) const;
  int32_t memberCount();

private:
  class CNameListener : public CUpdateListener {
  public:
    explicit CNameListener(CAudioParamRegistry* owner) : m_owner(owner) {}
    ~CNameListener() override { detach(); }
    void onUpdate(const void* data) override;

  private:
    CAudioParamRegistry* m_owner;
  };
  struct CPendingMember {
    CAudioParam* param;
    const CString* name;
  };
  struct CPendingSelector {
    CAudioParam* param;
    uint32_t group;
  };

  void runDeferred() override;
  void flushPendingParams();
  // The member a preset entry names, acquired from the collector when not yet known; null
  // when the name makes none (under the map lock).
  CAudioParam* memberFor(const CString& key);
  bool passesApply(const CAudioParamInfo* info, bool includePersistent) const;
  bool passesCapture(const CAudioParamInfo* info) const;
  bool passesSelectorReset(const CAudioParamInfo* info) const;
  void notifyListeners(const void* sender);
  // The program's name (master, setBankName) and the name parameter (setParameter, its
  // change recorded in record when given).
  void setCurrentPresetName(const CString& fullName, bool setBankName, bool setParameter,
                            const void* sender, CAudioParamUndoData* record, int32_t group);
  void applyPreset(const CAudioPreset& preset, CAudioParamUndoData* record, bool includePersistent,
                   int32_t group);
  // Reads a preset or bank and checks that this registry can apply all of it.
  CError* loadCheckedPreset(CInputStream& stream, bool includePersistent, CAudioPreset& preset);
  CError* loadCheckedBank(CInputStream& stream, bool includePersistent, CAudioPresetBank& bank);
  void captureBankProgram();
  void runSelector(CAudioParam* selector, uint32_t group);
  CString readText(CAudioParam* param, int32_t group, int32_t element);
  void logAndFree(CError* e);
  CAudioParamUndoEntry* newUndoEntry(const CString& label);
  void commitUndo(CAudioParamUndoEntry* entry);

  CString m_prefix;
  CArray<CAudioParamRemapPair*> m_remaps;
  bool m_isEnumerated = false;
  bool m_isElementEnum = false;
  bool m_isMaster = false;
  bool m_isGlobalStorable = false;
  bool m_defaultPresetLoaded = false;
  CString m_id;
  CAudioParamCollector* m_collector = nullptr;
  CString m_presetNaming;
  CAudioParamUndo* m_undo = nullptr;
  CAudioPresetBank* m_factoryBank = nullptr;
  pthread_mutex_t m_mainLock;
  CAudioPresetBank* m_programBank = nullptr;
  CAudioPreset* m_shadowPreset = nullptr;
  CAudioParamUndoHistory* m_shadowHistory = nullptr;
  int32_t m_currentProgram = 0;
  CAudioParam* m_presetNameParam = nullptr;
  CAudioParam* m_groupNamesParam = nullptr;
  CNameListener m_nameListener{this};
  pthread_mutex_t m_mapLock;
  CMap<CString, CAudioParam*> m_params;
  CArray<CAudioParamUndoHistory*> m_parkedHistories;
  pthread_mutex_t m_pendingLock;
  CArray<CPendingMember>* m_pending = nullptr;
  CAudioPresetBank* m_userBank = nullptr;
  CAudioRoutingInfoProvider* m_routing = nullptr;
  // Deferred work: selector changes and preset-name edits seen inside parameter changes.
  pthread_mutex_t m_deferredLock;
  CArray<CPendingSelector> m_pendingSelectors;
  bool m_pendingName = false;
  const void* m_pendingNameSender = nullptr;
  CAudioParamDeferred* m_deferred = nullptr;
  bool m_registered = false;
};

}  // namespace zun
