// The render thread takes nothing from the system allocator, waits on no lock, does not
// yield, sleep or write: those calls are counted on the rendering thread (RenderCounters)
// around steady-state render calls and around the render calls that follow structural
// changes (algorithm, oversampling, linear-phase oversampling, presets, state), made
// between blocks or from another thread while the blocks render, and around a host that
// plays in real time (blocks paced by the clock, the builder not waited for) while it
// switches and resets, stops, changes rate or block size in every order. The counting is
// off in sanitized builds (ZUN_SANITIZED_TESTS), whose runtimes own the allocator.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "support/EditorChurn.h"
#include "support/HostSuite.h"
#include "support/RenderCounters.h"
#include "support/StructuralChanges.h"

namespace hosttest {
namespace {

using HostAlloc = HostSuite;

void expectNothingCounted() {
  const RenderCounts n = renderCounts();
  EXPECT_EQ(n.allocs, 0);
  EXPECT_EQ(n.locks, 0);
  EXPECT_EQ(n.waits, 0);
  EXPECT_EQ(n.yields, 0);
  EXPECT_EQ(n.sleeps, 0);
  EXPECT_EQ(n.writes, 0);
  if (n.total() > 0) printFirstCountedStack();
}

TEST_P(HostAlloc, SteadyStateRenderAllocatesNothingAndTakesNoBlockingLock) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
  struct Case {
    double rate;
    UInt32 block;
  };
  const Case cases[] = {{44100, 64}, {48000, 512}, {96000, 1024}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rate << " Hz, block " << k.block);
    zun::CHostUnit unit;
    openUnit(unit, k.rate, 2, k.block);
    const Planes in = makeSignal(Signal::noise, 2, k.block, k.rate);
    Planes out(2, std::vector<float>(k.block));
    const float* ip[2] = {in[0].data(), in[1].data()};
    float* op[2] = {out[0].data(), out[1].data()};
    // Warm-up blocks may set up what rendering needs.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(unit.render(ip, op, k.block), nullptr);
    resetRenderCounts();
    for (int i = 0; i < 64; ++i) {
      CError* e = nullptr;
      {
        CountingScope counted;
        e = unit.render(ip, op, k.block);
      }
      ASSERT_EQ(e, nullptr);
    }
    expectNothingCounted();
  }
}

void expectBuildsDone(const ComponentCase& c) {
  hosttest::waitForBuilds(c.path);
}

// Renders blocks on this thread, counting.
void renderCounted(zun::CHostUnit& unit, const float* const* in, float* const* out, UInt32 block,
                   int blocks) {
  for (int i = 0; i < blocks; ++i) {
    CError* e = nullptr;
    {
      CountingScope counted;
      e = unit.render(in, out, block);
    }
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
}

TEST_P(HostAlloc, RenderAfterStructuralChangesAllocatesNothingAndTakesNoBlockingLock) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
  if (!GetParam().product) GTEST_SKIP() << "the test component has no structure to change";
  const UInt32 block = 256;
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, block);
  const Planes in = makeSignal(Signal::noise, 2, block, 48000);
  Planes out(2, std::vector<float>(block));
  const float* ip[2] = {in[0].data(), in[1].data()};
  float* op[2] = {out[0].data(), out[1].data()};
  for (int i = 0; i < 8; ++i) ASSERT_EQ(unit.render(ip, op, block), nullptr);
  std::vector<uint8_t> state;
  {
    // A state with another algorithm and oversampling than the presets leave.
    CError* e = contrastingState(unit, state);
    ASSERT_EQ(e, nullptr) << errorText(e);
    expectBuildsDone(GetParam());
    for (int i = 0; i < 8; ++i) ASSERT_EQ(unit.render(ip, op, block), nullptr);
  }
  const std::vector<Change> changes = structuralChanges(unit, state);
  ASSERT_FALSE(changes.empty());

  // Between blocks: the blocks right after the change, then the ones that install what
  // the builder made and those that follow.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.label);
    resetRenderCounts();
    // On the render thread: a host parameter's call is counted as its own.
    CError* e = countedIf(c.hostParameter(), [&] { return c.apply(unit); });
    ASSERT_EQ(e, nullptr) << errorText(e);
    renderCounted(unit, ip, op, block, 2);
    for (int round = 0; round < 3; ++round) {
      expectBuildsDone(GetParam());
      renderCounted(unit, ip, op, block, 2);
    }
    expectNothingCounted();
    for (float v : out[0]) ASSERT_TRUE(std::isfinite(v));
  }

  // From another thread while blocks render.
  resetRenderCounts();
  std::atomic<bool> stop{false};
  std::atomic<int> errors{0};
  std::thread changer([&] {
    for (int round = 0; !stop.load() || round < int(changes.size()); ++round) {
      if (CError* e = changes[size_t(round) % changes.size()].apply(unit)) {
        ++errors;
        CError::free(e);
      }
    }
  });
  for (int i = 0; i < 200; ++i) renderCounted(unit, ip, op, block, 1);
  stop = true;
  changer.join();
  for (int round = 0; round < 3; ++round) {
    expectBuildsDone(GetParam());
    renderCounted(unit, ip, op, block, 2);
  }
  EXPECT_EQ(errors.load(), 0);
  expectNothingCounted();
}

// --- Switches and breaks in every order, paced as a host plays -------------------------

// What a host does between blocks: a switch (oversampling, the linear-phase preference, the
// algorithm) and a break (a reset, the engine stopped and started, a sample-rate change, a
// block-size change), in one gap in either order or in two consecutive gaps in either order.
enum class SwitchKind { oversampling, phase, algorithm };
enum class BreakKind { reset, stopAndStart, rateChange, blockSizeChange };
enum class Order { switchThenBreak, breakThenSwitch, switchNextGapBreak, breakNextGapSwitch };

// Names for the rows' traces, in the order of the enumerations.
const char* const kSwitchNames[] = {"oversampling", "linear phase", "algorithm"};
const char* const kBreakNames[] = {"a reset", "an engine stop and start", "a sample-rate change",
                                   "a block-size change"};
const char* const kOrderNames[] = {"then, in one gap,", "after, in one gap,",
                                   "then, in the next gap,", "after, in the gap before,"};

constexpr const char* kLinearPhase = "plugin.modMain.lp-oversampling-enable";

// A product unit played in real time: blocks paced as a host gives them (HostPace), every
// render call counted; each switch and break moves on to the next value of its cycle.
class PacedUnit {
public:
  PacedUnit(UInt32 block, UInt32 channels) : m_block(block), m_channels(channels) {}
  ~PacedUnit() {
    if (m_linear) {
      EXPECT_EQ(editorSetValue(unit, kLinearPhase, 0), noErr);
    }
  }
  void open(bool linear) {
    std::string why;
    AudioComponent c = loadComponent(ComponentCase{"product", productComponentPath(), true, "1Mode"},
                                     zun::EHostEntry::factory, why);
    ASSERT_NE(c, nullptr) << why;
    ASSERT_EQ(unit.open(c), nullptr);
    ASSERT_NO_FATAL_FAILURE(configure());
    ASSERT_TRUE(unit.findParameter("Oversmp", m_over));
    ASSERT_TRUE(unit.findParameter("Algorit", m_algo));
    ASSERT_EQ(editorSetValue(unit, kLinearPhase, linear ? 1 : 0), noErr);
    m_linear = linear;
    ASSERT_EQ(setByText(unit, m_over.id, "2X"), nullptr);
    // Set up and settled before the rows count.
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(render(false));
    waitForBuilds(productComponentPath());
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(render(false));
  }
  void doSwitch(SwitchKind k) {
    static const char* const factors[] = {"4X", "1X", "8X", "2X"};
    static const char* const algorithms[] = {"Precise", "Legacy"};
    CError* e = nullptr;
    switch (k) {
      case SwitchKind::oversampling:
        e = setCounted(m_over.id, factors[m_factor++ % 4]);
        break;
      case SwitchKind::phase:
        m_linear = !m_linear;
        ASSERT_EQ(editorSetValue(unit, kLinearPhase, m_linear ? 1 : 0), noErr);
        break;
      case SwitchKind::algorithm:
        e = setCounted(m_algo.id, algorithms[m_algorithm++ % 2]);
        break;
    }
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  // On the render thread, between its blocks: the host's call is counted as the thread's
  // own; the text's conversion, which a host makes elsewhere, is not.
  CError* setCounted(AudioUnitParameterID id, const char* text) {
    float value = 0;
    if (CError* e = unit.textToValue(id, text, value)) return e;
    return countedIf(true, [&] { return unit.setParameter(id, value); });
  }
  void doBreak(BreakKind k) {
    static const double rates[] = {44100, 96000, 48000};
    switch (k) {
      case BreakKind::reset:
        ASSERT_EQ(AudioUnitReset(unit.unit(), kAudioUnitScope_Global, 0), noErr);
        return;
      case BreakKind::stopAndStart: break;
      case BreakKind::rateChange: m_rate = rates[m_rateIndex++ % 3]; break;
      case BreakKind::blockSizeChange:
        m_current = m_current == m_block ? partnerBlock(m_block) : m_block;
        break;
    }
    unit.unconfigure();
    m_pace.restart();
    ASSERT_NO_FATAL_FAILURE(configure());
  }
  // One render call of the current block size, counted where asked.
  void render(bool counted) {
    m_pace.beforeRender(m_current, m_rate);
    std::optional<CountingScope> counting;
    if (counted) counting.emplace();
    CError* e = unit.render(m_in.data(), m_out.data(), m_current);
    counting.reset();
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  // Blocks for the change to go in and its fades to end: 50 ms of audio, at least 3 blocks.
  int settleBlocks() const { return std::max(3, int(0.05 * m_rate / m_current) + 1); }

  zun::CHostUnit unit;

private:
  static UInt32 partnerBlock(UInt32 block) { return block == 4096 ? 64 : block == 512 ? 4096 : 512; }
  void configure() {
    CError* e = unit.configure(m_rate, m_channels, m_current);
    ASSERT_EQ(e, nullptr) << errorText(e);
    m_signal = makeSignal(Signal::noise, m_channels, 4096, m_rate);
    m_output.assign(m_channels, std::vector<float>(4096));
    m_in.clear();
    m_out.clear();
    for (UInt32 ch = 0; ch < m_channels; ++ch) {
      m_in.push_back(m_signal[ch].data());
      m_out.push_back(m_output[ch].data());
    }
  }

  UInt32 m_block, m_channels, m_current = m_block;
  double m_rate = 48000;
  HostPace m_pace{productComponentPath()};
  zun::SHostParam m_over, m_algo;
  bool m_linear = false;
  unsigned m_factor = 0, m_algorithm = 0, m_rateIndex = 0;
  Planes m_signal, m_output;
  std::vector<const float*> m_in;
  std::vector<float*> m_out;
};

struct PacedCase {
  UInt32 block;
  UInt32 channels;
  bool linear;
};

void PrintTo(const PacedCase& c, std::ostream* os) {
  *os << c.block << " frames, " << c.channels << (c.channels == 1 ? " channel, " : " channels, ")
      << (c.linear ? "linear phase" : "minimum phase");
}

std::string pacedName(const testing::TestParamInfo<PacedCase>& info) {
  const PacedCase& c = info.param;
  return std::to_string(c.block) + "Frames" + (c.channels == 1 ? "Mono" : "Stereo") +
         (c.linear ? "LinearPhase" : "MinimumPhase");
}

class HostAllocPaced : public testing::TestWithParam<PacedCase> {};

// Every switch with every break in every order, each row on a unit of its own (a warm pool
// left by an earlier row would hide what a row needs): no render call from the first gap
// on allocates, locks, waits, yields, sleeps or writes.
TEST_P(HostAllocPaced, EverySwitchWithEveryBreakInEveryOrder) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
  const PacedCase& c = GetParam();
  for (SwitchKind s : {SwitchKind::oversampling, SwitchKind::phase, SwitchKind::algorithm})
    for (BreakKind b : {BreakKind::reset, BreakKind::stopAndStart, BreakKind::rateChange,
                        BreakKind::blockSizeChange})
      for (Order o : {Order::switchThenBreak, Order::breakThenSwitch, Order::switchNextGapBreak,
                      Order::breakNextGapSwitch}) {
        SCOPED_TRACE(testing::Message() << "a switch of " << kSwitchNames[int(s)] << ", "
                                        << kOrderNames[int(o)] << " " << kBreakNames[int(b)]);
        PacedUnit u(c.block, c.channels);
        ASSERT_NO_FATAL_FAILURE(u.open(c.linear));
        resetRenderCounts();
        const bool switchFirst = o == Order::switchThenBreak || o == Order::switchNextGapBreak;
        const bool nextGap = o == Order::switchNextGapBreak || o == Order::breakNextGapSwitch;
        if (switchFirst) {
          ASSERT_NO_FATAL_FAILURE(u.doSwitch(s));
        } else {
          ASSERT_NO_FATAL_FAILURE(u.doBreak(b));
        }
        if (nextGap) {
          ASSERT_NO_FATAL_FAILURE(u.render(true));
        }
        if (switchFirst) {
          ASSERT_NO_FATAL_FAILURE(u.doBreak(b));
        } else {
          ASSERT_NO_FATAL_FAILURE(u.doSwitch(s));
        }
        for (int i = u.settleBlocks(); i > 0; --i) ASSERT_NO_FATAL_FAILURE(u.render(true));
        expectNothingCounted();
      }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostAllocPaced,
                         testing::Values(PacedCase{64, 1, false}, PacedCase{64, 1, true},
                                         PacedCase{64, 2, false}, PacedCase{64, 2, true},
                                         PacedCase{512, 1, false}, PacedCase{512, 1, true},
                                         PacedCase{512, 2, false}, PacedCase{512, 2, true},
                                         PacedCase{4096, 1, false}, PacedCase{4096, 1, true},
                                         PacedCase{4096, 2, false}, PacedCase{4096, 2, true}),
                         pacedName);

// A host's session: stereo, 512-frame blocks, "Oversampling" to 4X and a reset before block
// 60, 1X and a reset before block 90, a reset and then 8X before block 120.
TEST(HostAllocPacedSession, SwitchesAndResetsInOneGap) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
  for (bool linear : {false, true}) {
    SCOPED_TRACE(linear ? "linear phase" : "minimum phase");
    PacedUnit u(512, 2);
    ASSERT_NO_FATAL_FAILURE(u.open(linear));
    zun::SHostParam over;
    ASSERT_TRUE(u.unit.findParameter("Oversmp", over));
    ASSERT_EQ(setByText(u.unit, over.id, "1X"), nullptr);
    resetRenderCounts();
    for (int b = 0; b < 130; ++b) {
      if (b == 60 || b == 90) {
        ASSERT_EQ(setByText(u.unit, over.id, b == 60 ? "4X" : "1X"), nullptr);
        ASSERT_NO_FATAL_FAILURE(u.doBreak(BreakKind::reset));
      } else if (b == 120) {
        ASSERT_NO_FATAL_FAILURE(u.doBreak(BreakKind::reset));
        ASSERT_EQ(setByText(u.unit, over.id, "8X"), nullptr);
      }
      ASSERT_NO_FATAL_FAILURE(u.render(b >= 60));
    }
    expectNothingCounted();
  }
}

TEST(HostAllocCounter, SeesEveryKindOfCallOnTheCountingThread) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
  timespec past{0, 0};
  timespec none{0, 0};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Case {
    const char* label;
    std::function<void()> call;
    long RenderCounts::*kind;
  };
  const Case cases[] = {
      {"malloc",
       [] {
         void* volatile p = malloc(100);
         free(p);
       },
       &RenderCounts::allocs},
      {"new",
       [] {
         std::vector<int>* volatile v = new std::vector<int>(3);
         delete v;
       },
       &RenderCounts::allocs},
      {"mutex", [&] { pthread_mutex_lock(&m); pthread_mutex_unlock(&m); }, &RenderCounts::locks},
      {"condition", [&] { pthread_cond_timedwait(&cv, &m, &past); }, &RenderCounts::waits},
      {"yield", [] { sched_yield(); }, &RenderCounts::yields},
      {"sleep", [&] { nanosleep(&none, nullptr); }, &RenderCounts::sleeps},
      {"this_thread yield", [] { std::this_thread::yield(); }, &RenderCounts::yields},
      {"write", [&] { (void)!write(fds[1], "x", 1); }, &RenderCounts::writes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const bool condition = c.kind == &RenderCounts::waits;
    if (condition) pthread_mutex_lock(&m);
    resetRenderCounts();
    {
      CountingScope counted;
      c.call();
    }
    const RenderCounts n = renderCounts();
    if (condition) pthread_mutex_unlock(&m);
    EXPECT_GE(n.*c.kind, 1);
    EXPECT_EQ(n.total(), n.*c.kind);
    // The first one kept its stack for the report.
    EXPECT_NE(firstCountedKind(), nullptr);
    // Calls outside the scope are not counted.
    resetRenderCounts();
    if (condition) pthread_mutex_lock(&m);
    c.call();
    if (condition) pthread_mutex_unlock(&m);
    EXPECT_EQ(renderCounts().total(), 0);
    EXPECT_EQ(firstCountedKind(), nullptr);
  }
  close(fds[0]);
  close(fds[1]);

  // Calls made inside a loaded component are seen too.
  std::string why;
  AudioComponent c = loadComponent(suiteComponents()[0], zun::EHostEntry::factory, why);
  ASSERT_NE(c, nullptr) << why;
  zun::CHostUnit unit;
  ASSERT_EQ(unit.open(c), nullptr);
  std::vector<std::string> names;
  names.reserve(16);
  resetRenderCounts();
  CError* e = nullptr;
  {
    CountingScope counted;
    e = unit.presets(names);
  }
  ASSERT_EQ(e, nullptr);
  EXPECT_GT(renderCounts().allocs, 0);
}

INSTANTIATE_TEST_SUITE_P(Components, HostAlloc, testing::ValuesIn(suiteComponents()), caseName);

}  // namespace
}  // namespace hosttest
