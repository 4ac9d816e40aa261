// The offline host on the product itself: every channel of a file from mono to 8 channels
// goes through the effect, state names are taken in each form the product reads, a damaged
// state file ends the run with the reason and writes nothing, and the latency compensated is
// the one the settings of the command line give; --phase sets the oversampling filters'
// phase for one run, the stored preference left as it was. What it says to someone typing values:
// texts between blanks read, numbers past the range name the end they would give, names
// are listed (never a "nearest" name, never the reserved slot), a missing input gets one
// plain reason, a channel count the effect does not take gets the counts it does, the
// parameter list gives the full names hosts show, and a picture must be named as a PNG.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CFileStream.h"
#include "CStringItem.h"
#include "support/SwrenderProduct.h"

namespace {

using swrtest::Audio;
using swrtest::SwrenderProduct;
using swrtest::bursts;

// Each channel of a file carries the same signal, so each must come out as the mono file
// does (the product's denormal noise floor aside); channels the effect never processed
// would come out silent. A count past the product's channels is refused.
TEST_F(SwrenderProduct, EveryChannelOfAFileIsProcessed) {
  const std::vector<float> signal = bursts(12000);
  auto render = [&](int channels, Audio& out) {
    Audio in;
    in.rate = 48000;
    in.channels = channels;
    for (float s : signal) in.samples.insert(in.samples.end(), size_t(channels), s);
    const std::string name = "in" + std::to_string(channels);
    ASSERT_TRUE(swrtest::writeAudio(dir.slashed() + name + ".wav", in,
                                    SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const swrtest::RunResult r =
        run({"--compensate", dir.slashed() + name + ".wav", dir.slashed() + name + "-out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(swrtest::readAudio(dir.slashed() + name + "-out.wav", out));
    ASSERT_EQ(out.channels, channels);
    ASSERT_EQ(out.frames(), signal.size());
  };
  // A failed render (a product that cannot be loaded) ends the test here: the samples
  // below would not exist.
  Audio mono;
  ASSERT_NO_FATAL_FAILURE(render(1, mono));
  double difference = 0, energy = 0;
  for (size_t i = 0; i < signal.size(); ++i) {
    difference += std::fabs(mono.samples[i] - signal[i]);
    energy += std::fabs(mono.samples[i]);
  }
  // The effect changes the signal at its defaults: a pass-through would prove nothing.
  ASSERT_GT(difference, 0.01 * energy);
  for (int channels : {2, 3, 6, 8}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    Audio out;
    ASSERT_NO_FATAL_FAILURE(render(channels, out));
    for (int c = 0; c < channels; ++c) {
      for (size_t i = 0; i < signal.size(); ++i) {
        ASSERT_NEAR(out.samples[i * size_t(channels) + size_t(c)], mono.samples[i], 1e-6)
            << "channel " << c + 1 << " frame " << i;
      }
    }
  }
  Audio nine;
  nine.rate = 48000;
  nine.channels = 9;
  nine.samples.assign(9 * 480, 0.1f);
  ASSERT_TRUE(swrtest::writeAudio(dir.slashed() + "in9.wav", nine, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  const swrtest::RunResult r = run({dir.slashed() + "in9.wav", dir.slashed() + "out9.wav"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "swrender: the effect takes 1 to 8 channels, not 9\n");
  EXPECT_FALSE(swrtest::readAudio(dir.slashed() + "out9.wav", nine));
}

// A state name is taken in every form the product's text-to-value reads: its full name,
// its short name, in any case; a text that is no state's name is refused.
TEST_F(SwrenderProduct, StateNamesInEveryForm) {
  struct Case {
    const char* setting;
    const char* normalised;  // the same state by value
  };
  const Case cases[] = {{"Algorit=Precise U", "Algorit=0.5"},  {"Algorit=precise u", "Algorit=0.5"},
                        {"Algorit=PrecisU", "Algorit=0.5"},    {"Algorit=PRECISU", "Algorit=0.5"},
                        {"Algorit=Precise B", "Algorit=0.75"}, {"Algorit=precisb", "Algorit=0.75"},
                        {"Algorit=Precise", "Algorit=0.25"},   {"Algorit=legacy", "Algorit=0"},
                        {"Oversmp=4x", "Oversmp=0.75"},        {"1Auto=on", "1Auto=1"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.setting);
    const std::string byName = stateAfter({"--param", k.setting});
    const std::string byValue = stateAfter({"--norm", k.normalised});
    ASSERT_FALSE(byValue.empty());
    EXPECT_EQ(byName, byValue);
  }
  struct Refused {
    const char* setting;
    const char* message;
  };
  const Refused refused[] = {{"Algorit=Polka", "cannot read 'Polka'"},
                             {"Algorit=Legacyy", "cannot read 'Legacyy'"},
                             {"Algorit=", "--param takes NAME=VALUE, got no value for 'Algorit'"},
                             {"Oversmp=16X", "cannot read '16X'"}};
  for (const Refused& k : refused) {
    SCOPED_TRACE(k.setting);
    const swrtest::RunResult r = run({"--param", k.setting, "--save-state", dir.slashed() + "s"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{});
}

// A state file that is not a whole state of the product ends the run before anything is
// rendered or saved, naming the file and the reason.
TEST_F(SwrenderProduct, ADamagedStateIsRefused) {
  const std::string good = stateAfter({"--param", "1SgWind=+9 dB", "--param", "Algorit=PrecisU"});
  ASSERT_GT(good.size(), 16u);
  Audio in;
  in.rate = 48000;
  in.channels = 2;
  in.samples.assign(2 * 4800, 0.1f);
  ASSERT_TRUE(swrtest::writeAudio(dir.slashed() + "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  std::string flipped = good;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5A);
  std::string garbage(good.size(), '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 167 + 13) & 0xFF);
  struct Case {
    const char* label;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"truncated", good.substr(0, good.size() / 2), "the effect refused it"},
      {"flipped byte", flipped, "the effect refused it"},
      {"garbage", garbage, "the effect refused it"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const std::string file = dir.slashed() + "damaged.state";
    swrtest::writeBytes(file, k.bytes);
    const swrtest::RunResult r = run({"--load-state", file, "--save-state", dir.slashed() + "s.state",
                                      dir.slashed() + "in.wav", dir.slashed() + "out.wav"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot restore the state from '" + file + "': " + k.reason),
              std::string::npos)
        << r.err;
    EXPECT_EQ(swrtest::namesIn(dir), (std::vector<std::string>{"damaged.state", "in.wav"}));
  }
  // A device that never ends is no state either.
  const swrtest::RunResult r =
      run({"--load-state", "/dev/zero", dir.slashed() + "in.wav", dir.slashed() + "out.wav"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot restore the state from '/dev/zero': the file is larger"),
            std::string::npos)
      << r.err;
}

// Linear-phase oversampling is the user's preference, kept in the product's local store (in
// the host tests' scratch library): a run renders with the stored phase unless --phase
// says otherwise for that run, and no run with --phase writes the store.
class StoredPhase {
public:
  StoredPhase() {
    const char* library = std::getenv("ZUN_USER_LIBRARY_DIR");
    if (library) folder = std::string(library) + "/Preferences/Tembrik/Audio Plug-Ins/Surgewinder/";
  }
  ~StoredPhase() { std::remove(file().c_str()); }
  void set(const char* value) {
    zun::CAppDataLocal store(zun::CString("Tembrik"), zun::CString("Audio Plug-Ins"),
                             zun::CString("Surgewinder"));
    ASSERT_TRUE(zun::CAppData::writeString(&store, zun::CString("lp-oversampling-enable"),
                                           zun::CString(value), nullptr));
  }
  std::string file() const { return folder + "lp-oversampling-enable"; }
  // Every file of the store with its bytes and time of change.
  std::string snapshot() const {
    std::string all;
    for (const std::string& name : swrtest::namesIn(folder)) {
      struct stat st {};
      ::stat((folder + name).c_str(), &st);
      all += name + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
             std::to_string(st.st_mtim.tv_nsec) + ":" + swrtest::readBytes(folder + name) + "\n";
    }
    return all;
  }

  std::string folder;
};

// An impulse rendered by the built program in a process of its own (the effect reads its
// preferences once per process): the frame where the output peaks, 0 when the run failed.
class ImpulseRuns {
public:
  static constexpr size_t kImpulse = 1000;

  explicit ImpulseRuns(const std::string& folder) : m_folder(folder) {
    in.rate = 48000;
    in.channels = 2;
    in.samples.assign(2 * 9600, 0.0f);
    in.samples[2 * kImpulse] = in.samples[2 * kImpulse + 1] = 0.5f;
    EXPECT_TRUE(swrtest::writeAudio(m_folder + "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  }
  size_t peak(std::vector<std::string> args) {
    const std::string name = m_folder + "out" + std::to_string(++m_runs) + ".wav";
    args.insert(args.begin(), "--quiet");
    args.insert(args.end(), {m_folder + "in.wav", name});
    swrtest::Child child = swrtest::startSwrender(args);
    std::string err;
    const int status = swrtest::finish(child, err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    Audio out;
    const bool read = swrtest::readAudio(name, out) && out.frames() == in.frames();
    std::remove(name.c_str());
    if (!read) return 0;
    size_t at = 0;
    for (size_t i = 0; i < out.frames(); ++i)
      if (std::fabs(out.samples[2 * i]) > std::fabs(out.samples[2 * at])) at = i;
    return at;
  }

  Audio in;

private:
  std::string m_folder;
  int m_runs = 0;
};

// The oversampling set on the command line changes the effect's latency (its linear-phase
// filters' delay) once the effect has taken it, in its first render call: a compensated render
// must drop that latency, so an impulse comes out where it went in, as it does at 1x.
TEST_F(SwrenderProduct, CompensationDropsTheLatencyOfTheOversamplingSetOnTheCommandLine) {
  ImpulseRuns runs(dir.slashed());
  const size_t direct = runs.peak({"--phase", "lin", "--compensate", "--param", "Oversmp=1X"});
  ASSERT_NEAR(double(direct), double(ImpulseRuns::kImpulse), 8.0);
  for (const char* factor : {"2X", "8X"})
    for (const char* block : {"512", "77"}) {
      SCOPED_TRACE(std::string(factor) + ", blocks of " + block);
      EXPECT_NEAR(double(runs.peak({"--phase", "lin", "--compensate", "--block", block,
                                    "--param", std::string("Oversmp=") + factor})),
                  double(direct), 2.0);
    }
}

// --phase renders one run with the linear-phase filters (their longer delay) or the
// minimum-phase ones, whatever the store holds, and leaves the store as it was: absent,
// or holding the other phase. Its throw-away settings go with the run.
TEST_F(SwrenderProduct, PhaseForOneRunLeavesTheStoredPreference) {
  StoredPhase stored;
  ASSERT_FALSE(stored.folder.empty());
  // The children's temporary folder, to see that the run's own settings go with it.
  const zun::test::CScratchFolder temporary("swrender-tmp");
  ASSERT_TRUE(temporary.made());
  struct ScopedTemporary {
    explicit ScopedTemporary(const std::string& folder) {
      if (const char* old = std::getenv("TMPDIR")) restore = old;
      ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporary() {
      if (restore)
        ::setenv("TMPDIR", restore->c_str(), 1);
      else
        ::unsetenv("TMPDIR");
    }
    std::optional<std::string> restore;
  } scoped(temporary.path());
  ImpulseRuns runs(dir.slashed());
  std::remove(stored.file().c_str());
  const size_t minimum = runs.peak({"--param", "Oversmp=2X"});
  ASSERT_NEAR(double(minimum), double(ImpulseRuns::kImpulse + 6), 2.0);
  const std::string before = stored.snapshot();
  const size_t linear = runs.peak({"--phase", "lin", "--param", "Oversmp=2X"});
  EXPECT_GT(linear, minimum + 10);
  EXPECT_EQ(runs.peak({"--phase", "min", "--param", "Oversmp=2X"}), minimum);
  EXPECT_EQ(stored.snapshot(), before);
  EXPECT_EQ(swrtest::readBytes(stored.file()), "");
  // A stored linear phase: the plain run takes it, --phase min does not change it.
  stored.set("1");
  const std::string linearStored = stored.snapshot();
  EXPECT_EQ(runs.peak({"--param", "Oversmp=2X"}), linear);
  EXPECT_EQ(runs.peak({"--phase", "min", "--param", "Oversmp=2X"}), minimum);
  EXPECT_EQ(stored.snapshot(), linearStored);
  EXPECT_EQ(swrtest::namesIn(temporary), std::vector<std::string>{});
}

// A relative --component is the library the working folder gives it, found in its folder
// as by its absolute path: the portable settings beside it ("Tembrik Settings", here a
// stored linear phase that the user's own folder does not hold) are read, and --phase
// takes them as the run's own with its phase over them, leaving them as they were.
TEST_F(SwrenderProduct, ARelativeComponentReadsThePortableSettingsBesideIt) {
  StoredPhase stored;
  ASSERT_FALSE(stored.folder.empty());
  std::remove(stored.file().c_str());
  const std::string d = dir.slashed();
  ImpulseRuns runs(d);
  const size_t minimum = runs.peak({"--param", "Oversmp=2X"});
  ASSERT_NEAR(double(minimum), double(ImpulseRuns::kImpulse + 6), 2.0);
  // The library in a folder of its own: the file itself (a hard link, or a copy on another
  // file system) in "port", a symbolic link to it in "link", each with its settings.
  const std::string item = "Tembrik Settings/Audio Plug-Ins/Surgewinder/lp-oversampling-enable";
  for (const char* folder : {"port", "link"}) {
    const std::string library = d + folder + "/libsurgewinder.so";
    ASSERT_TRUE(std::filesystem::create_directories(
        std::filesystem::path(d + folder + "/" + item).parent_path()));
    if (std::string(folder) == "link") {
      ASSERT_EQ(::symlink(ZUN_PRODUCT_COMPONENT_PATH, library.c_str()), 0);
    } else if (::link(ZUN_PRODUCT_COMPONENT_PATH, library.c_str()) != 0) {
      ASSERT_TRUE(std::filesystem::copy_file(ZUN_PRODUCT_COMPONENT_PATH, library));
    }
    zun::CByteBuffer bytes;
    zun::CString one, path;
    one.setUTF8("1");
    path.setUTF8((d + folder + "/" + item).c_str());
    ASSERT_TRUE(zun::CStringItem::encode(one, bytes));
    ASSERT_EQ(zun::CFileWriter::writeCompressedFile(path, bytes, zun::kStringItemTag), nullptr);
  }
  const std::string portable = swrtest::readBytes(d + "port/" + item);
  struct Case {
    const char* folder;  // the working folder, in the scratch folder
    std::string component;
    const char* phase;  // null: the stored one
    bool linear;
  };
  const Case cases[] = {{"", d + "port/libsurgewinder.so", nullptr, true},
                        {"", "port/libsurgewinder.so", nullptr, true},
                        {"", "./port/libsurgewinder.so", nullptr, true},
                        {"port", "libsurgewinder.so", nullptr, true},
                        {"", "port/libsurgewinder.so", "min", false},
                        {"", "port/libsurgewinder.so", "lin", true},
                        {"port", "libsurgewinder.so", "min", false},
                        {"", "link/libsurgewinder.so", nullptr, true},
                        {"link", "./libsurgewinder.so", "min", false},
                        {"", "link/libsurgewinder.so", "lin", true}};
  const swrtest::WorkingFolderBack back;
  ASSERT_GE(back.fd, 0);
  size_t linear = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.folder) + " " + k.component + " " + (k.phase ? k.phase : "-"));
    ASSERT_EQ(::chdir((d + k.folder).c_str()), 0);
    std::vector<std::string> args{"--component", k.component, "--param", "Oversmp=2X"};
    if (k.phase) args.insert(args.end(), {"--phase", k.phase});
    const size_t at = runs.peak(args);
    ASSERT_EQ(::fchdir(back.fd), 0);
    if (k.linear) {
      EXPECT_GT(at, minimum + 10);
      if (!linear) linear = at;
      EXPECT_EQ(at, linear);
    } else {
      EXPECT_EQ(at, minimum);
    }
    for (const char* folder : {"port/", "link/"}) {
      EXPECT_EQ(swrtest::readBytes(d + folder + item), portable);
      EXPECT_EQ(swrtest::namesIn(d + folder + "Tembrik Settings/Audio Plug-Ins/Surgewinder"),
                std::vector<std::string>{"lp-oversampling-enable"});
    }
  }
  EXPECT_EQ(swrtest::readBytes(stored.file()), "");
}

// The effect reads its preferences when it starts: a run in a process where it has started
// already cannot give it others, and says so.
TEST_F(SwrenderProduct, PhaseNeedsAFreshEffect) {
  ASSERT_FALSE(stateAfter({"--param", "Oversmp=2X"}).empty());
  const swrtest::RunResult r = run({"--phase", "lin", "--list-params"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "swrender: the effect has started in this process already and read its "
                   "preferences then\n");
  const swrtest::RunResult bad = run({"--phase", "steep", "--list-params"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "swrender: phase must be min or lin, got 'steep' (see swrender --help)\n");
}

const char* const kAlgorithms = "(one of Legacy (0), Precise (1), PrecisU (2), PrecisB (3))";

// Texts that read set what the bare number or the name sets.
TEST_F(SwrenderProduct, TextsBetweenBlanksRead) {
  struct Case {
    std::vector<std::string> typed, plain;
  };
  const Case cases[] = {
      {{"--param", "1SgWind=9.5 dB "}, {"--param", "1SgWind=9.5"}},
      {{"--param", "1SgWind= 9.5"}, {"--param", "1SgWind=9.5"}},
      {{"--param", "1SgWind=-0"}, {"--param", "1SgWind=0"}},
      {{"--param", "Algorit= Precise B "}, {"--norm", "Algorit=0.75"}},
      {{"--param-id", "1=8X "}, {"--norm", "Oversmp=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[1]);
    const std::string plain = stateAfter(c.plain);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(stateAfter(c.typed), plain);
  }
}

// Each refusal: exit status 1, the whole message, nothing the message must not say, and no
// file written.
TEST_F(SwrenderProduct, RefusedValuesSayWhatWouldBeRead) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole line after "swrender: "
  };
  const Case cases[] = {
      {{"--param", "1SgWind=1e4"},
       "value '1e4' is out of range for '1SgWind' (-18.0 to 18.0; nearest: 18.0)"},
      {{"--param", "1SgWind=1e309 dB"},
       "value '1e309 dB' is out of range for '1SgWind' (-18.0 to 18.0; nearest: 18.0)"},
      {{"--param", "1SgWind=-1e4"},
       "value '-1e4' is out of range for '1SgWind' (-18.0 to 18.0; nearest: -18.0)"},
      {{"--param", "1SgWind=inf"},
       "cannot read 'inf' as a value of '1SgWind' (a number in dB, -18.0 to 18.0)"},
      {{"--param", "1SgWind=9.5 dB x"},
       "cannot read '9.5 dB x' as a value of '1SgWind' (a number in dB, -18.0 to 18.0)"},
      {{"--param", "Oversmp=16X"},
       "cannot read '16X' as a value of 'Oversmp' (one of Auto, 1X, 2X, 4X, 8X)"},
      {{"--param", "Algorit=1e4"}, std::string("cannot read '1e4' as a value of 'Algorit' ") +
                                       kAlgorithms},
      {{"--param", "Algorit=2147483648"},
       std::string("cannot read '2147483648' as a value of 'Algorit' ") + kAlgorithms},
      {{"--param", "Algorit=Reserve"},
       std::string("cannot read 'Reserve' as a value of 'Algorit' ") + kAlgorithms},
      {{"--param-id", "2=4"}, std::string("cannot read '4' as a value of 'Algorit' ") + kAlgorithms},
      {{"--norm", "Algorit=1"},
       std::string("value 1 for 'Algorit' is reserved, not a setting ") + kAlgorithms},
      {{"--norm", "Algorit=0.9"},
       std::string("value 0.9 for 'Algorit' is reserved, not a setting ") + kAlgorithms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--save-state", dir.slashed() + "s.state"});
    const swrtest::RunResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "swrender: " + c.message + "\n");
    EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{});
  }
  // The last algorithm is still taken, by name and by value.
  EXPECT_FALSE(stateAfter({"--norm", "Algorit=0.75"}).empty());
  EXPECT_FALSE(stateAfter({"--param", "Algorit=PrecisB"}).empty());
}

// A file that cannot be read gets one plain reason (a channel count the effect does not
// take, the counts it does: see EveryChannelOfAFileIsProcessed).
TEST_F(SwrenderProduct, AnInputThatCannotBeReadGetsOnePlainReason) {
  const std::string out = dir.slashed() + "out.wav";
  const std::string missing = dir.slashed() + "nosuch.wav";
  swrtest::RunResult r = run({missing, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "swrender: cannot read '" + missing + "': no such file\n");
  r = run({dir.path(), out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "swrender: cannot read '" + dir.path() + "': it is a folder\n");
  swrtest::writeBytes(dir.slashed() + "text.wav", "not a sound file at all, only some words");
  r = run({dir.slashed() + "text.wav", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("System error"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".\n"), std::string::npos) << r.err;
  std::remove((dir.slashed() + "text.wav").c_str());
  EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{});
}

// Every host parameter is listed with the full name the effect gives hosts; the algorithm's
// names end at its last setting, and the row of each parameter with names is followed by
// all of them, with the numbers it takes for them (or, where it takes none, the values
// --norm gives them).
TEST_F(SwrenderProduct, TheParameterListGivesTheFullNames) {
  const swrtest::RunResult r = run({"--list-params"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lineOf = [&](const std::string& host) {
    size_t start = 0;
    while (start < r.out.size()) {
      const size_t end = r.out.find('\n', start);
      const std::string line = r.out.substr(start, end - start);
      if (line.find(" " + host + " ") != std::string::npos) return line;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return std::string();
  };
  const std::pair<const char*, const char*> rows[] = {{"Bypass", nullptr},
                                                      {"Oversmp", "Oversampling"},
                                                      {"Algorit", "Algorithm"},
                                                      {"1SgWind", "Transient gain"},
                                                      {"2SuGain", "Sustain gain"},
                                                      {"4OGain", "Output gain"},
                                                      {"3TrDcay", "Transient decay time"}};
  for (const auto& [host, full] : rows) {
    const std::string line = lineOf(host);
    ASSERT_FALSE(line.empty()) << host << " in\n" << r.out;
    if (full) {
      EXPECT_NE(line.find(full), std::string::npos) << line;
    }
  }
  EXPECT_NE(lineOf("Algorit").find("Legacy .. PrecisB"), std::string::npos) << lineOf("Algorit");
  const std::pair<const char*, const char*> named[] = {
      {"Bypass", "names, by number: 0 Off, 1 On"},
      {"Oversmp", "names: Auto, 1X, 2X, 4X, 8X (by name only; --norm 0, 0.25, 0.5, 0.75, 1)"},
      {"Algorit", "names, by number: 0 Legacy, 1 Precise, 2 PrecisU, 3 PrecisB"},
      {"1Mode",
       "names, by number: 0 Default, 1 Drums, 2 Snare, 3 Bass, 4 Guitar, 5 Vocals, 6 Piano, "
       "7 Master"},
      {"3Auto", "names, by number: 0 Off, 1 On"},
  };
  // A list of names too long for a line goes on in lines indented further.
  std::string joined = r.out;
  for (size_t at; (at = joined.find("\n        ")) != std::string::npos;)
    joined.replace(at, 9, " ");
  for (const auto& [host, names] : named) {
    const std::string row = lineOf(host);
    ASSERT_FALSE(row.empty()) << host;
    EXPECT_NE(joined.find(row + "\n      " + names + "\n"), std::string::npos) << host << " in\n"
                                                                         << r.out;
  }
  // A parameter of numbers has no such line.
  EXPECT_EQ(r.out.find(lineOf("1SgWind") + "\n      "), std::string::npos);
  EXPECT_EQ(r.out.find("Reserve"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("full name"), std::string::npos) << r.out;
}

// A picture is PNG data, so its name must say so: any other name ends the run before
// anything is loaded, with a usage message.
TEST_F(SwrenderProduct, APictureMustBeNamedAsAPng) {
  for (const char* name : {"x.jpg", "x.png.jpg", "xpng"}) {
    const std::string path = dir.slashed() + name;
    const swrtest::RunResult r = run({"--editor-png", path});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err, "swrender: --editor-png writes a PNG picture: give a name ending in .png, "
                     "got '" + path + "' (see swrender --help)\n");
  }
  EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{});
}

}  // namespace
