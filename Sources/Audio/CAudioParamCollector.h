#pragma once

// "audio:param-collector": owner of the run-time parameters of one instance. It creates
// parameters by name, follows name remaps, carries every change to the render thread
// (queued as copies, merged where possible, applied once per chunk to the render copies,
// which flag the process bindings) and holds host notifications back until the last
// parameter lock is released.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "CAppData.h"
#include "CArray.h"
#include "CAudioEnv.h"
#include "CAudioParam.h"
#include "CAudioParamChange.h"
#include "CAudioParamData.h"
#include "CMap.h"
#include "CObject.h"
#include "CUpdateNotifier.h"

namespace zun {

class CAudioParamRegistry;

// One queued change: the parameter and a copy of the record with its own values and
// items.
struct CAudioParamQueuedChange {
  CAudioParam* param = nullptr;
  CAudioParamChange record;
  CArray<double, 8> values;
  CAudioParamData data;
  CAudioParamQueuedChange* next = nullptr;
  CAudioParamQueuedChange* prev = nullptr;
  // Earlier pending change of the same parameter after its last 9999 change (the
  // parameter's merge index, kept under the pending list's lock). A change is dropped when
  // a later one in the list writes over its whole run in the same group the same way, or
  // is a change of every group: applying it changes nothing the later one leaves, so it
  // leaves the list and this index for the list's dropped ones, which the render side
  // never walks (changes queued while rendering are not merged).
  CAudioParamQueuedChange* prevOfParam = nullptr;

  // Points the record at the own values and items.
  void attach() {
    record.values = record.count > 0 ? values.data() : nullptr;
    record.data = &data;
  }
};

struct CAudioParamChangeList {
  CAudioParamQueuedChange* head = nullptr;
  CAudioParamQueuedChange* tail = nullptr;
  // Changes a later one dropped, out of the list and the merge index (linked by next),
  // freed with it.
  CAudioParamQueuedChange* dropped = nullptr;
  // Next applied list waiting to be freed away from the render thread.
  CAudioParamChangeList* nextSpent = nullptr;
};

// Receiver of host notifications held back by the lock depths.
class CAudioParamNotificationTarget {
public:
  virtual ~CAudioParamNotificationTarget() = default;
  virtual void onParamNotification(uint32_t id, double value) = 0;
};

class CAudioParamCollector : public CObject, public CUpdateNotifier {
public:
  static CObject* create();
  CAudioParamCollector();
  ~CAudioParamCollector() override;

  CError* init() override;

  // --- Parameters by name -----------------------------------------------------------------
  CAudioParam* acquireParam(const CString& name);
  // The parameter of that name when one has been made, else null (nothing is made).
  CAudioParam* findParam(const CString& name);
  CAudioParam* acquireParamRemapped(const CString& name);
  bool isParamRemapped(const CString& name);
  // Enters "name stands for target" (done by the process graph) and counts one more use
  // of the entry; an entry already there gets the new target.
  void addRemap(const CString& name, const CString& target);
  // Drops one use of the entry; it goes when no use is left.
  void releaseRemap(const CString& name);
  // Once: sets the active flag, offers every parameter to the registries and applies the
  // start-up program of each registry. Later parameters are offered as they are made.
  void bindParams();
  // Binds the parameter to an item of an app-data store: its changes are written to the
  // item, and writes of the item by others (other instances) load into it.
  CAudioParam* addSharedParam(const CString& paramName, CAppData* store, const CString& itemName);
  bool isActive();
  int32_t paramCount();

  // --- Registries ---------------------------------------------------------------------------
  // Kept in ascending order of hierarchy prefix length, in order of registration within one
  // length. A new parameter goes to the first enumerated registry that takes it, else to
  // every registry that is not enumerated.
  void addRegistry(CAudioParamRegistry* registry);
  // Also makes every parameter forget the registry.
  void removeRegistry(CAudioParamRegistry* registry);
  // The first registry whose full object name is name, or null.
  CAudioParamRegistry* findRegistry(const CString& name);
  void getRegistries(CArray<CAudioParamRegistry*>& out);

  // --- Changes to the render side ---------------------------------------------------------
  void queueChange(CAudioParam* param, const CAudioParamChange& record, bool applyNow);
  void submitChangeList(CAudioParamChangeList* list);
  // Render loop: takes the pending list (under the environment's spin lock).
  CAudioParamChangeList* takePendingChanges();
  // Render thread: applies a taken list to the render copies and flags the slots. Takes
  // no mutex; allocates only when a change grows a render copy or carries items.
  void applyQueuedChanges(CAudioParamChangeList* list);
  // Render thread: takes the pending list and applies it, when neither the slot lock nor
  // the environment's spin lock is held elsewhere; otherwise leaves the list for a later
  // block and returns false. Never spins. The applied list is freed by the next thread that
  // queues a change (or the collector's end), not on the render thread.
  bool tryApplyPendingChanges();
  static CAudioParamChangeList* newChangeList();
  static void freeChangeList(CAudioParamChangeList* list);
  // Appends a copy of the change to a list.
  static void appendChange(CAudioParamChangeList* list, CAudioParam* param,
                           const CAudioParamChange& record);
  // Folds R into E so that E has the effect of E then R; false when it cannot.
  static bool mergeChange(CAudioParamQueuedChange& e, const CAudioParamChange& r);
  // Counts the pending lists: a change queued before a reading of the count reaches the
  // render copies by the time the render thread sees a higher count.
  uint64_t pendingSerial() const { return m_pendingSerial.load(std::memory_order_acquire); }
  CAudioEnv* environment() const { return m_env; }
  void setEnvironment(CAudioEnv* env) { m_env = env; }

  // --- Lock depths and host notifications --------------------------------------------------
  void raiseLockDepth();
  void raiseBatchDepth();
  void releaseLock(bool batch);
  void queueNotification(CAudioParamNotificationTarget* target, uint32_t id, double value);
  int32_t lockDepth();

  // --- Change slots ---------------------------------------------------------------------------
  CAudioParamChangeSlot* takeSlot();
  void returnSlot(CAudioParamChangeSlot* slot);
  CSpinLock& slotLock() { return m_slotLock; }

  // A parameter bound to an app-data item. Element 0 of group 0 travels: as the item's
  // bytes ("adat") for raw data, as text ("dstr") for text data and, through the first
  // converter, for floating-point data. Each side ignores updates it sent itself, so a
  // change crosses to the other instances once and does not come back.
  class CSharedParam : public CUpdateListener {
  public:
    class CDataListener : public CAppDataListener<CSharedParam> {
    public:
      explicit CDataListener(CSharedParam* owner) : CAppDataListener<CSharedParam>(owner) {}
    };

    CSharedParam(CAudioParam* param, CAppData* store, const CString& itemName);
    ~CSharedParam() override;
    // Computes the default text, starts listening to the parameter and the item, and loads
    // the item into the parameter.
    void bind();
    // A change of the parameter: written to the item unless this binding made it.
    void onUpdate(const void* updateData) override;
    // A write of the item: loaded unless this binding made it.
    void onAppDataUpdate(const CAppDataUpdate& update);
    // The item (or the default text when it is absent) into the parameter.
    void load(CAudioParamLock* outer);

    CAudioParam* param() const { return m_param; }
    const CString& defaultText() const { return m_defaultText; }

  private:
    CDataListener m_dataListener;
    CAudioParam* m_param;
    CAppData* m_store;
    CString m_itemName;
    CString m_defaultText;
  };

private:
  struct CPendingNotification {
    CAudioParamNotificationTarget* target;
    uint32_t id;
    double value;
  };
  using CNotificationList = CArray<CPendingNotification, 2>;
  struct CSlotBlock {
    CAudioParamChangeSlot slots[256];
  };

  void offerParam(const CString& name, CAudioParam* param,
                  const CArray<CAudioParamRegistry*>& registries);
  static CAudioParamQueuedChange* copyChange(CAudioParam* param, const CAudioParamChange& r);
  // Merges into or appends to the pending list; called under the environment's lock.
  void enqueueLocked(CAudioParamQueuedChange* change);
  // The merge index: every entry of the pending list is linked into its parameter's
  // chain; a 9999 change clears the chain. Chains of an older list are told apart by the
  // list's serial, so taking the list costs nothing. Called under the environment's lock.
  void indexLocked(CAudioParamQueuedChange* change);
  CAudioParamQueuedChange* findMergeTargetLocked(CAudioParam* param, uint32_t group) const;
  // Drops the changes a new one writes over from the pending list and the merge index
  // (see CAudioParamQueuedChange).
  void dropWrittenOverLocked(const CAudioParamQueuedChange& change);
  void dropLocked(CAudioParamQueuedChange* change);
  void setPendingLocked(CAudioParamChangeList* list);
  void applyToRender(CAudioParam* param, const CAudioParamChange& r);
  // Frees the lists the render thread applied.
  void freeSpentLists();
  void flagSlotsLocked(CAudioParam* param, const CAudioParamChange& r);
  // The environment's spin lock (a lock of our own before "env" is bound).
  CSpinLock& pendingLock() { return m_env ? m_env->spinLock : m_ownPendingLock; }

  uint8_t m_active = 0;
  CAudioEnv* m_env = nullptr;
  CAudioParamChangeList* m_pending = nullptr;
  // Applied lists, pushed by the render thread.
  std::atomic<CAudioParamChangeList*> m_spent{nullptr};
  std::atomic<uint64_t> m_pendingSerial{1};
  pthread_mutex_t m_mutex;
  CMap<CString, CAudioParam> m_params;
  CMap<int32_t, CArray<CAudioParamRegistry*>> m_registriesByLength;
  CArray<CAudioParamRegistry*> m_registries;
  CSpinLock m_slotLock;
  CPtrList<CSlotBlock> m_slotBlocks;
  CAudioParamChangeSlot* m_freeSlots = nullptr;
  CNotificationList* m_notifications = nullptr;
  int32_t m_batchDepth = 0;
  int32_t m_lockDepth = 0;
  CSpinLock m_depthLock;
  struct CRemap {
    CString target;
    uint32_t uses = 0;
  };
  CMap<CString, CRemap> m_remaps;
  CSpinLock m_ownPendingLock;
  CArray<CSharedParam*, 8> m_sharedParams;  // owned
};

}  // namespace zun
