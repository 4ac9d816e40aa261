// The artwork tools refuse bad input clearly: a message naming the file and line, a
// non-zero status and no output file.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "CResourceReader.h"
#include "ScratchFolder.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string errors;
};

// Runs a command line with stderr captured.
ToolRun run(const std::string& command, const fs::path& errors) {
  zun::test::CCommandRun ran;
  EXPECT_TRUE(zun::test::runCommand(command + " 2>" + errors.string(), ran));
  const int raw = ran.status;
  std::ifstream in(errors);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
}

class ArtworkTools : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.made());
    dir = scratch.path();
    fs::create_directories(dir / "out");
  }

  ToolRun fontgen(const std::string& list) {
    const fs::path path = dir / "fonts.txt";
    std::ofstream(path) << list;
    return run("ASAN_OPTIONS=detect_leaks=0 " + std::string(ZUN_FONTGEN_PATH) + " " +
                   path.string() + " " + (dir / "out").string(),
               dir / "errors.txt");
  }
  bool outputEmpty() const { return fs::is_empty(dir / "out"); }

  zun::test::CScratchFolder scratch{"zun-artwork-"};
  fs::path dir;
};

TEST_F(ArtworkTools, FontgenRefusesBadListsWithFileAndLine) {
  const std::string head = "# fonts\ncodepoints 32-126 164\nrequired 63 164\n";
  const struct {
    std::string list;
    int line;
    const char* message;
  } kCases[] = {
      {head + "base DejaVuSans.ttf\n", 4, "expected: <name> <face file> <pixel size>"},
      {head + "base DejaVuSans.ttf 0\n", 4, "is not a pixel size"},
      {head + "base DejaVuSans.ttf 22\nbase DejaVuSans.ttf 20\n", 5, "listed twice"},
      {head + "ok DejaVuSans.ttf 22\nbase NoSuchFace.ttf 22\n", 5,
       "cannot load the face file"},
      {"codepoints 32-126 164 19968\nrequired 63 19968\nbase DejaVuSans.ttf 22\n", 2,
       "has no glyph for code point 19968"},
      {"codepoints 32-126 19968\nbase DejaVuSans.ttf 22\n", 2,
       "has no glyph for code point 19968"},
      {"codepoints 32-126\nrequired 63 164\nbase DejaVuSans.ttf 22\n", 2,
       "required code point 164 is not in codepoints"},
      {"codepoints 32-x\nbase DejaVuSans.ttf 22\n", 1, "is not a code point or range"},
      {"base DejaVuSans.ttf 22\n", 1, "no codepoints line"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.list);
    const ToolRun r = fontgen(c.list);
    EXPECT_NE(r.status, 0);
    const std::string where = (dir / "fonts.txt").string() + ":" + std::to_string(c.line) + ":";
    EXPECT_EQ(r.errors.rfind(where, 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_TRUE(outputEmpty());
  }
}

TEST_F(ArtworkTools, FontgenWritesEveryListedFont) {
  const ToolRun r = fontgen("codepoints 32-126 164\nrequired 63\na DejaVuSans.ttf 20\nb DejaVuSans-Bold.ttf 16\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(fs::exists(dir / "out" / "a.fnt"));
  EXPECT_TRUE(fs::exists(dir / "out" / "b.fnt"));
  EXPECT_FALSE(fs::exists(dir / "out" / "a.fnt.tmp"));
}

TEST_F(ArtworkTools, ArtgenWithoutItsFaceWritesNothing) {
  const ToolRun r = run("ASAN_OPTIONS=detect_leaks=0 " + std::string(ZUN_ARTGEN_PATH) +
                        " --font-dir " + (dir / "none").string() + " " + (dir / "out").string(),
                    dir / "errors.txt");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.errors.find("DejaVuSans-Bold.ttf: error: cannot load the face file"),
            std::string::npos)
      << r.errors;
  EXPECT_TRUE(outputEmpty());
}

// A second run of both tools writes the very bytes the build embedded: no time stamps,
// nothing that depends on the run.
TEST_F(ArtworkTools, SecondRunWritesTheEmbeddedBytes) {
  const std::string env = "ASAN_OPTIONS=detect_leaks=0 ";
  const ToolRun fonts = run(env + ZUN_FONTGEN_PATH + " " + ZUN_RESOURCES_DIR + "/Gfx/fonts.txt " +
                                (dir / "out").string(),
                            dir / "errors.txt");
  ASSERT_EQ(fonts.status, 0) << fonts.errors;
  const ToolRun sets = run(env + ZUN_ARTGEN_PATH + " " + (dir / "out").string(), dir / "errors.txt");
  ASSERT_EQ(sets.status, 0) << sets.errors;
  int compared = 0;
  for (const zun::CEmbeddedResource* r = g_zunEmbeddedResources; r->data; ++r) {
    const std::string name = r->name;
    const size_t slash = name.rfind('/');
    if (name.rfind("../../../Gfx/", 0) != 0) continue;
    std::ifstream in(dir / "out" / name.substr(slash + 1), std::ios::binary);
    const std::vector<char> written((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    uint32_t size = 0;
    std::memcpy(&size, r->data, 4);
    EXPECT_TRUE(written.size() == size && std::memcmp(written.data(), r->data + 4, size) == 0)
        << name;
    ++compared;
  }
  EXPECT_EQ(compared, 36);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 36);
}

}  // namespace
