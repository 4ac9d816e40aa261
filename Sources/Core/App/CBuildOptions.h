#pragma once

// The build options: ";"-separated key=value pairs parsed once at load.

#include "CMap.h"
#include "CString.h"

namespace zun {

class CBuildOptions {
public:
  // The component's own option text.
  static const char* text();
  // Empty pieces dropped; a piece without "=" is a key with an empty value; text after
  // a second "=" is dropped; a key met again replaces the earlier value.
  static void parse(const CString& text, CStringMap& out);
  // The process-wide options (empty until startup).
  static CStringMap& options();
  static const CString& get(const char* key);
};

}  // namespace zun
