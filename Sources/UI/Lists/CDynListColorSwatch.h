#pragma once

// "ui:dynlist-color-swatch": a colour swatch as a dynamic list. Each child with "is-color"
// true enters its "color" text (a dynamic colour's name) under its "index"; list 0 has one
// item per index from 0 to the highest, the colour text (empty for a gap). Routing labels
// prefix group names with the item of the group's colour index.

#include "CDynList.h"

namespace zun {

class CDynListColorSwatch : public CDynListObject {
public:
  static CObject* create();

  CError* initChilds() override;
  void getItems(int32_t listId, CStringList& items) override;

  // Enters the colours of owner's children into out (a later index replaces an earlier).
  static void collectColors(CObject* owner, CMap<int32_t, CString>& out);

  CMap<int32_t, CString> colorsByIndex;
};

}  // namespace zun
