#pragma once

// A loaded compiled description and the payload of one of its data elements.
//
// CXMLData holds the checked element tree of a description (with its decoded strings)
// and is shared by reference count: the loader holds one reference while it reads, each
// run-time template made from the description holds another, so the strings and the
// payload trees live as long as any template does.

#include <cstdint>

#include "CCompiledXML.h"
#include "CStream.h"
#include "CString.h"

namespace zun {

class CError;

class CXMLData {
public:
  // Reference count 1. Installs the loader's template operations in the object tree.
  CXMLData();
  CXMLData(const CXMLData&) = delete;
  CXMLData& operator=(const CXMLData&) = delete;

  void addRef() { ++m_refCount; }
  // Deletes the description when the last reference goes.
  void release();
  uint32_t refCount() const { return m_refCount; }

  // Parses size bytes; borrowed bytes (an embedded resource) are read in place and must
  // outlive every reference, others are copied.
  CError* parse(const uint8_t* data, uint32_t size, bool borrowed);
  // Reads the rest of stream into an owned copy and parses it.
  CError* readFrom(CPosInputStream& stream);

  bool isBorrowed() const { return m_borrowed; }
  const CCompiledXML& xml() const { return m_xml; }
  const CString& string(uint16_t index) const { return m_xml.string(index); }

  // Nanosecond clock value the loader's timing line counts "since the process start"
  // from; the start-up sets it, before that it is the time this library was loaded.
  static void setStartTime(uint64_t ns);
  static uint64_t startTime();

  // Only through release().
  ~CXMLData() = default;

private:
  uint32_t m_refCount = 1;
  bool m_borrowed = false;
  // The description's bytes when they were read through a stream.
  CByteBuffer m_bytes;
  CCompiledXML m_xml;
};

// The payload of a data element, owned by the object the element made (its template
// holder). It points at the payload's checked root element inside its description.
struct CXMLNodeData {
  CXMLNodeData(CXMLData* description, const CCompiledXMLElement& element);
  ~CXMLNodeData();
  CXMLNodeData(const CXMLNodeData&) = delete;
  CXMLNodeData& operator=(const CXMLNodeData&) = delete;

  // The payload bytes (tag word first) inside the description's bytes.
  const uint8_t* payload;
  uint32_t payloadLength;
  // 1 when those bytes are the resource's own (read in place).
  uint8_t borrowed;
  // Root tag of the payload: the class of objects made from the template.
  CString tag;
  const CCompiledXMLElement* root;
  CXMLData* description;
};

}  // namespace zun
