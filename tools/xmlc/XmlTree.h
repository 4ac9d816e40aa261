// The parsed document xmlc works on: elements with their attributes in document order and
// the line each one starts on, so that every error can name its line.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xmlc {

struct Node {
  std::string tag;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<Node>> children;
  unsigned long line = 0;
  // Set by the fragment expansion once the element's subtree holds no fragment use:
  // the levels it spans (1 without children), so a subtree moved deeper is checked
  // without walking it again.
  bool expanded = false;
  unsigned long height = 0;
};

// Deepest element nesting of a description (the root at depth 0), as deep as the framework
// loads a compiled description; fragment uses nest no deeper either.
constexpr unsigned long kMaxDepth = 256;

struct Failure {
  unsigned long line;
  std::string text;
};

}  // namespace xmlc
