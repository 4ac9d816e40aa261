#include "CXMLData.h"

#include "CError.h"
#include "CObject.h"
#include "CZunMemAllocator.h"
#include "ClockNsec.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CXMLData";

uint64_t g_startTime = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);

void freeNodeData(CXMLNodeData* data) {
  poolDelete(data);
}

const CString& nodeDataTag(const CXMLNodeData* data) {
  return data->tag;
}

// Reads a template's root element into an object made from it: first its attributes
// (from init), then its children (from initAttrs).
CError* readTemplate(CObject* target, CObject* templ, bool attributes, bool children) {
  const CXMLNodeData* data = templ->getNodeData();
  if (!data) return nullptr;
  // A payload whose root is itself a data element would make the target a template of
  // its own and run initAttrs again from inside initAttrs.
  if (data->root->isData())
    return CError::make(nullptr, CString(kPath), __LINE__, target->getFullName(),
                        CString("@zunstr_CObject_readElement_TemplateRoot Run-time template '%1' "
                                "has no element at its root."),
                        templ->getName());
  if (CError* e =
          target->readElement(*data->root, data->description, false, !attributes, !children))
    return CError::make(e, CString(kPath), __LINE__, target->getFullName(), CString::empty());
  return nullptr;
}

}  // namespace

CXMLData::CXMLData() {
  CNodeDataOps& ops = CObject::nodeDataOps();
  if (ops.read != &readTemplate) ops = CNodeDataOps{&freeNodeData, &nodeDataTag, &readTemplate};
}

void CXMLData::release() {
  if (--m_refCount == 0) poolDelete(this);
}

CError* CXMLData::parse(const uint8_t* data, uint32_t size, bool borrowed) {
  m_borrowed = borrowed;
  if (CError* e = m_xml.parse(data, size, borrowed))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  return nullptr;
}

CError* CXMLData::readFrom(CPosInputStream& stream) {
  uint32_t position = 0, size = 0;
  if (CError* e = stream.getPositionInt(position))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  if (CError* e = stream.getSizeInt(size))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  const uint32_t remaining = size > position ? size - position : 0;
  m_bytes.resize(remaining);
  if (CError* e = stream.read(m_bytes.data(), static_cast<int32_t>(remaining)))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  m_borrowed = false;
  if (CError* e = m_xml.parse(m_bytes.data(), remaining, true))
    return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  return nullptr;
}

void CXMLData::setStartTime(uint64_t ns) {
  g_startTime = ns;
}

uint64_t CXMLData::startTime() {
  return g_startTime;
}

CXMLNodeData::CXMLNodeData(CXMLData* owner, const CCompiledXMLElement& element)
    : payload(element.payload),
      payloadLength(element.payloadLength),
      borrowed(owner->isBorrowed() ? 1 : 0),
      tag(owner->string(element.dataTag)),
      root(element.payloadRoot),
      description(owner) {
  owner->addRef();
}

CXMLNodeData::~CXMLNodeData() {
  description->release();
}

}  // namespace zun
