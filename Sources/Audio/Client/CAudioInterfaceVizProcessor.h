#pragma once

// The editor object that takes the visualisation messages of the editor side (the
// editor's visualisation exchange) implements this and attaches itself to the client.

#include "CCheckedObject.h"

namespace zun {

class CError;
class CInputStream;

class CAudioInterfaceVizProcessor : public CCheckedObject {
public:
  virtual ~CAudioInterfaceVizProcessor() = default;
  // The instance was activated and delivers visualisation data again.
  virtual void startViz() = 0;
  // The instance was deactivated.
  virtual void stopViz() = 0;
  // The instance's visualisation state was reset; data queued in the editor is stale.
  virtual void clearViz() = 0;
  // Reads the body of one "viz-data" message from in.
  virtual CError* processVizData(CInputStream& in) = 0;
  // Reads the body of one "export-slot-names" message from in.
  virtual CError* onExportSlotNames(CInputStream& in) = 0;
};

}  // namespace zun
