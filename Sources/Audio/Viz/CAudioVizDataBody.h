#pragma once

// Readers of the two visualisation payloads an editor receives: the body of "viz-data"
// (the time, then groups of framed records under their visualisation names, ended by a
// count of 0) and the export slot names. Counts come from the message and are not
// trusted: nothing is allocated for them; records are read and handed on one at a time.

#include <cstdint>

#include "CAudioVizData.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CError;
class CInputStream;

class CAudioVizDataBody {
public:
  // Receiver of the records of one body, in body order.
  class CSink {
  public:
    virtual ~CSink() = default;
    // The body's time, read before any of its records.
    virtual void onTime(double now) { (void)now; }
    // Takes ownership of the record.
    virtual void onRecord(const CString& name, CAudioVizData* record) = 0;
  };

  // Reads a "viz-data" body. Records of kinds this system does not know are skipped.
  static CError* read(CInputStream& in, double& now, CSink& sink);
  // Reads an "export-slot-names" body into names (slot number -> shown name); slot
  // numbers outside 0..47 are refused. names is left as it was on failure.
  static CError* readSlotNames(CInputStream& in, CMap<int32_t, CString>& names);
};

}  // namespace zun
