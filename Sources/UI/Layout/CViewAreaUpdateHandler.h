#pragma once

// The view's side of the layout: the driver reports an area's new total and clip
// rectangles through it and asks the view to recompute its natural (compact) size.

#include "CCheckedObject.h"
#include "CError.h"
#include "CString.h"
#include "CViewArea.h"

namespace zun {

class CViewAreaUpdateHandler : public CCheckedObject {
public:
  CViewAreaUpdateHandler() = default;
  virtual ~CViewAreaUpdateHandler() = default;

  // Writes the debug line when the debug flag is set; views override it and call it first.
  virtual CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip);
  // Recomputes the compact size and sets it on the area; the base has nothing to do.
  virtual CError* updateCompactSize() { return nullptr; }

  // "(x y; width x height)", each number with two decimals.
  static CString rectToString(const CViewRect& r);

  bool debugFlag = false;
  CString name;
};

}  // namespace zun
