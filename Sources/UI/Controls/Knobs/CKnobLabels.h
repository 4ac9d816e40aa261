#pragma once

// "ui:knob-labels": the ring of value captions around a knob. One caption per entry of the
// child value list "scale", laid out on an arc of 252 degrees from the lower left through
// the top to the lower right, centred on the knob's "center-x"/"center-y"; the picture
// base draws the background (not with "use-small-circles", which also keeps only every
// third caption). The captions are rebuilt when the list's values change and moved at
// every layout.

#include "CArray.h"
#include "CPicture.h"
#include "CTarget.h"

namespace zun {

class CCaption;
class CValueList;

class CKnobLabels : public CPicture {
public:
  CKnobLabels() = default;
  ~CKnobLabels() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  virtual CError* onScaleValuesChange();

  // Recreates or retitles the captions when needed, then places them on the ring.
  CError* rebuildLabels();
  // Angle of caption i of n, in radians (0 = pointing right, y growing downwards).
  static double labelAngle(int32_t i, int32_t n);

  bool needsRebuild = false;
  double centerX = 0.0;
  double centerY = 0.0;
  CArray<CCaption*> labels;
  double labelRadius = 0.0;
  CTarget<CValueList*> scaleList;
  bool useSmallCircles = false;
};

}  // namespace zun
