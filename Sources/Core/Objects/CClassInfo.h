#pragma once

// The type registry: each type id names a create function and a class record with the
// class's attribute setters and event handlers. Filled once at start-up, read after.

#include <cstdint>

#include "CAttrValue.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CError;
class CObject;

// One handler of a class's event: exactly one of handler and dataHandler is set.
struct CEventHandlerEntry {
  CError* (*handler)(CObject*) = nullptr;
  CError* (*dataHandler)(CObject*, CAttrMap* data) = nullptr;
  uint8_t takesData = 0;
};

using CAttrSetterMap = CMap<CString, CAttrSetter>;
using CEventHandlerMap = CMap<CString, CEventHandlerEntry>;

class CClassInfo {
public:
  CAttrSetterMap attrSetters;
  CEventHandlerMap eventHandlers;

  void addSetter(const char* name, CAttrSetter setter) {
    attrSetters.findOrInsert(name)->value = setter;
  }
  void addHandler(const char* name, CError* (*handler)(CObject*)) {
    CEventHandlerEntry& e = eventHandlers.findOrInsert(name)->value;
    e = CEventHandlerEntry{handler, nullptr, 0};
  }
  void addDataHandler(const char* name, CError* (*handler)(CObject*, CAttrMap*)) {
    CEventHandlerEntry& e = eventHandlers.findOrInsert(name)->value;
    e = CEventHandlerEntry{nullptr, handler, 1};
  }
};

// One row of a creator table; a table ends with a row whose create is null.
struct CCreatorEntry {
  const char* typeId;
  CObject* (*create)();
  void (*registerHandlers)(CClassInfo*);
};

// The process-wide registry of type ids, the class records it owns, and the record of
// plain objects.
class CTypeRegistry {
public:
  struct CCreator {
    CObject* (*create)() = nullptr;
    CClassInfo* info = nullptr;
  };

  // Registers every row of one table, in order; stops at the first duplicate and
  // returns its error (the record made for that row stays in the list).
  static CError* registerCreators(const CCreatorEntry* table);
  // A new, empty class record owned by the registry.
  static CClassInfo* addClassInfo();
  // Enters one type id; a type id already present is an error and keeps its entry.
  static CError* registerCreator(const CString& typeId, CObject* (*create)(), CClassInfo* info);
  // The entry of a type id (exact, case-sensitive), or null.
  static const CCreator* find(const CString& typeId);
  // The record of plain objects and of roots.
  static CClassInfo& plainObjectInfo();
  // Unload: the class records (last to first), the registry, the plain record's maps.
  static void releaseAll();
};

}  // namespace zun
