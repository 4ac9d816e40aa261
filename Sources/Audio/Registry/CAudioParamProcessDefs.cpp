#include "CAudioParamProcessDefs.h"

#include "CAppData.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/Registry/CAudioParamProcessDefs.cpp";

CString trimmed(const CString& s) {
  return s.trim();
}
}  // namespace

CObject* CAudioParamAllocDef::create() {
  return poolNew<CAudioParamAllocDef>();
}

CError* CAudioParamAllocDef::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString name = getAttrString("param-name");
  if (name.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamAllocDef_init_InvalidParamName Invalid "
                                "parameter name specified."));
  m_index = getAttrInt("index");
  if (m_index < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamAllocDef_init_InvalidIndex Invalid "
                                "parameter's '%1' index '%2' specified."),
                        name, CString::fromInt(m_index));
  m_allGroups = getAttrBool("use-all-groups");
  m_allElements = getAttrBool("use-all-elements");
  m_smooth = getAttrBool("is-smooth-update");
  return nullptr;
}

CObject* CAudioParamRemapDef::create() {
  return poolNew<CAudioParamRemapDef>();
}

CAudioParamRemapDef::~CAudioParamRemapDef() {
  for (CAudioParamRemapPair* p : m_pairs) poolDelete(p);
}

CError* CAudioParamRemapDef::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString orig = getAttrString("orig");
  const CString target = getAttrString("new");
  if (!orig.isEmpty() && !target.isEmpty())
    m_pairs.add(poolNew<CAudioParamRemapPair>(CAudioParamRemapPair{orig, target}));
  for (CObject* child : getChildren()) {
    if (child->getTypeTag() != CString("content")) continue;
    const CString text = child->getAttrString("value");
    if (text.isEmpty()) continue;
    const uint32_t separator = text.find(CString(";"), 0) >= 0 ? ';' : ' ';
    CStringList pieces;
    text.split(pieces, separator, true, true);
    for (int32_t i = 0; i < pieces.count(); ++i) {
      CStringList parts;
      pieces.at(i).split(parts, '=', true, true);
      if (parts.count() != 2)
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CAudioParamRemapDef_init_InvalidRemap Invalid "
                                    "remapping string '%1' defined."),
                            text);
      m_pairs.add(poolNew<CAudioParamRemapPair>(
          CAudioParamRemapPair{trimmed(parts.at(0)), trimmed(parts.at(1))}));
    }
  }
  if (m_pairs.count() == 0)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamRemapDef_init_NoRemapsDefined No remappings "
                                "defined."));
  return nullptr;
}

CObject* CAudioParamSharedStorage::create() {
  return poolNew<CAudioParamSharedStorage>();
}

CError* CAudioParamSharedStorage::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (getAttrString("param").isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamSharedStorage_init_InvalidParamName Invalid "
                                "parameter name specified."));
  if (getAttrString("data-name").isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamSharedStorage_init_InvalidDataName Invalid "
                                "shared data name specified."));
  const CString type = getAttrString("storage-type");
  if (type == CString("local"))
    m_store = CAppData::local();
  else if (type == CString("group"))
    m_store = CAppData::group();
  else if (type == CString("global"))
    m_store = CAppData::global();
  else
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamSharedStorage_init_InvalidStorageType Invalid "
                                "storage type \"%1\" specified."),
                        type);
  return nullptr;
}

}  // namespace zun
