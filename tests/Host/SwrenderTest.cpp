// The command-line host end to end on the test component: files rendered with
// parameters, presets, modes and state; latency compensation against the closed form of
// the component; every bad request refused with a message, a non-zero exit and no file.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "CRenderJob.h"
#include "CString.h"
#include "GainComponent.h"
#include "support/SwrenderFiles.h"

namespace {

namespace fs = std::filesystem;

using swrtest::Audio;
using swrtest::readAudio;
using swrtest::writeAudio;

class Swrender : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.made());
    dir = scratch.slashed();
    input.rate = 44100;
    input.channels = 2;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    input.samples.resize(2 * 10000);
    for (auto& s : input.samples) s = d(rng);
    ASSERT_TRUE(writeAudio(dir + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  }

  // Runs the command line; the error text lands in err.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "--quiet");
    const swrtest::RunResult r = swrtest::runInProcess(ZUN_TEST_COMPONENT_PATH, args);
    err = r.err;
    output = r.out;
    return r.status;
  }

  // The state the product is left in by one setting (option and its value), saved by a
  // run without files: the run's status.
  int productStateFor(const char* option, const std::string& setting, std::string& state) {
    std::vector<const char*> argv{"swrender",      "--quiet",      option,
                                  setting.c_str(), "--save-state", nullptr};
    const std::string path = dir + "p.state";
    argv.back() = path.c_str();
    FILE* sink = tmpfile();
    const int rc = zun::swrenderMain(static_cast<int>(argv.size()), argv.data(),
                                     ZUN_PRODUCT_COMPONENT_PATH, sink, sink);
    std::fclose(sink);
    std::ifstream in(path, std::ios::binary);
    state.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(path);
    return rc;
  }

  // Files in the folder besides the input.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename() != "in.wav") names.push_back(e.path().filename().string());
    }
    return names;
  }

  zun::test::CScratchFolder scratch{"swrender"};
  std::string dir, err, output;
  Audio input;
};

double dbGain(double db) {
  return std::pow(10.0, db / 20.0);
}

TEST_F(Swrender, RendersThroughTheEffectWithAndWithoutLatencyCompensation) {
  struct Case {
    bool compensate;
    size_t shift;  // output frame i holds input frame i - shift
  };
  for (const Case& k : {Case{true, 0}, Case{false, gaintest::kLatencyFrames}}) {
    std::vector<std::string> args{"--param", "Gain=-6 dB", dir + "in.wav", dir + "out.wav"};
    if (k.compensate) args.insert(args.begin(), "--compensate");
    ASSERT_EQ(run(args), 0) << err;
    Audio out;
    ASSERT_TRUE(readAudio(dir + "out.wav", out));
    ASSERT_EQ(out.rate, input.rate);
    ASSERT_EQ(out.channels, input.channels);
    ASSERT_EQ(out.frames(), input.frames());
    for (size_t i = 0; i < out.frames(); ++i) {
      for (int c = 0; c < 2; ++c) {
        const double expected =
            i < k.shift ? 0.0 : input.samples[(i - k.shift) * 2 + c] * dbGain(-6.0);
        ASSERT_NEAR(out.samples[i * 2 + c], expected, 1e-6) << "frame " << i;
      }
    }
  }
}

TEST_F(Swrender, OutputIsTheSameForEveryBlockSizeAndWay) {
  ASSERT_EQ(run({"--compensate", dir + "in.wav", dir + "ref.wav"}), 0) << err;
  Audio ref;
  ASSERT_TRUE(readAudio(dir + "ref.wav", ref));
  for (const char* block : {"1", "7", "4096"}) {
    for (bool entry : {false, true}) {
      std::vector<std::string> args{"--compensate", "--block", block, dir + "in.wav",
                                    dir + "b.wav"};
      if (entry) args.insert(args.begin(), "--entry");
      ASSERT_EQ(run(args), 0) << err;
      Audio out;
      ASSERT_TRUE(readAudio(dir + "b.wav", out));
      EXPECT_EQ(out.samples, ref.samples) << "block " << block << (entry ? " entry" : "");
    }
  }
}

TEST_F(Swrender, WritesEachFormatByExtension) {
  struct Case {
    const char* name;
    int major;
  };
  const Case cases[] = {{"o.flac", SF_FORMAT_FLAC},
                        {"o.aiff", SF_FORMAT_AIFF},
                        {"o.aif", SF_FORMAT_AIFF},
                        {"o.WAV", SF_FORMAT_WAV}};
  Audio pcm = input;  // FLAC holds integers: start from 24-bit input
  ASSERT_TRUE(writeAudio(dir + "in24.flac", pcm, SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
  Audio in24;
  ASSERT_TRUE(readAudio(dir + "in24.flac", in24));
  for (const Case& k : cases) {
    ASSERT_EQ(run({"--compensate", dir + "in24.flac", dir + k.name}), 0) << k.name << err;
    Audio out;
    int format = 0;
    ASSERT_TRUE(readAudio(dir + k.name, out, &format)) << k.name;
    EXPECT_EQ(format & SF_FORMAT_TYPEMASK, k.major) << k.name;
    ASSERT_EQ(out.frames(), in24.frames()) << k.name;
    // Unity gain at the default: the 24-bit samples come back (within 24-bit rounding).
    for (size_t i = 0; i < out.samples.size(); ++i)
      ASSERT_NEAR(out.samples[i], in24.samples[i], 1.0 / (1 << 22)) << k.name << " " << i;
  }
}

// Output and state files get the mode a plain create gives them under the umask; a file
// written over keeps its own mode.
TEST_F(Swrender, WrittenFilesTakeTheUsualMode) {
  const mode_t saved = ::umask(022);
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
  };
  const int rc = run({"--save-state", dir + "s.bin", dir + "in.wav", dir + "new.wav"});
  EXPECT_EQ(rc, 0) << err;
  EXPECT_EQ(mode(dir + "new.wav"), 0644u);
  EXPECT_EQ(mode(dir + "s.bin"), 0644u);
  ASSERT_EQ(::chmod((dir + "new.wav").c_str(), 0640), 0);
  EXPECT_EQ(run({dir + "in.wav", dir + "new.wav"}), 0) << err;
  EXPECT_EQ(mode(dir + "new.wav"), 0640u);
  ::umask(saved);
}

TEST_F(Swrender, PresetModeAndStateBlobs) {
  // A preset then a mode, saved as state; the state alone gives the same render.
  ASSERT_EQ(run({"--preset", "boost", "--mode", "Snare", "--save-state", dir + "s.bin",
                 "--compensate", dir + "in.wav", dir + "a.wav"}),
            0)
      << err;
  ASSERT_EQ(run({"--load-state", dir + "s.bin", "--compensate", dir + "in.wav", dir + "b.wav"}), 0)
      << err;
  Audio a, b;
  ASSERT_TRUE(readAudio(dir + "a.wav", a));
  ASSERT_TRUE(readAudio(dir + "b.wav", b));
  EXPECT_EQ(a.samples, b.samples);
  // The "Boost" preset is +6 dB.
  EXPECT_NEAR(a.samples[1000], input.samples[1000] * dbGain(6.0), 1e-6);
  // Saving state alone needs no files to render.
  ASSERT_EQ(run({"--norm", "0=0.5", "--save-state", dir + "t.bin"}), 0) << err;
  EXPECT_TRUE(fs::exists(dir + "t.bin"));
}

TEST_F(Swrender, ListsParametersAndPresets) {
  std::vector<const char*> argv{"swrender", "--list-params", "--list-presets"};
  FILE* out = tmpfile();
  ASSERT_EQ(zun::swrenderMain(3, argv.data(), ZUN_TEST_COMPONENT_PATH, out, stderr), 0);
  std::string text(8192, '\0');
  std::rewind(out);
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  for (const char* want : {"Gain", "-24.0 dB .. 12.0 dB", "0.0 dB", "Processing mode",
                           "Default .. Bass", "Bypass", "Unity", "Boost", "Cut"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
}

// The product shows its units apart from the numbers: a value typed with its unit sets the
// same state as the bare number, and past the range it is still refused.
TEST_F(Swrender, ValuesTypedWithTheirUnitOnTheProduct) {
  auto stateFor = [&](const std::string& setting, std::string& state) {
    return productStateFor("--param", setting, state);
  };
  struct Case {
    const char* typed;
    const char* bare;
  };
  const Case cases[] = {{"1SgWind=+9 dB", "1SgWind=9"},
                        {"1SgWind=-3.5dB", "1SgWind=-3.5"},
                        {"1OGain=-6 DB", "1OGain=-6"},
                        {"1TrAtk=120 ms", "1TrAtk=120"}};
  for (const Case& k : cases) {
    std::string typed, bare;
    ASSERT_EQ(stateFor(k.bare, bare), 0) << k.bare;
    ASSERT_EQ(stateFor(k.typed, typed), 0) << k.typed;
    EXPECT_FALSE(bare.empty());
    EXPECT_EQ(typed, bare) << k.typed;
  }
  std::string ignored;
  EXPECT_NE(stateFor("1SgWind=+19 dB", ignored), 0);
  EXPECT_NE(stateFor("1SgWind=dB", ignored), 0);
}

// Every sign the editor's number fields read as a minus reads as one on the command line
// too (the README writes U+2212): the whole class, found by asking the one reader of them
// about every code point, each typed before a number with its unit, before a bare number
// and before a --norm value (a zero); each sets the state the plain minus sets.
TEST_F(Swrender, EveryDashTheEditorReadsAsAMinusSetsANegativeValue) {
  auto stateFor = [&](const char* option, const std::string& setting, std::string& state) {
    return productStateFor(option, setting, state);
  };
  std::string bare, norm;
  ASSERT_EQ(stateFor("--param", "1OGain=-3", bare), 0);
  // Normalised values run from 0 to 1: a signed zero is the one that reads.
  ASSERT_EQ(stateFor("--norm", "1OGain=-0", norm), 0);
  ASSERT_FALSE(bare.empty());
  ASSERT_TRUE(zun::CString::isDashMinus(0x2212));
  int signs = 0;
  for (uint32_t c = 1; c <= 0x10FFFF; ++c) {
    if (!zun::CString::isDashMinus(c)) continue;
    ++signs;
    const uint32_t wide[2] = {c, 0};
    const zun::CByteBuffer utf8 = zun::CString(wide).toUTF8();
    const std::string sign(reinterpret_cast<const char*>(utf8.data()), utf8.size() - 1);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", c);
    for (const std::string& setting : {"1OGain=" + sign + "3 dB", "Output gain=" + sign + "3"}) {
      std::string state;
      EXPECT_EQ(stateFor("--param", setting, state), 0) << code << " in " << setting;
      EXPECT_EQ(state, bare) << code << " in " << setting;
    }
    std::string state;
    EXPECT_EQ(stateFor("--norm", "1OGain=" + sign + "0", state), 0) << code;
    EXPECT_EQ(state, norm) << code;
  }
  EXPECT_GT(signs, 0);
}

TEST_F(Swrender, BadRequestsFailWithAMessageAndWriteNothing) {
  ASSERT_TRUE(writeAudio(dir + "existing.wav", input, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  {
    std::FILE* f = std::fopen((dir + "junk.wav").c_str(), "wb");
    std::fputs("RIFF\x10\0\0\0WAVEjunk", f);
    std::fclose(f);
    f = std::fopen((dir + "junk.state").c_str(), "wb");
    std::fputs("not a state", f);
    std::fclose(f);
  }
  const std::string in = dir + "in.wav", out = dir + "out.wav";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{dir + "missing.wav", out}, "cannot read"},
      {{dir + "junk.wav", out}, "cannot read"},
      {{"--param", "Volume=1", in, out}, "unknown parameter 'Volume'"},
      {{"--param-id", "9=1", in, out}, "unknown parameter id 9"},
      {{"--param", "Gain=+40 dB", in, out}, "out of range"},
      {{"--param", "Gain=-99", in, out}, "out of range"},
      {{"--norm", "Gain=1.5", in, out}, "out of range"},
      {{"--norm", "0=-0.1", in, out}, "out of range"},
      {{"--norm", "Gain=loud", in, out}, "bad number"},
      {{"--param", "Processing mode=Polka", in, out}, "cannot read 'Polka'"},
      {{"--param", "Gain=loud", in, out}, "cannot read 'loud'"},
      {{"--preset", "Nope", in, out}, "unknown preset 'Nope'"},
      {{"--mode", "Polka", in, out}, "unknown processing mode 'Polka'"},
      {{"--load-state", dir + "junk.state", in, out}, "cannot restore the state from"},
      {{"--load-state", dir + "none.state", in, out}, "No such file"},
      {{"--component", dir + "in.wav", in, out}, "cannot load component"},
      {{in, dir + "out.mp3"}, "use a .wav, .flac or .aiff name"},
      {{"--block", "0", in, out}, "block size"},
      {{"--block", "100000", in, out}, "block size"},
      {{"--param", "Gain", in, out}, "NAME=VALUE"},
      {{"--frobnicate", in, out}, "unknown option"},
      {{in}, "give an INPUT and an OUTPUT"},
      {{"--preset", "Nope", in, dir + "existing.wav"}, "unknown preset"},
  };
  for (const Case& k : cases) {
    std::string joined;
    for (auto& a : k.args) joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_NE(run(k.args), 0);
    EXPECT_NE(err.find(k.message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
    // Nothing partial: only the fixtures remain, and an existing output is untouched.
    auto names = others();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"existing.wav", "junk.state", "junk.wav"}));
  }
  Audio kept;
  ASSERT_TRUE(readAudio(dir + "existing.wav", kept));
  EXPECT_EQ(kept.samples, input.samples);
}

// What a refused request says: a value it cannot read, with the parameter's unit and range
// (or its names); a value out of range, with the range and the nearest; the modes on a bad
// mode; plain figures; and a usage error in one line with a pointer to --help.
TEST_F(Swrender, MessagesSayWhatWouldBeRead) {
  const std::string in = dir + "in.wav", out = dir + "out.wav";
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> parts;  // each must appear
  };
  const Case cases[] = {
      {{"--param", "Gain=nine"}, {"cannot read 'nine' as a value of 'Gain' (a number in dB, ", " dB to "}},
      {{"--param", "Gain=9,5 dB"}, {"cannot read '9,5 dB' as a value of 'Gain' (a number in dB, "}},
      {{"--param", "Gain=10 ms"}, {"cannot read '10 ms' as a value of 'Gain' (a number in dB, "}},
      {{"--param", "Gain=dB"}, {"cannot read 'dB'"}},
      {{"--param", "Gain=+40 dB"}, {"value '+40 dB' is out of range for 'Gain' (", " dB to ", "; nearest: "}},
      {{"--param", "Processing mode=Polka"},
       {"cannot read 'Polka' as a value of 'Processing mode' (one of Default, Drums, Snare, Bass)"}},
      {{"--mode", "Polka"}, {"unknown processing mode 'Polka' (one of Default, Drums, Snare, Bass)"}},
      {{"--norm", "Gain=1.5"}, {"value 1.5 is out of range for 'Gain' (0 to 1)"}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = k.args;
    args.push_back(in);
    args.push_back(out);
    SCOPED_TRACE(k.args.back());
    EXPECT_EQ(run(args), 1);
    for (const char* part : k.parts) EXPECT_NE(err.find(part), std::string::npos) << err;
    EXPECT_EQ(err.find("000000"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
  }
  // Texts that read are taken, the unit the parameter shows included, in any case.
  for (const char* text : {"Gain=-3", "Gain=-3 dB", "Gain=-3dB", "Gain=-3 DB"}) {
    EXPECT_EQ(run({"--param", text, in, out}), 0) << text << err;
  }
  // Usage errors: one line, then nothing of the usage.
  struct Usage {
    std::vector<std::string> args;
    std::string line;
  };
  const Usage usages[] = {
      {{"--frobnicate", in, out}, "swrender: unknown option --frobnicate (see swrender --help)\n"},
      {{in}, "swrender: give an INPUT and an OUTPUT file (see swrender --help)\n"},
      {{in, out, "c.wav"},
       "swrender: one file name too many: give an INPUT and an OUTPUT file, got '" + in +
           "', '" + out + "' and 'c.wav' (see swrender --help)\n"},
      {{"a", "b", "c", "d"},
       "swrender: 2 file names too many: give an INPUT and an OUTPUT file, got 'a', 'b', 'c' "
       "and 'd' (see swrender --help)\n"},
      {{"--sample-format", "8", in, out},
       "swrender: sample format must be 16, 24, 32 or float, got '8' (see swrender --help)\n"},
      {{"--sample-format", "32f", in, out},
       "swrender: sample format must be 16, 24, 32 or float, got '32f' (see swrender --help)\n"},
  };
  for (const Usage& u : usages) {
    EXPECT_EQ(run(u.args), 2);
    EXPECT_EQ(err, u.line);
  }
}

// --sample-format chooses the output's samples; without it the output takes the input's,
// float input giving float output wherever the container holds floats. Only integers clip,
// and only they count clipped samples.
TEST_F(Swrender, SampleFormatsAreChosenOrFollowTheInput) {
  Audio loud = input;  // float input with peaks past full scale after +6 dB
  for (size_t i = 0; i < loud.samples.size(); i += 50) loud.samples[i] = 0.9f;
  ASSERT_TRUE(writeAudio(dir + "loud.wav", loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  ASSERT_TRUE(writeAudio(dir + "loud16.wav", loud, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  struct Case {
    const char* in;
    const char* format;  // null: none given
    const char* out;
    int expected;        // the output's sample format
  };
  const Case cases[] = {
      {"loud.wav", nullptr, "o.wav", SF_FORMAT_FLOAT},
      {"loud.wav", nullptr, "o.aiff", SF_FORMAT_FLOAT},
      {"loud.wav", nullptr, "o.flac", SF_FORMAT_PCM_24},
      {"loud16.wav", nullptr, "o.wav", SF_FORMAT_PCM_16},
      {"loud16.wav", "float", "o.wav", SF_FORMAT_FLOAT},
      {"loud.wav", "16", "o.wav", SF_FORMAT_PCM_16},
      {"loud.wav", "24", "o.aiff", SF_FORMAT_PCM_24},
      {"loud.wav", "16", "o.flac", SF_FORMAT_PCM_16},
      {"loud16.wav", "float", "o.aiff", SF_FORMAT_FLOAT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.in) + " " + (k.format ? k.format : "-") + " " + k.out);
    std::vector<std::string> args{"--compensate", "--param", "Gain=+6 dB", dir + k.in,
                                  dir + k.out};
    if (k.format) args.insert(args.begin(), {"--sample-format", k.format});
    ASSERT_EQ(run(args), 0) << err;
    Audio back;
    int format = 0;
    ASSERT_TRUE(readAudio(dir + k.out, back, &format));
    EXPECT_EQ(format & SF_FORMAT_SUBMASK, k.expected);
    const bool floats = k.expected == SF_FORMAT_FLOAT;
    EXPECT_EQ(err.find("samples clipped") != std::string::npos, !floats) << err;
    // Floats keep what passes full scale: +6 dB of 0.9.
    float peak = 0;
    for (float v : back.samples) peak = std::max(peak, std::fabs(v));
    if (floats)
      EXPECT_NEAR(peak, 0.9 * dbGain(6.0), 1e-4);
    else
      EXPECT_LE(peak, 1.0f);
    fs::remove(dir + k.out);
  }
  EXPECT_EQ(run({"--sample-format", "float", dir + "loud.wav", dir + "o.flac"}), 1);
  EXPECT_NE(err.find("a flac file cannot hold 32-bit float samples"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir + "o.flac"));
}

// The project's README gives the options as a list a user can scan: each option --help
// prints is an item of it, with the values it takes where --help gives them.
TEST(SwrenderText, TheReadmeListsEveryOption) {
  std::ifstream file(ZUN_README);
  ASSERT_TRUE(file.good()) << ZUN_README;
  const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream usage(zun::renderUsage());
  std::string line;
  int options = 0;
  while (std::getline(usage, line)) {
    if (line.compare(0, 4, "  --") != 0) continue;
    const std::string option = line.substr(2, line.find(' ', 2) - 2);
    SCOPED_TRACE(option);
    ++options;
    const size_t item = readme.find("\n- `" + option);
    EXPECT_NE(item, std::string::npos);
    // The items stand together, in one list.
    EXPECT_LT(item, readme.find("\nState is applied first"));
  }
  EXPECT_GT(options, 0);
}

TEST(SwrenderText, ValueTextsAreMatchedToTheirDisplayedPrecision) {
  struct Case {
    const char* asked;
    const char* shown;
    bool taken;
  };
  const Case cases[] = {
      {"-3", "-3.0 dB", true},
      {"-3.04", "-3.0 dB", true},
      {"-3.06", "-3.0 dB", false},
      {"+40 dB", "12.0 dB", false},
      {"drums", "Drums", true},
      {"Polka", "Default", false},
      {"-6 dB",
       "\xE2\x88\x92"
       "6.0 dB",
       true},
      {"8X", "8X", true},
      {"4", "8X", false},
      {"", "0.0 dB", false},
      {"1e3", "1000 Hz", true},
      {"0.4", "1 ms", false},
      {"0.6", "1 ms", true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(zun::hostTextTaken(k.asked, k.shown), k.taken) << k.asked << " vs " << k.shown;
}

}  // namespace
