// The offline host's editor picture: its options; the product's editor at scales 1 and 2,
// in each algorithm, against reference pictures, opened without a log line of a broken description, and
// open during a render without changing the audio; the threshold mark of a fresh editor in each
// "Precise" algorithm, before any audio; the runs that cannot show an editor
// (a view class nobody registered, a factory that gives no view) end with a message, a
// non-zero status and no picture.

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <string>
#include <utility>
#include <vector>

#include "CRenderJob.h"
#include "GainComponent.h"
#include "support/SwrenderFiles.h"
#include "support/ViewPaintSupport.h"

namespace {

TEST(SwrenderEditorOptions, AreParsedOrRefused) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    const char* png;
    int scale;
    const char* message;  // part of the refusal
  };
  const Case cases[] = {
      {{"--editor-png", "e.png"}, true, "e.png", 1, ""},
      {{"--editor-png", "e.png", "--editor-scale", "2"}, true, "e.png", 2, ""},
      {{"--editor-scale", "1", "--editor-png", "e.png", "in.wav", "out.wav"}, true, "e.png", 1, ""},
      {{"--editor-png", "e.png", "--editor-scale", "3"}, false, "", 0, "must be 1 or 2"},
      {{"--editor-png", "e.png", "--editor-scale", "1.5"}, false, "", 0, "must be 1 or 2"},
      {{"--editor-scale", "2"}, false, "", 0, "needs --editor-png"},
      {{"--editor-png"}, false, "", 0, "needs a value"},
      {{"--editor-png", ""}, false, "", 0, "needs a file name"},
      {{"--editor-png", "e.png", "in.wav"}, false, "", 0, "INPUT and an OUTPUT"},
      {{"--editor-png", "E.PNG"}, true, "E.PNG", 1, ""},
      {{"--editor-png", "e.jpg"}, false, "", 0, "give a name ending in .png, got 'e.jpg'"},
      {{"--editor-png", "png"}, false, "", 0, "give a name ending in .png, got 'png'"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"swrender"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    zun::SRenderOptions o;
    bool help = false;
    std::string message;
    const bool ok = zun::parseRenderOptions(int(argv.size()), argv.data(), o, help, message);
    SCOPED_TRACE(c.args.size() > 1 ? std::string(c.args[0]) + " " + c.args[1] : c.args[0]);
    EXPECT_EQ(ok, c.ok) << message;
    if (c.ok) {
      EXPECT_EQ(o.editorPng, c.png);
      EXPECT_EQ(o.editorScale, c.scale);
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

// The product component's log, sent to a file while a test runs.
class CProductLog {
public:
  explicit CProductLog(const std::string& path) {
    void* library = dlopen(ZUN_PRODUCT_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
    m_set = library ? reinterpret_cast<int (*)(const char*)>(dlsym(library, "zunSetLogFile"))
                    : nullptr;
    EXPECT_NE(m_set, nullptr);
    if (m_set) {
      EXPECT_EQ(m_set(path.c_str()), 0);
    }
  }
  ~CProductLog() {
    if (m_set) m_set("");
  }

private:
  int (*m_set)(const char*) = nullptr;
};

// Lines an editor whose description names something missing would log.
const char* const kBrokenDescriptionLines[] = {
    "Target object not found", "NULL pointer usage detected!", "Range not found",
    "Color not found",         "WRONG COLOR INDEX",            "does not exist"};

// Pixels of an editor picture, read at window points (the top-left pixel of each point).
using Pixel = std::vector<int>;
Pixel pixelAt(const zun::test::CPicture& p, int x, int y) {
  const size_t i = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
  return Pixel{p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}
// How many points of the rectangle x0..x1, y0..y1 (window points) pass test.
template <typename Test>
int countPoints(const zun::test::CPicture& p, int scale, Test&& test, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += test(pixelAt(p, x * scale, y * scale)) ? 1 : 0;
  return n;
}
// The threshold mark has the threshold colour (e0a040), within a resampling's reach.
bool isThresholdMark(const Pixel& p) {
  return std::abs(p[0] - 0xe0) <= 12 && std::abs(p[1] - 0xa0) <= 12 && std::abs(p[2] - 0x40) <= 12;
}
// The in/out meter's two bars: x 482..489 and 489..496, y 66..158 (window points; its
// channel ruler's labels lie below).
constexpr int kIOMeterLeft = 482, kIOMeterMiddle = 489, kIOMeterRight = 496, kIOMeterTop = 66,
              kIOMeterBottom = 158;

// Pictures match their references within 1 per channel: the compilers may round a
// resampled pixel differently.
constexpr int kPictureTolerance = 1;

// The product's fresh editor, before any audio, in each algorithm at scales 1 and 2, as the
// offline host paints it with the product's log sent to a file: painted once for the cases
// that read these pictures.
struct FreshEditor {
  const char* algorithm;
  int scale;
  const char* reference;
  std::string png;
  swrtest::RunResult run;
};
struct FreshEditors {
  std::vector<FreshEditor> editors;
  std::string log;
};
const FreshEditors& freshEditors() {
  static const FreshEditors fresh = [] {
    FreshEditors f;
    f.editors = {{"Legacy", 1, "editor-scale1.png", {}, {}},
                 {"Legacy", 2, "editor-scale2.png", {}, {}},
                 {"Precise", 1, "editor-precise-scale1.png", {}, {}},
                 {"Precise", 2, "editor-precise-scale2.png", {}, {}},
                 {"Precise U", 1, "editor-precise-u-scale1.png", {}, {}},
                 {"Precise U", 2, "editor-precise-u-scale2.png", {}, {}},
                 {"Precise B", 1, "editor-precise-b-scale1.png", {}, {}},
                 {"Precise B", 2, "editor-precise-b-scale2.png", {}, {}}};
    const zun::test::CScratchFolder& dir = zun::test::processScratchFolder("swrender-fresh");
    const std::string log = dir.file("editor.log");
    {
      CProductLog logging(log);
      for (FreshEditor& e : f.editors) {
        e.png = dir.file(e.reference);
        e.run = swrtest::runInProcess(ZUN_PRODUCT_COMPONENT_PATH,
                                      {"--quiet", "--param", std::string("Algorit=") + e.algorithm,
                                       "--editor-png", e.png, "--editor-scale", std::to_string(e.scale)});
      }
    }
    std::ifstream in(log);
    f.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return f;
  }();
  return fresh;
}

TEST(SwrenderEditor, TheProductsEditorAtBothScales) {
  const FreshEditors& fresh = freshEditors();
  for (const FreshEditor& e : fresh.editors) {
    SCOPED_TRACE(e.reference);
    ASSERT_EQ(e.run.status, 0) << e.run.err;
    const zun::test::CPicture picture = zun::test::readPNG(e.png);
    EXPECT_EQ(picture.width, 530 * e.scale);
    EXPECT_EQ(picture.height, 358 * e.scale);
    EXPECT_EQ(zun::test::compareToReference(picture, nullptr,
                                            std::string(ZUN_HOST_DATA_DIR "/") + e.reference,
                                            kPictureTolerance, e.reference),
              "")
        << "picture: " << e.png;
  }
  EXPECT_NE(fresh.log.find("First render time"), std::string::npos) << fresh.log;
  for (const char* line : kBrokenDescriptionLines)
    EXPECT_EQ(fresh.log.find(line), std::string::npos) << line << " in\n" << fresh.log;
}

// The editor open while a file renders follows the audio's time, and leaves the audio as
// it is without an editor (within the noise floor).
TEST(SwrenderEditor, AnEditorOpenDuringARenderLeavesTheAudioAlone) {
  zun::test::CScratchFolder dir{"swrender"};
  swrtest::Audio in;
  in.rate = 48000;
  in.channels = 2;
  for (int i = 0; i < 24000; ++i) {
    const double t = double(i % 4800) / 48000.0;
    const float x = float(0.5 * std::exp(-t * 50.0) * std::sin(2 * M_PI * 150.0 * i / 48000.0));
    in.samples.insert(in.samples.end(), {x, x});
  }
  ASSERT_TRUE(swrtest::writeAudio(dir.slashed() + "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  const std::string png = dir.slashed() + "editor.png";
  const swrtest::RunResult with = swrtest::runInProcess(
      ZUN_PRODUCT_COMPONENT_PATH,
      {"--quiet", "--editor-png", png, dir.slashed() + "in.wav", dir.slashed() + "with.wav"});
  ASSERT_EQ(with.status, 0) << with.err;
  const swrtest::RunResult without = swrtest::runInProcess(
      ZUN_PRODUCT_COMPONENT_PATH, {"--quiet", dir.slashed() + "in.wav", dir.slashed() + "without.wav"});
  ASSERT_EQ(without.status, 0) << without.err;
  swrtest::Audio a, b;
  ASSERT_TRUE(swrtest::readAudio(dir.slashed() + "with.wav", a));
  ASSERT_TRUE(swrtest::readAudio(dir.slashed() + "without.wav", b));
  ASSERT_EQ(a.samples.size(), in.samples.size());
  ASSERT_EQ(b.samples.size(), in.samples.size());
  // Alike within the product's noise floor (it adds a denormal guard far below -120 dB).
  double worst = 0;
  for (size_t i = 0; i < a.samples.size(); ++i)
    worst = std::max(worst, std::fabs(double(a.samples[i]) - double(b.samples[i])));
  EXPECT_LT(worst, 1e-6);
  EXPECT_EQ(zun::test::readPNG(png).width, 530);
}

// The editor open while the bundled drum loop renders shows the end of it: the output
// meter's lamps lit, the in/out meter's threshold mark in a Precise algorithm (none in
// "Legacy", whose detector has no threshold), and the transient graph filled across its width. Pixels are read at places of the layout (window points, sampled at
// the same point at both scales) and told apart from the idle editor's, which shows
// neither meters nor graph data.
TEST(SwrenderEditor, TheDrumLoopLightsTheMetersAndFillsTheGraph) {
  zun::test::CScratchFolder dir{"swrender"};
  const std::string log = dir.slashed() + "editor.log";
  std::unique_ptr<CProductLog> logging = std::make_unique<CProductLog>(log);
  // A lit lamp of the lower zone is green; an unlit one a grey at a tenth of it.
  auto lit = [](const Pixel& p) { return p[1] - p[0] >= 20 && p[1] - p[2] >= 15; };
  // The graph's fill is amber; the panel behind it a cool grey.
  auto filled = [](const Pixel& p) { return p[0] - p[2] >= 20; };
  auto mark = isThresholdMark;
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const std::string idlePng = dir.slashed() + "idle.png", drumPng = dir.slashed() + "drums.png",
                      precisePng = dir.slashed() + "drums-precise.png";
    const std::string s = std::to_string(scale);
    swrtest::RunResult r =
        swrtest::runInProcess(ZUN_PRODUCT_COMPONENT_PATH, {"--quiet", "--editor-png", idlePng, "--editor-scale", s});
    ASSERT_EQ(r.status, 0) << r.err;
    r = swrtest::runInProcess(ZUN_PRODUCT_COMPONENT_PATH, {"--quiet", "--editor-png", drumPng, "--editor-scale", s,
                                                          ZUN_DRUM_LOOP, dir.slashed() + "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = swrtest::runInProcess(ZUN_PRODUCT_COMPONENT_PATH,
                              {"--quiet", "--param", "Algorit=Precise", "--editor-png", precisePng, "--editor-scale", s,
                               ZUN_DRUM_LOOP, dir.slashed() + "out.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    const zun::test::CPicture idle = zun::test::readPNG(idlePng), drums = zun::test::readPNG(drumPng),
                              precise = zun::test::readPNG(precisePng);
    ASSERT_EQ(drums.width, 530 * scale);
    ASSERT_EQ(idle.width, drums.width);
    auto count = [&](const zun::test::CPicture& p, auto&& test, int x0, int y0, int x1, int y1) {
      return countPoints(p, scale, test, x0, y0, x1, y1);
    };
    // The output meter's bars fill x 462..476, y 66..158 (their channel labels and the
    // in/out reading lie below them); the drum loop's end leaves them lit well above
    // -45 dB, so every lamp of y 138..158 (about -46 to -60 dB) is lit.
    EXPECT_EQ(count(drums, lit, 469, 138, 470, 158), 20);
    EXPECT_EQ(count(idle, lit, 462, 56, 476, 168), 0);
    // The in/out meter (x 482..496, y 66..158) marks the threshold of 11 dB on its bars in
    // "Precise", and none in "Legacy".
    EXPECT_GE(count(precise, mark, kIOMeterMiddle, kIOMeterTop, kIOMeterMiddle + 1, kIOMeterBottom), 1);
    EXPECT_EQ(count(drums, mark, kIOMeterLeft, kIOMeterTop, kIOMeterRight, kIOMeterBottom), 0);
    EXPECT_EQ(count(idle, mark, kIOMeterLeft, kIOMeterTop, kIOMeterRight, kIOMeterBottom), 0);
    // The graph (x 178..424, floor at y 164) holds four seconds: the whole row just above
    // its floor is filled, but for its newest point, which the last poll's timing decides.
    EXPECT_EQ(count(drums, filled, 182, 160, 418, 161), 236);
    EXPECT_EQ(count(idle, filled, 178, 42, 424, 164), 0);
  }
  // Meters and graph fed with records log nothing of a broken description.
  logging.reset();
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : kBrokenDescriptionLines)
    EXPECT_EQ(text.find(line), std::string::npos) << line << " in\n" << text;
}

// A fresh editor, before any audio has played, marks the detector threshold (11 dB) on both
// bars of the in/out meter in each "Precise" algorithm, from its first paint; in "Legacy",
// whose detector has no threshold, it marks none.
TEST(SwrenderEditor, AFreshEditorMarksTheThresholdInEachPreciseAlgorithm) {
  for (const FreshEditor& e : freshEditors().editors) {
    SCOPED_TRACE(testing::Message() << e.algorithm << " at scale " << e.scale);
    ASSERT_EQ(e.run.status, 0) << e.run.err;
    const zun::test::CPicture picture = zun::test::readPNG(e.png);
    ASSERT_EQ(picture.width, 530 * e.scale);
    const bool marks = std::string(e.algorithm) != "Legacy";
    for (const auto& [left, right] : {std::pair{kIOMeterLeft, kIOMeterMiddle}, std::pair{kIOMeterMiddle, kIOMeterRight}}) {
      const int n = countPoints(picture, e.scale, isThresholdMark, left, kIOMeterTop, right, kIOMeterBottom);
      if (marks)
        EXPECT_GE(n, 1) << "bar at x " << left;
      else
        EXPECT_EQ(n, 0) << "bar at x " << left;
    }
  }
}

TEST(SwrenderEditor, AnUnknownViewClassEndsTheRunWithoutAPicture) {
  zun::test::CScratchFolder dir{"swrender"};
  const std::string png = dir.slashed() + "editor.png";
  const swrtest::RunResult r = swrtest::runInProcess(ZUN_TEST_COMPONENT_PATH, {"--editor-png", png});
  EXPECT_EQ(r.status, 1);
  std::string expected = "editor class '";
  expected += gaintest::kViewClass;
  expected += "' is unknown";
  EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  EXPECT_TRUE(swrtest::namesIn(dir).empty());
}

TEST(SwrenderEditor, APictureNamingTheInputOrOutputIsRefused) {
  zun::test::CScratchFolder dir{"swrender"};
  swrtest::Audio a;
  a.rate = 48000;
  a.channels = 1;
  a.samples.assign(480, 0.25f);
  const std::string in = dir.slashed() + "in.wav", out = dir.slashed() + "out.wav";
  ASSERT_TRUE(swrtest::writeAudio(in, a, 0x010006 /* WAV float */));
  const std::string before = swrtest::readBytes(in);
  // A picture's name ends in .png: it names the input or output through a link.
  ASSERT_EQ(::symlink("in.wav", (dir.slashed() + "in.png").c_str()), 0);
  ASSERT_EQ(::symlink("out.wav", (dir.slashed() + "out.png").c_str()), 0);
  for (const std::string& png : {dir.slashed() + "in.png", dir.slashed() + "out.png"}) {
    const swrtest::RunResult r =
        swrtest::runInProcess(ZUN_TEST_COMPONENT_PATH, {"--quiet", "--editor-png", png, in, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the picture '" + png + "' names the "), std::string::npos) << r.err;
  }
  EXPECT_EQ(swrtest::readBytes(in), before);
  EXPECT_EQ(swrtest::namesIn(dir), (std::vector<std::string>{"in.png", "in.wav", "out.png"}));
}

}  // namespace
