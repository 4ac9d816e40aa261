#pragma once

// The ruler beside a level meter, as far as the meter reaches it: the axis scale the
// ruler owns and the flag that keeps scale ends written from outside across its layout.
// The ruler's own layout, labels and hairlines build on this class.

#include "CRulerScale.h"
#include "CView.h"

namespace zun {

class CRuler : public CView {
public:
  static CObject* create();

  CRulerScale scale;
  // The scale's end coordinates were written by the view the ruler measures (a level
  // meter); the ruler's layout keeps them.
  bool isExtentsGiven = false;
};

}  // namespace zun
