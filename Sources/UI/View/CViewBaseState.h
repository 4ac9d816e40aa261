#pragma once

// The second base of every view: named view states that override attributes while they
// are active, with eased transitions of "opacity", "width" and "height" and a cross-fade
// (morph) between looks; and the command lists bound to the view's events.

#include "CViewBasePlacement.h"
#include "CViewStateData.h"

namespace zun {

class CViewBaseState : public CViewBasePlacement {
public:
  CViewBaseState() = default;
  ~CViewBaseState() override;

  CError* init() override;
  CError* initChilds() override;

  // Seconds; the view answers with its window's frame time.
  virtual double getCurrentTime() { return 0.0; }
  virtual CError* onSetState(CAttrMap& data);
  virtual CError* onTimer();
  virtual CError* onUnsetState(CAttrMap& data);
  // The window's "render": steps what moves (states here, the gradient in CView).
  virtual CError* onFrame();
  // Runs the commands bound to the event, in document order, up to the first failure.
  virtual CError* runCommand(const CString& eventName, CAttrMap* data);
  void addViewCommand(const CString& eventName, CViewCommand* command);
  void removeViewCommand(const CString& eventName, CViewCommand* command);

  CError* setState(const CString& names, bool immediate);
  CError* unsetState(const CString& names, bool immediate);
  CError* toggleState(const CString& name, bool immediate);
  CError* applyStates(bool immediate);
  CError* addViewState(const CString& name, CViewState* state);
  void removeViewState(const CString& name);
  CError* readStateAttrs(CViewState* state, CAttrMap& out);
  CViewStateData* ensureStateData();
  CViewStateData* getStateData() const { return stateData; }
  // The eased fraction of now between start and end: (sin(p pi - pi/2) + 1) / 2.
  static double ease(double now, double start, double end);

  static void registerHandlers(CClassInfo* info);

protected:
  // The object the root view's "window" attribute names, or null.
  CObject* findWindowObject();

  // Why the view listens to its window's "render" event.
  static constexpr uint8_t kFramesForStates = 1;
  static constexpr uint8_t kFramesForGradient = 2;
  void listenToFrames(uint8_t reason);
  void stopListeningToFrames(uint8_t reason);

  CViewStateData* stateData = nullptr;
  uint8_t frameReasons = 0;

private:
  CError* runOneCommand(CViewCommand* command, const CString& eventName, CAttrMap* data);
  CError* changeStates(const CString& names, bool set, bool immediate);
  CError* startTransition(CViewStateTransition& t, const CString& name, const CString& target,
                          double duration);
  CError* stepTransitions();
  CError* stepTransition(CViewStateTransition& t);
  CError* startMorph(const CViewStateSnapshot& look, double duration);
  void stepMorph();
};

}  // namespace zun
