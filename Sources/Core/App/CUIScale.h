#pragma once

// The user's editor scale, the local store's item "ui-scale". The instance sizes the
// window by it and the editor lays its views out by it, so both read it here and agree.

#include "CString.h"

namespace zun {

class CUIScale {
public:
  // Smallest and largest scale the editor is drawn at.
  static constexpr double kMin = 0.5;
  static constexpr double kMax = 4.0;

  // The stored scale; 1.0 when the item is not a number or lies outside kMin..kMax.
  static double read();
  // The same rule over a text.
  static double fromText(const CString& text);
};

}  // namespace zun
