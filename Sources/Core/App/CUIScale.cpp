#include "CUIScale.h"

#include <cmath>

#include "CAppData.h"

namespace zun {

double CUIScale::fromText(const CString& text) {
  const CByteBuffer bytes = text.trim().toUTF8();
  bool ok = false;
  const double v =
      bytes.size() ? CString::parseDouble(reinterpret_cast<const char*>(bytes.data()), &ok) : 0.0;
  // Written so that a value that is not a number fails the test too.
  if (!ok || !(v >= kMin && v <= kMax)) return 1.0;
  return v;
}

double CUIScale::read() {
  return fromText(CAppData::readString(CAppData::local(), CString("ui-scale"), CString("1.0")));
}

}  // namespace zun
