#include "CAudioParamProcessDefs.h"

#include "CAppData.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kAllocPath = "Sources/Audio/CAudioParamProcessDefs";
constexpr const char* kRemapPath = "Sources/Audio/CAudioParamProcessDefs";
constexpr const char* kSharedPath = "Sources/Audio/CAudioParamProcessDefs";

bool isTrimmed(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
CString trimmed(const CString& s) {
  int32_t a = 0, b = s.length();
  while (a < b && isTrimmed(s.at(a))) ++a;
  while (b > a && isTrimmed(s.at(b - 1))) --b;
  return s.substring(a, b - a);
}
}  // namespace

CObject* CAudioParamAllocDef::create() {
  return poolNew<CAudioParamAllocDef>();
}

CError* CAudioParamAllocDef::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kAllocPath), __LINE__, getFullName(), CString::empty());
  m_paramName = getAttrString("param-name");
  if (m_paramName.isEmpty())
    return CError::make(nullptr, CString(kAllocPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamAllocDef_init_InvalidParamName Invalid "
                                "parameter name specified."));
  m_index = getAttrInt("index");
  if (m_index < 0)
    return CError::make(nullptr, CString(kAllocPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamAllocDef_init_InvalidIndex Invalid "
                                "parameter's '%1' index '%2' specified."),
                        m_paramName, CString::fromInt(m_index));
  m_useAllGroups = getAttrBool("use-all-groups");
  m_useAllElements = getAttrBool("use-all-elements");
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
  if (CError* e = CObject::initChilds())
    return CError::make(e, CString(kRemapPath), __LINE__, getFullName(), CString::empty());
  const CString& orig = getAttrString("orig");
  const CString& target = getAttrString("new");
  if (!orig.isEmpty() && !target.isEmpty())
    m_pairs.add(poolNew<CAudioParamRemapPair>(CAudioParamRemapPair{orig, target}));
  for (CObject* child : getChildren()) {
    if (CString::compare(child->getTypeTag(), CString("content")) != 0) continue;
    const CString& value = child->getAttrString("value");
    if (value.isEmpty()) continue;
    const uint32_t sep = value.find(CString(";"), 0) >= 0 ? ';' : ' ';
    CStringList pieces;
    value.split(pieces, sep, true, true);
    for (int32_t i = 0; i < pieces.count(); ++i) {
      CStringList sides;
      pieces.at(i).split(sides, '=', true, true);
      if (sides.count() != 2)
        return CError::make(nullptr, CString(kRemapPath), __LINE__, getFullName(),
                            CString("@zunstr_CAudioParamRemapDef_init_InvalidRemap Invalid "
                                    "remapping string '%1' defined."),
                            value);
      m_pairs.add(poolNew<CAudioParamRemapPair>(
          CAudioParamRemapPair{trimmed(sides.at(0)), trimmed(sides.at(1))}));
    }
  }
  if (m_pairs.isEmpty())
    return CError::make(nullptr, CString(kRemapPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamRemapDef_init_NoRemapsDefined No "
                                "remappings defined."));
  return nullptr;
}

CObject* CAudioParamSharedStorage::create() {
  return poolNew<CAudioParamSharedStorage>();
}

CError* CAudioParamSharedStorage::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kSharedPath), __LINE__, getFullName(), CString::empty());
  m_param = getAttrString("param");
  if (m_param.isEmpty())
    return CError::make(nullptr, CString(kSharedPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamSharedStorage_init_InvalidParamName Invalid "
                                "parameter name specified."));
  m_dataName = getAttrString("data-name");
  if (m_dataName.isEmpty())
    return CError::make(nullptr, CString(kSharedPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamSharedStorage_init_InvalidDataName Invalid "
                                "shared data name specified."));
  const CString& type = getAttrString("storage-type");
  if (CString::compare(type, CString("local")) == 0)
    m_store = CAppData::local();
  else if (CString::compare(type, CString("group")) == 0)
    m_store = CAppData::group();
  else if (CString::compare(type, CString("global")) == 0)
    m_store = CAppData::global();
  else
    return CError::make(nullptr, CString(kSharedPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamSharedStorage_init_InvalidStorageType "
                                "Invalid storage type \"%1\" specified."),
                        type);
  return nullptr;
}

}  // namespace zun
