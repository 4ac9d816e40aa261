#pragma once

// The two markup texts that lists and text views share: "[N/A]" in front of an item's title
// marks the item unavailable, and "[IMG=is.button#HR:Action]" is the rule line between
// groups of items. One copy for the process: made by the component's start-up (or else on
// first use) and released at its unload.

#include "CString.h"

namespace zun {

class CListTexts {
public:
  static constexpr const char* kUnavailable = "[N/A]";
  static constexpr const char* kRuleLine = "[IMG=is.button#HR:Action]";

  static const CString& unavailable();
  static const CString& ruleLine();
  // Whether text begins with the unavailable mark.
  static bool isMarkedUnavailable(const CString& text);

  static void make();
  static void release();
  static bool isMade();
};

}  // namespace zun
