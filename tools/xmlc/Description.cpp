#include "Description.h"

#include "Fragments.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xmlc {
namespace {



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

}  // namespace

bool compileDescription(const std::string& xml, std::string& out, Failure& failure) {
  if (xml.size() > static_cast<std::size_t>(INT_MAX)) {
    failure = {0, "the document is too large"};
    return false;
  }
  ParseState state;
  state.parser = XML_ParserCreate("UTF-8");
  if (!state.parser) {
    failure = {0, "out of memory"};
    return false;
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
  if (state.failed) {
    failure = state.failure;
    return false;
  }
  if (!state.root) {
    failure = {0, "no element"};
    return false;
  }
  if (!expandFragments(*state.root, failure)) return false;
  Compiler compiler;
  return compiler.compile(*state.root, out, failure);
}

}  // namespace xmlc
