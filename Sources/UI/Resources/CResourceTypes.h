#pragma once

// The type rows of the font and image-set objects. The objects library cannot reach the
// graphics libraries, so these rows form a table of their own that start-up registers
// beside the system's table.

#include "CClassInfo.h"
#include "CError.h"

namespace zun {

class CResourceTypes {
public:
  // "font" and "imageset", ended by a row whose create is null.
  static const CCreatorEntry* table();
  // Registers the table with the type registry.
  static CError* registerAll();
};

}  // namespace zun
