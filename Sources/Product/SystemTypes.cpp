#include "SystemTypes.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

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
constexpr CTypeRowsOf kLibraries[] = {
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

int32_t countRows(const CCreatorEntry* rows) {
  int32_t n = 0;
  while (rows[n].create) ++n;
  return n;
}

// Gathered once, when first asked for, and kept for the process.
struct CTable {
  CTypeTable rows;
  CTable() {
    // The one tie between libraries that link neither way, made where the table is: a main
    // window that opens polls the editor's protocol client.
    CWindowRenderer::setMainWindowOpenPoll(&CParamInterfaceClient::pollEditorClient);
    gatherTypeRows(kLibraries, std::size(kLibraries), rows);
  }
};

}  // namespace

void gatherTypeRows(const CTypeRowsOf* libraries, size_t count, CTypeTable& table) {
  table.clear();
  // Sized from the rows first, so the table takes every library's rows whole.
  int32_t total = 1;
  for (size_t i = 0; i < count; ++i) total += countRows(libraries[i]());
  table.setCapacity(total);
  for (size_t i = 0; i < count; ++i)
    for (const CCreatorEntry* row = libraries[i](); row->create; ++row) table.add(*row);
  table.add({"", nullptr, nullptr});
}

const CCreatorEntry* systemTypes() {
  static const CTable table;
  return table.rows.begin();
}

CError* registerSystemTypes() {
  CObject::registerHandlers(&CTypeRegistry::plainObjectInfo());
  if (CError* e = CTypeRegistry::registerCreators(systemTypes()))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  return nullptr;
}

}  // namespace zun
