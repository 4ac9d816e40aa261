#pragma once

// "ui:textview": the view of marked-up text. Only what the windows ask of it lives here
// so far: routing recognises it (right presses keep the key focus, auto-click), and the
// wheel of a view goes to its scroller bar, which a plain text view does not have.

#include "CView.h"

namespace zun {

class CTextView : public CView {
public:
  CTextView() = default;
  ~CTextView() override = default;

  // The vertical scroller bar of a scrollable text view; none here.
  virtual CView* getScrollerBar() { return nullptr; }

  static CObject* create();
};

}  // namespace zun
