#include "Fragments.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace xmlc {
namespace {

const std::string kFragment = "xmlc:fragment";
const std::string kUse = "xmlc:use";
const std::string kSlot = "xmlc:slot";
// A use names its fragment with this attribute, so no parameter may take the name.
const std::string kFragmentAttr = "fragment";
// Uses multiply: a few nested fragments could otherwise ask for more elements than fit.
constexpr std::size_t kMaxMadeElements = 1000000;

enum class RefKind { required, fallback, optional };

struct Segment {
  bool isRef = false;
  std::string text;  // the literal, or the parameter's name
  RefKind kind = RefKind::required;
  std::string fallback;
};

bool validName(const std::string& name) {
  if (name.empty() || name == kFragmentAttr) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Splits a fragment's attribute value into literals and parameter references.
bool parseValue(const std::string& value, std::vector<Segment>& segments, std::string& error) {
  segments.clear();
  std::string literal;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '$') {
      literal.push_back(value[i++]);
      continue;
    }
    if (i + 1 < value.size() && value[i + 1] == '$') {
      literal.push_back('$');
      i += 2;
      continue;
    }
    if (i + 1 >= value.size() || value[i + 1] != '{') {
      error = "a \"$\" in a fragment starts \"${name}\" or \"$$\"";
      return false;
    }
    const std::size_t close = value.find('}', i + 2);
    if (close == std::string::npos) {
      error = "\"${\" without its \"}\"";
      return false;
    }
    const std::string body = value.substr(i + 2, close - i - 2);
    Segment ref;
    ref.isRef = true;
    const std::size_t equals = body.find('=');
    if (equals != std::string::npos) {
      ref.kind = RefKind::fallback;
      ref.text = body.substr(0, equals);
      ref.fallback = body.substr(equals + 1);
    } else if (!body.empty() && body.back() == '?') {
      ref.kind = RefKind::optional;
      ref.text = body.substr(0, body.size() - 1);
      if (i != 0 || close + 1 != value.size()) {
        error = "\"${" + body + "}\" stands only for a whole value";
        return false;
      }
    } else {
      ref.text = body;
    }
    if (!validName(ref.text)) {
      error = "\"" + ref.text + "\" is not a parameter name (letters, digits, \"-\", \"_\"; not \"" +
              kFragmentAttr + "\")";
      return false;
    }
    if (!literal.empty()) segments.push_back({false, std::move(literal), RefKind::required, {}});
    literal.clear();
    segments.push_back(std::move(ref));
    i = close + 1;
  }
  if (!literal.empty()) segments.push_back({false, std::move(literal), RefKind::required, {}});
  return true;
}

struct Fragment {
  std::unique_ptr<Node> definition;
  std::set<std::string> parameters;
  std::set<std::string> required;
  bool hasSlot = false;
};

using Arguments = std::map<std::string, std::string>;

struct Use {
  std::string name;
  unsigned long line;
};

class Expander {
public:
  bool run(Node& root, Failure& failure) {
    if (root.tag == kFragment || root.tag == kUse || root.tag == kSlot)
      return fail(failure, root.line, "the root element cannot be \"" + root.tag + "\"");
    if (!collect(root, failure)) return false;
    std::vector<Use> chain;
    return expandChildren(root, chain, failure);
  }

private:
  static bool fail(Failure& failure, unsigned long line, const std::string& text) {
    failure = {line, text};
    return false;
  }
  static bool fail(Failure& failure, unsigned long line, const std::string& text,
                   const std::vector<Use>& chain) {
    std::string where;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      where += std::string(where.empty() ? " (" : ", ") + "in fragment \"" + it->name +
               "\" used at line " + std::to_string(it->line);
    if (!where.empty()) where += ")";
    return fail(failure, line, text + where);
  }

  // Moves every definition out of the tree into the table.
  bool collect(Node& parent, Failure& failure) {
    auto& children = parent.children;
    for (std::size_t i = 0; i < children.size();) {
      Node& child = *children[i];
      if (child.tag != kFragment) {
        if (!collect(child, failure)) return false;
        ++i;
        continue;
      }
      std::string name;
      for (const auto& [key, value] : child.attributes) {
        if (key != "name") return fail(failure, child.line, "a fragment has no attribute but \"name\"");
        name = value;
      }
      if (name.empty()) return fail(failure, child.line, "a fragment needs a \"name\"");
      auto found = m_fragments.find(name);
      if (found != m_fragments.end())
        return fail(failure, child.line,
                    "fragment \"" + name + "\" is defined twice (first at line " +
                        std::to_string(found->second.definition->line) + ")");
      if (child.children.empty())
        return fail(failure, child.line, "fragment \"" + name + "\" holds no element");
      Fragment fragment;
      int slots = 0;
      for (const auto& element : child.children)
        if (!examine(*element, fragment, slots, failure)) return false;
      if (slots > 1)
        return fail(failure, child.line, "fragment \"" + name + "\" has more than one slot");
      fragment.hasSlot = slots == 1;
      fragment.definition = std::move(children[i]);
      m_fragments.emplace(name, std::move(fragment));
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }

  // Checks a definition's element and gathers the parameters its values name.
  bool examine(const Node& node, Fragment& fragment, int& slots, Failure& failure) {
    if (node.tag == kFragment)
      return fail(failure, node.line, "a fragment cannot be defined inside another fragment");
    if (node.tag == kSlot) {
      if (!node.attributes.empty() || !node.children.empty())
        return fail(failure, node.line, "a slot has no attributes and no children");
      ++slots;
      return true;
    }
    std::vector<Segment> segments;
    std::string error;
    for (const auto& attribute : node.attributes) {
      if (!parseValue(attribute.second, segments, error))
        return fail(failure, node.line, "attribute \"" + attribute.first + "\": " + error);
      for (const Segment& segment : segments) {
        if (!segment.isRef) continue;
        fragment.parameters.insert(segment.text);
        if (segment.kind == RefKind::required) fragment.required.insert(segment.text);
      }
    }
    for (const auto& child : node.children)
      if (!examine(*child, fragment, slots, failure)) return false;
    return true;
  }

  bool expandChildren(Node& parent, std::vector<Use>& chain, Failure& failure) {
    std::vector<std::unique_ptr<Node>> expanded;
    expanded.reserve(parent.children.size());
    for (auto& child : parent.children) {
      if (child->tag == kUse) {
        if (!expandUse(*child, chain, expanded, failure)) return false;
      } else if (child->tag == kSlot) {
        return fail(failure, child->line, "a slot stands only in a fragment", chain);
      } else {
        if (!expandChildren(*child, chain, failure)) return false;
        expanded.push_back(std::move(child));
      }
    }
    parent.children = std::move(expanded);
    return true;
  }

  bool expandUse(Node& use, std::vector<Use>& chain, std::vector<std::unique_ptr<Node>>& out,
                 Failure& failure) {
    std::string name;
    Arguments arguments;
    for (const auto& [key, value] : use.attributes) {
      if (key == kFragmentAttr)
        name = value;
      else
        arguments.emplace(key, value);
    }
    if (name.empty())
      return fail(failure, use.line, "a use names its fragment in \"" + kFragmentAttr + "\"", chain);
    auto found = m_fragments.find(name);
    if (found == m_fragments.end())
      return fail(failure, use.line, "unknown fragment \"" + name + "\"", chain);
    for (const Use& active : chain) {
      if (active.name != name) continue;
      std::string path;
      for (const Use& link : chain) path += link.name + " -> ";
      return fail(failure, use.line,
                  "fragment \"" + name + "\" uses itself (" + path + name + ")", chain);
    }
    const Fragment& fragment = found->second;
    for (const auto& argument : arguments)
      if (!fragment.parameters.count(argument.first))
        return fail(failure, use.line,
                    "fragment \"" + name + "\" has no parameter \"" + argument.first + "\"", chain);
    for (const std::string& parameter : fragment.required)
      if (!arguments.count(parameter))
        return fail(failure, use.line,
                    "fragment \"" + name + "\" needs the parameter \"" + parameter + "\"", chain);
    if (!use.children.empty() && !fragment.hasSlot)
      return fail(failure, use.line, "fragment \"" + name + "\" has no slot for children", chain);

    // The children given here belong to the place of the use, so they are expanded there.
    if (!expandChildren(use, chain, failure)) return false;
    Node made;
    for (const auto& element : fragment.definition->children)
      if (!instantiate(*element, arguments, use.children, made.children, failure)) return false;
    chain.push_back({name, use.line});
    const bool ok = expandChildren(made, chain, failure);
    chain.pop_back();
    if (!ok) return false;
    for (auto& element : made.children) out.push_back(std::move(element));
    return true;
  }

  // A copy of a definition's element with the use's values in place.
  bool instantiate(const Node& source, const Arguments& arguments,
                   std::vector<std::unique_ptr<Node>>& given,
                   std::vector<std::unique_ptr<Node>>& out, Failure& failure) {
    if (source.tag == kSlot) {
      for (auto& child : given) out.push_back(std::move(child));
      given.clear();
      return true;
    }
    if (++m_made > kMaxMadeElements)
      return fail(failure, source.line,
                  "fragments expand to more than " + std::to_string(kMaxMadeElements) + " elements");
    auto node = std::make_unique<Node>();
    node->tag = source.tag;
    node->line = source.line;
    std::vector<Segment> segments;
    std::string error;
    for (const auto& [key, value] : source.attributes) {
      if (!parseValue(value, segments, error)) return fail(failure, source.line, error);
      std::string text;
      bool keep = true;
      for (const Segment& segment : segments) {
        if (!segment.isRef) {
          text += segment.text;
          continue;
        }
        auto argument = arguments.find(segment.text);
        if (argument != arguments.end())
          text += argument->second;
        else if (segment.kind == RefKind::fallback)
          text += segment.fallback;
        else
          keep = false;  // an optional value left out (required ones were checked)
      }
      if (keep) node->attributes.emplace_back(key, std::move(text));
    }
    for (const auto& child : source.children)
      if (!instantiate(*child, arguments, given, node->children, failure)) return false;
    out.push_back(std::move(node));
    return true;
  }

  std::map<std::string, Fragment> m_fragments;
  std::size_t m_made = 0;
};

}  // namespace

bool expandFragments(Node& root, Failure& failure) {
  Expander expander;
  return expander.run(root, failure);
}

}  // namespace xmlc
