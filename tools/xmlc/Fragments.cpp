#include "Fragments.h"

#include <algorithm>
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
// Uses multiply: a few nested fragments could otherwise ask for more elements than fit,
// and a value handed down and doubled at each level for more text than fits.
constexpr std::size_t kMaxMadeElements = 1000000;
constexpr std::size_t kMaxMadeBytes = std::size_t(16) << 20;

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

// Splits a fragment's attribute value into literals and parameter references. Literals
// keep their "$$": every value is unescaped once, when the whole document is expanded.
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
      literal += "$$";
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
    if (!expandChildren(root, chain, 1, failure)) return false;
    return unescape(root, failure);
  }

private:
  static bool fail(Failure& failure, unsigned long line, const std::string& text) {
    failure = {line, text};
    return false;
  }
  static bool fail(Failure& failure, unsigned long line, const std::string& text,
                   const std::vector<Use>& chain) {
    // The innermost uses name the place; a chain hundreds of uses deep is cut short.
    constexpr std::size_t kShownUses = 8;
    std::string where;
    std::size_t shown = 0;
    for (auto it = chain.rbegin(); it != chain.rend() && shown < kShownUses; ++it, ++shown)
      where += std::string(where.empty() ? " (" : ", ") + "in fragment \"" + it->name +
               "\" used at line " + std::to_string(it->line);
    if (chain.size() > shown) where += ", and " + std::to_string(chain.size() - shown) + " more";
    if (!where.empty()) where += ")";
    return fail(failure, line, text + where);
  }

  // Moves every definition out of the tree into the table.
  bool collect(Node& parent, Failure& failure) {
    std::vector<std::unique_ptr<Node>> kept;
    kept.reserve(parent.children.size());
    for (auto& owned : parent.children) {
      Node& child = *owned;
      if (child.tag != kFragment) {
        if (!collect(child, failure)) return false;
        kept.push_back(std::move(owned));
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
      fragment.definition = std::move(owned);
      m_fragments.emplace(name, std::move(fragment));
    }
    parent.children = std::move(kept);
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

  // Expands the uses among parent's children, which stand at depth in the finished tree.
  // An element already expanded (children given to a use, now in its fragment's slot) is
  // only checked against the depth bound by its height.
  bool expandChildren(Node& parent, std::vector<Use>& chain, unsigned long depth,
                      Failure& failure) {
    std::vector<std::unique_ptr<Node>> expanded;
    expanded.reserve(parent.children.size());
    unsigned long height = 0;
    for (auto& child : parent.children) {
      if (child->tag == kUse) {
        const std::size_t first = expanded.size();
        if (!expandUse(*child, chain, depth, expanded, failure)) return false;
        for (std::size_t i = first; i < expanded.size(); ++i)
          height = std::max(height, expanded[i]->height);
        continue;
      }
      if (child->tag == kSlot) return fail(failure, child->line, "a slot stands only in a fragment", chain);
      if (!child->expanded) {
        if (depth > kMaxDepth) return tooDeep(failure, child->line, chain);
        if (!expandChildren(*child, chain, depth + 1, failure)) return false;
      }
      if (depth + child->height - 1 > kMaxDepth) return tooDeep(failure, child->line, chain);
      height = std::max(height, child->height);
      expanded.push_back(std::move(child));
    }
    parent.children = std::move(expanded);
    parent.height = height + 1;
    parent.expanded = true;
    return true;
  }

  static bool tooDeep(Failure& failure, unsigned long line, const std::vector<Use>& chain) {
    return fail(failure, line,
                "elements nest deeper than " + std::to_string(kMaxDepth) + " levels", chain);
  }

  bool expandUse(Node& use, std::vector<Use>& chain, unsigned long depth,
                 std::vector<std::unique_ptr<Node>>& out, Failure& failure) {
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
    if (chain.size() >= kMaxDepth)
      return fail(failure, use.line,
                  "fragment uses nest deeper than " + std::to_string(kMaxDepth) + " levels", chain);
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
    if (!expandChildren(use, chain, depth, failure)) return false;
    Node made;
    for (const auto& element : fragment.definition->children)
      if (!instantiate(*element, arguments, use.children, made.children, failure)) return false;
    chain.push_back({name, use.line});
    const bool ok = expandChildren(made, chain, depth, failure);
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
    if (!spend(source.tag.size(), source.line, failure)) return false;
    auto node = std::make_unique<Node>();
    node->tag = source.tag;
    node->line = source.line;
    std::vector<Segment> segments;
    std::string error;
    for (const auto& [key, value] : source.attributes) {
      if (!parseValue(value, segments, error)) return fail(failure, source.line, error);
      // The value's pieces: a literal, the use's value, the default, or nothing for an
      // optional value left out (required ones were checked).
      std::vector<const std::string*> pieces;
      bool keep = true;
      std::size_t bytes = key.size();
      for (const Segment& segment : segments) {
        const std::string* piece = &segment.text;
        if (segment.isRef) {
          auto argument = arguments.find(segment.text);
          if (argument != arguments.end())
            piece = &argument->second;
          else if (segment.kind == RefKind::fallback)
            piece = &segment.fallback;
          else
            keep = false;
        }
        if (!keep) break;
        pieces.push_back(piece);
        bytes += piece->size();
      }
      if (!keep) continue;
      // Counted before the text is made, so no value grows past the bound in memory.
      if (!spend(bytes, source.line, failure)) return false;
      std::string text;
      text.reserve(bytes - key.size());
      for (const std::string* piece : pieces) text += *piece;
      node->attributes.emplace_back(key, std::move(text));
    }
    for (const auto& child : source.children)
      if (!instantiate(*child, arguments, given, node->children, failure)) return false;
    out.push_back(std::move(node));
    return true;
  }

  bool spend(std::size_t bytes, unsigned long line, Failure& failure) {
    if (bytes > kMaxMadeBytes - m_madeBytes)
      return fail(failure, line,
                  "fragments expand to more than " + std::to_string(kMaxMadeBytes) +
                      " bytes of names and values");
    m_madeBytes += bytes;
    return true;
  }

  // The finished tree's values: "$$" becomes "$"; a "$" that starts no "$$" is an error
  // here as in a fragment, so a value means the same wherever it is written.
  static bool unescape(Node& node, Failure& failure) {
    for (auto& [key, value] : node.attributes) {
      const std::size_t first = value.find('$');
      if (first == std::string::npos) continue;
      std::string text = value.substr(0, first);
      for (std::size_t i = first; i < value.size(); ++i) {
        if (value[i] != '$') {
          text.push_back(value[i]);
          continue;
        }
        if (i + 1 < value.size() && value[i + 1] == '$') {
          text.push_back('$');
          ++i;
          continue;
        }
        return fail(failure, node.line,
                    "attribute \"" + key + "\": " +
                        (i + 1 < value.size() && value[i + 1] == '{'
                             ? std::string("\"${name}\" stands only in a fragment")
                             : std::string("a \"$\" is written \"$$\"")));
      }
      value = std::move(text);
    }
    for (auto& child : node.children)
      if (!unescape(*child, failure)) return false;
    return true;
  }

  std::map<std::string, Fragment> m_fragments;
  std::size_t m_made = 0;
  std::size_t m_madeBytes = 0;
};

}  // namespace

bool expandFragments(Node& root, Failure& failure) {
  Expander expander;
  return expander.run(root, failure);
}

}  // namespace xmlc
