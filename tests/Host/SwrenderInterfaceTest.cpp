// The shipped component's dynamic interface, read from its symbol table: its two entry
// points and the platform stand-in's class lookup and main run loop, and nothing else (no
// function or data of the framework a host could call or set); the tests' build adds only
// its harness functions. The built program still renders and pictures the editor through
// the shipped component, by either entry point.

#include <gtest/gtest.h>
#include <elf.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/SwrenderFiles.h"

namespace {

struct SExport {
  std::string name;
  unsigned char type = 0;  // STT_FUNC, STT_OBJECT, ...
};

// The defined symbols of the shared library's dynamic table that another module can bind
// to (global, weak or unique), read from its ELF sections; false when the file is no
// 64-bit ELF with a dynamic table.
bool readExports(const std::string& path, std::vector<SExport>& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(in ? size_t(in.tellg()) : 0, '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), std::streamsize(bytes.size()))) return false;
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
      bytes[EI_CLASS] != ELFCLASS64)
    return false;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  auto section = [&](size_t i, Elf64_Shdr& s) {
    const size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
    if (header.e_shentsize != sizeof(Elf64_Shdr) || at + sizeof s > bytes.size()) return false;
    std::memcpy(&s, bytes.data() + at, sizeof s);
    return s.sh_offset + s.sh_size <= bytes.size();
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr table, names;
    if (!section(i, table) || table.sh_type != SHT_DYNSYM) continue;
    if (!section(table.sh_link, names) || table.sh_entsize != sizeof(Elf64_Sym)) return false;
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + table.sh_offset + at, sizeof sym);
      const unsigned binding = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || binding == STB_LOCAL || sym.st_name >= names.sh_size)
        continue;
      const char* name = bytes.data() + names.sh_offset + sym.st_name;
      out.push_back({std::string(name, strnlen(name, names.sh_size - sym.st_name)),
                     static_cast<unsigned char>(ELF64_ST_TYPE(sym.st_info))});
    }
    return true;
  }
  return false;
}

// The AudioUnit entry points and what a host's editor window reaches in the module that owns
// the view classes (the runtime's lookup and the main run loop, the system's own on the real
// platform).
const std::set<std::string> kInterface = {
    "CAudioWrapperAUFactory", "CAudioWrapperAUEntry", "objc_lookUpClass",
    "class_conformsToProtocol", "class_createInstance", "CFRunLoopGetMain",
    "CFRunLoopRunInMode", "CFRunLoopStandInHandClock"};

// The exports of the library beyond the interface (those allowed beside it aside), with
// their types: every one a failure.
std::string beyondInterface(const char* path, bool harness, size_t& functions) {
  std::vector<SExport> exports;
  if (!readExports(path, exports)) return std::string("no dynamic symbol table read from ") + path;
  std::string beyond;
  functions = 0;
  for (const SExport& e : exports) {
    if (kInterface.count(e.name)) {
      if (e.type == STT_FUNC) ++functions;
      continue;
    }
    // The tests' build adds its harness functions (C names beginning "zun").
    if (harness && e.type == STT_FUNC && e.name.compare(0, 3, "zun") == 0) continue;
    beyond += "\n  " + e.name + (e.type == STT_OBJECT ? " (data)" : "");
  }
  return beyond;
}

TEST(SwrenderShipped, TheComponentExportsItsEntryPointsAlone) {
  size_t functions = 0;
  const std::string beyond = beyondInterface(ZUN_SHIPPED_COMPONENT_PATH, false, functions);
  EXPECT_TRUE(beyond.empty()) << ZUN_SHIPPED_COMPONENT_PATH << " exports more:" << beyond;
  EXPECT_EQ(functions, kInterface.size()) << "an entry point is missing or no function";
  // The tests' build: the same, and its harness functions.
  const std::string seams = beyondInterface(ZUN_PRODUCT_COMPONENT_PATH, true, functions);
  EXPECT_TRUE(seams.empty()) << ZUN_PRODUCT_COMPONENT_PATH << " exports more:" << seams;
  EXPECT_EQ(functions, kInterface.size());
}

// The built program on the shipped component: a render by each entry point, and the
// editor's picture (found through the class lookup, shown on the main run loop).
TEST(SwrenderShipped, TheProgramRendersAndPicturesThroughTheInterface) {
  zun::test::CScratchFolder dir{"swrshipped"};
  ASSERT_TRUE(dir.made());
  swrtest::Audio input;
  input.rate = 48000;
  input.channels = 2;
  for (int i = 0; i < 4800; ++i) {
    const float s = (i / 480) % 2 ? 0.25f : -0.25f;
    input.samples.push_back(s);
    input.samples.push_back(-s);
  }
  ASSERT_TRUE(swrtest::writeAudio(dir.file("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  const std::vector<std::vector<std::string>> runs = {
      {"--quiet", "--component", ZUN_SHIPPED_COMPONENT_PATH, dir.file("in.wav"), dir.file("factory.wav")},
      {"--quiet", "--entry", "--component", ZUN_SHIPPED_COMPONENT_PATH, dir.file("in.wav"),
       dir.file("entry.wav")},
      {"--quiet", "--component", ZUN_SHIPPED_COMPONENT_PATH, "--editor-png", dir.file("editor.png")}};
  for (const auto& args : runs) {
    swrtest::Child child = swrtest::startSwrender(args);
    ASSERT_GE(child.pid, 0);
    const int status = swrtest::waitWithin(child.pid, 120);
    const std::string err = swrtest::readToEnd(child.errPipe);
    ASSERT_NE(status, -1) << "the run did not end within two minutes: " << args.back();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status << " for " << args.back() << ": " << err;
  }
  for (const char* name : {"factory.wav", "entry.wav"}) {
    swrtest::Audio back;
    ASSERT_TRUE(swrtest::readAudio(dir.file(name), back)) << name;
    EXPECT_EQ(back.frames(), input.frames()) << name;
    EXPECT_EQ(back.channels, input.channels) << name;
  }
  EXPECT_EQ(swrtest::readBytes(dir.file("editor.png")).compare(0, 4, "\x89PNG"), 0)
      << "no picture of the editor";
}

}  // namespace
