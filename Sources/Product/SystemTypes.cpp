#include "SystemTypes.h"

#include <cstddef>

#include "CObject.h"
#include "CParamInterfaceClient.h"
#include "CWindowRenderer.h"

#include "AppTypeRows.h"
#include "ObjectTypeRows.h"
#include "UIParamTypeRows.h"
#include "ViewTypeRows.h"
#include "MeterListenerTypeRows.h"
#include "MeterControlTypeRows.h"
#include "InputTypeRows.h"
#include "ColorTypeRows.h"
#include "ControlTypeRows.h"
#include "PresetManagerTypeRows.h"
#include "PresetControlTypeRows.h"
#include "AudioTypeRows.h"
#include "RegistryTypeRows.h"
#include "AudioInterfaceTypeRows.h"
#include "AUTypeRows.h"
#include "AUClientTypeRows.h"
#include "GraphTypeRows.h"
#include "VizCollectorTypeRows.h"
#include "ParamClientTypeRows.h"
#include "ProcessTypeRows.h"
#include "FilterGenTypeRows.h"
#include "ResourceObjectTypeRows.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Product/SystemTypes";

// Each library's rows, in the order they are registered.
using CRowsOf = const CCreatorEntry* (*)();
constexpr CRowsOf kLibraries[] = {
    &appTypeRows,
    &objectTypeRows,
    &uiParamTypeRows,
    &viewTypeRows,
    &meterListenerTypeRows,
    &meterControlTypeRows,
    &inputTypeRows,
    &colorTypeRows,
    &controlTypeRows,
    &presetManagerTypeRows,
    &presetControlTypeRows,
    &audioTypeRows,
    &registryTypeRows,
    &audioInterfaceTypeRows,
    &auTypeRows,
    &auClientTypeRows,
    &graphTypeRows,
    &vizCollectorTypeRows,
    &paramClientTypeRows,
    &processTypeRows,
    &filterGenTypeRows,
    &resourceObjectTypeRows,
};

size_t countRows(const CCreatorEntry* rows) {
  size_t n = 0;
  while (rows[n].create) ++n;
  return n;
}

// Room for every row and the terminator: the table is gathered once, into static storage.
constexpr size_t kCapacity = 256;

struct CTable {
  CCreatorEntry rows[kCapacity] = {};
  CTable() {
    // The one tie between libraries that link neither way, made where the table is: a main
    // window that opens polls the editor's protocol client.
    CWindowRenderer::setMainWindowOpenPoll(&CParamInterfaceClient::pollEditorClient);
    size_t n = 0;
    for (CRowsOf rowsOf : kLibraries) {
      const CCreatorEntry* rows = rowsOf();
      const size_t count = countRows(rows);
      // A table that outgrows its room is a build fault: stop at the last whole library.
      if (n + count >= kCapacity) break;
      for (size_t i = 0; i < count; ++i) this->rows[n++] = rows[i];
    }
    this->rows[n] = {"", nullptr, nullptr};
  }
};

}  // namespace

const CCreatorEntry* systemTypes() {
  static const CTable table;
  return table.rows;
}

CError* registerSystemTypes() {
  CObject::registerHandlers(&CTypeRegistry::plainObjectInfo());
  if (CError* e = CTypeRegistry::registerCreators(systemTypes()))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  return nullptr;
}

}  // namespace zun
