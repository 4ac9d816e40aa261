#pragma once

// The rows this library adds to the system's type table.

#include "CClassInfo.h"

namespace zun {

// Null-terminated.
const CCreatorEntry* vizCollectorTypeRows();

}  // namespace zun
