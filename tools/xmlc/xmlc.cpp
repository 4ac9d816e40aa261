// xmlc: compiles an XML description into the compiled form the framework loads.
//
//   xmlc INPUT.xml OUTPUT
//
// The document's root element stands for the described object: its tag is not stored
// and its attributes and children are the object's. Every other element's XML name is
// its tag, its attribute "name" the object's name, and its other attributes are stored
// in document order. <template name="T"> holds exactly one element, which is stored as
// a data element (the template's root keeps all its attributes). Strings are pooled:
// index 0 is the empty string, indices follow the order of first use, and the string
// bytes are laid out in ascending byte order.
//
// Before compiling, description fragments (xmlc:fragment, xmlc:use; see Fragments.h) are
// expanded, so a repeated piece of a description is written once.
//
// Bad XML gets "INPUT:LINE: error: text" on standard error and exit status 1; nothing is
// written then. So do an element nested deeper than the framework loads (kMaxDepth), an
// element or attribute named "xmlc:..." that is not one of the fragment names (a misspelt
// one would otherwise pass into the output), and an input larger than kMaxInputBytes.

#include "Fragments.h"
#include "XmlTree.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using xmlc::Failure;
using xmlc::Node;

// Descriptions are tens of kilobytes; the bound keeps a stray file from being read whole.
constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t(64) << 20;
const std::string kPrefix = "xmlc:";

bool isKnownElement(const std::string& tag) {
  return tag == "xmlc:fragment" || tag == "xmlc:use" || tag == "xmlc:slot";
}

// --- Parsing ---------------------------------------------------------------------------

struct ParseState {
  XML_Parser parser = nullptr;
  std::unique_ptr<Node> root;
  std::vector<Node*> open;
  bool failed = false;
  Failure failure{0, {}};

  void fail(const std::string& text) {
    if (failed) return;
    failed = true;
    failure = {static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)), text};
    XML_StopParser(parser, XML_FALSE);
  }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* state = static_cast<ParseState*>(data);
  if (state->failed) return;
  if (state->open.size() > xmlc::kMaxDepth) {
    state->fail("elements nest deeper than " + std::to_string(xmlc::kMaxDepth) + " levels");
    return;
  }
  auto node = std::make_unique<Node>();
  node->tag = name;
  if (node->tag.compare(0, kPrefix.size(), kPrefix) == 0 && !isKnownElement(node->tag)) {
    state->fail("unknown element \"" + node->tag + "\"");
    return;
  }
  node->line = static_cast<unsigned long>(XML_GetCurrentLineNumber(state->parser));
  for (int i = 0; attrs[i]; i += 2) {
    const std::string key = attrs[i];
    if (key.compare(0, kPrefix.size(), kPrefix) == 0) {
      state->fail("unknown attribute \"" + key + "\"");
      return;
    }
    node->attributes.emplace_back(key, attrs[i + 1]);
  }
  Node* raw = node.get();
  if (state->open.empty())
    state->root = std::move(node);
  else
    state->open.back()->children.push_back(std::move(node));
  state->open.push_back(raw);
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* state = static_cast<ParseState*>(data);
  // After a failure the element being opened may not have been entered.
  if (!state->failed) state->open.pop_back();
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ParseState*>(data);
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      state->fail("text content is not part of a description");
      return;
    }
  }
}

// --- Compiling -------------------------------------------------------------------------

class Compiler {
public:
  Compiler() { intern(""); }

  // Bytes of the whole description, or a failure.
  bool compile(const Node& root, std::string& out, Failure& failure) {
    std::string tree;
    put32(tree, intern(""));  // root tag word: the root's tag is not stored
    if (!element(root, true, tree, failure)) return false;
    if (m_strings.size() > 65536) {
      failure = {root.line, "more than 65536 distinct strings"};
      return false;
    }
    // Pool: offsets by index, then the strings in ascending byte order.
    std::vector<uint32_t> order(m_strings.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [this](uint32_t a, uint32_t b) { return m_strings[a] < m_strings[b]; });
    std::vector<uint32_t> offsets(m_strings.size());
    std::string bytes;
    const uint32_t tableBytes = static_cast<uint32_t>(4 * m_strings.size());
    for (uint32_t index : order) {
      offsets[index] = tableBytes + static_cast<uint32_t>(bytes.size());
      bytes += m_strings[index];
      bytes.push_back('\0');
    }
    out.clear();
    put32(out, static_cast<uint32_t>(m_strings.size()));
    put32(out, tableBytes + static_cast<uint32_t>(bytes.size()));
    for (uint32_t offset : offsets) put32(out, offset);
    out += bytes;
    out += tree;
    return true;
  }

private:
  static void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  static void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }

  uint32_t intern(const std::string& s) {
    auto it = m_index.find(s);
    if (it != m_index.end()) return it->second;
    const uint32_t index = static_cast<uint32_t>(m_strings.size());
    m_strings.push_back(s);
    m_index.emplace(s, index);
    return index;
  }
  bool index16(const std::string& s, const Node& node, uint32_t& index, Failure& failure) {
    index = intern(s);
    if (index > 0xFFFF) {
      failure = {node.line, "more than 65536 distinct strings"};
      return false;
    }
    return true;
  }

  static std::string nameOf(const Node& node) {
    for (const auto& [key, value] : node.attributes)
      if (key == "name") return value;
    return {};
  }

  // A kind-0 element: the attributes (all of them for a root, all but "name" otherwise)
  // and the children.
  bool element(const Node& node, bool isRoot, std::string& out, Failure& failure) {
    out.push_back('\0');
    std::vector<const std::pair<std::string, std::string>*> stored;
    for (const auto& attribute : node.attributes)
      if (isRoot || attribute.first != "name") stored.push_back(&attribute);
    if (stored.size() > 0xFFFF || node.children.size() > 0xFFFF) {
      failure = {node.line, "more than 65535 attributes or children"};
      return false;
    }
    put16(out, static_cast<uint32_t>(stored.size()));
    for (const auto* attribute : stored) {
      uint32_t key = 0;
      uint32_t value = 0;
      if (!index16(attribute->first, node, key, failure)) return false;
      if (!index16(attribute->second, node, value, failure)) return false;
      put16(out, key);
      put16(out, value);
    }
    put16(out, static_cast<uint32_t>(node.children.size()));
    for (const auto& child : node.children) {
      uint32_t tag = 0;
      uint32_t name = 0;
      if (!index16(child->tag, *child, tag, failure)) return false;
      if (!index16(nameOf(*child), *child, name, failure)) return false;
      put16(out, tag);
      put16(out, name);
      if (child->tag == "template") {
        if (!dataElement(*child, out, failure)) return false;
      } else if (!element(*child, false, out, failure)) {
        return false;
      }
    }
    return true;
  }

  bool dataElement(const Node& holder, std::string& out, Failure& failure) {
    if (holder.children.size() != 1) {
      failure = {holder.line, "a template holds exactly one element"};
      return false;
    }
    for (const auto& attribute : holder.attributes) {
      if (attribute.first != "name") {
        failure = {holder.line, "a template has no attribute but \"name\""};
        return false;
      }
    }
    const Node& inner = *holder.children.front();
    uint32_t tag = 0;
    if (!index16(inner.tag, inner, tag, failure)) return false;
    std::string payload;
    put32(payload, tag);
    if (!element(inner, true, payload, failure)) return false;
    if (payload.size() > 0x7FFFFFFF) {
      failure = {holder.line, "template too large"};
      return false;
    }
    out.push_back('\1');
    put16(out, tag);
    put32(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    return true;
  }

  std::vector<std::string> m_strings;
  std::map<std::string, uint32_t> m_index;
};

int fail(const char* input, const Failure& failure) {
  std::fprintf(stderr, "%s:%lu: error: %s\n", input, failure.line, failure.text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xmlc INPUT.xml OUTPUT\n");
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: error: cannot open the file\n", input);
    return 1;
  }
  std::string xml;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    xml.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (xml.size() > kMaxInputBytes) {
      std::fprintf(stderr, "%s: error: the file is larger than %ju bytes\n", input, kMaxInputBytes);
      return 1;
    }
  }

  ParseState state;
  state.parser = XML_ParserCreate("UTF-8");
  if (!state.parser) {
    std::fprintf(stderr, "%s: error: out of memory\n", input);
    return 1;
  }
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, onStart, onEnd);
  XML_SetCharacterDataHandler(state.parser, onText);
  const XML_Status status =
      XML_Parse(state.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  if (status != XML_STATUS_OK && !state.failed) {
    state.failed = true;
    state.failure = {static_cast<unsigned long>(XML_GetCurrentLineNumber(state.parser)),
                     XML_ErrorString(XML_GetErrorCode(state.parser))};
  }
  XML_ParserFree(state.parser);
  if (state.failed) return fail(input, state.failure);
  Failure expandFailure{0, {}};
  if (!xmlc::expandFragments(*state.root, expandFailure)) return fail(input, expandFailure);

  Compiler compiler;
  std::string bytes;
  Failure failure{0, {}};
  if (!compiler.compile(*state.root, bytes, failure)) return fail(input, failure);

  // Written beside the target and renamed, so that a build never sees half a file.
  const std::string temporary = std::string(output) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "%s: error: cannot write the file\n", output);
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output) != 0) {
    std::fprintf(stderr, "%s: error: cannot write the file\n", output);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
