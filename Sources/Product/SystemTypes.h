#pragma once

// The system's type table, gathered from the rows each library adds (its *TypeRows files):
// the one place that knows every creatable class.

#include <cstddef>

#include "CArray.h"
#include "CClassInfo.h"
#include "CError.h"

namespace zun {

// One library's rows: its *TypeRows function, which returns a null-terminated table.
using CTypeRowsOf = const CCreatorEntry* (*)();
// A gathered table: the rows, then the terminator.
using CTypeTable = CArray<CCreatorEntry, 0>;

// The rows of the libraries, in order, and the terminator, in place of what table held. The
// table is sized from the rows, so however many there are, every library's rows are in it.
void gatherTypeRows(const CTypeRowsOf* libraries, size_t count, CTypeTable& table);

// Every type whose class exists, null-terminated. The first call also gives the editor's
// windows their poll of the protocol client (CWindowRenderer::setMainWindowOpenPoll).
const CCreatorEntry* systemTypes();
// Start-up: the plain record gets its event, then the system's table is registered.
CError* registerSystemTypes();

}  // namespace zun
