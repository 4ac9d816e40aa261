// Automation a host gives on its render thread, right before the block it belongs to: every
// host parameter of the product (walked from its parameter list), each set to the far end
// of its range and back on the thread that renders while audio plays, and all of them
// before the first block after a reset and after an engine stop and start, at 1X and 8X
// under every value of the algorithm. Neither the call nor the blocks that follow (those
// right after it and those that install what the builder made) take memory from the system
// allocator, block on a lock, wait, yield, sleep or write (RenderCounters, off in sanitized
// builds), and while audio plays the tone goes on without a step beyond what a fade of it
// makes (the algorithm's switch aside, which passes over at a block's start). The same for
// every channel grouping the product offers, chosen as its editor does from every thread.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/EditorChurn.h"
#include "support/HostSuite.h"
#include "support/RenderCounters.h"
#include "support/StructuralChanges.h"
#include "support/Worker.h"

namespace hosttest {
namespace render_side_automation {
namespace {

constexpr double kRate = 48000;
constexpr UInt32 kBlock = 256;
constexpr double kToneHz = 1000;
constexpr double kToneLevel = 0.25;
// The tone's largest step per unit of amplitude.
const double kToneW = 2 * std::sin(M_PI * kToneHz / kRate);
// The largest step a fade may make, in the tone's own largest steps at the level around it.
constexpr double kFadeSteps = 2;

class HostRenderSideAutomation : public HostSuite {
protected:
  void SetUp() override {
    HostSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
    if (!GetParam().product) GTEST_SKIP() << "the test component has no structure to build";
    tone.assign(2, std::vector<float>(kBlock));
    out.assign(2, std::vector<float>(kBlock));
  }

  // One block of the running tone (the channels a quarter period apart), counted.
  void renderCounted() {
    for (UInt32 i = 0; i < kBlock; ++i, ++frame) {
      const double phase = 2 * M_PI * kToneHz * double(frame) / kRate;
      tone[0][i] = float(kToneLevel * std::sin(phase));
      tone[1][i] = float(kToneLevel * std::cos(phase));
    }
    const float* ip[2] = {tone[0].data(), tone[1].data()};
    float* op[2] = {out[0].data(), out[1].data()};
    CError* e = nullptr;
    {
      CountingScope counted;
      e = unit.render(ip, op, kBlock);
    }
    ASSERT_EQ(e, nullptr) << errorText(e);
    for (size_t c = 0; c < 2; ++c) {
      ASSERT_EQ(firstUnclean(out[c]), -1) << "channel " << c;
      // Against the level around the step: a tone of amplitude A steps at most A w, a fade
      // of it a little more; a click steps by a good part of A.
      for (UInt32 i = 0; i < kBlock; ++i) {
        const double step = std::fabs(double(out[c][i]) - last[c]);
        double level = std::fabs(last[c]);
        for (UInt32 k = i >= 48 ? i - 48 : 0; k < std::min(kBlock, i + 48); ++k)
          level = std::max(level, std::fabs(double(out[c][k])));
        const double r = step / std::max(level * kToneW, 1e-3);
        if (r > steepest && !where.empty()) {
          steepest = r;
          steepestAt = where + " (channel " + std::to_string(c) + ", frame " +
                       std::to_string(frame - kBlock + i) + ")";
        }
        last[c] = out[c][i];
      }
    }
  }
  // The blocks right after a change, then those that install what the builder made.
  void renderAfterChange() {
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(renderCounted());
    for (int round = 0; round < 2; ++round) {
      waitForBuilds(GetParam().path);
      for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(renderCounted());
    }
  }
  // Uncounted: not the render thread's calls.
  void settle() {
    waitForBuilds(GetParam().path);
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(renderCounted());
    waitForBuilds(GetParam().path);
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(renderCounted());
    resetRenderCounts();
    steepest = 0;
  }
  // On this, the render thread: counted.
  void give(AudioUnitParameterID id, float value) {
    CountingScope counted;
    CError* e = unit.setParameter(id, value);
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  zun::CHostUnit unit;
  Planes tone, out;
  size_t frame = 0;
  double last[2] = {0, 0};
  double steepest = 0;
  // What was given last (empty: its steps are not held), and what the steepest step
  // followed.
  std::string where, steepestAt;
};

// Each parameter's other value: the far end of its range from where it stands.
float otherValue(zun::CHostUnit& unit, const zun::SHostParam& p) {
  float now = 0;
  zun::CError* e = unit.getParameter(p.id, now);
  EXPECT_EQ(e, nullptr) << errorText(e);
  const float mid = 0.5f * (p.minValue + p.maxValue);
  return now < mid ? p.maxValue : p.minValue;
}

TEST_P(HostRenderSideAutomation, EveryParameterGivenOnTheRenderSideTakesNothingThereAndFades) {
  openUnit(unit, kRate, 2, kBlock);
  if (HasFatalFailure()) return;
  std::vector<zun::SHostParam> params;
  CError* e = unit.parameters(params);
  ASSERT_EQ(e, nullptr) << errorText(e);
  zun::SHostParam algorithm, oversampling;
  ASSERT_TRUE(unit.findParameter("Algorit", algorithm));
  ASSERT_TRUE(unit.findParameter("Oversmp", oversampling));
  // Every value a host can give the algorithm, named as the effect shows it.
  std::vector<std::pair<float, std::string>> algorithms;
  for (float v = algorithm.minValue; v <= algorithm.maxValue; v += 1) {
    std::string text;
    e = unit.valueToText(algorithm.id, v, text);
    ASSERT_EQ(e, nullptr) << errorText(e);
    algorithms.push_back({v, text});
  }
  ASSERT_GE(algorithms.size(), 2u);
  for (const char* factor : {"1X", "8X"}) {
    for (const auto& [algo, algoName] : algorithms) {
      const std::string combo = std::string(factor) + ", " + algoName;
      SCOPED_TRACE(combo);
      // The starting point, from the host's main side.
      ASSERT_NO_FATAL_FAILURE(settle());
      ASSERT_EQ(setByText(unit, oversampling.id, factor), nullptr);
      ASSERT_EQ(unit.setParameter(algorithm.id, algo), nullptr);
      ASSERT_NO_FATAL_FAILURE(settle());
      std::vector<uint8_t> start;
      ASSERT_EQ(unit.saveState(start), nullptr);

      // While audio plays: one parameter a gap, then back. The steps are held to a fade's
      // but for the algorithm's switch, which has no crossfade: it steps where the two
      // algorithms' outputs differ, whichever thread gives it.
      for (const zun::SHostParam& p : params) {
        SCOPED_TRACE(p.name);
        where = p.id == algorithm.id ? std::string() : p.name;
        float before = 0;
        ASSERT_EQ(unit.getParameter(p.id, before), nullptr);
        ASSERT_NO_FATAL_FAILURE(give(p.id, otherValue(unit, p)));
        ASSERT_NO_FATAL_FAILURE(renderAfterChange());
        ASSERT_NO_FATAL_FAILURE(give(p.id, before));
        ASSERT_NO_FATAL_FAILURE(renderAfterChange());
      }
      expectNothingCountedSinceReset(combo + ": while audio plays");
      EXPECT_LE(steepest, kFadeSteps) << "while audio plays: a step beyond a fade's, in the "
                                         "tone's own steps, after " << steepestAt;

      // Before the first block after a reset, and after an engine stop and start: every
      // parameter at once, as a host gives a position's automation.
      for (bool restart : {false, true}) {
        const std::string moment = combo + (restart ? ": after a stop and start" : ": after a reset");
        ASSERT_EQ(unit.loadState(start), nullptr);
        ASSERT_NO_FATAL_FAILURE(settle());
        if (restart) {
          unit.unconfigure();
          e = unit.configure(kRate, 2, kBlock);
          ASSERT_EQ(e, nullptr) << errorText(e);
        } else {
          ASSERT_EQ(AudioUnitReset(unit.unit(), kAudioUnitScope_Global, 0), noErr);
        }
        resetRenderCounts();
        for (const zun::SHostParam& p : params) ASSERT_NO_FATAL_FAILURE(give(p.id, otherValue(unit, p)));
        ASSERT_NO_FATAL_FAILURE(renderAfterChange());
        expectNothingCountedSinceReset(moment);
      }
      ASSERT_EQ(unit.loadState(start), nullptr);
    }
  }
}

// The channel groupings the product offers by name (its routing presets), each as the
// editor's "Group assign" sends it: every internal channel's group.
struct Grouping {
  std::string name;
  std::vector<double> groups;
};
std::vector<Grouping> offeredGroupings() {
  std::vector<Grouping> list;
  std::ifstream in(ZUN_ROUTING_PRESETS);
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.rfind("[routing:", 0) == 0) name = line.substr(9, line.size() - 10);
    const std::string key = "io-params.grouping =";
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream values(line.substr(key.size()));
    Grouping g{name, {}};
    for (double v = 0; values >> v;) g.groups.push_back(v);
    list.push_back(g);
  }
  return list;
}

constexpr const char* kGroupingParam = "plugin.modMain.io-params.grouping";
enum class From { host, renderThread, otherThread, newThread };
const char* const kFromNames[] = {"the host's thread", "the render thread", "another thread",
                                  "a new thread after the render thread ended"};

// Every grouping the product offers, chosen while audio plays from every thread, and before
// the first block after a reset and after a stop and start: the render thread's blocks take
// nothing for it (the groups' new instances are made, and the old ones destroyed, by the
// builder), and the tone goes on without a step beyond a fade's.
TEST_P(HostRenderSideAutomation, EveryOfferedGroupingFromEveryCallerTakesNothingInRenderCalls) {
  openUnit(unit, kRate, 2, kBlock);
  if (HasFatalFailure()) return;
  const std::vector<Grouping> groupings = offeredGroupings();
  ASSERT_GE(groupings.size(), 2u) << "no groupings read from " << ZUN_ROUTING_PRESETS;
  // Every group's shaping neutral: a group's new instance starts from silence, and its first
  // transient would be the shaper's own sound rather than a step.
  std::vector<zun::SHostParam> params;
  CError* e = unit.parameters(params);
  ASSERT_EQ(e, nullptr) << errorText(e);
  for (const zun::SHostParam& p : params) {
    const std::string name = p.name;
    for (const char* gain : {"SgWind", "SuGain"}) {
      if (name.size() > 6 && name.compare(name.size() - 6, 6, gain) == 0) {
        ASSERT_EQ(setByText(unit, p.id, "0"), nullptr) << name;
      }
    }
  }
  auto renderer = std::make_unique<Worker>();
  Worker other;
  auto blocks = [&](int n) {
    for (int i = 0; i < n; ++i) renderer->run([&] { renderCounted(); });
  };
  // The blocks of 0.4 s after a change, the builder's work let in between. The block that
  // takes the change is not held here: the router's new channels land in it (their own
  // cross-over is held by the live sequence); what follows, the new groups' instances
  // going in under the fader, is.
  auto playOn = [&] {
    const std::string held = where;
    where.clear();
    blocks(1);
    where = held;
    blocks(1);
    for (int round = 0; round < 9; ++round) {
      waitForBuilds(GetParam().path);
      blocks(8);
    }
  };
  auto choose = [&](From from, const Grouping& g) {
    OSStatus status = noErr;
    auto send = [&] { status = editorSetValues(unit, kGroupingParam, g.groups, 0); };
    switch (from) {
      case From::host: send(); break;
      case From::renderThread: renderer->run(send); break;
      case From::otherThread: other.run(send); break;
      case From::newThread: {
        // The render thread ends; a new one renders after the change.
        renderer.reset();
        std::thread t(send);
        t.join();
        renderer = std::make_unique<Worker>();
        break;
      }
    }
    EXPECT_EQ(status, noErr) << g.name;
  };
  blocks(8);
  waitForBuilds(GetParam().path);
  blocks(8);
  resetRenderCounts();
  for (From from : {From::host, From::renderThread, From::otherThread, From::newThread}) {
    const std::string fromName = kFromNames[int(from)];
    SCOPED_TRACE(fromName);
    // While audio plays: every grouping in turn, and back to the first.
    for (size_t i = 1; i <= groupings.size(); ++i) {
      const Grouping& g = groupings[i % groupings.size()];
      where = g.name + " from " + fromName;
      ASSERT_NO_FATAL_FAILURE(choose(from, g));
      ASSERT_NO_FATAL_FAILURE(playOn());
    }
    expectNothingCountedSinceReset("while audio plays, from " + fromName);
    EXPECT_LE(steepest, kFadeSteps) << "while audio plays: a step beyond a fade's, in the "
                                       "tone's own steps, after " << steepestAt;
    steepest = 0;
    // Before the first block after a reset and after a stop and start.
    for (bool restart : {false, true}) {
      for (const Grouping& g : {groupings[1], groupings[0]}) {
        const std::string moment = std::string(restart ? "after a stop and start" : "after a reset") +
                                   ", " + g.name + " from " + fromName;
        if (restart) {
          unit.unconfigure();
          CError* e = unit.configure(kRate, 2, kBlock);
          ASSERT_EQ(e, nullptr) << errorText(e);
        } else {
          ASSERT_EQ(AudioUnitReset(unit.unit(), kAudioUnitScope_Global, 0), noErr);
        }
        where.clear();
        resetRenderCounts();
        ASSERT_NO_FATAL_FAILURE(choose(from, g));
        ASSERT_NO_FATAL_FAILURE(playOn());
        expectNothingCountedSinceReset(moment);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostRenderSideAutomation, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace
}  // namespace render_side_automation
}  // namespace hosttest
