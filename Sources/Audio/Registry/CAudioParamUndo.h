#pragma once

// The undo history of an instance's parameter changes: labelled undo records, oldest
// first, and the position up to which they are in effect. Undo and redo write the
// records' snapshots back through the collector. Histories can be parked, swapped,
// copied and cleared, which the registries use for programs and A/B comparison.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CAudioParamUndoData.h"
#include "CObject.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CAudioParamCollector;

// One labelled entry: the record's snapshots plus what the history needs to know.
class CAudioParamUndoEntry {
public:
  CString label;
  bool merge = false;
  int32_t mergeId = -1;
  CAudioParamUndoData data;
};

class CAudioParamUndoHistory {
public:
  CPtrList<CAudioParamUndoEntry> entries;
  int32_t position = 0;

  // A deep copy: position and every entry with all its snapshots and items.
  CAudioParamUndoHistory* clone() const;
};

class CAudioParamUndo : public CObject {
public:
  static CObject* create();
  CAudioParamUndo();
  ~CAudioParamUndo() override;

  CError* init() override;

  // A new record for the caller to fill through a change context, then hand to addEntry.
  static CAudioParamUndoEntry* newEntry(const CString& label, bool merge = false,
                                        int32_t mergeId = -1);
  // Takes ownership.
  void addEntry(CAudioParamUndoEntry* entry);
  void getHistory(CStringList& labels, uint32_t& position);
  void setHistoryPos(int32_t target, bool notify);
  void exchangeHistory(CAudioParamUndoHistory** a, CAudioParamUndoHistory** b);
  void clearHistory();
  void copyHistoryTo(CAudioParamUndoHistory** slot);
  virtual void onUndoHistoryChanged() {}

  void setCollector(CAudioParamCollector* collector) { m_collector = collector; }
  CAudioParamCollector* collector() const { return m_collector; }
  int32_t maximum() const { return m_maximum; }
  int32_t entryCount();

private:
  pthread_mutex_t m_mutex;  // recursive
  CAudioParamCollector* m_collector = nullptr;
  int32_t m_maximum = 4;
  CAudioParamUndoHistory* m_history = nullptr;
};

// Copies one record's snapshots into another (which must be empty).
void copyUndoData(const CAudioParamUndoData& from, CAudioParamUndoData& to);

}  // namespace zun
