#pragma once

// The dynamic palette in the tests of the colours and of what sits above them: a palette
// made by hand under a tree's "ui", and its colours computed as a rebuild does.

#include <initializer_list>

#include "CDynamicPalette.h"

namespace zun::test {

// "palette" under parent (the tree's "ui"), as loading leaves it: a bare colour list and
// one dynamic colour per name, each its own tone (paletteTone).
CDynamicPalette* addPalette(CObject* parent, std::initializer_list<const char*> colors = {});
// Computes every colour of palette from its own defaults, as parameter data that names no
// colour does (until then every colour is a grey placeholder).
void computeDefaultColors(CDynamicPalette* palette);

}  // namespace zun::test
