// What the offline host makes of a command line typed with the habits of other audio
// tools: an empty name or value (a script's unset variable), or a preset or mode of blanks
// alone, refused by the built program with the option named, status 2 and nothing written;
// "--option=value"; the processing mode by the number its list gives it; a "wrote" line
// for every file written; --help and the parameter list within 80 columns.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "CRenderJob.h"
#include "support/SwrenderProduct.h"

namespace {

using swrtest::Audio;
using swrtest::SwrenderProduct;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SwrenderEmptyValues, AreRefusedNamingTheOption) {
  zun::test::CScratchFolder dir{"swrender"};
  const std::string d = dir.slashed(), in = d + "in.wav", out = d + "out.wav";
  Audio input;
  input.rate = 8000;
  input.channels = 2;
  input.samples.assign(2 * 800, 0.25f);
  ASSERT_TRUE(swrtest::writeAudio(in, input, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"", out}, "the INPUT file name is empty"},
      {{in, ""}, "the OUTPUT file name is empty"},
      {{"--preset", "", in, out}, "--preset needs a value, got an empty one"},
      {{"--mode", "", in, out}, "--mode needs a value, got an empty one"},
      {{"--preset", " ", in, out}, "--preset needs a name or a number, got ' '"},
      {{"--mode", " \t ", in, out}, "--mode needs a name or a number, got ' \t '"},
      {{"--load-state", "", in, out}, "--load-state needs a file name, got an empty one"},
      {{"--save-state", "", in, out}, "--save-state needs a file name, got an empty one"},
      {{"--save-state", ""}, "--save-state needs a file name, got an empty one"},
      {{"--editor-png", "", in, out}, "--editor-png needs a file name, got an empty one"},
      {{"--editor-png", d + "e.png", "--editor-scale", "", in, out},
       "--editor-scale needs a value, got an empty one"},
      {{"--block", "", in, out}, "--block needs a value, got an empty one"},
      {{"--phase", "", in, out}, "--phase needs a value, got an empty one"},
      {{"--sample-format", "", in, out}, "--sample-format needs a value, got an empty one"},
      {{"--param", "", in, out}, "--param needs a value, got an empty one"},
      {{"--param", "Gain=", in, out}, "--param takes NAME=VALUE, got no value for 'Gain'"},
      {{"--param-id", "0= ", in, out}, "--param-id takes NAME=VALUE, got no value for '0'"},
      {{"--norm", "Gain=", in, out}, "--norm takes NAME=VALUE, got no value for 'Gain'"},
      {{"--preset=", in, out}, "--preset needs a value, got an empty one"},
      {{"--save-state=", in, out}, "--save-state needs a file name, got an empty one"},
  };
  for (const Case& k : cases) {
    std::string joined;
    for (auto& a : k.args) joined += "'" + a.substr(a.find_last_of('/') + 1) + "' ";
    SCOPED_TRACE(joined);
    std::vector<std::string> args{"--component", ZUN_TEST_COMPONENT_PATH};
    args.insert(args.end(), k.args.begin(), k.args.end());
    swrtest::Child child = swrtest::startSwrender(args);
    ASSERT_GT(child.pid, 0);
    std::string err;
    const int status = swrtest::finish(child, err);
    // Status 2, as for every value that cannot be used.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << err;
    EXPECT_EQ(err, "swrender: " + std::string(k.message) + " (see swrender --help)\n");
    EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{"in.wav"});
  }
}

// "--option=value" is "--option value" for every option that takes a value; an option that
// takes none refuses one.
TEST(SwrenderOptions, TakeTheirValueAfterAnEqualsSign) {
  struct Case {
    std::vector<const char*> args;
    const char* refusal;  // null: taken
  };
  const Case cases[] = {
      {{"--param=1SgWind=9", "--param-id=5=-3 dB", "--norm=Gain=0.5", "i.wav", "o.wav"}, nullptr},
      {{"--block=64", "--preset=Drum Punch", "--mode=2", "--sample-format=32", "i.wav", "o.wav"},
       nullptr},
      {{"--component=lib.so", "--load-state=a.state", "--save-state=b.state", "--phase=lin",
        "--editor-png=e.png", "--editor-scale=2", "i.wav", "o.wav"},
       nullptr},
      {{"--quiet=yes", "i.wav", "o.wav"}, "--quiet takes no value, got '--quiet=yes'"},
      {{"--compensate=1", "i.wav", "o.wav"}, "--compensate takes no value"},
      {{"--frobnicate=1", "i.wav", "o.wav"}, "unknown option --frobnicate=1"},
      {{"--block=0", "i.wav", "o.wav"}, "block size must be 1 to 65536, got '0'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0]);
    std::vector<const char*> argv{"swrender"};
    argv.insert(argv.end(), k.args.begin(), k.args.end());
    zun::SRenderOptions o;
    bool help = false;
    std::string message;
    const bool ok = zun::parseRenderOptions(int(argv.size()), argv.data(), o, help, message);
    EXPECT_EQ(ok, k.refusal == nullptr) << message;
    if (k.refusal) {
      EXPECT_NE(message.find(k.refusal), std::string::npos) << message;
      continue;
    }
    EXPECT_EQ(o.input, "i.wav");
    EXPECT_EQ(o.output, "o.wav");
  }
  // What the forms with '=' set, read back.
  const char* const argv[] = {"swrender",          "--param=1SgWind=9", "--block=64",
                              "--preset=Drum Punch", "--mode=2",        "--sample-format=32",
                              "--save-state=b=c.state", "--editor-png=e.png",
                              "--editor-scale=2"};
  zun::SRenderOptions o;
  bool help = false;
  std::string message;
  ASSERT_TRUE(zun::parseRenderOptions(int(std::size(argv)), argv, o, help, message)) << message;
  ASSERT_EQ(o.params.size(), 1u);
  EXPECT_EQ(o.params[0].key, "1SgWind");
  EXPECT_EQ(o.params[0].value, "9");
  EXPECT_EQ(o.blockSize, 64u);
  EXPECT_EQ(o.preset, "Drum Punch");
  EXPECT_EQ(o.mode, "2");
  EXPECT_EQ(o.sampleFormat, zun::ESampleFormat::int32);
  EXPECT_EQ(o.saveState, "b=c.state");
  EXPECT_EQ(o.editorPng, "e.png");
  EXPECT_EQ(o.editorScale, 2);
}

// Every file a run writes is named on a "wrote" line (none with --quiet): the output, the
// saved state, alone or with the output.
TEST(SwrenderWrote, ALineForEveryFileWritten) {
  zun::test::CScratchFolder dir{"swrender"};
  const std::string d = dir.slashed();
  Audio input;
  input.rate = 8000;
  input.channels = 1;
  input.samples.assign(800, 0.25f);
  ASSERT_TRUE(swrtest::writeAudio(d + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> wrote;
  };
  const Case cases[] = {
      {{"--save-state", d + "a.state"}, {d + "a.state"}},
      {{d + "in.wav", d + "o.wav"}, {d + "o.wav"}},
      {{"--save-state", d + "b.state", d + "in.wav", d + "p.wav"}, {d + "p.wav", d + "b.state"}},
      {{"--quiet", "--save-state", d + "c.state", d + "in.wav", d + "q.wav"}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0] + " " + k.args[1]);
    const swrtest::RunResult r = swrtest::runInProcess(ZUN_TEST_COMPONENT_PATH, k.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> wrote;
    for (const std::string& line : linesOf(r.out)) {
      if (line.rfind("wrote ", 0) == 0) wrote.push_back(line.substr(6));
    }
    EXPECT_EQ(wrote, k.wrote) << r.out;
  }
}

// What a terminal of 80 columns shows whole: every line of --help, and of the parameter
// list of the product and of the test component, names below their rows included.
TEST(SwrenderText, HelpAndTheParameterListFitIn80Columns) {
  struct Source {
    const char* name;
    std::string text;
  };
  std::vector<Source> sources{{"--help", zun::renderUsage()}};
  for (const char* component : {ZUN_PRODUCT_COMPONENT_PATH, ZUN_TEST_COMPONENT_PATH}) {
    const swrtest::RunResult r = swrtest::runInProcess(component, {"--list-params"});
    ASSERT_EQ(r.status, 0) << r.err;
    sources.push_back({component, r.out});
  }
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    const std::vector<std::string> lines = linesOf(s.text);
    EXPECT_GT(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  }
}

// The processing mode is taken by the number its list gives it, as by its name.
TEST_F(SwrenderProduct, TheModeIsTakenByItsNumber) {
  struct Case {
    const char* number;
    const char* name;
  };
  for (const Case& k : {Case{"0", "Default"}, Case{"2", "Snare"}, Case{"7", "Master"}}) {
    SCOPED_TRACE(k.name);
    const std::string byName = stateAfter({"--mode", k.name});
    ASSERT_FALSE(byName.empty());
    EXPECT_EQ(stateAfter({"--mode", k.number}), byName);
    EXPECT_EQ(stateAfter({std::string("--mode=") + k.number}), byName);
  }
  EXPECT_NE(stateAfter({"--mode", "Snare"}), stateAfter({"--mode", "Drums"}));
  const swrtest::RunResult r = run({"--mode", "8", "--save-state", dir.slashed() + "s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown processing mode '8' (one of Default (0), Drums (1), Snare (2)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{});
}

}  // namespace
