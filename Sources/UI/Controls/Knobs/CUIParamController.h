#pragma once

// "ui:ui-param-controller": the drag engine of a knob, slider or readout. It drives the UI
// parameter named by its "ui-param" attribute (a full name), read at init, with
// "is-vertical" and "update-fps" as further settings. While the all-groups flag is set,
// a change it makes is meant for every active audio group.
//
// This body only binds the parameter and records the calls it receives, so that the
// controls that hand their gestures over can be built and checked; turning gestures into
// value changes comes with the knobs.

#include <cstdint>

#include "CObject.h"
#include "CStringList.h"

namespace zun {

class CUIParam;

class CUIParamController : public CObject {
public:
  CUIParamController() = default;
  ~CUIParamController() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;

  // Starts a drag on the elements first .. first + count - 1 (mode 1: a readout's drag);
  // extra is 0 from a readout.
  virtual void beginDrag(int32_t mode, int32_t first, int32_t count, int32_t extra);
  // Moves the value by the mouse movement since the last call; nothing without a drag.
  virtual void drag(bool fine, bool moveCursor, bool relative);
  virtual void endDrag();
  // One wheel step as one change of its own.
  virtual void onWheel(int32_t first, int32_t count, bool fine, double step);

  // The all-groups flag (set and cleared by the multi-change display).
  void setMultiGroupEdit(bool on) { m_allGroups = on; }
  bool isMultiGroupEdit() const { return m_allGroups; }
  CUIParam* uiParam() const { return m_param; }
  bool isDragging() const { return m_dragging; }

  // The calls received, one line each ("beginDrag 1 3 1 0", "drag 0 0 1", "endDrag",
  // "onWheel 3 1 0 1.5").
  const CStringList& calls() const { return m_calls; }
  void clearCalls() { m_calls.clear(); }

private:
  void note(const CString& line);

  CUIParam* m_param = nullptr;
  bool m_allGroups = false;
  bool m_dragging = false;
  CStringList m_calls;
};

}  // namespace zun
