// Seeded random sequences of every live change a host, a user and an editor make, against
// one real-time product unit playing a steady tone: the oversampling factor, the
// linear-phase preference, the algorithm, factory presets, state restores, resets, the
// engine stopped and started, Uninitialize and Initialize, another sample rate or block
// size, the render thread ending (a new one takes over), the editor opened and closed;
// each change made from the host's thread, from the render thread between its blocks, from
// another thread, or from a new thread (which, after the render thread ended, often carries
// its id); one, two or three in a gap, or none. Every seed draws its rate (8 to 384 kHz),
// block size (1 to 4096 frames) and tone, and every block is checked:
// - the render call takes nothing from the system allocator, blocks, waits, yields, sleeps
//   or writes (RenderCounters; not counted in the sanitized builds);
// - no sample step is larger than 3 times the tone's own largest step, except the
//   algorithm's step (the README: a change of algorithm passes at a block start, where the
//   two outputs differ, and the new algorithm's detectors start from rest), allowed in the
//   first millisecond of the blocks that may take a new algorithm, after the latency of what
//   follows the algorithm (at most the unit's) (an algorithm, a preset
//   or a state given before the block that posts its build, the blocks after it that wait
//   for the builder, or the one after those), the first ten where "Legacy" may play (its
//   crossovers start from rest too);
// - the tone's one-period peak stays above -12 dB of the processed level, except for at
//   most 2.73 ms (the README's glide), and except while "Legacy" plays (its crossfades dip
//   as mixing its phase-turned output with the dry signal does);
// - the first block after parameters, a preset or a state given before audio (the first
//   render, a reset, a start of the engine) from a thread that does not render equals the
//   first block of a unit that started with them (their state loaded before it was
//   initialised);
// - the end of every seed is the processed tone.
// Blocks come one after another as fast as the test goes when it waits for the builder
// before each, else at a host's pace (HostPace).
// The output gain is -6 dB, so the processed tone differs from the dry one every fade
// passes through. After the resets and the starts the output begins as a fresh unit's
// (silent for the latency, then the tone at whatever phase it has): the first frames there
// are held by the first-block check, not by the step and dip checks.
//
// CI runs the fixed seeds of kSeeds (fewer in the sanitized builds). Longer runs with new
// seeds: ZUN_SEQUENCE_SEEDS=N runs N seeds from a base drawn from the clock (printed), and
// ZUN_SEQUENCE_SEED=S replays seed S alone (see the README); ZUN_SEQUENCE_VERBOSE=1 prints
// each gap, the latency after it and each stretch's largest step, to follow a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppKit.h"
#include "CEditorHost.h"
#include "support/EditorChurn.h"
#include "support/HostSuite.h"
#include "support/RenderCounters.h"
#include "support/StructuralChanges.h"
#include "support/Worker.h"

namespace hosttest {
namespace livesequence {
namespace {

// The seeds CI runs. On the code before the fades of the linear-phase preference: 4, 16 and
// 20 stepped at its change (up to x5 the tone's own), 4 played dry in the first block after
// a re-initialisation given a parameter from a new thread (the ended render thread's id), 1
// locked on the render thread (bands made there after a change of rate at 8 kHz). On the
// code before the routing page's fades: 4 and 16 stepped at a routing swap, 8 and 20 at
// another grouping (up to x19), 112 at an M/S pair (x3.6), 3825086729 went silent for 439
// frames after an in-routing swap while the output was dry (the links after the router
// rebuilt). 3825086757's change of algorithm stepped (x3.97) 346 frames into its block,
// where the linear-phase downsampler's latency puts it, outside the allowance this sequence
// gave then. 1794663438 and 1794663432 stepped (x9.3, x5.6) at an out-routing swap in the gap
// of a linear-phase switch (the latency before the out router changed in the same pass, and
// the router's crossover was dropped); 2896113281 stepped (x19.7) in the second block after a
// reset that came while a new algorithm was being built (the old one played the first block).
// The rest are drawn seeds, for breadth.
#ifdef ZUN_SANITIZED_TESTS
const unsigned kSeeds[] = {20};
constexpr bool kSanitized = true;
#else
const unsigned kSeeds[] = {1,          4,          8,          16,         20,         112,
                           3825086729, 3825086757, 2700000001, 2700000005, 2700000006,
                           2700000007, 2700000008, 2700000009, 2700000010, 2700000012,
                           2700000014, 2700000016, 2700000018, 2700000019, 2700000020,
                           2700000022, 2700000024, 2700000027, 1794663438, 1794663432,
                           2896113281};
constexpr bool kSanitized = false;
#endif
constexpr double kLevel = 0.5;
constexpr double kProcessed = 0.5;  // the output gain, -6 dB
constexpr double kStepMultiple = 3.0;
constexpr double kDipRatio = 0.25;  // -12 dB
constexpr double kDipMs = 2.73;
constexpr double kBuildWaitSeconds = 120;
// The blocks from a change of algorithm through which it may step: the one that posts the
// build, the ones that wait for the builder before they render (kAlgorithmWaitBlocks), and
// the one after them.
constexpr int kAlgorithmWaitBlocks = 3;
constexpr const char* kLinearPhase = "plugin.modMain.lp-oversampling-enable";

const double kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000, 384000};
const double kTones[] = {100, 330, 1000, 2500, 5000, 9000};
const char* const kFactors[] = {"1X", "2X", "4X", "8X"};
const char* const kAlgorithms[] = {"Legacy", "Precise", "Precise U", "Precise B"};
const char* const kPresets[] = {"Default", "Mix Bus Punch", "Legacy Drums", "Drum Punch"};

// The Settings window's phase selector writes the product's local store, which every
// instance shares; the instances follow the stored item. Written here through the loaded
// component's harness function (its store and its strings are its own): one that is not
// found fails the test.
bool storePhase(bool on) {
  using WriteString = int (*)(int store, const char* name, const char* value);
  auto write = reinterpret_cast<WriteString>(zun::hostComponentSymbol(productComponentPath(), "zunWriteString"));
  EXPECT_TRUE(write) << "the component's store function is not found";
  // Store 2 is the local one.
  return write && write(2, "lp-oversampling-enable", on ? "1" : "0") == 1;
}

// Without transient or sustain gain every algorithm passes a steady tone at its level: both
// channel groups' settings (the second takes a channel in dual mono).
void neutralShapingOf(zun::CHostUnit& unit) {
  static const char* const kNeutral[][2] = {{"1SgWind", "0"}, {"1SuGain", "0"}, {"1OGain", "-6"},
                                            {"2SgWind", "0"}, {"2SuGain", "0"}, {"2OGain", "-6"}};
  for (const auto& n : kNeutral) {
    zun::SHostParam p;
    ASSERT_TRUE(unit.findParameter(n[0], p)) << n[0];
    CError* e = setByText(unit, p.id, n[1]);
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
}

enum class From { host, renderThread, otherThread, newThread };
const char* const kFromNames[] = {"host thread", "render thread", "another thread", "a new thread"};

// Where the checks of a stretch of output start and what they allow.
struct Stretch {
  size_t begin = 0;
  double rate = 0;
  double hz = 0;
  size_t checkFrom = 0;  // steps and dips are checked from here
};

struct Legacy {
  size_t from = 0, to = 0;  // frames of output where "Legacy" may play
};

class Sequence {
public:
  explicit Sequence(unsigned seed) : m_seed(seed), m_rng(seed), m_routeRng(seed ^ 0x5a17u) {}
  ~Sequence() {
    m_renderer.reset();
    m_changer.reset();
    if (m_editorOpen) m_editor.close();
    if (m_linear) {
      EXPECT_EQ(editorSetValue(m_unit, kLinearPhase, 0), noErr);
    }
  }

  void run();

private:
  unsigned pick(unsigned n) { return unsigned(m_rng() % n); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
  std::string where() const {
    std::ostringstream s;
    s << "seed " << m_seed << ", " << m_rate << " Hz, " << m_block << "-frame blocks, tone "
      << m_hz << " Hz, step " << m_step << " (" << m_gapText << ")";
    return s.str();
  }

  void open();
  void configure();
  void set(const char* name, const char* text);
  void neutralShaping();
  // One gap between blocks: its changes and breaks, then the blocks after it.
  void gap();
  void change(From from);
  void routingChange(From from);
  std::vector<double> inRouting() const { return m_inSwap ? std::vector<double>{2, 1} : std::vector<double>{1, 2}; }
  std::vector<double> outRouting() const { return m_outSwap ? std::vector<double>{2, 1} : std::vector<double>{1, 2}; }
  void input(std::vector<float> (&in)[2], double phase, UInt32 frames) const;
  void onThread(From from, const std::function<void()>& f);
  // Gives a change from its thread, names it in the gap's text and checks it was taken.
  void give(From from, const std::string& label, const std::function<void()>& f,
            CError* const& result, const OSStatus& status);
  void breakOff();
  void endStretch();
  void newStretch();
  void renderBlocks(int blocks);
  void renderBlock();
  void checkFirstBlock(size_t at, UInt32 frames);
  void checkStretch(const Stretch& s, size_t end);
  void repaint();
  bool legacyAt(size_t from, size_t to) const;
  // What the gap before the block holding frame i made.
  std::string gapBefore(size_t i) const {
    std::string text = "-";
    for (const auto& g : m_gaps)
      if (g.first <= i) text = "step " + std::to_string(g.second.first) + ": " + g.second.second;
    return text;
  }
  bool isLegacy();
  // Blocks for a change to go through its fades: the build, the fade out, the filters' fill
  // at linear phase 8X (575 frames twice over), the glide and the fade back, steered once a
  // block; whole, long enough for every change the README's pause table allows (most of it
  // the blocks' steps) and for one more.
  int settleBlocks(bool whole) const {
    const double frames = (whole ? 0.25 : 0.1) * m_rate + 2 * 600;
    return std::max(8, int(frames / m_block) + (whole ? 12 : 6));
  }

  unsigned m_seed;
  std::mt19937 m_rng;
  // The routing page's changes come from a stream of their own, so that a seed's other
  // changes stay those it made before they were added.
  std::mt19937 m_routeRng;
  bool m_inSwap = false, m_outSwap = false, m_msPair = false, m_dualMono = false, m_solo = false;
  zun::CHostUnit m_unit;
  AudioComponent m_component = nullptr;
  zun::SHostParam m_over, m_algo;
  double m_rate = 48000;
  UInt32 m_block = 64, m_maxFrames = 64;
  double m_hz = 1000;
  double m_phase = 0;
  bool m_linear = false;
  // A seed that does not wait for the builder calls at a host's pace: the builder gets a
  // block's time between calls, as it has with a host, not the few microseconds the test
  // itself takes (there, a change built in a few steps could outlast the end's blocks).
  bool m_waitsForBuilds = true;
  int m_waitBlocks = 0;
  HostPace m_pace{productComponentPath()};
  std::unique_ptr<Worker> m_renderer, m_changer;
  zun::CEditorHost m_editor;
  bool m_editorOpen = false;
  double m_audioSeconds = 0, m_editorSeconds = 0;
  int m_repaints = 0;

  // The recording.
  std::vector<float> m_out[2];
  std::vector<Stretch> m_stretches;
  std::vector<Legacy> m_legacy;
  std::vector<size_t> m_algorithmSteps;  // a block start after a change to or from Legacy
  std::vector<size_t> m_blockStarts;
  std::vector<UInt32> m_blockLatencies;  // the unit's latency after each block
  std::vector<std::pair<size_t, std::pair<int, std::string>>> m_gaps;
  size_t m_settledFrom = 0;  // the last change's audio has settled after this frame
  // Settings given before audio: the state they leave, checked against a fresh unit.
  bool m_beforeAudio = true;
  bool m_firstBlockComparable = true;
  std::vector<uint8_t> m_stateBeforeAudio;
  int m_step = 0;
  std::string m_gapText;
};

void Sequence::open() {
  std::string why;
  m_component = loadComponent(ComponentCase{"product", productComponentPath(), true, "1Mode"},
                              zun::EHostEntry::factory, why);
  ASSERT_NE(m_component, nullptr) << why;
  ASSERT_EQ(m_unit.open(m_component), nullptr);
  ASSERT_TRUE(m_unit.findParameter("Oversmp", m_over));
  ASSERT_TRUE(m_unit.findParameter("Algorit", m_algo));
  m_rate = kRates[pick(std::size(kRates))];
  // Block sizes spread over 1 to 4096 frames on a log scale, the common ones more often.
  static const UInt32 common[] = {64, 128, 256, 512, 1024, 4096};
  m_block = chance(0.4) ? common[pick(std::size(common))]
                        : UInt32(std::exp2(std::uniform_real_distribution<double>(0, 12)(m_rng)));
  m_block = std::clamp<UInt32>(m_block, 1, 4096);
  // Blocks of a few frames cost a call each: at the lower rates only.
  if (m_rate > 48000) m_block = std::max<UInt32>(m_block, 16);
  m_maxFrames = chance(0.5) ? m_block : std::max<UInt32>(m_block, 4096);
  std::vector<double> tones;
  for (double hz : kTones)
    if (hz < 0.4 * m_rate) tones.push_back(hz);
  m_hz = tones[pick(unsigned(tones.size()))];
  m_waitsForBuilds = chance(0.6);
  ASSERT_NO_FATAL_FAILURE(configure());
  ASSERT_NO_FATAL_FAILURE(set("Algorit", "Precise"));
  ASSERT_NO_FATAL_FAILURE(neutralShaping());
  m_changer = std::make_unique<Worker>();
}

void Sequence::configure() {
  m_maxFrames = std::max(m_maxFrames, m_block);
  CError* e = m_unit.configure(m_rate, 2, m_maxFrames);
  ASSERT_EQ(e, nullptr) << errorText(e) << " (" << where() << ")";
}

void Sequence::set(const char* name, const char* text) {
  zun::SHostParam p;
  ASSERT_TRUE(m_unit.findParameter(name, p)) << name;
  CError* e = setByText(m_unit, p.id, text);
  ASSERT_EQ(e, nullptr) << errorText(e) << " (" << where() << ")";
}

void Sequence::neutralShaping() { neutralShapingOf(m_unit); }

bool Sequence::isLegacy() {
  float v = 0;
  EXPECT_EQ(m_unit.getParameter(m_algo.id, v), nullptr);
  std::string text;
  EXPECT_EQ(m_unit.valueToText(m_algo.id, v, text), nullptr);
  return text == "Legacy";
}

void Sequence::onThread(From from, const std::function<void()>& f) {
  switch (from) {
    case From::host: f(); return;
    case From::renderThread:
      if (m_renderer) {
        m_renderer->run(f);
      } else {
        f();
      }
      return;
    case From::otherThread: m_changer->run(f); return;
    case From::newThread: {
      std::thread t(f);
      t.join();
      return;
    }
  }
}

// One live change, from one thread.
void Sequence::give(From from, const std::string& label, const std::function<void()>& f,
                    CError* const& result, const OSStatus& status) {
  m_gapText += (m_gapText.empty() ? "" : ", ") + label + " from the " + kFromNames[int(from)];
  onThread(from, f);
  ASSERT_EQ(result, nullptr) << errorText(result) << " (" << where() << ")";
  ASSERT_EQ(status, noErr) << label << " (" << where() << ")";
}

void Sequence::change(From from) {
  // Render-thread changes after a break reach the first block through the builder (the
  // README): the first block is then not a fresh unit's.
  if (from == From::renderThread && m_renderer) m_firstBlockComparable = false;
  // The linear-phase preference and the oversampling more often than the rest.
  static const unsigned kinds[] = {0, 0, 1, 1, 1, 2, 3, 4};
  const unsigned kind = kinds[pick(std::size(kinds))];
  std::string label;
  std::function<void()> f;
  CError* result = nullptr;
  OSStatus status = noErr;
  const bool wasLegacy = isLegacy();
  // A host parameter set to a value as the effect displays it.
  const auto hostParam = [&](const char* what, AudioUnitParameterID id, const char* text) {
    label = std::string(what) + text;
    f = [&, id, text] { result = setByText(m_unit, id, text); };
  };
  switch (kind) {
    case 0: hostParam("oversampling ", m_over.id, kFactors[pick(4)]); break;
    case 1: {
      const bool on = !m_linear;
      label = on ? "linear phase on" : "linear phase off";
      m_linear = on;
      // The preference reaches the graph through the builder, with its fades, also before
      // audio (the README). From the editor's parameter, or from the Settings window's
      // selector through the stored item.
      m_firstBlockComparable = false;
      // The two ways lock the parameter and the store in the opposite order, which the
      // parameter model allows because a shared parameter is changed on the thread that
      // writes its store, never both at once (Sources/Audio/README.md); ThreadSanitizer
      // sees the two orders in one process as a cycle, so the sanitized builds keep to one.
      if (chance(0.5) && !kSanitized) {
        label += " (stored)";
        f = [&, on] { status = storePhase(on) ? noErr : -1; };
      } else {
        f = [&, on] { status = editorSetValue(m_unit, kLinearPhase, on ? 1 : 0); };
      }
      break;
    }
    case 2: hostParam("algorithm ", m_algo.id, kAlgorithms[pick(4)]); break;
    case 3: {
      const char* preset = kPresets[pick(std::size(kPresets))];
      label = std::string("preset ") + preset;
      f = [&, preset] { result = m_unit.applyPreset(preset); };
      break;
    }
    default: {
      // A state of another unit: another algorithm and factor.
      std::vector<uint8_t> state;
      {
        zun::CHostUnit other;
        ASSERT_EQ(other.open(m_component), nullptr);
        zun::SHostParam o, a;
        ASSERT_TRUE(other.findParameter("Oversmp", o));
        ASSERT_TRUE(other.findParameter("Algorit", a));
        const char* factor = kFactors[pick(4)];
        const char* algorithm = kAlgorithms[pick(4)];
        ASSERT_EQ(setByText(other, o.id, factor), nullptr);
        ASSERT_EQ(setByText(other, a.id, algorithm), nullptr);
        label = std::string("state restore (") + factor + ", " + algorithm + ")";
        ASSERT_NO_FATAL_FAILURE(neutralShapingOf(other));
        ASSERT_EQ(other.saveState(state), nullptr);
      }
      f = [&, state] { result = m_unit.loadState(state); };
      break;
    }
  }
  ASSERT_NO_FATAL_FAILURE(give(from, label, f, result, status));
  if (kind == 3) {
    ASSERT_NO_FATAL_FAILURE(neutralShaping());
  }
  // Another unit's state carries the routing page's defaults.
  if (kind == 4) m_inSwap = m_outSwap = m_msPair = m_dualMono = m_solo = false;

  // The old algorithm plays until the new one is built, then steps at a block start. A
  // preset or a state may pass through "Legacy" on the way: counted as if it did.
  if (kind >= 2) {
    m_algorithmSteps.push_back(m_out[0].size());
    // Where the unit does not wait for the builder, it does for the next blocks (the first
    // posts the build), so that the step comes within the blocks allowed it however long a
    // loaded machine holds the builder.
    m_waitBlocks = kAlgorithmWaitBlocks;
  }
  if (wasLegacy || isLegacy() || kind >= 3)
    if (m_legacy.empty() || m_legacy.back().to != SIZE_MAX)
      m_legacy.push_back({m_out[0].size(), SIZE_MAX});
  m_settledFrom = SIZE_MAX;
}

// One change of the routing page, from one thread: in or out routing swapped or back, the
// two channels made an M/S pair or not, the grouping stereo or dual mono, the first group
// soloed or not (while both channels are in it: the solo silences nothing the checks see),
// or a state that differs from the unit's only in its routing.
void Sequence::routingChange(From from) {
  if (from == From::renderThread && m_renderer) m_firstBlockComparable = false;
  std::mt19937& r = m_routeRng;
  unsigned kind = unsigned(r() % 6);
  if (kind == 3 && m_solo) kind = 4;
  if (kind == 4 && m_dualMono) kind = 3;
  std::string label;
  std::function<void()> f;
  OSStatus status = noErr;
  CError* result = nullptr;
  const auto editor = [&](const char* name, std::vector<double> values, uint32_t group) {
    f = [&, name, values, group] { status = editorSetValues(m_unit, name, values, group); };
  };
  switch (kind) {
    case 0:
      m_inSwap = !m_inSwap;
      label = m_inSwap ? "in routing swapped" : "in routing back";
      editor("plugin.modMain.io-params.in-routing", inRouting(), 0);
      break;
    case 1:
      m_outSwap = !m_outSwap;
      label = m_outSwap ? "out routing swapped" : "out routing back";
      editor("plugin.modMain.io-params.out-routing", outRouting(), 0);
      break;
    case 2:
      m_msPair = !m_msPair;
      label = m_msPair ? "M/S pair MS1" : "M/S pair off";
      editor("plugin.modMain.io-params.ms-pairs", {double(m_msPair), double(m_msPair)}, 0);
      break;
    case 3:
      m_dualMono = !m_dualMono;
      label = m_dualMono ? "grouping dual mono" : "grouping stereo";
      editor("plugin.modMain.io-params.grouping", {0, double(m_dualMono)}, 0);
      break;
    case 4:
      m_solo = !m_solo;
      label = m_solo ? "group 1 soloed" : "group solo off";
      editor("plugin.modMain.io-params.channel-group-solo", {double(m_solo)}, 0);
      break;
    default: {
      // The unit's own state with its in or out routing swapped.
      std::vector<uint8_t> state;
      {
        ASSERT_EQ(m_unit.saveState(state), nullptr);
        zun::CHostUnit other;
        ASSERT_EQ(other.open(m_component), nullptr);
        ASSERT_EQ(other.loadState(state), nullptr);
        const bool in = r() % 2 == 0;
        (in ? m_inSwap : m_outSwap) = !(in ? m_inSwap : m_outSwap);
        label = std::string("a state with the ") + (in ? "in" : "out") + " routing " +
                ((in ? m_inSwap : m_outSwap) ? "swapped" : "back");
        ASSERT_EQ(editorSetValues(other,
                                  in ? "plugin.modMain.io-params.in-routing"
                                     : "plugin.modMain.io-params.out-routing",
                                  in ? inRouting() : outRouting(), 0),
                  noErr);
        ASSERT_EQ(other.saveState(state), nullptr);
      }
      f = [&, state] { result = m_unit.loadState(state); };
      break;
    }
  }
  ASSERT_NO_FATAL_FAILURE(give(from, label, f, result, status));
  m_settledFrom = SIZE_MAX;
}

// The engine stops and starts, the host re-initialises (at another rate or block size), a
// reset, or only the render thread ends.
void Sequence::breakOff() {
  const unsigned kind = pick(6);
  static const char* const names[] = {"a reset", "the engine stopped and started",
                                      "Uninitialize and Initialize", "another sample rate",
                                      "another block size", "the render thread ended"};
  m_gapText += (m_gapText.empty() ? "" : ", ") + std::string(names[kind]);
  // The audio starts again: its first call comes at once.
  m_pace.restart();
  // A host stops its render thread to stop the engine, and often to re-initialise: a new
  // one renders afterwards (and a new thread made meanwhile may carry the old one's id).
  if (kind == 1 || kind == 5 || chance(0.5)) {
    if (m_renderer && kind != 1 && kind != 5) m_gapText += " (the render thread ended)";
    m_renderer.reset();
  }
  if (kind == 5) return;
  endStretch();
  switch (kind) {
    case 0: ASSERT_EQ(AudioUnitReset(m_unit.unit(), kAudioUnitScope_Global, 0), noErr); break;
    case 3:
      m_rate = kRates[pick(std::size(kRates))];
      if (m_rate > 48000) m_block = std::max<UInt32>(m_block, 16);
      [[fallthrough]];
    case 4:
      if (kind == 4) {
        static const UInt32 sizes[] = {1, 17, 64, 256, 480, 1024, 4096};
        m_block = sizes[pick(std::size(sizes))];
        if (m_rate > 48000) m_block = std::max<UInt32>(m_block, 16);
        m_maxFrames = std::max(m_maxFrames, m_block);
      }
      [[fallthrough]];
    default:
      m_unit.unconfigure();
      ASSERT_NO_FATAL_FAILURE(configure());
  }
  newStretch();
}

void Sequence::endStretch() {
  if (!m_stretches.empty()) checkStretch(m_stretches.back(), m_out[0].size());
}

// Output after a start or a break: a fresh unit's until its latency has passed; the
// settings given before it are compared with one.
void Sequence::newStretch() {
  Stretch s;
  s.begin = m_out[0].size();
  s.rate = m_rate;
  // A tone the rate carries.
  if (m_hz >= 0.4 * m_rate) m_hz = 100;
  s.hz = m_hz;
  s.checkFrom = SIZE_MAX;  // set once the first block's latency is known
  m_stretches.push_back(s);
  m_beforeAudio = true;
  m_firstBlockComparable = m_settledFrom != SIZE_MAX;
  m_stateBeforeAudio.clear();
}

void Sequence::repaint() {
  if (!m_editorOpen) return;
  // The editor's frames due by the audio played, a few at most for each gap.
  for (int n = 0; n < 3 && m_editorSeconds < m_audioSeconds; ++n) {
    m_editor.view()->setNeedsDisplay(YES);
    m_editor.advance(1.0 / 60);
    m_editorSeconds += 1.0 / 60;
    ++m_repaints;
  }
  if (m_editorSeconds < m_audioSeconds) m_editorSeconds = m_audioSeconds;
}

// The tone on both channels, the second a quarter period behind: a change of routing moves
// a channel to another phase.
void Sequence::input(std::vector<float> (&in)[2], double phase, UInt32 frames) const {
  const double w = 2 * M_PI * m_hz / m_rate;
  for (int ch = 0; ch < 2; ++ch) {
    in[ch].resize(frames);
    for (UInt32 i = 0; i < frames; ++i)
      in[ch][i] = float(kLevel * std::sin(phase + w * i - ch * M_PI / 2));
  }
}

void Sequence::renderBlock() {
  const size_t at = m_out[0].size();
  std::vector<float> in[2];
  input(in, m_phase, m_block);
  m_phase = std::fmod(m_phase + 2 * M_PI * m_hz / m_rate * m_block, 2 * M_PI);
  for (auto& o : m_out) o.resize(at + m_block);
  const float* ip[2] = {in[0].data(), in[1].data()};
  float* op[2] = {m_out[0].data() + at, m_out[1].data() + at};
  if (m_waitsForBuilds || m_waitBlocks > 0) {
    // Bounded far beyond any build, so that a builder that never finishes fails here.
    EXPECT_TRUE(waitForBuildsWithin(productComponentPath(), kBuildWaitSeconds))
        << "the builder did not finish what the changes before this block asked for within "
        << kBuildWaitSeconds << " s (" << where() << ", block at frame " << at << ")";
  } else
    m_pace.beforeRender(m_block, m_rate);
  if (m_waitBlocks > 0) --m_waitBlocks;
  if (!m_renderer) m_renderer = std::make_unique<Worker>();
  CError* e = nullptr;
  RenderCounts counts;
  const char* first = nullptr;
  m_renderer->run([&] {
    resetRenderCounts();
    {
      CountingScope scope;
      e = m_unit.render(ip, op, m_block);
    }
    counts = renderCounts();
    first = firstCountedKind();
    if (counts.total() > 0) printFirstCountedStack();
  });
  ASSERT_EQ(e, nullptr) << errorText(e) << " (" << where() << ")";
  EXPECT_EQ(counts.total(), 0) << "on the render thread: " << counts.allocs << " allocations, "
                               << counts.locks << " locks, " << counts.waits << " waits, "
                               << counts.yields << " yields, " << counts.sleeps << " sleeps, "
                               << counts.writes << " writes; first " << (first ? first : "-")
                               << " (" << where() << ", block at frame " << at << ")";
  m_blockStarts.push_back(at);
  UInt32 latency = 0;
  EXPECT_EQ(m_unit.latencyFrames(latency), nullptr);
  m_blockLatencies.push_back(latency);
  m_audioSeconds += m_block / m_rate;
  if (m_beforeAudio) {
    m_beforeAudio = false;
    UInt32 latency = 0;
    EXPECT_EQ(m_unit.latencyFrames(latency), nullptr);
    // A fresh unit: silence for the latency (and the alignment of a linear-phase filter
    // still to come), then the tone from whatever phase it has.
    Stretch& s = m_stretches.back();
    s.checkFrom = at + size_t(std::max<UInt32>(latency, 600)) + 64;
    if (m_firstBlockComparable && !m_stateBeforeAudio.empty()) checkFirstBlock(at, m_block);
  }
  repaint();
}

void Sequence::renderBlocks(int blocks) {
  for (int b = 0; b < blocks && !testing::Test::HasFatalFailure(); ++b) renderBlock();
}

// The first block against a unit given the same settings before it was initialised.
void Sequence::checkFirstBlock(size_t at, UInt32 frames) {
  // A real-time unit too: its start's silent frame primes what it builds as the live
  // unit's reset does (an offline unit's linear-phase filters hold its first sample instead).
  zun::CHostUnit fresh;
  ASSERT_EQ(fresh.open(m_component), nullptr);
  CError* e = fresh.loadState(m_stateBeforeAudio);
  ASSERT_EQ(e, nullptr) << errorText(e);
  e = fresh.configure(m_rate, 2, m_maxFrames);
  ASSERT_EQ(e, nullptr) << errorText(e);
  // The input of that block again.
  std::vector<float> in[2], ref0(frames), ref1(frames);
  const double w = 2 * M_PI * m_hz / m_rate;
  input(in, std::fmod(m_phase - w * frames, 2 * M_PI), frames);
  const float* ip[2] = {in[0].data(), in[1].data()};
  float* op[2] = {ref0.data(), ref1.data()};
  e = fresh.render(ip, op, frames);
  ASSERT_EQ(e, nullptr) << errorText(e);
  const double tolerance =
      noiseTolerance(ComponentCase{"product", productComponentPath(), true, "1Mode"}) + 2e-6;
  const std::vector<float>* refs[2] = {&ref0, &ref1};
  if (std::getenv("ZUN_SEQUENCE_VERBOSE")) {
    UInt32 l = 0;
    fresh.latencyFrames(l);
    std::printf("first block: fresh latency %u;", l);
    for (UInt32 i = 0; i < std::min<UInt32>(frames, 6); ++i)
      std::printf(" %g/%g", m_out[0][at + i], ref0[i]);
    std::printf("\n");
  }
  for (int ch = 0; ch < 2; ++ch) {
    double worst = 0;
    size_t worstAt = 0;
    for (UInt32 i = 0; i < frames; ++i) {
      const double d = std::fabs(double(m_out[ch][at + i]) - (*refs[ch])[i]);
      if (d > worst) worst = d, worstAt = i;
    }
    EXPECT_LE(worst, tolerance) << "channel " << ch << ": the first block after settings given "
                                << "before audio differs from a unit that started with them by "
                                << worst << " at frame " << worstAt << " (" << where() << ")";
  }
}

bool Sequence::legacyAt(size_t from, size_t to) const {
  for (const Legacy& l : m_legacy)
    if (l.from < to && from < l.to) return true;
  return false;
}

void Sequence::checkStretch(const Stretch& s, size_t end) {
  if (s.checkFrom >= end) return;
  const double own = 2 * kLevel * std::sin(M_PI * s.hz / s.rate);
  const size_t window = size_t(std::ceil(s.rate / s.hz));
  const size_t dipLimit = size_t(std::ceil(kDipMs * 1e-3 * s.rate));
  const double floor = kDipRatio * kProcessed * kLevel;
  // Frames of this stretch where the algorithm may have stepped: the first millisecond of
  // the blocks that may take a new one, ten where "Legacy" plays (its crossovers start from
  // rest too, and ring).
  std::vector<std::pair<size_t, size_t>> exempt;
  const size_t stepFrames = size_t(std::ceil(1e-3 * s.rate));
  for (size_t change : m_algorithmSteps) {
    if (change < s.begin || change >= end) continue;
    // The algorithm passes at a block start inside the oversampled section: the output
    // shows it as late as the latency of what follows it (a linear-phase downsampler's).
    const size_t first =
        size_t(std::lower_bound(m_blockStarts.begin(), m_blockStarts.end(), change) -
               m_blockStarts.begin());
    for (size_t n = first; n < first + kAlgorithmWaitBlocks + 2 && n < m_blockStarts.size(); ++n) {
      const size_t b = m_blockStarts[n];
      exempt.push_back({b, b + m_blockLatencies[n] + (legacyAt(b, b + 1) ? 10 : 1) * stepFrames});
    }
  }
  // The intervals overlap where the latency is longer than a block: each is asked.
  const auto exempted = [&](size_t i) {
    return std::any_of(exempt.begin(), exempt.end(),
                       [i](const std::pair<size_t, size_t>& e) { return e.first <= i && i < e.second; });
  };
  for (int ch = 0; ch < 2; ++ch) {
    const std::vector<float>& y = m_out[ch];
    int steps = 0;
    for (size_t i = std::max<size_t>(s.checkFrom, 1); i < end; ++i) {
      const double step = std::fabs(double(y[i]) - y[i - 1]);
      if (step <= kStepMultiple * own) continue;
      if (exempted(i)) continue;
      if (++steps > 3) break;
      ADD_FAILURE() << "channel " << ch << ": a step of " << step << " (x" << step / own
                    << " the tone's own) at frame " << i - s.begin << " of the stretch, "
                    << (i - s.begin) / s.rate * 1e3 << " ms, from " << y[i - 1] << " to "
                    << y[i] << " (seed " << m_seed << ", " << s.rate << " Hz, tone " << s.hz
                    << " Hz; the gap before it: " << gapBefore(i) << ")";
    }
    if (std::getenv("ZUN_SEQUENCE_VERBOSE") && ch == 0) {
      double worst = 0;
      size_t at = 0;
      for (size_t i = std::max<size_t>(s.checkFrom, 1); i < end; ++i) {
        const double step = std::fabs(double(y[i]) - y[i - 1]);
        if (step > worst && !exempted(i)) worst = step, at = i;
      }
      std::printf("stretch %zu..%zu checked from %zu: largest step x%.2f at %zu (%s)\n", s.begin,
                  end, s.checkFrom, worst / own, at, gapBefore(at).c_str());
    }
    // The one-period peak, frame by frame.
    std::deque<size_t> maxima;
    size_t run = 0;
    for (size_t i = s.checkFrom; i < end; ++i) {
      while (!maxima.empty() && std::fabs(y[maxima.back()]) <= std::fabs(y[i])) maxima.pop_back();
      maxima.push_back(i);
      if (maxima.front() + window <= i) maxima.pop_front();
      if (i < s.checkFrom + window) continue;
      const double peak = std::fabs(y[maxima.front()]);
      run = peak < floor ? run + 1 : 0;
      const size_t start = i - std::min(i, run + window);
      if (run == dipLimit + 1 && !legacyAt(start, i + 1)) {
        ADD_FAILURE() << "channel " << ch << ": the tone stays more than 12 dB below the "
                      << "processed level for over " << kDipMs << " ms from frame "
                      << i - run - s.begin << " of the stretch, "
                      << (i - run - s.begin) / s.rate * 1e3 << " ms (seed " << m_seed << ", "
                      << s.rate << " Hz, tone " << s.hz << " Hz; the gap before it: "
                      << gapBefore(i - run) << ")";
        break;
      }
    }
  }
}

void Sequence::gap() {
  m_gapText.clear();
  const unsigned shape = pick(10);
  // Mostly one change; sometimes two, a break with changes before and after it, or the
  // editor opened or closed.
  std::vector<int> acts;  // 0 change, 1 break, 2 editor
  if (shape < 5) {
    acts = {0};
  } else if (shape < 6) {
    acts = {0, 0};
  } else if (shape < 9) {
    acts = {1};
    if (chance(0.5)) acts.insert(acts.begin(), 0);
    if (chance(0.7)) acts.push_back(0);
    if (chance(0.3)) acts.push_back(0);
  } else {
    acts = {2, 0};
  }
  for (int act : acts) {
    if (testing::Test::HasFatalFailure()) return;
    if (act == 0) {
      From from = From(pick(4));
      ASSERT_NO_FATAL_FAILURE(change(from));
      if (m_routeRng() % 10 < 4) {
        ASSERT_NO_FATAL_FAILURE(routingChange(From(m_routeRng() % 4)));
      }
    } else if (act == 1) {
      ASSERT_NO_FATAL_FAILURE(breakOff());
    } else if (m_editorOpen) {
      m_gapText += (m_gapText.empty() ? "" : ", ") + std::string("the editor closed");
      m_editor.close();
      m_editorOpen = false;
    } else {
      m_gapText += (m_gapText.empty() ? "" : ", ") + std::string("the editor opened");
      CError* e = m_editor.open(productComponentPath(), m_unit, 1.0);
      ASSERT_EQ(e, nullptr) << errorText(e);
      m_editorOpen = true;
      m_editorSeconds = m_audioSeconds;
    }
  }
  if (m_beforeAudio) {
    CError* e = m_unit.saveState(m_stateBeforeAudio);
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  // Blocks until the next gap: one or two, some for the fades to pass, or enough for every
  // change to have settled.
  const unsigned length = pick(10);
  const bool whole = length >= 6;
  const int blocks = length < 3 ? 1 + int(pick(2)) : settleBlocks(whole);
  const size_t from = m_out[0].size();
  m_gaps.push_back({from, {m_step, m_gapText}});
  if (std::getenv("ZUN_SEQUENCE_VERBOSE")) {
    UInt32 latency = 0;
    m_unit.latencyFrames(latency);
    std::printf("seed %u step %d at %zu: %s; %d blocks of %u at %g Hz, latency %u, comparable %d\n",
                m_seed, m_step, from, m_gapText.c_str(), blocks, m_block, m_rate, latency,
                int(m_beforeAudio && m_firstBlockComparable));
  }
  ASSERT_NO_FATAL_FAILURE(renderBlocks(blocks));
  if (whole) {
    m_settledFrom = from;
    if (!isLegacy() && !m_legacy.empty() && m_legacy.back().to == SIZE_MAX)
      m_legacy.back().to = m_out[0].size();
  }
}

void Sequence::run() {
  ASSERT_NO_FATAL_FAILURE(open());
  newStretch();
  m_settledFrom = 0;
  m_firstBlockComparable = true;
  const int steps = 8 + int(pick(6));
  for (m_step = 0; m_step < steps && !testing::Test::HasFatalFailure(); ++m_step)
    ASSERT_NO_FATAL_FAILURE(gap());
  // The end: the last change settled, the output is the processed tone.
  m_gapText = "the end";
  m_gaps.push_back({m_out[0].size(), {m_step, m_gapText}});
  ASSERT_NO_FATAL_FAILURE(renderBlocks(settleBlocks(true)));
  endStretch();
  const Stretch& s = m_stretches.back();
  const size_t end = m_out[0].size(), from = end - std::min<size_t>(end - s.begin, size_t(0.05 * m_rate) + 1);
  if (from >= s.checkFrom && !legacyAt(from, end)) {
    double e = 0;
    for (size_t i = from; i < end; ++i) e += double(m_out[0][i]) * m_out[0][i];
    const double level = std::sqrt(2 * e / double(end - from)) / kLevel;
    EXPECT_NEAR(20 * std::log10(level), 20 * std::log10(kProcessed), 1.0)
        << "the end is not the processed tone (" << where() << ")";
  }
}

// The seeds to run: the fixed ones, or those the environment asks for.
std::vector<unsigned> seeds() {
  if (const char* one = std::getenv("ZUN_SEQUENCE_SEED")) return {unsigned(std::strtoul(one, nullptr, 10))};
  if (const char* count = std::getenv("ZUN_SEQUENCE_SEEDS")) {
    const unsigned n = unsigned(std::strtoul(count, nullptr, 10));
    const unsigned base = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::printf("live sequences: seeds %u to %u\n", base, base + n - 1);
    std::vector<unsigned> all;
    for (unsigned i = 0; i < n; ++i) all.push_back(base + i);
    return all;
  }
  return std::vector<unsigned>(std::begin(kSeeds), std::end(kSeeds));
}

TEST(HostLiveSequence, EveryLiveChangeFromEveryThreadFadesOrActsFromTheFirstSample) {
  for (unsigned seed : seeds()) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Sequence sequence(seed);
    sequence.run();
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace livesequence
}  // namespace hosttest
