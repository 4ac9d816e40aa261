#pragma once

// "ui:view-color-slot": a child of a view in the description that names one colour slot
// of its parent's colour table ("slot-index", "color", "is-color-abs-path").

#include "CObject.h"

namespace zun {

class CView;

class CViewColorSlot : public CObject {
public:
  // Highest slot index a description may name; a larger one would make the table
  // allocate for slots nothing draws.
  static constexpr int32_t kMaxSlotIndex = 1023;

  CViewColorSlot() = default;
  ~CViewColorSlot() override = default;

  CError* init() override;

  static CObject* create();

  CView* view = nullptr;
};

}  // namespace zun
