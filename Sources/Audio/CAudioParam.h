#pragma once

// The run-time values of one parameter of an instance: per group a run of elements,
// the group defaults, and the render copy the render thread reads. Every change goes
// through setValues, which applies a record, takes undo snapshots, hands a copy to the
// render side and tells the listeners.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CAudioParamChange.h"
#include "CAudioParamStorage.h"
#include "CCheckedObject.h"
#include "CString.h"

namespace zun {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamFilter;
class CAudioParamInfo;
class CAudioParamRegistry;
class CAudioParamUndoData;
struct CAudioParamRemapPair;
struct CAudioParamChangeList;
struct CAudioParamQueuedChange;

// Scoped lock of one parameter. With an outer lock nothing is locked (the outermost
// lock is recorded instead); without one the collector's lock depth is raised and the
// parameter's mutex taken.
class CAudioParamLock {
public:
  CAudioParamLock(CAudioParam* param, CAudioParamLock* outer);
  ~CAudioParamLock() { unlock(); }
  CAudioParamLock(const CAudioParamLock&) = delete;
  CAudioParamLock& operator=(const CAudioParamLock&) = delete;

  void unlock();
  CAudioParam* param() const { return m_param; }
  CAudioParamLock* outer() const { return m_outer; }

private:
  CAudioParam* m_param;
  CAudioParamLock* m_outer;
  bool m_locked = false;
};

struct CAudioParamChangeContext {
  CAudioParamUndoData* undo = nullptr;
  CAudioParamChangeList* changeList = nullptr;
  uint8_t applyNow = 0;
};

// What listeners of a parameter receive; the parameter is the listener key.
struct CAudioParamUpdate {
  const void* sender;
  CAudioParam* param;
  const CAudioParamChange* record;
  CAudioParamLock* lock;
  CAudioParamChangeContext* context;
};

// One process binding of a parameter, flagged on the render thread.
struct CAudioParamChangeSlot {
  CAudioParam* param;
  uint8_t* changed;
  uint32_t* mask;
  int32_t group;    // -1 all groups
  int32_t element;  // -1 all elements
  CAudioParamChangeSlot* prev;
  CAudioParamChangeSlot* next;
  CAudioParamChangeSlot* nextOfProcess;
};

class CAudioParam : public CCheckedObject {
public:
  CAudioParam();
  ~CAudioParam();
  CAudioParam(const CAudioParam&) = delete;
  CAudioParam& operator=(const CAudioParam&) = delete;

  // --- Changes --------------------------------------------------------------------------
  void setValues(const CAudioParamChange& record, CAudioParamLock* lock,
                 CAudioParamChangeContext* context);
  void setValue(int32_t group, const void* sender, CAudioParamLock* lock, double value);
  void setString(int32_t group, int32_t element, const CString& text, const void* sender,
                 CAudioParamLock* lock, CAudioParamChangeContext* context);
  void setRaw(int32_t group, int32_t element, CByteBuffer& bytes, const void* sender,
              CAudioParamLock* lock, CAudioParamChangeContext* context);
  void setDefaultValues(int32_t group, int32_t element, bool truncate, CAudioParamLock* lock,
                        CAudioParamChangeContext* context);
  void resetValues(int32_t group, int32_t element, CAudioParamLock* lock,
                   CAudioParamChangeContext* context, bool firstDefault);
  void setDef(const CAudioParamInfo* info, CAudioParamLock* lock,
              CAudioParamChangeContext* context);
  // The definition a parameter of that full name takes through the first remap pair that
  // leads to one; null when none does.
  static const CAudioParamInfo* findDefRemapped(const CArray<CAudioParamRemapPair*>& remaps,
                                                const CString& fullName);
  // Without a description: the first remap pair {orig, target} whose orig begins the name
  // gives the definition at target + rest of the name in the shared object. True when the
  // parameter has a description afterwards.
  bool bindDefRemapped(const CArray<CAudioParamRemapPair*>& remaps, CAudioParamLock* lock,
                       CAudioParamChangeContext* context);

  // --- Reading (take the lock around these on a shared parameter) ------------------------
  // Value index of element e of group g by the reading rule; 0.0 without format.
  double getValue(int32_t group, int32_t element, int32_t index = 0) const;
  CString getString(int32_t group, int32_t element) const;

  // --- Value bytes of presets and state -----------------------------------------------------
  void saveValues(CByteBuffer& out, CAudioParamLock* lock, int32_t group);
  CError* loadValues(const CByteBuffer& bytes, CAudioParamLock* lock, bool asDefaults,
                     CAudioParamChangeContext* context, int32_t group, int32_t element,
                     bool truncate);
  // Whether loadValues would read bytes: decodes them into a scratch store and changes
  // nothing.
  CError* checkValues(const CByteBuffer& bytes, CAudioParamLock* lock, bool asDefaults);

  // --- Filters and registries --------------------------------------------------------------
  // Appends a filter that reads this parameter and feeds it the current values: all groups,
  // then each group. The lock is the caller's lock of this parameter.
  void addFilter(CAudioParamFilter* filter, CAudioParamLock* lock);
  // Removes the first occurrence of the filter.
  void removeFilter(CAudioParamFilter* filter);
  // Registries whose preset name shows "User" after this parameter is edited.
  void linkRegistry(CAudioParamRegistry* registry);
  void unlinkRegistry(CAudioParamRegistry* registry);
  // Marks the preset names of the linked registries "User" (an edit of group group). The
  // lock is the caller's lock of this parameter.
  void setLinkedToUser(CAudioParamLock* lock, int32_t group, CAudioParamUndoData* undo);
  // The enumerated registry whose preset this parameter selects (set by setDef).
  CAudioParamRegistry* selectorRegistry() const { return m_selectorRegistry; }
  // Forgets a registry that goes away (its links and the selector).
  void forgetRegistry(CAudioParamRegistry* registry);

  // --- Process bindings ---------------------------------------------------------------------
  CAudioParamChangeSlot* addChangeSlot(const CAudioParamStorage** out, uint8_t* changed,
                                       uint32_t* mask, int32_t group, int32_t element);
  void removeChangeSlot(CAudioParamChangeSlot* slot);

  CAudioParamCollector* collector() const { return m_collector; }
  const CAudioParamInfo* info() const { return m_info; }
  const CString& name() const { return m_name ? *m_name : CString::empty(); }
  const CAudioParamStorage& values() const { return m_values; }
  const CAudioParamStorage& groupDefaults() const { return m_groupDefaults; }
  // Only the render thread (or a change applied at once) touches it.
  const CAudioParamStorage& renderCopy() const { return m_render; }

private:
  friend class CAudioParamCollector;
  friend class CAudioParamLock;

  void bind(CAudioParamCollector* collector, const CString* name) {
    m_collector = collector;
    m_name = name;
  }
  bool isRecorded() const;
  // What follows a stored change: the render side, the preset selector (unless asked
  // not to), the listeners and the filters.
  void publish(const CAudioParamChange& record, CAudioParamLock* lock,
               CAudioParamChangeContext* context, bool selector = true);
  // A record of this parameter's values format, sender this parameter.
  CAudioParamChange makeRecord(uint32_t group, uint32_t first, int32_t count, bool truncate,
                               const double* values, const CAudioParamData* data) const;
  void logUnexpected(const char* what, int32_t element, int32_t expected) const;

  pthread_mutex_t m_mutex;
  CAudioParamCollector* m_collector = nullptr;
  const CAudioParamInfo* m_info = nullptr;
  const CString* m_name = nullptr;
  CAudioParamStorage m_values;
  CAudioParamStorage m_groupDefaults;
  CAudioParamChangeSlot* m_slotHead = nullptr;
  CAudioParamChangeSlot* m_slotTail = nullptr;
  CAudioParamStorage m_render;
  CArray<CAudioParamFilter*, 8> m_filters;
  CAudioParamRegistry* m_selectorRegistry = nullptr;
  pthread_mutex_t m_registryListMutex;  // recursive; guards m_registries
  CArray<CAudioParamRegistry*> m_registries;
  // The collector's merge index of this parameter (under the pending list's lock): the
  // latest pending change, valid while the serial matches the pending list's.
  CAudioParamQueuedChange* m_queueLast = nullptr;
  // The last pending change of every group (it starts the store over), when one is pending.
  CAudioParamQueuedChange* m_queueLastAll = nullptr;
  uint64_t m_queueSerial = 0;
};

}  // namespace zun
