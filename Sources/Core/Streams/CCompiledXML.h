#pragma once

// Reader of compiled descriptions into a plain element tree. The format: u32 string
// count N, i32 pool size P, the string pool (N i32 offsets from the pool's start, then
// NUL-terminated UTF-8 strings), a u32 root tag word, and the root element. An element
// is a kind byte; kind 0 holds u16-counted {name, value} string-index pairs and
// u16-counted children {tag, name, element}; any other kind is a data element: u16 tag,
// i32 payload length, and a payload of a u32 tag word and one element.
//
// Every count, index, offset and length is checked against the bytes: damaged data
// gives an error record, never a read outside them.

#include <cstdint>

#include "CArray.h"
#include "CStringList.h"

namespace zun {

class CError;
class CString;

struct CCompiledXMLAttr {
  uint16_t name;
  uint16_t value;
};

class CCompiledXMLElement {
public:
  CCompiledXMLElement() = default;
  CCompiledXMLElement(const CCompiledXMLElement&) = delete;
  CCompiledXMLElement& operator=(const CCompiledXMLElement&) = delete;

  bool isData() const { return kind != 0; }

  uint8_t kind = 0;
  // String indices of the tag and name this element has in its parent (0 for the root).
  uint16_t tag = 0;
  uint16_t name = 0;
  CArray<CCompiledXMLAttr> attributes;
  CPtrList<CCompiledXMLElement> children;

  // Data element: its payload's root tag, the payload bytes (tag word first, inside the
  // description's bytes) and the payload's root element.
  uint16_t dataTag = 0;
  const uint8_t* payload = nullptr;
  uint32_t payloadLength = 0;
  CCompiledXMLElement* payloadRoot = nullptr;

  ~CCompiledXMLElement();
};

class CCompiledXML {
public:
  // Deepest nesting accepted (elements and payloads together).
  static constexpr int kMaxDepth = 256;

  CCompiledXML() = default;
  ~CCompiledXML();
  CCompiledXML(const CCompiledXML&) = delete;
  CCompiledXML& operator=(const CCompiledXML&) = delete;

  // Parses size bytes at data; the bytes are copied unless borrow is set, in which case
  // they must outlive this object. Replaces what was parsed before.
  CError* parse(const uint8_t* data, uint32_t size, bool borrow);
  // Parses the embedded description name (never a file); reads it in place.
  CError* loadResource(const CString& name);

  const CStringList& strings() const { return m_strings; }
  const CString& string(uint16_t index) const { return m_strings.at(index); }
  const CCompiledXMLElement* root() const { return m_root; }
  uint32_t rootTag() const { return m_rootTag; }

private:
  class CParser;
  void clear();

  CByteBuffer m_copy;
  CStringList m_strings;
  CCompiledXMLElement* m_root = nullptr;
  uint32_t m_rootTag = 0;
};

}  // namespace zun
