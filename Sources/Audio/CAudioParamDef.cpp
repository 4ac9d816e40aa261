#include "CAudioParamDef.h"

#include "CAudioParamConverter.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamDef";
}

CObject* CAudioParamDef::create() {
  return poolNew<CAudioParamDef>();
}

CError* CAudioParamDef::init() {
  const CString context = getFullName();
  auto located = [&](CError* e) {
    return CError::make(e, CString(kPath), __LINE__, context, CString::empty());
  };
  if (CError* e = CObject::init()) return located(e);
  CAudioParamInfo& info = m_info;

  info.elementCount = getAttrInt("element-size");
  if (info.elementCount < 1)
    return CError::make(nullptr, CString(kPath), __LINE__, context,
                        CString("@zunstr_CAudioParamDef_init_InvalidElementSize Invalid element "
                                "size %1 specified."),
                        getAttrString("element-size"));
  const CString& dataType = getAttrString("data-type");
  info.dataType = dataType == CString("string") ? 1 : (dataType == CString("raw") ? 2 : 0);
  if (info.dataType != 0 && info.elementCount >= 2)
    return CError::make(nullptr, CString(kPath), __LINE__, context,
                        CString("@zunstr_CAudioParamDef_init_ElementSizeStr Invalid element size "
                                "%1 for non-float data specified."),
                        CString::fromInt(info.elementCount));
  // Values beyond what a change record may carry would never be applied.
  if (info.elementCount > kParamMaxElementSize)
    return CError::make(nullptr, CString(kPath), __LINE__, context,
                        CString("@zunstr_CAudioParamDef_init_InvalidElementSize Invalid element "
                                "size %1 specified."),
                        getAttrString("element-size"));

  info.singleGroup = getAttrBool("is-single-group");
  info.singleElement = getAttrBool("is-single-element");
  info.persistent = getAttrBool("is-persistent");
  info.storable = info.persistent ? false : getAttrBool("is-storable");
  info.global = (info.persistent || info.storable) ? true : getAttrBool("is-global");

  info.visualName = getAttrString("visual-name");
  info.name = context;
  info.registryName = getAttrString("param-registry");

  info.converterNames.clear();
  info.converterNames.add(getAttrString("converter"));
  for (int32_t n = 2; n <= info.elementCount; ++n)
    info.converterNames.add(
        getAttrString(CString::concat(CString("converter"), CString::fromInt(n))));
  if (CError* e = info.parseConverterNames(context)) return e;
  if (CError* e =
          info.parseMinMaxValues(getAttrString("min-values"), getAttrString("max-values"), context))
    return e;
  if (CError* e = info.parseStateNames(getAttrString("state-names"), context)) return e;

  info.switchValues.clear();
  info.switchNames.clear();
  CStringList pieces;
  getAttrString("switch-values").split(pieces, ',', true, true);
  for (int32_t k = 0; k < pieces.count(); ++k) {
    bool ok;
    const double v = CAudioParamConverter::parse(pieces.at(k), &ok);
    if (!ok) {
      info.switchValues.clear();
      break;
    }
    info.switchValues.add(v);
  }
  if (info.switchValues.count() > 0) {
    getAttrString("switch-names").split(info.switchNames, ',', true, true);
    while (info.switchNames.count() < info.switchValues.count()) info.switchNames.addEmpty();
  }

  if (CError* e = info.defaultValues.parseDefValues(getAttrString("def-values"), info))
    return located(e);
  if (info.defaultValues.groupCount() == 0)
    return CError::make(nullptr, CString(kPath), __LINE__, context,
                        CString("@zunstr_CAudioParamDef_init_NoDefValues No default values "
                                "specified."));
  return nullptr;
}

}  // namespace zun
