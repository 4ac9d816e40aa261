#pragma once

// The object types a test uses: the rows of the libraries it links, never the product's
// whole table. Each library lists its classes in its *TypeRows function.

#include <initializer_list>

#include "CClassInfo.h"

namespace zun::test {

using CTypeRowsOf = const CCreatorEntry* (*)();

// Registers the plain record's handlers, then the rows of each library given, each library
// once per process however often (and from however many places) it is asked for. Rows that
// fail to register (an id taken by another table) are skipped; the registry keeps the first.
void registerTypes(std::initializer_list<CTypeRowsOf> libraries);

// The rows of the libraries given as one table (null-terminated, kept for the process), for
// what takes a whole table, such as a component's start-up.
const CCreatorEntry* typeTable(std::initializer_list<CTypeRowsOf> libraries);

}  // namespace zun::test
