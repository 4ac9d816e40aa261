#pragma once

// What a view keeps for its view states and commands: the active state names, the base
// values states override, the shown and requested looks, and the running transitions.

#include "CArray.h"
#include "CAttrValue.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CViewCommand;
class CViewState;

// One look of a view: the active names, the colour state and the image-set range.
struct CViewStateSnapshot {
  CString names;
  CString colorState;
  CString imageSetRange;
  // Looks are told apart by their names alone.
  bool sameAs(const CViewStateSnapshot& other) const { return names == other.names; }
};

struct CViewStateTransition {
  CString attrName;
  double value = 0.0;
  bool isFinished = true;
  bool isPercent = false;
  bool targetIsPercent = false;
  double from = 0.0;
  double to = 0.0;
  double startTime = 0.0;
  double endTime = 0.0;
};

struct CViewStateData {
  CMap<CString, CArray<CViewCommand*, 4>> commands;
  CMap<CString, uint8_t> activeStates;
  CViewStateSnapshot initial;
  CAttrMap baseAttrs;
  bool isMorphing = false;
  bool isTransitioning = false;
  CViewStateSnapshot current;
  double morphProgress = 0.0;
  CViewStateSnapshot morphTarget;
  CViewStateSnapshot requested;
  double morphDuration = 0.0;
  double morphStart = 0.0;
  double morphEnd = 0.0;
  // "opacity", "width", "height".
  CViewStateTransition transitions[3];
  CMap<CString, CViewState*> viewStates;
};

}  // namespace zun
