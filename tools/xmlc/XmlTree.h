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
};

struct Failure {
  unsigned long line;
  std::string text;
};

}  // namespace xmlc
