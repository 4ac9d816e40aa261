#pragma once

#include "CArray.h"
#include "CString.h"

namespace zun {

// A comma-separated list of numbers ('.' or ',' inside a number is not possible here:
// the comma separates). Empty pieces are skipped; a piece that is not a number gives
// fallback.
void parseNumberList(const CString& text, double fallback, CArray<double, 8>& out);

}  // namespace zun
