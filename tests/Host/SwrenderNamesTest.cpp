// The offline host takes the names and numbers it lists: a parameter's full name (of
// channel group 1, or of the group written before it), a preset's number in the list, a
// named value's number; the list says what a channel group is, and the groups past the
// first change nothing in a file's default routing. Its plain words where a run cannot go
// on: a folder as output, a sound file as a state, files beside a list.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/SwrenderProduct.h"

namespace {

using swrtest::Audio;
using swrtest::SwrenderProduct;

// Each way of naming a setting leaves the state its host name does; the refusals name
// what was wrong and save nothing.
TEST_F(SwrenderProduct, FullNamesSetTheirChannelGroup) {
  struct Case {
    const char* named;
    const char* host;
  };
  const Case cases[] = {
      {"Transient gain=+9 dB", "1SgWind=+9 dB"},
      // Blanks around "=" as typed.
      {"Transient gain = +9 dB ", "1SgWind=+9 dB"},
      {" 1SgWind =-3", "1SgWind=-3"},
      {"1:Transient gain=+9 dB", "1SgWind=+9 dB"},
      {"2:Transient gain=+9 dB", "2SgWind=+9 dB"},
      {" 4 : transient GAIN=-3", "4SgWind=-3"},
      {"3:Sustain gain=-6", "3SuGain=-6"},
      {"Transient length=20", "1TrAtk=20"},
      {"2:Detector delay time=30", "2DetDly=30"},
      {"Contour time=50", "1Contr=50"},
      {"Output gain=-2", "1OGain=-2"},
      {"Algorithm=Precise U", "Algorit=Precise U"},
      {"oversampling=4X", "Oversmp=4X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const std::string byHost = stateAfter({"--param", c.host});
    ASSERT_FALSE(byHost.empty());
    EXPECT_EQ(stateAfter({"--param", c.named}), byHost);
  }
  struct Refused {
    const char* setting;
    const char* message;
  };
  const Refused refused[] = {
      {"5:Transient gain=1", "'Transient gain' has channel groups 1 to 4, not 5"},
      {"2:Algorithm=Legacy", "'Algorithm' has no channel groups: give it as 'Algorithm'"},
      {"x:Transient gain=1",
       "cannot read a channel group in 'x:Transient gain' (the group's number comes first: "
       "'2:Transient gain')"},
      {"0:Transient gain=1", "cannot read a channel group in '0:Transient gain'"},
      // The editor's captions are not the names the effect gives hosts.
      {"Attack=10", "unknown parameter 'Attack' (list them with --list-params)"},
      {"2:1SgWind=1", "unknown parameter '2:1SgWind'"},
  };
  for (const Refused& k : refused) {
    SCOPED_TRACE(k.setting);
    const swrtest::RunResult r = run({"--param", k.setting, "--save-state", dir.slashed() + "s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("swrender: " + std::string(k.message), 0), 0u) << r.err;
  }
  EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{});
}

// The list says what a group is before it numbers them; each grouped row names its group,
// and the full name with that group sets what the row's host name sets.
TEST_F(SwrenderProduct, TheListSaysWhatAChannelGroupIs) {
  const swrtest::RunResult r = run({"--list-params"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("The effect processes a file's channels in channel groups", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("by default groups 2 to 4 change nothing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--param \"2:Transient gain=+3 dB\""), std::string::npos) << r.out;
  // id, host name, group, full name: every grouped row names the group its full name sets.
  int rows = 0;
  size_t start = 0;
  while (start < r.out.size()) {
    const size_t end = r.out.find('\n', start);
    const std::string line = r.out.substr(start, end - start);
    start = end == std::string::npos ? r.out.size() : end + 1;
    char host[32] = {}, group[8] = {}, full[64] = {};
    unsigned id = 0;
    if (std::sscanf(line.c_str(), "%u %31s %7s %63[A-Za-z ]", &id, host, group, full) != 4)
      continue;
    std::string name = full;
    name.erase(name.find_last_not_of(' ') + 1);
    if (std::string(group) == "-" || std::string(host).find("SgWind") == std::string::npos)
      continue;
    ++rows;
    SCOPED_TRACE(line);
    EXPECT_EQ(name, "Transient gain");
    EXPECT_EQ(host[0], group[0]);
    EXPECT_EQ(stateAfter({"--param", std::string(group) + ":" + name + "=-7"}),
              stateAfter({"--param", std::string(host) + "=-7"}));
  }
  EXPECT_EQ(rows, 4) << r.out;
}

// Every channel of a mono, stereo or 6-channel file is in group 1 by default: a change in
// groups 2 to 4 leaves the render as it was, one in group 1 changes it.
TEST_F(SwrenderProduct, GroupsPastTheFirstChangeNothingByDefault) {
  const std::vector<float> signal = swrtest::bursts(9600);
  for (int channels : {1, 2, 6}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    Audio in;
    in.rate = 48000;
    in.channels = channels;
    for (float s : signal) in.samples.insert(in.samples.end(), size_t(channels), s);
    const std::string input = dir.slashed() + "in.wav";
    ASSERT_TRUE(swrtest::writeAudio(input, in, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // Each render in a process of its own, as a user runs it: in one process the instances
    // after the first start a little apart from it, by what ran before them.
    auto render = [&](std::vector<std::string> settings) {
      const std::string output = dir.slashed() + "out.wav";
      settings.insert(settings.end(), {"--quiet", "--param", "Algorit=Precise", input, output});
      swrtest::Child child = swrtest::startSwrender(settings);
      std::string err;
      const int status = swrtest::finish(child, err);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
      Audio out;
      EXPECT_TRUE(swrtest::readAudio(output, out));
      return out.samples;
    };
    const std::vector<float> plain = render({});
    ASSERT_EQ(plain.size(), in.samples.size());
    const std::vector<float> others =
        render({"--param", "2:Transient gain=+18", "--param", "3SgWind=-18", "--param",
                "4:Output gain=-12", "--param", "2OGain=+12"});
    const std::vector<float> first = render({"--param", "Transient gain=+18"});
    ASSERT_EQ(others.size(), plain.size());
    ASSERT_EQ(first.size(), plain.size());
    double moved = 0, energy = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      // Each instance keeps denormals out with a noise floor of its own, far below this.
      ASSERT_NEAR(others[i], plain[i], 1e-9) << "sample " << i;
      moved += std::fabs(first[i] - plain[i]);
      energy += std::fabs(plain[i]);
    }
    EXPECT_GT(moved, 0.05 * energy);
  }
}

// A preset by the number --list-presets shows; a named value by its number from 0, as the
// effect reads it, never the hidden slot past the names.
TEST_F(SwrenderProduct, NumbersItListsAreTaken) {
  const swrtest::RunResult list = run({"--list-presets"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> presets;
  size_t start = 0;
  while (start < list.out.size()) {
    const size_t end = list.out.find('\n', start);
    const std::string line = list.out.substr(start, end - start);
    start = end == std::string::npos ? list.out.size() : end + 1;
    unsigned number = 0;
    int at = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%u  %n", &number, &at), 1) << line;
    EXPECT_EQ(number, presets.size());
    presets.push_back(line.substr(size_t(at)));
  }
  ASSERT_GE(presets.size(), 3u);
  for (size_t k : {size_t(0), size_t(2), presets.size() - 1}) {
    SCOPED_TRACE(presets[k]);
    const std::string byName = stateAfter({"--preset", presets[k]});
    ASSERT_FALSE(byName.empty());
    EXPECT_EQ(stateAfter({"--preset", std::to_string(k)}), byName);
  }
  const std::string last = std::to_string(presets.size() - 1);
  const std::string past = std::to_string(presets.size());
  swrtest::RunResult r = run({"--preset", past, "--save-state", dir.slashed() + "s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "swrender: no preset number " + past + " (0 to " + last +
                       "; list them with --list-presets)\n");

  struct Case {
    const char* number;
    const char* name;
  };
  const Case cases[] = {{"Bypass=1", "Bypass=On"},         {"Bypass=0", "Bypass=Off"},
                        {"Algorit=0", "Algorit=Legacy"},   {"Algorit=2", "Algorit=Precise U"},
                        {"Algorit=3", "Algorit=PrecisB"},  {"1Auto=1", "1Auto=on"},
                        {"Algorithm=1", "Algorit=Precise"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string byName = stateAfter({"--param", c.name});
    ASSERT_FALSE(byName.empty());
    EXPECT_EQ(stateAfter({"--param", c.number}), byName);
  }
  const std::string algorithms = "(one of Legacy (0), Precise (1), PrecisU (2), PrecisB (3))";
  for (const char* refused : {"4", "5", "-1", "0x10", "1e4", "99999999999999999999", "2.5"}) {
    SCOPED_TRACE(refused);
    r = run({"--param", std::string("Algorit=") + refused, "--save-state", dir.slashed() + "s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "swrender: cannot read '" + std::string(refused) +
                         "' as a value of 'Algorit' " + algorithms + "\n");
  }
  // Names that start with figures take no numbers: "4" would be "8X" beside "4X".
  for (const char* refused : {"0", "4"}) {
    SCOPED_TRACE(refused);
    r = run({"--param", std::string("Oversmp=") + refused, "--save-state", dir.slashed() + "s"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "swrender: cannot read '" + std::string(refused) +
                         "' as a value of 'Oversmp' (one of Auto, 1X, 2X, 4X, 8X)\n");
  }
  EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{});
}

// What it says where a run cannot go on, in words, with no code of the effect's: nothing
// is written.
TEST_F(SwrenderProduct, PlainWordsWhereARunStops) {
  Audio in;
  in.rate = 48000;
  in.channels = 1;
  in.samples.assign(4800, 0.1f);
  const std::string input = dir.slashed() + "in.wav";
  ASSERT_TRUE(swrtest::writeAudio(input, in, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  const std::string folder = dir.slashed() + "folder";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // the whole line after "swrender: "
  };
  const Case cases[] = {
      {{input, folder},
       1,
       "output '" + folder + "' is a folder: give a file name ending in .wav, .flac or .aiff"},
      {{input, folder + "/"},
       1,
       "output '" + folder + "/' is a folder: give a file name ending in .wav, .flac or .aiff"},
      {{input, dir.slashed() + "new/"},
       1,
       "output '" + dir.slashed() +
           "new/' is a folder: give a file name ending in .wav, .flac "
           "or .aiff"},
      {{"--load-state", input, input, dir.slashed() + "out.wav"},
       1,
       "cannot restore the state from '" + input + "': it is a sound file, not a saved state"},
      {{"--list-params", input, dir.slashed() + "out.wav"},
       2,
       "--list-params prints a list and renders nothing: give it without files (see swrender "
       "--help)"},
      {{"--list-presets", input},
       2,
       "--list-presets prints a list and renders nothing: give it without files (see swrender "
       "--help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const swrtest::RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "swrender: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(swrtest::namesIn(dir), (std::vector<std::string>{"folder", "in.wav"}));
  }
  // A state that is the effect's but damaged still says only that.
  const std::string state = dir.slashed() + "bad.state";
  swrtest::writeBytes(state, std::string(64, '\x5A'));
  const swrtest::RunResult r = run({"--load-state", state, input, dir.slashed() + "out.wav"});
  EXPECT_EQ(r.err, "swrender: cannot restore the state from '" + state +
                       "': the effect refused it as damaged or not its own\n");
}

}  // namespace
