#pragma once

// The parameter description: layout, flags, names, converters, limits, state names,
// switches and default values. Filled once by a definition, or rebuilt from its data set
// on the editor side, and read-only afterwards.

#include <cstdint>

#include "CArray.h"
#include "CAudioParamChange.h"
#include "CAudioParamStorage.h"
#include "CError.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CAudioParamConverter;
class CInputStream;
class COutputStream;

class CAudioParamInfo {
public:
  int32_t elementCount = 0;
  int32_t dataType = 0;
  bool singleGroup = false;
  bool singleElement = false;
  bool global = false;
  bool storable = false;
  bool persistent = false;
  CString visualName;
  CString name;
  CString registryName;
  // The name users see (undo titles and the like): the visual name, else the full name.
  const CString& shownName() const { return visualName.isEmpty() ? name : visualName; }
  CStringList converterNames;
  CArray<CAudioParamConverter*> converters;  // not owned
  CArray<double> maxima;
  CArray<double> minima;
  CStringList stateNames;
  CStringList shortStateNames;
  CArray<double> switchValues;
  CStringList switchNames;
  CAudioParamStorage defaultValues;

  CAudioParamFormat format() const {
    return {elementCount, static_cast<uint32_t>(dataType), singleGroup, singleElement};
  }
  // The converter of value i, or null.
  CAudioParamConverter* converter(int32_t i) const {
    return i >= 0 && i < converters.count() ? converters[i] : nullptr;
  }
  double minimum(int32_t i) const { return i >= 0 && i < minima.count() ? minima[i] : 0.0; }
  double maximum(int32_t i) const { return i >= 0 && i < maxima.count() ? maxima[i] : 1.0; }

  // Errors carry context (the definition's full name) on their location line.
  CError* parseConverterNames(const CString& context);
  CError* parseMinMaxValues(const CString& minText, const CString& maxText, const CString& context);
  CError* parseStateNames(const CString& text, const CString& context);

  // The first switch's value when text is its name.
  bool findSwitchValue(const CString& text, double* out) const;
  // The first switch's name when v lies within its tolerance, else null.
  const CString* findSwitchName(double v) const;

  CError* save(COutputStream& stream) const;
  CError* load(CInputStream& stream);
};

// Loads a description into *slot, creating it when null; on failure the description is
// destroyed and the slot set to null.
CError* loadParamInfo(CAudioParamInfo** slot, CInputStream& stream);

// Appends a state name and its short form (first 7 characters) from one "name|short"
// piece, trimmed.
void addStateNamePiece(const CString& piece, CStringList& names, CStringList& shortNames);

}  // namespace zun
