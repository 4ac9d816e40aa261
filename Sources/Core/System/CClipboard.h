#pragma once

// Plain text on the system clipboard. Text goes out as UTF-8; it is read back from the
// first item that offers UTF-16, UTF-8 or plain text.

#include "CString.h"

namespace zun {

class CClipboard {
public:
  // The clipboard's text, or the empty string.
  static void getText(CString& out);
  // Replaces the clipboard's contents by the text.
  static void setText(const CString& text);
};

}  // namespace zun
