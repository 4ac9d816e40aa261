#pragma once

// "audio:cctable": MIDI continuous-controller numbers 0..127 assigned to parameters,
// loaded from the local app-data item "ccmap" when the object's children are set up.
// Parameters are no tree objects: a stored name that names no object is a full parameter
// name, taken from the instance's parameter collector (the "param-collector" attribute,
// else the nearest collector beside the table or beside one of its ancestors).

#include <pthread.h>

#include <cstdint>

#include "CAppData.h"
#include "CObject.h"

namespace zun {

class CAudioParam;
class CAudioParamCollector;
class CMemoryReader;

class CAudioCCTable : public CObject, public CAppDataListener<CAudioCCTable> {
public:
  static constexpr int32_t kControllers = 128;
  static CObject* create();
  CAudioCCTable();
  ~CAudioCCTable() override;

  CError* initChilds() override;
  void deinit() override;
  // A later change of the stored item reaches the table only at the next load.
  void onAppDataUpdate(const CAppDataUpdate&) {}
  CError* loadTable();
  CAudioParam* at(int32_t controller);
  // Reads a "ccmap" payload: row is called for each assignment of a controller below 128,
  // in stored order, until the count is done or a read fails (that error is returned).
  using CRowSink = void (*)(void* context, uint32_t controller, const CString& name);
  static CError* readAssignments(CMemoryReader& reader, CRowSink row, void* context);

private:
  CAudioParamCollector* findCollector();

  pthread_mutex_t m_mutex;  // recursive
  CAudioParam* m_table[kControllers] = {};
};

}  // namespace zun
