#pragma once

// The process-wide table of 48 export slots through which plug-in instances of one host
// process share visualisation records. An instance owns the slot it exports a group
// into; editors of other instances read the owner's records of a visualisation name
// from the slot. Each slot also carries display names published by the instances that
// chose it; the first one is the name the slot is offered under.
//
// Locks: the creation lock (process-wide), the manager lock (names and generation),
// and per slot a record lock (owner, records) and a consumer lock (pending consumers).
// No operation holds two of them at once.

#include <cstdint>

#include "CArray.h"
#include "CAudioVizData.h"
#include "CAudioVizMutex.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CError;
class COutputStream;

class CAudioVizSlotManager : public CCheckedObject {
public:
  static constexpr int32_t kSlotCount = 48;
  static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
  // Records older than this (exporter's clock, seconds) leave a slot.
  static constexpr double kRecordLifetime = 0.75;

  using CCountMap = CMap<CString, int32_t>;

  struct CRecordNode {
    double time = 0.0;
    CAudioVizData* record = nullptr;  // one reference held by the node
    CArray<uint32_t> readersDone;
    uint32_t expectedReaders = 0;
    CRecordNode* next = nullptr;
    CRecordNode* prev = nullptr;
  };
  struct CRecordList {
    CRecordNode* head = nullptr;  // oldest
    CRecordNode* tail = nullptr;  // newest
  };
  using CRecordMap = CMap<CString, CRecordList>;

  struct CNameEntry {
    uint32_t instanceId;
    CString text;
  };

  class CSlot : public CCheckedObject {
  public:
    CSlot() = default;
    ~CSlot();
    CSlot(const CSlot&) = delete;
    CSlot& operator=(const CSlot&) = delete;

    // Appends a record of name; the caller's reference passes to the slot.
    void put(const CString& name, CAudioVizData* record, uint32_t expectedReaders, double time);
    // Drops the records put before now - kRecordLifetime.
    void expire(double now);
    // Releases every record of a map taken out of a slot, each under lock, and frees
    // the map (null does nothing).
    static void releaseRecords(CRecordMap* records, CAudioVizMutex& lock);
    // Takes the whole records map out of the slot (null when there is none).
    CRecordMap* takeRecords();
    // Removes the records of one name and releases them.
    void removeRecords(const CString& name);

    // Appends to out, newest first, the records of name this reader has not taken
    // yet; each carries a reference of the reader's, given back with giveBack.
    void readRecords(const CString& name, uint32_t readerId, CArray<CAudioVizData*>& out);
    void giveBack(CAudioVizData* record);

    // Owner's render thread: takes the listener changes queued since the last call
    // (null when there are none) and applies them to the consumers.
    CCountMap* takePendingConsumers();
    void applyConsumers(const CCountMap& changes);
    // The consumers as last applied; only the owner's render thread reads them.
    const CCountMap* consumers() const { return m_consumers; }

    uint32_t owner();
    CAudioVizMutex& recordLock() { return m_recordLock; }
    // Records of a name waiting in the slot (for inspection; takes the record lock).
    int32_t recordCount(const CString& name);

  private:
    friend class CAudioVizSlotManager;
    static void releaseNode(CRecordNode* node);
    void changeConsumer(const CString& name, int32_t change);

    CAudioVizMutex m_recordLock;
    CAudioVizMutex m_consumerLock;
    CCountMap* m_pendingConsumers = nullptr;
    CCountMap* m_consumers = nullptr;
    uint32_t m_owner = kNoOwner;
    CPtrList<CNameEntry> m_names;  // manager lock
    CRecordMap* m_records = nullptr;
  };

  CAudioVizSlotManager() = default;
  ~CAudioVizSlotManager() = default;
  CAudioVizSlotManager(const CAudioVizSlotManager&) = delete;
  CAudioVizSlotManager& operator=(const CAudioVizSlotManager&) = delete;

  // The process-wide manager, created on first use, and a new instance id from it
  // (ids start at 1 and are never reused). Both under the creation lock.
  static CAudioVizSlotManager* acquireShared(uint32_t& instanceId);
  // The creation lock and the place of the manager: made by the component's start-up
  // (or else on first use), released at unload with the manager when one was made.
  static void makeShared();
  static void releaseShared();
  static bool isSharedMade();
  // A new instance id of this manager.
  uint32_t newInstanceId();

  // Slot numbers outside 0..47 are refused: claims give null, the rest do nothing.
  CSlot* claimSlot(int32_t slot, uint32_t instanceId);
  void releaseSlot(int32_t slot, uint32_t instanceId);
  void addConsumer(int32_t slot, const CString& name);
  void removeConsumer(int32_t slot, const CString& name);
  // Replaces every name entry of the instance by names (slot number -> text).
  void setSlotNames(const CMap<int32_t, CString>& names, uint32_t instanceId);
  // u32 count of named slots, then per slot its number and its shown name.
  CError* writeSlotNames(COutputStream& out);
  uint32_t generation();

  CSlot* slot(int32_t n) { return isSlotNumber(n) ? &m_slots[n] : nullptr; }
  static bool isSlotNumber(int64_t n) { return n >= 0 && n < kSlotCount; }

private:
  CAudioVizMutex m_managerLock;
  uint32_t m_generation = 0;
  CSlot m_slots[kSlotCount];
  uint32_t m_instanceCounter = 0;
};

}  // namespace zun
