// Loading compiled descriptions into the object tree. The bytes are checked once by the
// compiled-description reader; this walks the element tree it built.

#include <cstdio>

#include "CLog.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CXMLData.h"
#include "ClockNsec.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CObjectLoader";

// Releases the loader's reference to a description on every way out.
class CDescriptionRef {
public:
  explicit CDescriptionRef(CXMLData* data) : m_data(data) {}
  ~CDescriptionRef() { m_data->release(); }
  CDescriptionRef(const CDescriptionRef&) = delete;
  CDescriptionRef& operator=(const CDescriptionRef&) = delete;

private:
  CXMLData* m_data;
};

}  // namespace

CError* CObject::loadXMLData(const CString& name, bool runInit) {
  const uint64_t t0 = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  // A description name is a resource name and never reaches the file system.
  CResourceReader reader;
  if (CError* e = reader.open(name, CResourceReader::EOpen::kResourceOnly))
    return ZUN_LOCATION(kPath, e, getFullName());
  CXMLData* description = poolNew<CXMLData>();
  CDescriptionRef loaderRef(description);
  if (const uint8_t* bytes = reader.getMemoryPointer()) {
    uint32_t position = 0, size = 0;
    if (CError* e = reader.getPositionInt(position)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = reader.getSizeInt(size)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = description->parse(bytes, size - position, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  } else if (CError* e = description->readFrom(reader)) {
    return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = readElement(*description->xml().root(), description, runInit, false, false))
    return ZUN_LOCATION(kPath, e, getFullName());

  const uint64_t t1 = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  const CString narrowName = CString::copyAsNarrow(name);
  char line[CConsole::kLineBytes];
  std::snprintf(line, sizeof line, "loadXMLData \"%s\" init time: %.4f s @ %.4f s",
                narrowName.narrowData(), static_cast<double>(t1 - t0) * 1e-9,
                static_cast<double>(t1 - CXMLData::startTime()) * 1e-9);
  const CString& full = getFullName();
  if (full.isEmpty()) {
    CConsole::print(line, true);
  } else {
    const CString narrowFull = CString::copyAsNarrow(full);
    char withName[1280];
    std::snprintf(withName, sizeof withName, "%s // %s", line, narrowFull.narrowData());
    CConsole::print(withName, true);
  }
  return nullptr;
}

CError* CObject::readElement(const CCompiledXMLElement& element, CXMLData* description,
                             bool runInit, bool skipAttributes, bool skipChildren) {
  if (element.isData()) {
    // A template holder: it keeps the payload and is initialised whatever runInit says,
    // without init (it has no attributes of its own).
    setNodeData(poolNew<CXMLNodeData>(description, element));
    if (CError* e = initAttrs()) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
    m_phase = 4;
    return nullptr;
  }

  if (!skipAttributes) {
    for (const CCompiledXMLAttr& pair : element.attributes) {
      const CString& value = description->string(pair.value);
      // Empty and "false" mean "not set": an earlier value stays.
      if (value.isEmpty() || value == CString("false")) continue;
      if (CError* e = setAttr(description->string(pair.name), value, false))
        return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  if (runInit) {
    if (CError* e = init()) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = initAttrs()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (!skipChildren) {
    for (const CCompiledXMLElement* childElement : element.children) {
      CObject* child = nullptr;
      if (CError* e = addChild(&child, description->string(childElement->tag),
                               description->string(childElement->name), false))
        return ZUN_LOCATION(kPath, e, getFullName());
      if (CError* e = child->readElement(*childElement, description, true, false, false)) {
        CError* located = ZUN_LOCATION(kPath, e, getFullName());
        child->destroy();
        return located;
      }
      if (child->getNodeData()) addRunTimeTemplate(child);
    }
  }
  if (runInit) {
    if (CError* e = initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
    m_phase = 4;
  }
  return nullptr;
}

}  // namespace zun
