#pragma once

// The receiver of visualisation records that the editor's exchange delivers by name.

#include "CCheckedObject.h"
#include "CString.h"

namespace zun {

class CAudioVizData;

class CVizListener : public CCheckedObject {
public:
  virtual ~CVizListener() = default;
  // The data stream of a name this receiver listens to stopped.
  virtual void onVizInactive() = 0;
  // One record; it belongs to the exchange and lives only for the call.
  virtual void onVizData(const CString& vizName, CAudioVizData* record) = 0;
};

}  // namespace zun
