#pragma once

// "ui:color-swatch": numbers colours for controls. Each child with "is-color" true enters
// its "color" text (normally a dynamic colour's name) under its "index"; a later child with
// the same index replaces an earlier one. Filled once, when the children exist.

#include <cstdint>

#include "CMap.h"
#include "CObject.h"

namespace zun {

class CColorSwatch : public CObject {
public:
  static CObject* create();

  CError* initChilds() override;

  // The colour text of an index, or null when the swatch has none.
  const CString* colorOf(int32_t index) const {
    auto* n = colorsByIndex.find(index);
    return n ? &n->value : nullptr;
  }

  CMap<int32_t, CString> colorsByIndex;
};

}  // namespace zun
