#pragma once

// A view's colours: one main colour name plus suffixes (indexed colour names and colour
// slots), resolved through the dynamic palette once per colour state. "Panel" with the
// slot "Text" in the state "hover" is the palette colour "PanelText_hover"; a suffix that
// starts with "/" is a colour name of its own.
//
// Threads: names, states and rebuilds change on the main thread only (attribute
// handlers, events and the prepare pass before a paint). The paint workers read through
// colorAt / rampAt with the state their cell carries; they never select a state or
// rebuild, so two cells of one view can be painted at once.

#include <cstdint>

#include "CArray.h"
#include "CColor.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CColorLookup;

class CViewColorTable {
public:
  explicit CViewColorTable(const CString& ownerName);
  CViewColorTable(const CViewColorTable&) = delete;
  CViewColorTable& operator=(const CViewColorTable&) = delete;

  // Rebuilds when a name, a state or the phase changed, or the root table took another
  // palette. Main thread.
  void update();
  // Main thread: update(), then the entry of the current state.
  CColorRamp* getColor(int32_t index);
  CColorRamp* getRamp(int32_t slot);
  // Read only (paint workers): the entry of the given state as the last rebuild left it.
  // Out of range: logged, and the palette's default colour.
  CColorRamp* colorAt(int32_t state, int32_t index) const;
  CColorRamp* rampAt(int32_t state, int32_t slot) const;

  // Selects the state of that name, appending it (table dirty) when it is new. Returns
  // its index. Main thread.
  int32_t selectState(const CString& name);
  // Index of the state of that name, -1 when the table has none. Read only.
  int32_t findState(const CString& name) const;

  void setMainColorName(const CString& name);
  // Lengthens the slot list to index + 1 names when shorter, then sets the name.
  void setSlotName(int32_t index, const CString& name);
  void setSlotNames(const CStringList& names);
  void setColorName(int32_t index, const CString& name);
  // The colour taken as it is for a colour name "RAW" at that index.
  void setRawColor(int32_t index, CColorRamp* ramp);
  void setDisabledNames(const CString& name);
  void setPalette(CColorLookup* palette);
  void setGradientPhase(double phase);
  void markDirty() { dirty = true; }

  CString mainColorName;
  CArray<CColorRamp*, 4> colors;
  CStringList colorNames;
  CStringList slotNames;
  CStringList stateNames;
  int32_t currentState = 0;
  CColorRamp* disabledColor = nullptr;
  CString disabledColorName;
  CColorRamp* disabledTextColor = nullptr;
  CString disabledTextColorName;
  CColorLookup* palette = nullptr;
  double gradientPhase = 0.0;
  double lastRebuildTime = 0.0;
  bool dirty = true;
  CArray<CColorRamp*, 4> rawColors;
  CViewColorTable* rootColors = nullptr;
  CArray<CColorRamp*, 8> slotRamps;
  CString ownerName;

private:
  // The palette colour of suffix in state s at the gradient phase.
  CColorRamp* resolve(const CString& suffix, int32_t state);
  CColorRamp* defaultColor() const;
};

}  // namespace zun
