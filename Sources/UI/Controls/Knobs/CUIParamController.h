#pragma once

// "ui:ui-param-controller": the drag engine of a knob, slider or readout. An invisible
// view that turns the gestures its host control hands over (press, moves, release, wheel
// notches, double clicks) into normalised writes to one UI parameter, one undo record per
// drag gesture. Drag modes: 0 scales the run of elements about a pivot, 1 shifts it, 2
// takes values computed by the host (setDirectValue). With the all-groups flag set (by the
// multi-change display) the same change goes to every active audio group. Writes can be
// paced by a child update timer ("update-fps"). Main thread only.

#include <cstdint>

#include "CArray.h"
#include "CDragInfo.h"
#include "CMap.h"
#include "CTarget.h"
#include "CUIParamUndoGroup.h"
#include "CView.h"

namespace zun {

class CAudioInterfaceClient;
class CGlobalSettings;
class CUIParam;

// An external control surface that a description may name under "control-surface".
// Nothing in this system implements it.
class CControlSurfaceExtern : public CObject {
public:
  virtual bool isElementEnabled(CUIParam* param, uint32_t element) = 0;
};

class CUIParamController : public CView {
public:
  enum CMode { kScale = 0, kShift = 1, kDirect = 2 };

  CUIParamController();
  ~CUIParamController() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;

  // --- Handlers -------------------------------------------------------------------------
  virtual CError* attrUpdateFps(CAttrValue& value);
  virtual CError* onUpdateTimer();
  virtual CError* onStartScale(CAttrMap& data);
  virtual CError* onAdvanceScale(CAttrMap& data);
  virtual CError* onFinishScale(CAttrMap& data);
  virtual CError* onStartShift(CAttrMap& data);
  virtual CError* onAdvanceShift(CAttrMap& data);
  virtual CError* onFinishShift(CAttrMap& data);
  virtual CError* onScale(CAttrMap& data);

  // --- Gestures -------------------------------------------------------------------------
  // Starts a drag on elements first .. first + count - 1 (both -1: the whole parameter).
  // master: a controller whose pointer tracking this drag follows; axisGiven overrides
  // "is-vertical" for the tracked axis.
  virtual void beginDrag(int32_t mode, int32_t first, int32_t count,
                         CUIParamController* master = nullptr, bool axisGiven = false,
                         bool vertical = false);
  // One pointer move: fine scales the travel made now; invert reverses the direction;
  // capAtRange stops the travel where a value leaves 0..1.
  virtual void drag(bool fine, bool invert, bool capAtRange);
  virtual void endDrag();
  virtual void setDirectValue(double v);
  // One wheel notch as a change of its own (delta > 0.01 counts as up).
  virtual void onWheel(int32_t first, int32_t count, bool fine, double delta);
  virtual void resetToDefault(int32_t first, int32_t count);
  virtual void scaleValues(int32_t first, int32_t count, double factor);
  CError* setUpdateFps(int32_t fps);
  // While this drag's change is open, files another parameter's writes (a linked
  // control's) under the same undo record; otherwise nothing.
  void addLinkedParam(CUIParam* param);

  // The all-groups flag (set and cleared by the multi-change display).
  void setMultiGroupEdit(bool on) { m_multiGroupEdit = on; }
  bool isMultiGroupEdit() const { return m_multiGroupEdit; }

  CUIParam* uiParam();
  bool isDragging() const { return m_dragging; }
  bool isChangeOpen() const { return m_changeOpen; }
  int32_t mode() const { return m_mode; }
  double pivot() const { return m_pivot; }
  double dragScale() const { return m_dragScale; }
  // Replaces the drag scale of the running drag (a host with a step of its own).
  void setDragScale(double scale) { m_dragScale = scale; }
  int32_t getElementCount();
  double getNormalizedValue(int32_t element);
  double getValue(int32_t element);
  // The pointer tracking; a host may move its restore point during a drag.
  CDragInfo& dragInfo() { return m_dragInfo; }
  CUIParamUndoGroup& undoGroup() { return m_undoGroup; }
  CObject* updateTimer() const { return m_updateTimer; }

private:
  void resolveTargets();
  bool isDiscrete();
  // The run of first/count as [start, start + length); false when empty.
  bool findRun(int32_t first, int32_t count, int32_t& start, int32_t& length);
  double computePivot();
  void collectActiveGroups();
  void beginParamChange();
  void applyValue(uint32_t element, double v);
  // v rounded to whole plain units, then clamped to the parameter's limits when asked.
  double constrain(double v);
  double readValue(int32_t element);

  double m_pivot = 0.5;
  int32_t m_mode = 0;
  CControlSurfaceExtern* m_controlSurface = nullptr;
  CMap<uint32_t, double> m_pendingValues;
  CDragInfo m_dragInfo;
  double m_dragScale = 0.0;
  CArray<double> m_startValues;
  int32_t m_elementCount = 0;
  int32_t m_firstElement = 0;
  CTarget<CUIParamController*> m_forcedMaster;
  CTarget<CGlobalSettings*> m_globalSettings;
  CTarget<CAudioInterfaceClient*> m_interfaceClient;
  bool m_isAxisZero = false;
  bool m_changeOpen = false;
  bool m_dragging = false;
  bool m_relative = false;
  bool m_multiGroupEdit = false;
  bool m_paramMinMaxEnabled = false;
  uint8_t m_valueIndex = 0;
  bool m_useFirstElementReset = false;
  bool m_vertical = false;
  bool m_axisVertical = false;
  bool m_noClientLogged = false;
  CUIParamController* m_master = nullptr;
  CArray<int32_t> m_activeGroups;
  CUIParamUndoGroup m_undoGroup;
  CObject* m_scaleReadout = nullptr;
  double m_sensitivity = 1.0;
  CUIParam* m_param = nullptr;
  CUIParam* m_countParam = nullptr;
  CObject* m_updateTimer = nullptr;
};

}  // namespace zun
