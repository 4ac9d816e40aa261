#pragma once

// "audio:viz-collector": the per-instance hub of visualisation records. Meter modules
// hand records to a source (one per visualisation name) on the render thread; editors
// take everything queued with "request-viz-data". A source runs only while somebody
// listens: its listener count switches the parameter "<name>-enable", to which the
// description ties the bypass state of the producing process. Groups this instance
// exports also feed the process-wide export slots, and editors of this instance can read
// the slots other instances export.
//
// Threads: listener counts and the export slot assignment belong to the render thread.
// Other threads queue +1 / -1 changes (local listeners under the environment's spin
// lock, slot listeners under a spin lock of their own); the render thread takes them
// over once per block in onRenderChunk. A source switching on or off hands its enable
// parameter to the builder thread through a lock-free list: the render thread takes no
// parameter lock.

#include <atomic>
#include <cstdint>

#include "CArray.h"
#include "CAudioEnv.h"
#include "CAudioVizData.h"
#include "CAudioVizMutex.h"
#include "CAudioVizSlotManager.h"
#include "CMap.h"
#include "CObject.h"
#include "CUpdateNotifier.h"

namespace zun {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamDef;
class COutputStream;

class CAudioVizCollector : public CObject, public CUpdateNotifier {
public:
  static constexpr int32_t kGroupCount = 8;
  static constexpr int32_t kMaxQueuedRecords = 1024;
  // Records the render thread keeps while a request holds the queues.
  static constexpr int32_t kHeldRecords = 64;

  // One visualisation name. Its address stays valid while the collector lives. The
  // counts are the render thread's. The enable fields hand its switching over to the
  // builder (atomic accesses): the render thread writes enableWanted and pushes the source
  // on the collector's list unless enableQueued says it is on it; enableApplied belongs to
  // whoever applies.
  struct CSource {
    CAudioVizCollector* collector = nullptr;
    int32_t listeners = 0;
    int32_t slotListeners = 0;
    int32_t slotListenersPerGroup[kGroupCount] = {};
    const CString* name = nullptr;
    uint8_t enableWanted = 0;
    uint8_t enableQueued = 0;
    uint8_t enableApplied = 0;
    CSource* nextEnable = nullptr;
  };
  struct CLocalChange {
    CSource* source;
    int32_t change;
  };
  using CLocalChangeList = CArray<CLocalChange>;

  class CExportSlotParamListener : public CUpdateListener {
  public:
    explicit CExportSlotParamListener(CAudioVizCollector* owner) : m_owner(owner) {}
    ~CExportSlotParamListener() override { detach(); }
    void onUpdate(const void* data) override;

  private:
    CAudioVizCollector* m_owner;
  };
  class CNameParamListener : public CUpdateListener {
  public:
    explicit CNameParamListener(CAudioVizCollector* owner) : m_owner(owner) {}
    ~CNameParamListener() override { detach(); }
    void onUpdate(const void* data) override;

  private:
    CAudioVizCollector* m_owner;
  };

  static CObject* create();
  CAudioVizCollector();
  ~CAudioVizCollector() override;

  CError* init() override;
  void deinit() override;

  // --- Producers (render thread, once per module set-up for acquireSource) ----------------
  CSource* acquireSource(const CString& name);
  // Takes ownership of the record.
  void putData(CSource* source, CAudioVizData* record);

  // --- Listeners (message thread): counted at the next render block ------------------------
  void addLocalListener(CSource* source);
  void removeLocalListener(CSource* source);
  // An editor of this instance reads name from another instance's export slot.
  void addSlotListener(uint32_t slot, const CString& name);
  void removeSlotListener(uint32_t slot, const CString& name);

  // --- Render loop ----------------------------------------------------------------------------
  // Both are called with the environment's spin lock held and leave nothing behind.
  CLocalChangeList* takePendingLocalChanges();
  bool takeSlotNamesChanged();
  // Once per host render block, at its first chunk: applies the taken listener changes
  // (and frees the list) and keeps the export slots.
  void onRenderChunk(CLocalChangeList* pending, bool slotNamesChanged);

  // --- Requests (message thread) ---------------------------------------------------------------
  // Writes the body of "viz-data" and stores displayRate as the requested rate.
  CError* collectData(COutputStream& out, double displayRate);
  CError* writeExportSlotNames(COutputStream& out);
  // Drops every queued record (instance reset).
  void clearData();

  CAudioVizSlotManager* slotManager() const { return m_slotManager; }
  uint32_t instanceId() const { return m_instanceId; }
  CAudioEnv* environment() const { return m_env; }
  // Slot number held for a group, -1 for none or a pending claim (render thread).
  int32_t heldExportSlot(int32_t group) const;
  bool isClaimPending() const { return m_claimPending; }
  // Publishes this instance's slot names from the name parameters.
  void publishSlotNames();

private:
  struct CSlotCount {
    uint32_t slot;
    int32_t count;
  };
  using CSlotCounts = CMap<CString, CArray<CSlotCount>>;
  // Records waiting for the next request: a ring of at most kMaxQueuedRecords.
  struct CRecordQueue {
    CArray<CAudioVizData*> ring;
    int32_t start = 0;
    int32_t count = 0;
    // Appends; returns the oldest record when the queue was full (to be deleted).
    CAudioVizData* push(CAudioVizData* record);
    // Makes room for capacity records, keeping the order from the oldest on.
    void growTo(int32_t capacity);
    CAudioVizData* at(int32_t i) const { return ring[(start + i) % ring.count()]; }
  };
  using CQueueMap = CMap<CSource*, CRecordQueue*>;

  void changeListenerCount(CSource* source, int32_t change, int32_t group);
  // Render thread: the source's enable parameter must follow its activity. With a builder
  // the builder sets it (the value reaches the render copy as a queued change); otherwise
  // it is set here.
  void requestEnable(CSource* source, bool on);
  // Not on the render thread: sets the enable parameters of the sources handed over.
  void applyRequestedEnables();
  void applyEnable(CSource* source, bool on);
  // Render thread, once per block: posts the enable job when sources wait for it.
  void postEnableJob();
  // Not on the render thread: no enable build runs or starts for this collector afterwards.
  void dropEnableJob();
  void assignExportSlots();
  // slot[g] from the export slot parameter (-1 for none or a number outside 0..47).
  void readSlotChoice(int32_t (&slots)[kGroupCount]);
  void changeLocal(CSource* source, int32_t change);
  void changeSlotListener(uint32_t slot, const CString& name, int32_t change);
  CError* writeSourceRecords(COutputStream& out, const CString& name, const CRecordQueue& queue);
  static void deleteQueues(CQueueMap* queues);
  // After a request: the taken queues, emptied, become the render thread's again.
  void recycleQueues(CQueueMap* queues);
  // Not on the render thread, under the queue lock: the source's queue in the map (made
  // when missing) at its full size, so that the render thread neither makes nor grows it.
  static void prepareQueue(CQueueMap*& queues, CSource* source);
  // Moves the held records, then own (when given), into the queues; false, leaving them,
  // while a request holds the queues. Render thread.
  bool queueRecords(CSource* source, CAudioVizData* own);
  // When the render thread does not run (reset, destruction).
  void deleteHeldRecords();
  void deleteListeners();

  CAudioVizSlotManager* m_slotManager = nullptr;
  CAudioVizMutex m_collectLock;
  uint32_t m_namesGeneration = 0;
  uint32_t m_claimGeneration = 0;
  CAudioParamDef* m_enableDef = nullptr;
  int32_t m_exportSlotNumbers[kGroupCount];
  CAudioVizSlotManager::CSlot* m_exportSlots[kGroupCount] = {};
  int32_t m_slotsHeld = 0;
  bool m_slotNamesChanged = true;
  uint32_t m_instanceId = 0;
  bool m_claimPending = false;
  CAudioEnv* m_env = nullptr;
  CAudioParamCollector* m_paramCollector = nullptr;
  CLocalChangeList* m_pendingLocal = nullptr;
  CSpinLock m_sourceLock;
  CMap<CString, CSource> m_sources;
  CSpinLock m_queueLock;
  CQueueMap* m_queues = nullptr;
  // The queues a request emptied and brought to their full size, put in m_queues's place
  // when the next request takes it: the render thread always finds queues that need no
  // growing, instead of starting a map of its own while a request holds the last one.
  CQueueMap* m_spareQueues = nullptr;
  CSpinLock m_slotListenerLock;
  CSlotCounts* m_pendingSlotListeners = nullptr;
  CSlotCounts m_slotListeners;
  CExportSlotParamListener* m_exportSlotListener = nullptr;
  CAudioParam* m_exportSlotParam = nullptr;
  CAudioParam* m_groupNamesParam = nullptr;
  CAudioParam* m_instanceNameParam = nullptr;
  CAudioParam* m_trackNameParam = nullptr;
  CAudioParam* m_option1Param = nullptr;
  CAudioParam* m_option2Param = nullptr;
  CNameParamListener* m_nameListeners[5] = {};
  // Sources whose enable parameter waits for the builder, newest first.
  std::atomic<CSource*> m_enableList{nullptr};
  struct CHeldRecord {
    CSource* source;
    CAudioVizData* record;
  };
  CHeldRecord m_held[kHeldRecords] = {};
  int32_t m_heldCount = 0;
  struct CEnableJob;
  CEnableJob* m_enableJob = nullptr;
};

}  // namespace zun
