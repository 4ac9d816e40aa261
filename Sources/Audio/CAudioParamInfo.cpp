#include "CAudioParamInfo.h"

#include <cmath>

#include "CAppData.h"
#include "CAudioParamConverter.h"
#include "CMemoryReader.h"
#include "CObject.h"
#include "Registry/CAudioPreset.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamInfo";
}

CError* CAudioParamInfo::parseConverterNames(const CString& context) {
  CObject* shared = CObject::sharedObject();
  for (int32_t i = 0; i < converterNames.count(); ++i) {
    const CString& name = converterNames.at(i);
    CObject* found = name.isEmpty() || !shared ? nullptr : shared->findObject(name);
    auto* cvt = dynamic_cast<CAudioParamConverter*>(found);
    if (!cvt)
      return CError::make(nullptr, CString(kPath), __LINE__, context,
                          CString("@zunstr_CAudioParamInfo_parseConverterNames_ConverterNotFound "
                                  "Audio parameter converter '%1' not found."),
                          name);
    converters.add(cvt);
  }
  if (converters.count() < elementCount)
    return CError::make(nullptr, CString(kPath), __LINE__, context,
                        CString("@zunstr_CAudioParamInfo_parseConverterNames_NotEnoughConverters "
                                "Not enough converters defined %1 (should be %2)."),
                        CString::fromInt(converters.count()), CString::fromInt(elementCount));
  return nullptr;
}

CError* CAudioParamInfo::parseMinMaxValues(const CString& minText, const CString& maxText,
                                           const CString& context) {
  minima.setCount(elementCount);
  maxima.setCount(elementCount);
  if (dataType != kParamDataFloat) {
    for (int32_t i = 0; i < elementCount; ++i) {
      minima[i] = 0.0;
      maxima[i] = 8388608.0;
    }
    return nullptr;
  }
  CStringList mins, maxs;
  minText.split(mins, ' ', true, true);
  if (mins.count() < elementCount)
    return CError::make(nullptr, CString(kPath), __LINE__, context,
                        CString("@zunstr_CAudioParamInfo_parseMinMaxValues_NotEnoughMin Not enough "
                                "minimum values defined %1 (should be %2)."),
                        CString::fromInt(mins.count()), CString::fromInt(elementCount));
  for (int32_t i = 0; i < elementCount; ++i)
    minima[i] = converters[i]->textToValueUnclamped(*this, i, mins.at(i), nullptr);
  maxText.split(maxs, ' ', true, true);
  if (maxs.count() < elementCount)
    return CError::make(nullptr, CString(kPath), __LINE__, context,
                        CString("@zunstr_CAudioParamInfo_parseMinMaxValues_NotEnoughMax Not enough "
                                "maximum values defined %1 (should be %2)."),
                        CString::fromInt(maxs.count()), CString::fromInt(elementCount));
  for (int32_t i = 0; i < elementCount; ++i) {
    maxima[i] = converters[i]->textToValueUnclamped(*this, i, maxs.at(i), nullptr);
    if (maxima[i] - minima[i] == 0.0)
      return CError::make(nullptr, CString(kPath), __LINE__, context,
                          CString("@zunstr_CAudioParamInfo_parseMinMaxValues_Zero Zero default "
                                  "min-max values difference detected in element %1."),
                          CString::fromInt(i));
  }
  return nullptr;
}

void addStateNamePiece(const CString& piece, CStringList& names, CStringList& shortNames) {
  CStringList parts;
  piece.split(parts, '|', true, true);
  if (parts.count() == 0) {
    names.addEmpty();
    shortNames.addEmpty();
    return;
  }
  const CString full = parts.at(0).trim();
  const CString brief = parts.count() >= 2 ? parts.at(1).trim() : full;
  names.add(full);
  shortNames.add(brief.substring(0, 7));
}

CError* CAudioParamInfo::parseStateNames(const CString& text, const CString& context) {
  if (text.isEmpty()) return nullptr;
  if (text.at(0) == '@') {
    // A user list: "@/name" in the global store, "@name" in the local one. Each preset
    // of its first bank adds the states its display name lists.
    const bool global = text.length() > 1 && text.at(1) == '/';
    CAppData* store = global ? CAppData::global() : CAppData::local();
    CByteBuffer bytes;
    if (store) store->read(text.substring(global ? 2 : 1, -1), bytes, kBankListTag, false);
    if (bytes.size() == 0)
      return CError::make(nullptr, CString(kPath), __LINE__, context,
                          CString("@zunstr_CAudioParamInfo_parseStateNames_NoData No state names "
                                  "data available in '%1'."),
                          text);
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    uint32_t count = 0;
    CAudioPresetBank bank;
    if (CError* e = CAudioPresetBankList::loadFirst(reader, count, bank))
      return CError::make(e, CString(kPath), __LINE__, context, CString::empty());
    for (const CAudioPreset* preset : bank.presets) {
      CString prefix, display;
      splitNamePrefix(preset->name, prefix, display);
      CStringList parts;
      display.split(parts, ';', true, true);
      if (parts.count() == 0) {
        stateNames.addEmpty();
        shortStateNames.addEmpty();
        continue;
      }
      const CString full = parts.at(0).trim();
      stateNames.add(full);
      shortStateNames.add((parts.count() >= 2 ? parts.at(1).trim() : full).substring(0, 7));
    }
    return nullptr;
  }
  CStringList pieces;
  text.split(pieces, ';', true, true);
  // Each piece gives one name; a piece of only "|" keeps the name the list had there.
  CStringList names, shorts;
  for (int32_t k = 0; k < pieces.count(); ++k) {
    CStringList parts;
    pieces.at(k).split(parts, '|', true, true);
    if (parts.count() == 0) {
      names.add(k < stateNames.count() ? stateNames.at(k) : CString::empty());
      shorts.addEmpty();
      continue;
    }
    addStateNamePiece(pieces.at(k), names, shorts);
  }
  stateNames = names;
  shortStateNames = shorts;
  return nullptr;
}

bool CAudioParamInfo::findSwitchValue(const CString& text, double* out) const {
  if (switchValues.count() == 0 || switchNames.count() == 0) return false;
  if (text != switchNames.at(0)) return false;
  *out = switchValues[0];
  return true;
}

const CString* CAudioParamInfo::findSwitchName(double v) const {
  if (switchValues.count() == 0 || switchNames.count() == 0) return nullptr;
  const double s = switchValues[0];
  const double d = std::fabs(v - s);
  if (d < s * 0.005 || d < 0.005) return &switchNames.at(0);
  return nullptr;
}

}  // namespace zun
