#include "CViewColorTable.h"

#include "Application.h"
#include "CColorLookup.h"
#include "CLog.h"
#include "ClockNsec.h"

namespace zun {

namespace {

const CString& rawName() {
  static const CString name("RAW");
  return name;
}

// Sets n entries; the ones past the old count start null.
void sizeTo(CArray<CColorRamp*, 4>& a, int32_t n) {
  const int32_t old = a.count();
  a.setCount(n);
  for (int32_t i = old; i < n; ++i) a[i] = nullptr;
}

}  // namespace

CViewColorTable::CViewColorTable(const CString& owner)
    : disabledColorName("Disabled"), disabledTextColorName("DisabledText"), ownerName(owner) {
  colorNames.addEmpty();
  slotNames.addEmpty();
  stateNames.addEmpty();
}

CColorRamp* CViewColorTable::defaultColor() const {
  return palette ? palette->defaultColor() : nullptr;
}

CColorRamp* CViewColorTable::resolve(const CString& suffix, int32_t state) {
  CString path;
  if (!suffix.isEmpty() && suffix.at(0) == '/')
    path = suffix.substring(1, -1);
  else
    path = CString::concat(mainColorName, suffix);
  const CString& stateName = stateNames.at(state);
  if (!stateName.isEmpty()) {
    path.appendChar('_');
    path.append(stateName);
  }
  return palette->getColor(path, gradientPhase);
}

void CViewColorTable::update() {
  if (!rootColors) {
    CConsole::print("RootColors IS NULL", true);
    return;
  }
  if (dirty)
    lastRebuildTime =
        double(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) - CComponent::startNsec()) * 1e-9;
  if (!dirty && palette == rootColors->palette) return;
  dirty = false;
  palette = rootColors->palette;
  if (!palette) {
    CConsole::print("PALETTE IS NULL", true);
    return;
  }
  const int32_t states = stateNames.count();
  const int32_t names = colorNames.count();
  colors.setCount(names * states);
  for (int32_t s = 0; s < states; ++s) {
    for (int32_t i = 0; i < names; ++i) {
      const CString& name = colorNames.at(i);
      CColorRamp* ramp = nullptr;
      if (name == rawName())
        // Whoever names a raw colour fills it; until then the default keeps drawing valid.
        ramp = i < rawColors.count() && rawColors[i] ? rawColors[i] : palette->defaultColor();
      else
        ramp = resolve(name, s);
      colors[s * names + i] = ramp;
    }
  }
  const int32_t slots = slotNames.count();
  slotRamps.setCount(states * slots);
  for (int32_t s = 0; s < states; ++s)
    for (int32_t j = 0; j < slots; ++j) slotRamps[s * slots + j] = resolve(slotNames.at(j), s);
  disabledColor = palette->getColor(disabledColorName, 0.0);
  disabledTextColor = palette->getColor(disabledTextColorName, 0.0);
}

CColorRamp* CViewColorTable::getColor(int32_t index) {
  update();
  return colorAt(currentState, index);
}

CColorRamp* CViewColorTable::getRamp(int32_t slot) {
  update();
  return rampAt(currentState, slot);
}

CColorRamp* CViewColorTable::colorAt(int32_t state, int32_t index) const {
  const int32_t names = colorNames.count();
  const int64_t entry = int64_t(state) * names + index;
  if (index < 0 || index >= names || state < 0 || entry >= colors.count()) {
    CConsole::printLine("WRONG COLOR INDEX %i", int(index));
    return defaultColor();
  }
  return colors[int32_t(entry)];
}

CColorRamp* CViewColorTable::rampAt(int32_t state, int32_t slot) const {
  const int32_t slots = slotNames.count();
  const int64_t entry = int64_t(state) * slots + slot;
  if (slot < 0 || slot >= slots || state < 0 || entry >= slotRamps.count()) {
    CConsole::printLine("WRONG SLOT INDEX %i (state %i) // %p", int(slot), int(state),
                        static_cast<const void*>(this));
    return defaultColor();
  }
  return slotRamps[int32_t(entry)];
}

int32_t CViewColorTable::findState(const CString& name) const {
  return stateNames.indexOf(name);
}

int32_t CViewColorTable::selectState(const CString& name) {
  int32_t index = stateNames.indexOf(name);
  if (index < 0) {
    stateNames.add(name);
    index = stateNames.count() - 1;
    dirty = true;
  }
  currentState = index;
  return index;
}

void CViewColorTable::setMainColorName(const CString& name) {
  if (mainColorName == name) return;
  mainColorName = name;
  dirty = true;
}

void CViewColorTable::setSlotName(int32_t index, const CString& name) {
  if (index < 0) return;
  if (slotNames.count() <= index) {
    while (slotNames.count() <= index) slotNames.addEmpty();
    dirty = true;
  }
  if (slotNames.at(index) == name) return;
  slotNames.at(index) = name;
  dirty = true;
}

void CViewColorTable::setSlotNames(const CStringList& names) {
  for (int32_t i = 0; i < names.count(); ++i) setSlotName(i, names.at(i));
}

void CViewColorTable::setColorName(int32_t index, const CString& name) {
  if (index < 0) return;
  while (colorNames.count() <= index) {
    colorNames.addEmpty();
    dirty = true;
  }
  if (colorNames.at(index) == name) return;
  colorNames.at(index) = name;
  dirty = true;
}

void CViewColorTable::setRawColor(int32_t index, CColorRamp* ramp) {
  if (index < 0) return;
  if (rawColors.count() <= index) sizeTo(rawColors, index + 1);
  if (rawColors[index] == ramp) return;
  rawColors[index] = ramp;
  dirty = true;
}

void CViewColorTable::setDisabledNames(const CString& name) {
  if (disabledColorName == name && disabledTextColorName == name) return;
  disabledColorName = name;
  disabledTextColorName = name;
  dirty = true;
}

void CViewColorTable::setPalette(CColorLookup* p) {
  if (palette == p) return;
  palette = p;
  dirty = true;
}

void CViewColorTable::setGradientPhase(double phase) {
  if (gradientPhase == phase) return;
  gradientPhase = phase;
  dirty = true;
}

}  // namespace zun
