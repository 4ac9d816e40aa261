#pragma once

// Undo snapshots of one user action: per touched parameter and group the values before
// the first change and after the last one. Undo writes the before values back, redo the
// after values.

#include <cstdint>

#include "CArray.h"
#include "CAudioParamData.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamStorage;

struct CAudioParamUndoGroupValue {
  uint32_t group = 0;
  uint32_t elementSize = 0;
  uint32_t dataType = 0;
  uint8_t singleGroup = 0;
  uint8_t singleElement = 0;
  uint32_t beforeCount = 0;
  uint32_t afterCount = 0;
  CArray<double, 8> before;
  CArray<double, 8> after;
  CAudioParamData items;
};

class CAudioParamUndoValue {
public:
  CPtrList<CAudioParamUndoGroupValue> groups;
  // key = element * 256 + group
  CMap<int32_t, CAudioParam*> editedElements;

  CAudioParamUndoGroupValue* findGroup(uint32_t group) const;
};

class CAudioParamUndoData {
public:
  CAudioParamUndoData() = default;
  ~CAudioParamUndoData();
  CAudioParamUndoData(const CAudioParamUndoData&) = delete;
  CAudioParamUndoData& operator=(const CAudioParamUndoData&) = delete;

  CAudioParamUndoValue* findOrAddParam(const CString& name);
  void recordBefore(const CString& name, int32_t group, const CAudioParamStorage& storage,
                    bool empty);
  void recordAfter(const CString& name, int32_t group, const CAudioParamStorage& storage,
                   bool empty);
  // Folds newer's after values into older; false (nothing changed) when they differ in
  // parameters, groups or formats.
  static bool mergeFrom(CAudioParamUndoData& older, const CAudioParamUndoData& newer);
  void applyBefore(CAudioParamCollector* collector) { apply(collector, true); }
  void applyAfter(CAudioParamCollector* collector) { apply(collector, false); }
  // The edited-elements map of every parameter snapshot, in name order.
  void listParams(CArray<const CMap<int32_t, CAudioParam*>*>& out) const;

  const CMap<CString, CAudioParamUndoValue*>& params() const { return m_params; }

private:
  void apply(CAudioParamCollector* collector, bool before);

  CMap<CString, CAudioParamUndoValue*> m_params;
};

}  // namespace zun
