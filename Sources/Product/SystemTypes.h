#pragma once

// The system's type table, gathered from the rows each library adds (its *TypeRows files):
// the one place that knows every creatable class.

#include "CClassInfo.h"
#include "CError.h"

namespace zun {

// Every type whose class exists, null-terminated. The first call also gives the editor's
// windows their poll of the protocol client (CWindowRenderer::setMainWindowOpenPoll).
const CCreatorEntry* systemTypes();
// Start-up: the plain record gets its event, then the system's table is registered.
CError* registerSystemTypes();

}  // namespace zun
