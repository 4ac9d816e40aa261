#include "ColorTypeRows.h"

#include "CColorSwatch.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CObject.h"
#include "CStyle.h"

namespace zun {

const CCreatorEntry* colorTypeRows() {
  static const CCreatorEntry kRows[] = {
      {"ui:dynamic-color", &CDynamicColor::create, &CDynamicColor::registerHandlers},
      {"ui:dynamic-palette", &CDynamicPalette::create, &CObject::registerHandlers},
      {"ui:color-swatch", &CColorSwatch::create, &CObject::registerHandlers},
      {"ui:style", &CStyle::create, &CStyle::registerHandlers},
      {"", nullptr, nullptr},
  };
  return kRows;
}

}  // namespace zun
