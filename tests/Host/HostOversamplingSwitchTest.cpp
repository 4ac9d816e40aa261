// Oversampling switched while a tone plays in real time, as hosts make the switch: in both
// directions and between factors, between blocks and within one (a change a host gives a
// frame offset), with the half-band and the linear-phase filters, at tones across the band;
// followed by a reset at every block of the switch, by a host that resets whenever the
// reported latency changes, and made before the first render or in the first block after a
// reset; at the rates and block sizes hosts use, paced as a host plays (a low rate's glide
// must read what was played); and how long the shaping pauses. The output gain is -6 dB, so
// that the processed signal differs from the dry one the switch goes through: every render
// must end on the processed signal. No sample step is larger than a small multiple of the
// tone's own largest step; the dips of the dry delay's glide stay within what the README
// states; the render calls from the change on take nothing from the system allocator, block,
// wait or write (RenderCounters; not counted in sanitized builds, ZUN_SANITIZED_TESTS, which
// run the 1 kHz rows, every eighth reset point, of the rates the 512-frame rows and those
// before audio, and the pauses at 48 kHz only: the plain build measures the rest).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "support/EditorChurn.h"
#include "support/HostSuite.h"
#include "support/RenderCounters.h"
#include "support/StructuralChanges.h"

namespace hosttest {
namespace oversamplingswitch {
namespace {

constexpr double kRate = 48000;
#ifdef ZUN_SANITIZED_TESTS
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr double kLevel = 0.5;
// The output gain: the processed tone is half the dry one.
constexpr const char* kOutputGain = "-6";
constexpr double kProcessed = 0.5;
// The largest step allowed anywhere, in the dry tone's own largest steps: while audio plays
// (the fades add a little to the tone's own steps), and where a change is made before audio
// (the first block after the first render or a reset).
constexpr double kStepMultiple = 1.25;
constexpr double kFirstBlockStepMultiple = 3.0;
// The same at the rates and block sizes hosts use, the builder not waited for.
constexpr double kHostStepMultiple = 3.0;
// The dry delay's glide (the README's figures): a tone whose period the old and the new
// latency divide into an odd number of half periods cancels halfway through it. Measured
// as one period's peak against the processed tone's, the dip below half of it (-6 dB) lasts
// at most this long.
constexpr double kDipMs = 4.0;
// How far the end of a render may lie from the processed tone's level, in dB.
constexpr double kEndLevelDb = 1.0;

const double kTones[] = {100, 1000, 3000, 8000, 15000};

Planes tone(double hz, size_t frames, double rate = kRate) {
  Planes in(2, std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i)
    in[0][i] = in[1][i] = float(kLevel * std::sin(2 * M_PI * hz * double(i) / rate));
  return in;
}

// A real-time instance of the product at 48 kHz (or another rate), stereo, "Precise" or
// "Legacy" without transient gain and with -6 dB of output gain.
class SwitchUnit {
public:
  void open(UInt32 block, const char* algorithm, double rate = kRate) {
    std::string why;
    AudioComponent component =
        loadComponent(ComponentCase{"product", productComponentPath(), true, "1Mode"},
                      zun::EHostEntry::factory, why);
    ASSERT_NE(component, nullptr) << why;
    ASSERT_EQ(unit.open(component), nullptr);
    CError* e = unit.configure(rate, 2, block);
    ASSERT_EQ(e, nullptr) << errorText(e);
    m_block = block;
    ASSERT_TRUE(unit.findParameter("Oversmp", m_over));
    ASSERT_NO_FATAL_FAILURE(set("Algorit", algorithm));
    ASSERT_NO_FATAL_FAILURE(set("1SgWind", "0"));
    ASSERT_NO_FATAL_FAILURE(set("1OGain", kOutputGain));
  }
  // Host values are normalised: each is set by its text.
  void set(const char* name, const char* text, UInt32 offset = 0) {
    zun::SHostParam p;
    ASSERT_TRUE(unit.findParameter(name, p)) << name;
    float v = 0;
    CError* e = unit.textToValue(p.id, text, v);
    if (!e) e = unit.setParameter(p.id, v, offset);
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  void oversample(const char* text, UInt32 offset = 0) { set("Oversmp", text, offset); }
  // The filters' phase is a stored preference that later instances start with: a unit that
  // turned linear phase on turns it off again when it goes.
  void linearPhase(bool on) {
    ASSERT_EQ(editorSetValue(unit, "plugin.modMain.lp-oversampling-enable", on ? 1 : 0), noErr);
    m_linear = on;
  }
  ~SwitchUnit() {
    if (m_linear) {
      EXPECT_EQ(editorSetValue(unit, "plugin.modMain.lp-oversampling-enable", 0), noErr);
    }
  }
  void reset() { ASSERT_EQ(AudioUnitReset(unit.unit(), kAudioUnitScope_Global, 0), noErr); }
  UInt32 latency() {
    UInt32 l = 0;
    EXPECT_EQ(unit.latencyFrames(l), nullptr);
    return l;
  }
  // Renders block b of in into out (sized as in); counted, where asked.
  void render(const Planes& in, size_t b, Planes& out, bool counted) {
    // What the builder makes goes in as soon as the next block can take it (unless the
    // unit plays as a host does, the builder not waited for).
    if (waitsForBuilds) waitForBuilds(productComponentPath());
    if (out.size() != in.size()) out.assign(in.size(), std::vector<float>(in[0].size()));
    const size_t at = b * m_block;
    const float* ip[2] = {in[0].data() + at, in[1].data() + at};
    float* op[2] = {out[0].data() + at, out[1].data() + at};
    std::optional<CountingScope> counting;
    if (counted) counting.emplace();
    CError* e = unit.render(ip, op, m_block);
    counting.reset();
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  size_t blocks(const Planes& in) const { return in[0].size() / m_block; }

  zun::CHostUnit unit;
  bool waitsForBuilds = true;

private:
  UInt32 m_block = 0;
  zun::SHostParam m_over;
  bool m_linear = false;
};

void expectNothingCounted() {
  const RenderCounts n = renderCounts();
  EXPECT_EQ(n.total(), 0) << "on the render thread: " << n.allocs << " allocations, " << n.locks
                          << " locks, " << n.waits << " waits, " << n.writes
                          << " writes; first: "
                          << (firstCountedKind() ? firstCountedKind() : "-");
  if (n.total() > 0) printFirstCountedStack();
}

double rms(const std::vector<float>& v, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to; ++i) e += double(v[i]) * v[i];
  return std::sqrt(e / double(to - from));
}

// The render ends on the processed tone, not on the dry one (6 dB louder).
void expectEndsProcessed(const Planes& out, const Planes& in) {
  const size_t frames = in[0].size(), from = frames - 4096;
  for (size_t ch = 0; ch < 2; ++ch) {
    const double db = 20 * std::log10(rms(out[ch], from, frames) / rms(in[ch], from, frames));
    EXPECT_NEAR(db, 20 * std::log10(kProcessed), kEndLevelDb)
        << "channel " << ch << ": the end is not the processed tone";
  }
}

// The largest step of out from frame `from` on, against the dry tone's own.
void expectNoStep(const Planes& out, const Planes& in, size_t from, double multiple,
                  size_t change) {
  const size_t frames = in[0].size();
  for (size_t ch = 0; ch < 2; ++ch) {
    const double own = largestStep(in[ch], 0, frames);
    double worst = 0;
    size_t worstAt = 0;
    for (size_t i = std::max<size_t>(from, 1); i < frames; ++i) {
      const double step = std::fabs(double(out[ch][i]) - out[ch][i - 1]);
      if (step > worst) worst = step, worstAt = i;
    }
    EXPECT_LE(worst, multiple * own) << "channel " << ch << ": largest step " << worst
                                     << " at frame " << worstAt << " (change at " << change
                                     << "), the tone's own " << own;
  }
}

struct Dip {
  double depthDb = 0;  // the lowest one-period peak against the processed tone's
  double ms = 0;       // the longest stretch of it more than 6 dB below
  int count = 0;       // stretches more than 6 dB below
};

// One period's peak, frame by frame from `from`, against the processed tone's peak.
Dip measureDip(const std::vector<float>& y, size_t from, double hz) {
  const size_t period = size_t(std::ceil(kRate / hz));
  const double processed = kProcessed * kLevel;
  Dip dip;
  double lowest = processed;
  size_t run = 0, longest = 0;
  for (size_t i = from; i + period <= y.size(); ++i) {
    double peak = 0;
    for (size_t j = i; j < i + period; ++j) peak = std::fmax(peak, std::fabs(double(y[j])));
    lowest = std::fmin(lowest, peak);
    run = peak < 0.5 * processed ? run + 1 : 0;
    if (run == 1) ++dip.count;
    longest = std::max(longest, run);
  }
  dip.depthDb = 20 * std::log10(std::fmax(lowest, 1e-9) / processed);
  dip.ms = longest == 0 ? 0 : 1000 * double(longest) / kRate;
  return dip;
}

// --- Switches while a tone plays --------------------------------------------------------

struct SwitchCase {
  const char* label;
  const char* algorithm;
  bool linearPhase;
  const char* from;  // oversampling values
  const char* to;
  UInt32 block;
  bool withinBlock;
};

const SwitchCase kCases[] = {
    {"Precise 1X to 4X between 512-frame blocks", "Precise", false, "1X", "4X", 512, false},
    {"Precise 4X to 1X within a 512-frame block", "Precise", false, "4X", "1X", 512, true},
    {"Precise 1X to 8X within a 77-frame block", "Precise", false, "1X", "8X", 77, true},
    {"Precise 8X to 2X between 77-frame blocks", "Precise", false, "8X", "2X", 77, false},
    {"Legacy 1X to 2X between 512-frame blocks", "Legacy", false, "1X", "2X", 512, false},
    {"Legacy 8X to 1X within a 77-frame block", "Legacy", false, "8X", "1X", 77, true},
    {"Legacy 2X to 8X within a 512-frame block", "Legacy", false, "2X", "8X", 512, true},
    {"Legacy 4X to 1X between 77-frame blocks", "Legacy", false, "4X", "1X", 77, false},
    {"Precise linear phase 1X to 4X between 512-frame blocks", "Precise", true, "1X", "4X", 512, false},
    {"Precise linear phase 1X to 8X between 256-frame blocks", "Precise", true, "1X", "8X", 256, false},
    {"Legacy linear phase 2X to 1X within a 77-frame block", "Legacy", true, "2X", "1X", 77, true},
};

struct ToneCase {
  SwitchCase change;
  double hz;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.change.label << ", " << c.hz << " Hz";
}

std::vector<ToneCase> toneCases() {
  std::vector<ToneCase> all;
  for (const SwitchCase& c : kCases)
    for (double hz : kTones) all.push_back({c, hz});
  return all;
}

std::string alnum(const std::string& s) {
  std::string name;
  for (char ch : s)
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return name;
}

class OversamplingSwitchCases : public testing::TestWithParam<ToneCase> {};

TEST_P(OversamplingSwitchCases, NoStepNoLongDipAndBackOnTheProcessedTone) {
  const SwitchCase& c = GetParam().change;
  const double hz = GetParam().hz;
  if (kSanitized && hz != 1000) GTEST_SKIP() << "measured in the plain build";
  // 0.5 s before the change (the linear-phase filters and Legacy's bands settle), 0.5 s after.
  const size_t blocks = size_t(kRate) / c.block;
  const size_t changeBlock = blocks / 2;
  const Planes in = tone(hz, blocks * c.block);
  SwitchUnit u;
  ASSERT_NO_FATAL_FAILURE(u.open(c.block, c.algorithm));
  ASSERT_NO_FATAL_FAILURE(u.oversample(c.from));
  ASSERT_NO_FATAL_FAILURE(u.linearPhase(c.linearPhase));
  Planes out;
  resetRenderCounts();
  for (size_t b = 0; b < blocks; ++b) {
    if (b == changeBlock) {
      ASSERT_NO_FATAL_FAILURE(u.oversample(c.to, c.withinBlock ? c.block / 2 : 0));
    }
    ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, b >= changeBlock));
  }
  expectNothingCounted();
  const size_t change = changeBlock * c.block;
  const size_t settled = size_t(0.25 * kRate);
  expectNoStep(out, in, settled, kStepMultiple, change);
  expectEndsProcessed(out, in);
  for (size_t ch = 0; ch < 2; ++ch) {
    const Dip dip = measureDip(out[ch], settled, hz);
    EXPECT_LE(dip.ms, kDipMs) << "channel " << ch << ": " << dip.depthDb << " dB";
    // The dry delay moves once, however many latencies the new structure passes through.
    // ("Precise" is its input at a gain: fading to and from it dips nothing; "Legacy"
    // turns the phase, and its fades may dip too.)
    if (std::string(c.algorithm) == "Precise") {
      EXPECT_LE(dip.count, 1) << "channel " << ch << ": the dry signal dips more than once";
    }
    if (ch == 0) std::printf("dip %.0f Hz: %.1f dB, %.2f ms below -6 dB\n", hz, dip.depthDb, dip.ms);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, OversamplingSwitchCases, testing::ValuesIn(toneCases()),
                         [](const testing::TestParamInfo<ToneCase>& info) {
                           return alnum(info.param.change.label) + "At" +
                                  std::to_string(int(info.param.hz)) + "Hz";
                         });

// --- Resets around a switch ------------------------------------------------------------

// A steady tone through a unit set so from before its first render: what a switched render
// ends on (compared over its last frames).
void steadyRender(const char* oversampling, UInt32 block, const Planes& in, Planes& out) {
  SwitchUnit u;
  ASSERT_NO_FATAL_FAILURE(u.open(block, "Precise"));
  ASSERT_NO_FATAL_FAILURE(u.oversample(oversampling));
  for (size_t b = 0; b < u.blocks(in); ++b) {
    ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, false));
  }
}

void expectEndsAs(const Planes& out, const Planes& steady) {
  const size_t frames = steady[0].size();
  for (size_t ch = 0; ch < 2; ++ch) {
    double apart = 0;
    for (size_t i = frames - 2048; i < frames; ++i)
      apart = std::fmax(apart, std::fabs(double(out[ch][i]) - steady[ch][i]));
    EXPECT_LE(apart, 1e-3) << "channel " << ch << ": the end differs from a render set so";
  }
}

// How a host breaks into a switch: a reset (a seek, or a stop with a reset), or its engine
// stopped and started (the unit uninitialised and initialised again).
enum class Break { reset, stopAndStart };

// 1X to 4X in 64-frame blocks, then the break 0 to 48 blocks later (every step-th): every
// render ends on the 4X render, whether the break came before the fade to the dry signal,
// during the build, the dry stretch or the fade back.
void switchThenBreak(Break how, size_t step) {
  constexpr UInt32 kBlock = 64;
  const size_t before = 80, after = 300;
  const Planes in = tone(1000, (before + 48 + after) * kBlock);
  Planes steady;
  ASSERT_NO_FATAL_FAILURE(steadyRender("4X", kBlock, in, steady));
  for (size_t breakAfter = 0; breakAfter <= 48; breakAfter += step) {
    SCOPED_TRACE(testing::Message() << "break " << breakAfter << " blocks after the switch");
    SwitchUnit u;
    ASSERT_NO_FATAL_FAILURE(u.open(kBlock, "Precise"));
    ASSERT_NO_FATAL_FAILURE(u.oversample("1X"));
    Planes out;
    resetRenderCounts();
    for (size_t b = 0; b < u.blocks(in); ++b) {
      if (b == before) {
        ASSERT_NO_FATAL_FAILURE(u.oversample("4X"));
      }
      if (b == before + breakAfter && how == Break::reset) {
        ASSERT_NO_FATAL_FAILURE(u.reset());
      } else if (b == before + breakAfter) {
        u.unit.unconfigure();
        CError* e = u.unit.configure(kRate, 2, kBlock);
        ASSERT_EQ(e, nullptr) << errorText(e);
      }
      ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, b >= before));
    }
    expectNothingCounted();
    expectEndsProcessed(out, in);
    expectEndsAs(out, steady);
  }
}

TEST(OversamplingSwitchResets, AResetAtAnyBlockOfASwitchEndsOnTheNewSetting) {
  switchThenBreak(Break::reset, kSanitized ? 8 : 1);
}

TEST(OversamplingSwitchResets, AStopAndStartDuringASwitchEndsOnTheNewSetting) {
  switchThenBreak(Break::stopAndStart, 8);
}

// A host that resets whenever the reported latency changes (to compensate it anew): after a
// switch to each factor it hears the processed signal.
TEST(OversamplingSwitchResets, AHostResettingOnEveryLatencyChangeHearsTheProcessedSignal) {
  constexpr UInt32 kBlock = 64;
  for (const char* to : {"2X", "4X", "8X"}) {
    SCOPED_TRACE(to);
    const Planes in = tone(1000, size_t(0.8 * kRate) / kBlock * kBlock);
    Planes steady;
    ASSERT_NO_FATAL_FAILURE(steadyRender(to, kBlock, in, steady));
    SwitchUnit u;
    ASSERT_NO_FATAL_FAILURE(u.open(kBlock, "Precise"));
    ASSERT_NO_FATAL_FAILURE(u.oversample("1X"));
    Planes out;
    const size_t change = 100;
    UInt32 latency = u.latency();
    int resets = 0;
    resetRenderCounts();
    for (size_t b = 0; b < u.blocks(in); ++b) {
      if (b == change) {
        ASSERT_NO_FATAL_FAILURE(u.oversample(to));
      }
      ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, b >= change));
      const UInt32 now = u.latency();
      if (now != latency) {
        latency = now;
        ++resets;
        ASSERT_NO_FATAL_FAILURE(u.reset());
      }
    }
    EXPECT_GT(resets, 0) << "the latency never changed";
    expectNothingCounted();
    expectEndsProcessed(out, in);
    expectEndsAs(out, steady);
  }
}

// --- Render calls through cycles of switches ----------------------------------------

// 384 kHz in 4096-frame blocks, the oversampling cycled 1X, 2X, 4X, 8X, 1X, each held until
// the output is back on the processed signal: the largest blocks a host gives at the highest
// rate, every stage size made and dropped.
TEST(OversamplingSwitchRenderCalls, CyclingTheFactorsAt384kHzIn4096FrameBlocks) {
  constexpr UInt32 kBlock = 4096;
  constexpr double kHighRate = 384000;
  std::string why;
  AudioComponent component =
      loadComponent(ComponentCase{"product", productComponentPath(), true, "1Mode"},
                    zun::EHostEntry::factory, why);
  ASSERT_NE(component, nullptr) << why;
  zun::CHostUnit unit;
  ASSERT_EQ(unit.open(component), nullptr);
  CError* e = unit.configure(kHighRate, 2, kBlock);
  ASSERT_EQ(e, nullptr) << errorText(e);
  zun::SHostParam over;
  ASSERT_TRUE(unit.findParameter("Oversmp", over));
  Planes in = makeSignal(Signal::noise, 2, kBlock, kHighRate);
  Planes out(2, std::vector<float>(kBlock));
  const float* ip[2] = {in[0].data(), in[1].data()};
  float* op[2] = {out[0].data(), out[1].data()};
  for (int b = 0; b < 8; ++b) ASSERT_EQ(unit.render(ip, op, kBlock), nullptr);
  resetRenderCounts();
  // 0.2 s a setting: the fade, the build and the fade back take well under that.
  const int blocksPerSetting = int(0.2 * kHighRate / kBlock);
  for (const char* to : {"2X", "4X", "8X", "1X", "2X"}) {
    ASSERT_EQ(setByText(unit, over.id, to), nullptr);
    for (int b = 0; b < blocksPerSetting; ++b) {
      waitForBuilds(productComponentPath());
      CountingScope counting;
      e = unit.render(ip, op, kBlock);
      ASSERT_EQ(e, nullptr) << errorText(e);
    }
  }
  expectNothingCounted();
}

// One-frame blocks, linear phase, the oversampling switched every 3 ms (before the last
// switch is through): the dry alignment's ring and the filters' builds under the smallest
// blocks a host gives.
TEST(OversamplingSwitchRenderCalls, SwitchingEvery3msInOneFrameBlocks) {
  const size_t frames = size_t(0.12 * kRate);
  const Planes in = tone(1000, frames);
  SwitchUnit u;
  ASSERT_NO_FATAL_FAILURE(u.open(1, "Precise"));
  ASSERT_NO_FATAL_FAILURE(u.linearPhase(true));
  Planes out;
  for (size_t b = 0; b < 480; ++b) ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, false));
  const char* const cycle[] = {"4X", "2X", "8X", "1X"};
  const size_t every = size_t(0.003 * kRate);
  resetRenderCounts();
  for (size_t b = 480; b < frames; ++b) {
    if ((b - 480) % every == 0) {
      ASSERT_NO_FATAL_FAILURE(u.oversample(cycle[((b - 480) / every) % 4]));
    }
    ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, true));
  }
  expectNothingCounted();
}

// --- Changes before audio -------------------------------------------------------------

struct FirstBlockCase {
  bool linearPhase;
  UInt32 block;
  bool afterReset;  // else before the first render
};

std::string firstBlockName(const testing::TestParamInfo<FirstBlockCase>& info) {
  const FirstBlockCase& c = info.param;
  return std::string(c.linearPhase ? "LinearPhase" : "MinimumPhase") + std::to_string(c.block) +
         (c.afterReset ? "InTheFirstBlockAfterAReset" : "BeforeTheFirstRender");
}

class OversamplingSwitchFirstBlock : public testing::TestWithParam<FirstBlockCase> {};

// 8X (and linear phase, on its rows) set before the first render, or in the first block
// after a reset of a unit that played at 1X: from the first sample on, no step above the
// tone's own beyond a small multiple, and the render ends processed.
TEST_P(OversamplingSwitchFirstBlock, ASwitchBeforeAudioHasNoStep) {
  const FirstBlockCase& c = GetParam();
  const size_t blocks = size_t(0.6 * kRate) / c.block;
  const Planes in = tone(1000, blocks * c.block);
  SwitchUnit u;
  ASSERT_NO_FATAL_FAILURE(u.open(c.block, "Precise"));
  Planes played;
  if (c.afterReset) {
    for (size_t b = 0; b < blocks / 3; ++b) {
      ASSERT_NO_FATAL_FAILURE(u.render(in, b, played, false));
    }
    ASSERT_NO_FATAL_FAILURE(u.reset());
  }
  ASSERT_NO_FATAL_FAILURE(u.oversample("8X"));
  if (c.linearPhase) {
    ASSERT_NO_FATAL_FAILURE(u.linearPhase(true));
  }
  Planes out;
  resetRenderCounts();
  for (size_t b = 0; b < blocks; ++b) {
    ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, true));
  }
  expectNothingCounted();
  expectNoStep(out, in, 0, kFirstBlockStepMultiple, 0);
  expectEndsProcessed(out, in);
}

INSTANTIATE_TEST_SUITE_P(Changes, OversamplingSwitchFirstBlock,
                         testing::Values(FirstBlockCase{false, 64, false},
                                         FirstBlockCase{false, 512, false},
                                         FirstBlockCase{true, 64, false},
                                         FirstBlockCase{true, 512, false},
                                         FirstBlockCase{false, 64, true},
                                         FirstBlockCase{false, 512, true},
                                         FirstBlockCase{true, 64, true},
                                         FirstBlockCase{true, 512, true}),
                         firstBlockName);

// A factory preset or a saved state (another algorithm and 4X) given before the first render,
// or right after a reset of a unit that played: no step above a small multiple of the
// largest of the tone's own, in and out.
TEST(OversamplingSwitchFirstBlockSettings, APresetOrAStateBeforeAudioHasNoStep) {
  constexpr UInt32 kBlock = 512;
  const size_t blocks = size_t(0.6 * kRate) / kBlock;
  const Planes in = tone(1000, blocks * kBlock);
  std::vector<uint8_t> state;
  {
    SwitchUnit probe;
    ASSERT_NO_FATAL_FAILURE(probe.open(kBlock, "Precise"));
    CError* e = contrastingState(probe.unit, state);
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  for (bool afterReset : {false, true})
    for (bool preset : {true, false}) {
      SCOPED_TRACE(testing::Message() << (preset ? "the preset \"Mix Bus Punch\"" : "a state")
                                      << (afterReset ? " after a reset" : " before the first render"));
      SwitchUnit u;
      ASSERT_NO_FATAL_FAILURE(u.open(kBlock, "Precise"));
      Planes out;
      if (afterReset) {
        for (size_t b = 0; b < blocks / 3; ++b) {
          ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, false));
        }
        ASSERT_NO_FATAL_FAILURE(u.reset());
      }
      CError* e = preset ? u.unit.applyPreset("Mix Bus Punch") : u.unit.loadState(state);
      ASSERT_EQ(e, nullptr) << errorText(e);
      resetRenderCounts();
      for (size_t b = 0; b < blocks; ++b) {
        ASSERT_NO_FATAL_FAILURE(u.render(in, b, out, true));
      }
      expectNothingCounted();
      const size_t frames = in[0].size();
      for (size_t ch = 0; ch < 2; ++ch) {
        const double own = std::fmax(largestStep(in[ch], 0, frames),
                                     largestStep(out[ch], frames - 4096, frames));
        double worst = 0;
        for (size_t i = 1; i < frames; ++i)
          worst = std::fmax(worst, std::fabs(double(out[ch][i]) - out[ch][i - 1]));
        EXPECT_LE(worst, kFirstBlockStepMultiple * own) << "channel " << ch;
      }
    }
}

// --- Switches at the rates and block sizes hosts use ----------------------------------

// A 100 Hz tone, played block after block as a host plays it: the builder is not waited for
// but before every fourth block (blocks come back to back, faster than a host's, so a build
// lands anywhere in the four blocks before it, as in a host it lands when it is done).
class TonePlayer {
public:
  static constexpr size_t kBuildEvery = 4;

  // buildEvery 1: the builder waited for before every block (what it makes is in by then).
  TonePlayer(SwitchUnit& u, double rate, UInt32 block, double hz = 100,
             size_t buildEvery = kBuildEvery)
      : m_u(u), m_rate(rate), m_hz(hz), m_block(block), m_buildEvery(buildEvery),
        m_in(2, std::vector<float>(block)), m_blockOut(2, std::vector<float>(block)), out(2) {
    m_u.waitsForBuilds = false;
  }
  // Plays a block; one before which the builder is waited for, where asked (the settings
  // the unit opened with are in before a switch).
  void play(bool counted, bool waited = false) {
    if (++m_played % m_buildEvery == 0 || waited) waitForBuilds(productComponentPath());
    const size_t at = out[0].size();
    for (size_t i = 0; i < m_block; ++i)
      m_in[0][i] = m_in[1][i] =
          float(kLevel * std::sin(2 * M_PI * m_hz * double(at + i) / m_rate));
    const float* ip[2] = {m_in[0].data(), m_in[1].data()};
    float* op[2] = {m_blockOut[0].data(), m_blockOut[1].data()};
    std::optional<CountingScope> counting;
    if (counted) counting.emplace();
    CError* e = m_u.unit.render(ip, op, m_block);
    counting.reset();
    ASSERT_EQ(e, nullptr) << errorText(e);
    for (size_t ch = 0; ch < 2; ++ch)
      out[ch].insert(out[ch].end(), m_blockOut[ch].begin(), m_blockOut[ch].end());
  }
  // Plays until the latency has left `from` and the output has been the processed tone for
  // two blocks and 0.1 s; false when that has not come within 20 s of audio.
  bool playThroughSwitch(UInt32 from, bool counted) {
    const size_t stretch = std::max<size_t>(2 * m_block, size_t(0.1 * m_rate));
    const size_t limit = out[0].size() + size_t(20 * m_rate);
    while (out[0].size() < limit) {
      play(counted);
      if (testing::Test::HasFatalFailure()) return false;
      if (m_u.latency() == from || out[0].size() < stretch) continue;
      bool processed = true;
      for (size_t ch = 0; ch < 2 && processed; ++ch) {
        double peak = 0;
        for (size_t i = out[ch].size() - stretch; i < out[ch].size(); ++i)
          peak = std::fmax(peak, std::fabs(double(out[ch][i])));
        processed = std::fabs(peak / (kProcessed * kLevel) - 1) < 0.1;
      }
      if (processed) return true;
    }
    return false;
  }
  // Plays from a switch until the output has left the processed tone (one period's peak more
  // than 5 % above it) and been back on it for two blocks and 0.1 s: the frames from the
  // first it was away to the last (up to a period late), 0 when it did not come back within
  // 20 s of audio.
  size_t playThroughPause() {
    const size_t period = size_t(std::ceil(m_rate / m_hz));
    const size_t stretch = std::max<size_t>(2 * m_block, size_t(0.1 * m_rate));
    const size_t limit = out[0].size() + size_t(20 * m_rate);
    const double away = 1.05 * kProcessed * kLevel;
    size_t first = 0, last = 0;
    bool left = false;
    while (out[0].size() < limit) {
      const size_t from = out[0].size();
      play(false);
      if (testing::Test::HasFatalFailure()) return 0;
      for (size_t i = std::max(from, period); i < out[0].size(); ++i) {
        double peak = 0;
        for (size_t j = i + 1 - period; j <= i; ++j)
          peak = std::fmax(peak, std::fabs(double(out[0][j])));
        if (peak <= away) continue;
        if (!left) first = i;
        left = true;
        last = i;
      }
      if (left && out[0].size() - last > stretch) return last + 1 - first;
    }
    return 0;
  }
  // The tone's own largest step (between two samples half a step either side of a zero).
  double ownStep() const { return 2 * kLevel * std::sin(M_PI * m_hz / m_rate); }

private:
  SwitchUnit& m_u;
  double m_rate, m_hz;
  size_t m_block, m_buildEvery;
  size_t m_played = 0;
  Planes m_in, m_blockOut;

public:
  Planes out;
};

// From frame `from` on, neither a run of exact zeros (a delay reading history it never
// wrote) nor a step above multiple times the tone's own.
void expectNoGapNoStep(const Planes& out, size_t from, double own, double multiple) {
  for (size_t ch = 0; ch < 2; ++ch) {
    const std::vector<float>& y = out[ch];
    size_t run = 0, longest = 0, longestEnd = 0, worstAt = 0;
    double worst = 0;
    for (size_t i = from; i < y.size(); ++i) {
      run = y[i] == 0.0f ? run + 1 : 0;
      if (run > longest) longest = run, longestEnd = i;
      const double step = i > 0 ? std::fabs(double(y[i]) - y[i - 1]) : 0.0;
      if (step > worst) worst = step, worstAt = i;
    }
    EXPECT_LE(longest, 1u) << "channel " << ch << ": " << longest
                           << " exact zeros ending at frame " << longestEnd;
    EXPECT_LE(worst, multiple * own) << "channel " << ch << ": a step of " << worst / own
                                     << " times the tone's own at frame " << worstAt;
  }
}

enum class When { playing, beforeFirstRender, afterReset };

struct RateCase {
  double rate;
  UInt32 block;
  bool linearPhase;
  When when;
};

std::string rateCaseName(const testing::TestParamInfo<RateCase>& info) {
  const RateCase& c = info.param;
  const char* when = c.when == When::playing             ? "WhilePlaying"
                     : c.when == When::beforeFirstRender ? "BeforeTheFirstRender"
                                                         : "AfterAReset";
  return std::to_string(int(c.rate)) + "Hz" + std::to_string(c.block) +
         (c.linearPhase ? "LinearPhase" : "MinimumPhase") + when;
}

std::vector<RateCase> rateCases() {
  std::vector<RateCase> all;
  for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 96000.0})
    for (UInt32 block : {256u, 512u, 1024u, 2048u, 4096u})
      for (bool linear : {false, true}) all.push_back({rate, block, linear, When::playing});
  for (double rate : {8000.0, 22050.0})
    for (When when : {When::beforeFirstRender, When::afterReset})
      for (bool linear : {false, true}) all.push_back({rate, 4096, linear, when});
  return all;
}

class OversamplingSwitchRates : public testing::TestWithParam<RateCase> {};

// "Precise" at 1X, switched to 8X and, once back on the processed tone, to 2X: the tone
// plays on through both without a gap or a step above three times its own, and ends
// processed.
TEST_P(OversamplingSwitchRates, PlaysOnWithoutAGapOrAStep) {
  const RateCase& c = GetParam();
  if (kSanitized && c.when == When::playing && c.block != 512) {
    GTEST_SKIP() << "measured in the plain build";
  }
  SwitchUnit u;
  ASSERT_NO_FATAL_FAILURE(u.open(c.block, "Precise", c.rate));
  ASSERT_NO_FATAL_FAILURE(u.oversample("1X"));
  ASSERT_NO_FATAL_FAILURE(u.linearPhase(c.linearPhase));
  TonePlayer player(u, c.rate, c.block);
  const size_t before = std::max<size_t>(2, size_t(0.1 * c.rate) / c.block);
  if (c.when != When::beforeFirstRender) {
    for (size_t b = 0; b < before; ++b) ASSERT_NO_FATAL_FAILURE(player.play(false, true));
  }
  // A reset's own step (the tone goes on where a host would have moved) is left out.
  const size_t change = player.out[0].size() + (c.when == When::afterReset ? 1 : 0);
  if (c.when == When::afterReset) {
    ASSERT_NO_FATAL_FAILURE(u.reset());
  }
  const bool counted = c.when == When::playing;
  resetRenderCounts();
  const UInt32 at1X = u.latency();
  ASSERT_NO_FATAL_FAILURE(u.oversample("8X"));
  ASSERT_TRUE(player.playThroughSwitch(at1X, counted)) << "8X never came in";
  const UInt32 at8X = u.latency();
  ASSERT_NO_FATAL_FAILURE(u.oversample("2X"));
  ASSERT_TRUE(player.playThroughSwitch(at8X, counted)) << "2X never came in";
  if (counted) expectNothingCounted();
  size_t from = change;
  if (c.when == When::beforeFirstRender) {
    // Set before the first render, 8X is in from the first sample, as in a unit that started
    // with it: the output opens with at most its latency's silence.
    while (from < player.out[0].size() && player.out[0][from] == 0.0f &&
           player.out[1][from] == 0.0f)
      ++from;
    EXPECT_LE(from, size_t(at8X));
  }
  expectNoGapNoStep(player.out, from, player.ownStep(), kHostStepMultiple);
}

INSTANTIATE_TEST_SUITE_P(Changes, OversamplingSwitchRates, testing::ValuesIn(rateCases()),
                         rateCaseName);

// --- How long the shaping pauses -------------------------------------------------------

// The longest pause of the shaping over switches from 1X to 2X, 4X, 8X and back to 1X while
// a 1 kHz tone plays (from the first sample of the fade to the dry signal to the last of the
// fade back, to within a period), the builder waited for before every block (the time it
// takes comes on top): at the block sizes and rates hosts use, held to the README's table.
// At linear phase a filter set may land a block later than the one before it: the table
// allows the longest seen plus a block.
struct PauseCase {
  double rate;
  UInt32 block;
  bool linearPhase;
  double readmeMs;
};

struct PauseRow {
  double rate;
  UInt32 block;
  double minimumMs, linearMs;
};

std::string pauseCaseName(const testing::TestParamInfo<PauseCase>& info) {
  const PauseCase& c = info.param;
  return std::to_string(int(c.rate)) + "Hz" + std::to_string(c.block) +
         (c.linearPhase ? "LinearPhase" : "MinimumPhase");
}

class OversamplingSwitchPause : public testing::TestWithParam<PauseCase> {};

TEST_P(OversamplingSwitchPause, LastsNoLongerThanTheReadmeSays) {
  const PauseCase& c = GetParam();
  if (kSanitized && c.rate != 48000) GTEST_SKIP() << "measured in the plain build";
  SwitchUnit u;
  ASSERT_NO_FATAL_FAILURE(u.open(c.block, "Precise", c.rate));
  ASSERT_NO_FATAL_FAILURE(u.oversample("1X"));
  ASSERT_NO_FATAL_FAILURE(u.linearPhase(c.linearPhase));
  TonePlayer player(u, c.rate, c.block, 1000, 1);
  const size_t before = std::max<size_t>(2, size_t(0.1 * c.rate) / c.block);
  for (size_t b = 0; b < before; ++b) ASSERT_NO_FATAL_FAILURE(player.play(false));
  double longest = 0;
  for (const char* to : {"2X", "4X", "8X", "1X"}) {
    ASSERT_NO_FATAL_FAILURE(u.oversample(to));
    const size_t frames = player.playThroughPause();
    ASSERT_GT(frames, 0u) << "the switch to " << to << " did not come back";
    const double ms = 1000 * double(frames) / c.rate;
    std::printf("pause %s to %s: %.1f ms\n", pauseCaseName({c, 0}).c_str(), to, ms);
    longest = std::max(longest, ms);
  }
  EXPECT_LE(longest, c.readmeMs);
}

// The README's table: ms at minimum and at linear phase.
const PauseRow kPauseRows[] = {
    {8000, 64, 100, 215},
    {8000, 512, 460, 1040},
    {8000, 4096, 655, 2770},
    {44100, 64, 70, 90},
    {44100, 512, 130, 235},
    {44100, 4096, 155, 540},
    {48000, 64, 65, 85},
    {48000, 512, 120, 215},
    {48000, 4096, 140, 480},
    {96000, 64, 65, 75},
    {96000, 512, 85, 130},
    {96000, 4096, 90, 290},
};

std::vector<PauseCase> pauseCases() {
  std::vector<PauseCase> all;
  for (const PauseRow& r : kPauseRows)
    for (bool linear : {false, true})
      all.push_back({r.rate, r.block, linear, linear ? r.linearMs : r.minimumMs});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Changes, OversamplingSwitchPause, testing::ValuesIn(pauseCases()),
                         pauseCaseName);

}  // namespace
}  // namespace oversamplingswitch
}  // namespace hosttest
