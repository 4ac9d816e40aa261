#include "CCompiledXML.h"

#include <cstring>

#include "CResourceReader.h"
#include "CZunMemAllocator.h"
#include "private/CStreamErrors.h"
#include "private/CUtf8Stage.h"

namespace zun {

using streams_detail::loadU16;
using streams_detail::loadU32;
using streams_detail::num;

namespace {
constexpr const char* kPath = "Sources/Core/CCompiledXML";
}

CCompiledXMLElement::~CCompiledXMLElement() {
  poolDelete(payloadRoot);
}

CCompiledXML::~CCompiledXML() {
  clear();
}

void CCompiledXML::clear() {
  poolDelete(m_root);
  m_root = nullptr;
  m_strings.clear();
  m_copy.clear();
  m_rootTag = 0;
}

class CCompiledXML::CParser {
public:
  CParser(const uint8_t* data, uint32_t size, uint32_t strings)
      : m_data(data), m_size(size), m_strings(strings) {}

  CError* corrupt(const char* what) const {
    return ZUN_STREAM_ERROR(nullptr, kPath,
                            CString("@zunstr_CCompiledXML_parse_Corrupt Corrupt compiled "
                                    "description at byte %1: %2."),
                            num(m_pos), CString(what));
  }
  bool has(uint32_t n) const { return m_size - m_pos >= n; }
  uint32_t pos() const { return m_pos; }
  void seek(uint32_t p) { m_pos = p; }

  CError* u8(uint8_t& v) {
    if (!has(1)) return corrupt("data end inside an element");
    v = m_data[m_pos++];
    return nullptr;
  }
  CError* u16(uint16_t& v) {
    if (!has(2)) return corrupt("data end inside an element");
    v = loadU16(m_data + m_pos);
    m_pos += 2;
    return nullptr;
  }
  CError* index(uint16_t& v) {
    if (CError* e = u16(v)) return e;
    if (v >= m_strings) {
      m_pos -= 2;
      return corrupt("string index out of range");
    }
    return nullptr;
  }
  CError* u32(uint32_t& v) {
    if (!has(4)) return corrupt("data end inside an element");
    v = loadU32(m_data + m_pos);
    m_pos += 4;
    return nullptr;
  }

  // One element at the position, ending at or before end.
  CError* element(CCompiledXMLElement& out, uint32_t end, int depth) {
    if (depth > kMaxDepth) return corrupt("elements nested too deeply");
    const uint32_t saved = m_size;
    m_size = end;
    CError* e = elementBody(out, depth);
    m_size = saved;
    return e;
  }

private:
  CError* elementBody(CCompiledXMLElement& out, int depth) {
    if (CError* e = u8(out.kind)) return e;
    if (out.kind != 0) {
      if (CError* e = index(out.dataTag)) return e;
      uint32_t length = 0;
      if (CError* e = u32(length)) return e;
      if (length > 0x7FFFFFFFu || !has(length)) return corrupt("payload past the data end");
      if (length < 5) return corrupt("payload too short");
      out.payload = m_data + m_pos;
      out.payloadLength = length;
      const uint32_t end = m_pos + length;
      uint32_t word = 0;
      if (CError* e = u32(word)) return e;
      if (word != out.dataTag) {
        m_pos -= 4;
        return corrupt("payload tag differs from its element's tag");
      }
      out.payloadRoot = poolNew<CCompiledXMLElement>();
      if (CError* e = element(*out.payloadRoot, end, depth + 1)) return e;
      if (m_pos != end) return corrupt("payload longer than its element");
      return nullptr;
    }
    uint16_t count = 0;
    if (CError* e = u16(count)) return e;
    if (!has(uint32_t{count} * 4)) return corrupt("attribute count past the data end");
    out.attributes.setCount(count);
    for (uint16_t i = 0; i < count; ++i) {
      if (CError* e = index(out.attributes[i].name)) return e;
      if (CError* e = index(out.attributes[i].value)) return e;
    }
    if (CError* e = u16(count)) return e;
    // A child takes at least 5 bytes (tag, name, kind).
    if (!has(uint32_t{count} * 5)) return corrupt("child count past the data end");
    for (uint16_t i = 0; i < count; ++i) {
      CCompiledXMLElement* child = poolNew<CCompiledXMLElement>();
      out.children.add(child);
      if (CError* e = index(child->tag)) return e;
      if (CError* e = index(child->name)) return e;
      if (CError* e = element(*child, m_size, depth + 1)) return e;
    }
    return nullptr;
  }

  const uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_strings;
  uint32_t m_pos = 0;
};

CError* CCompiledXML::parse(const uint8_t* data, uint32_t size, bool borrow) {
  clear();
  if (!borrow && size > 0) {
    m_copy.resize(size);
    std::memcpy(m_copy.data(), data, size);
    data = m_copy.data();
  }
  CParser header(data, size, 0);
  if (size < 8) return header.corrupt("header past the data end");
  const uint32_t count = loadU32(data);
  const uint32_t poolSize = loadU32(data + 4);
  if (poolSize > 0x7FFFFFFFu || poolSize > size - 8) {
    header.seek(4);
    return header.corrupt("string pool past the data end");
  }
  if (count > 65536 || uint64_t{count} * 4 > poolSize) return header.corrupt("bad string count");
  const uint8_t* pool = data + 8;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = loadU32(pool + 4 * i);
    const void* nul =
        offset < poolSize ? std::memchr(pool + offset, 0, poolSize - offset) : nullptr;
    if (!nul) {
      header.seek(8 + 4 * i);
      return header.corrupt("string offset or string past the pool end");
    }
    const int32_t length = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - (pool + offset));
    m_strings.addEmpty()->setUTF8(pool + offset, length);
  }
  CParser parser(data, size, count);
  parser.seek(8 + poolSize);
  if (CError* e = parser.u32(m_rootTag)) return ZUN_STREAM_PASS(e, kPath);
  m_root = poolNew<CCompiledXMLElement>();
  if (CError* e = parser.element(*m_root, size, 0)) return ZUN_STREAM_PASS(e, kPath);
  if (parser.pos() != size) return parser.corrupt("bytes after the root element");
  return nullptr;
}

CError* CCompiledXML::loadResource(const CString& name) {
  CResourceReader reader;
  if (CError* e = reader.open(name, CResourceReader::EOpen::kResourceOnly))
    return ZUN_STREAM_PASS(e, kPath);
  uint32_t size = 0;
  if (CError* e = reader.getSizeInt(size)) return ZUN_STREAM_PASS(e, kPath);
  const uint8_t* bytes = reader.getMemoryPointer();
  if (CError* e = parse(bytes, bytes ? size : 0, true)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

}  // namespace zun
