#include "CColorFill.h"

#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

CColorFill::~CColorFill() = default;

CObject* CColorFill::create() {
  return poolNew<CColorFill>();
}

void CColorFill::draw(CRenderSector& sector) {
  const CColorRamp* ramp = &m_ownRamp;
  // A ramp someone built into the fill (the colour picker's hue) is what it shows, whatever
  // its colour. Otherwise a view with neither a colour nor slots has nothing to resolve:
  // its own ramp is white.
  if (!m_ownRamp.shades && colorTable && colorTable->slotNames.count() > 0 &&
      !(colorTable->mainColorName.isEmpty() && colorTable->slotNames.count() == 1 &&
        colorTable->slotNames.at(0).isEmpty()))
    if (const CColorRamp* slot = getRamp(sector, 0)) ramp = slot;
  fillRegion(sector, 0, ramp, 255);
}

}  // namespace zun
