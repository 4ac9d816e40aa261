#pragma once

// "ui:win-error-message": the root of the error pop-up; a drag frame whose
// "copy-to-clipboard" puts the shown message ("title-message") on the clipboard.

#include "CWinDrag.h"

namespace zun {

class CWinErrorMessage : public CWinDrag {
public:
  CWinErrorMessage() = default;
  ~CWinErrorMessage() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onCopyToClipboard();
};

}  // namespace zun
