#include "palette/PaletteSupport.h"

#include <gtest/gtest.h>

#include "CDynamicPalette.h"
#include "ColorTypeRows.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "TestText.h"
#include "TestTree.h"
#include "TestTypes.h"
#include "UIParamTypeRows.h"
#include "support/ViewTestSupport.h"

namespace zun::test {

CDynamicPalette* addPalette(CObject* parent, std::initializer_list<const char*> colors) {
  registerTypes({&uiParamTypeRows, &colorTypeRows});
  // The list and the colours join the palette before it initialises its children.
  CChildWay way;
  way.phase = 4;
  way.phaseOnSuccess = false;
  way.beforeChilds = [&](CObject* palette) {
    makeChild(palette, "ui:value-list-manual", "list");
    int i = 0;
    for (const char* name : colors)
      makeChild(palette, "ui:dynamic-color", name,
                {{"palette", "ui.palette"}, {"tone", paletteTone(i++)}, {"brightness", "0"},
                 {"contrast", "0.5"}, {"opacity", "1"}, {"gradient-size", "1"}});
  };
  auto* palette = static_cast<CDynamicPalette*>(
      makeChild(parent, "ui:dynamic-palette", "palette", {{"color-list", "ui.palette.list"}}, nullptr, way));
  computeDefaultColors(palette);
  return palette;
}

void computeDefaultColors(CDynamicPalette* palette) {
  CWriteSeqBuffer out;
  CError::free(CStreamFields::writeU32(out, CDynamicPalette::kParamVersion));
  CError::free(out.writeString(CString()));
  CByteBuffer data;
  out.copyTo(data);
  if (CError* e = palette->applyParamData(data)) ADD_FAILURE() << takeMessage(e);
}

}  // namespace zun::test
