#include "FilterAttrText.h"

#include "CStringList.h"

namespace zun {

void parseNumberList(const CString& text, double fallback, CArray<double, 8>& out) {
  out.clear();
  CStringList pieces;
  text.split(pieces, ',', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i) {
    const CString piece = pieces.at(i).trim();
    bool ok = false;
    const double value = piece.isWide() ? CString::parseDouble(piece.wideData(), &ok)
                                        : CString::parseDouble(piece.narrowData(), &ok);
    out.add(ok ? value : fallback);
  }
}

}  // namespace zun
