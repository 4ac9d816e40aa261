// The description's data set: what the editor side receives to rebuild a description.

#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CStream.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamInfoIO";

CError* wrap(CError* e, int line) {
  return CError::make(e, CString(kPath), line, CString::empty(), CString::empty());
}
#define ZUN_WRAP(e) wrap((e), __LINE__)

CError* writeU32(COutputStream& s, uint32_t v) {
  return s.write(&v, 4);
}
CError* readU32(CInputStream& s, uint32_t& v) {
  return s.read(&v, 4);
}
CError* readFlag(CInputStream& s, bool& flag) {
  uint32_t v;
  if (CError* e = readU32(s, v)) return e;
  flag = v != 0;
  return nullptr;
}
}  // namespace

CError* CAudioParamInfo::save(COutputStream& s) const {
  CError* e = nullptr;
  auto u32 = [&](uint32_t v) { return e ? e : (e = writeU32(s, v)); };
  auto str = [&](const CString& t) { return e ? e : (e = s.writeString(t)); };
  auto f64 = [&](double v) { return e ? e : (e = s.write(&v, 8)); };
  u32(1);
  u32(global);
  u32(storable);
  u32(persistent);
  str(visualName);
  str(name);
  str(registryName);
  u32(static_cast<uint32_t>(elementCount));
  u32(static_cast<uint32_t>(dataType));
  u32(singleGroup);
  u32(singleElement);
  for (int32_t i = 0; i < elementCount; ++i) {
    str(i < converterNames.count() ? converterNames.at(i) : CString::empty());
    f64(minimum(i));
    f64(maximum(i));
  }
  u32(static_cast<uint32_t>(stateNames.count()));
  for (int32_t k = 0; k < stateNames.count(); ++k) {
    str(stateNames.at(k));
    str(k < shortStateNames.count() ? shortStateNames.at(k) : CString::empty());
  }
  u32(static_cast<uint32_t>(switchValues.count()));
  for (int32_t k = 0; k < switchValues.count(); ++k) {
    f64(switchValues[k]);
    str(k < switchNames.count() ? switchNames.at(k) : CString::empty());
  }
  if (!e) e = defaultValues.save(s, -1);
  return e ? ZUN_WRAP(e) : nullptr;
}

CError* CAudioParamInfo::load(CInputStream& s) {
  uint32_t version;
  if (CError* e = readU32(s, version)) return ZUN_WRAP(e);
  if (version != 1)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamInfo_load_VersionError Unsupported data set "
                                "version %1."),
                        CString::fromInt64(version));
  uint32_t count, type;
  if (CError* e = readFlag(s, global)) return ZUN_WRAP(e);
  if (CError* e = readFlag(s, storable)) return ZUN_WRAP(e);
  if (CError* e = readFlag(s, persistent)) return ZUN_WRAP(e);
  if (CError* e = s.readString(visualName)) return ZUN_WRAP(e);
  if (CError* e = s.readString(name)) return ZUN_WRAP(e);
  if (CError* e = s.readString(registryName)) return ZUN_WRAP(e);
  if (CError* e = readU32(s, count)) return ZUN_WRAP(e);
  if (CError* e = readU32(s, type)) return ZUN_WRAP(e);
  // The layout must be one a definition could have made.
  if (count < 1 || count > uint32_t{kParamMaxElementSize} || type > 2 || (type != 0 && count != 1))
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamInfo_load_FormatError Unsupported parameter "
                                "layout (esize=%1, dtype=%2)."),
                        CString::fromInt64(count), CString::fromInt64(type));
  elementCount = static_cast<int32_t>(count);
  dataType = static_cast<int32_t>(type);
  if (CError* e = readFlag(s, singleGroup)) return ZUN_WRAP(e);
  if (CError* e = readFlag(s, singleElement)) return ZUN_WRAP(e);
  converterNames.clear();
  minima.clear();
  maxima.clear();
  for (int32_t i = 0; i < elementCount; ++i) {
    double lo, hi;
    if (CError* e = s.readString(*converterNames.addEmpty())) return ZUN_WRAP(e);
    if (CError* e = s.read(&lo, 8)) return ZUN_WRAP(e);
    if (CError* e = s.read(&hi, 8)) return ZUN_WRAP(e);
    minima.add(lo);
    maxima.add(hi);
  }
  converters.clear();
  if (CError* e = parseConverterNames(CString::empty())) return ZUN_WRAP(e);
  stateNames.clear();
  shortStateNames.clear();
  if (CError* e = readU32(s, count)) return ZUN_WRAP(e);
  // Lists grow one read entry at a time, so a false count ends with the data.
  for (uint32_t k = 0; k < count; ++k) {
    if (CError* e = s.readString(*stateNames.addEmpty())) return ZUN_WRAP(e);
    if (CError* e = s.readString(*shortStateNames.addEmpty())) return ZUN_WRAP(e);
  }
  switchValues.clear();
  switchNames.clear();
  if (CError* e = readU32(s, count)) return ZUN_WRAP(e);
  for (uint32_t k = 0; k < count; ++k) {
    double v;
    if (CError* e = s.read(&v, 8)) return ZUN_WRAP(e);
    switchValues.add(v);
    if (CError* e = s.readString(*switchNames.addEmpty())) return ZUN_WRAP(e);
  }
  defaultValues.reset(format());
  if (CError* e = defaultValues.load(s)) return ZUN_WRAP(e);
  defaultValues.copyFirstGroup();
  return nullptr;
}

CError* loadParamInfo(CAudioParamInfo** slot, CInputStream& stream) {
  if (!*slot) *slot = poolNew<CAudioParamInfo>();
  if (CError* e = (*slot)->load(stream)) {
    poolDelete(*slot);
    *slot = nullptr;
    return e;
  }
  return nullptr;
}

}  // namespace zun
