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

#include "Description.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using xmlc::Failure;

// Descriptions are tens of kilobytes; the bound keeps a stray file from being read whole.
constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t(64) << 20;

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

  std::string bytes;
  Failure failure{0, {}};
  if (!xmlc::compileDescription(xml, bytes, failure)) return fail(input, failure);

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
