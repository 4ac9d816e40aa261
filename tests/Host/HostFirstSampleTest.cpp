// Settings given before the first render (after opening, or after a reset) are in force
// from the first sample: parameters, a factory preset, a loaded state and Bypass. A change
// made while audio runs still fades over, and a reset keeps every setting given before it.

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/HostSuite.h"
#include "support/StructuralChanges.h"

namespace hosttest {
namespace host_first_sample_test {

constexpr double kRate = 48000;
constexpr UInt32 kBlock = 512;

class HostFirstSample : public HostSuite {
public:
  void openUnitFor(zun::CHostUnit& unit) { openUnit(unit, kRate, 2, kBlock); }
  // An offline unit with factory preset p given before its first render.
  void openWithPreset(zun::CHostUnit& unit, size_t p) {
    openUnitFor(unit);
    ASSERT_EQ(unit.setOffline(true), nullptr);
    CError* e = unit.applyPreset(SInt32(p));
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  // The names of the factory presets, from a unit of their own.
  void factoryPresets(std::vector<std::string>& names) {
    zun::CHostUnit probe;
    openUnitFor(probe);
    ASSERT_EQ(probe.presets(names), nullptr);
    ASSERT_GT(names.size(), 1u);
  }
  // A unit opened with preset p renders in fresh, then again after a reset.
  void freshThenReset(zun::CHostUnit& unit, size_t p, const Planes& in, Planes& fresh, Planes& reset);
};
constexpr size_t kFrames = 9600;  // 200 ms
constexpr size_t kMs = 48;

// A steady 1 kHz tone at -6 dBFS from the first sample on.
Planes tone() {
  Planes p(2, std::vector<float>(kFrames));
  for (size_t i = 0; i < kFrames; ++i)
    p[0][i] = p[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
  return p;
}

double energy(const std::vector<float>& v, size_t from, size_t n) {
  double e = 0;
  for (size_t i = from; i < from + n; ++i) e += double(v[i]) * double(v[i]);
  return e;
}

// Level of out against in over n frames from `from`, in dB.
double gainDb(const std::vector<float>& out, const std::vector<float>& in, size_t from, size_t n) {
  return 10 * std::log10(energy(out, from, n) / energy(in, from, n));
}

void setText(zun::CHostUnit& unit, const std::string& name, const std::string& text) {
  zun::SHostParam p;
  ASSERT_TRUE(unit.findParameter(name, p)) << name;
  float value = 0;
  CError* e = unit.textToValue(p.id, text, value);
  ASSERT_EQ(e, nullptr) << errorText(e);
  e = unit.setParameter(p.id, value);
  ASSERT_EQ(e, nullptr) << errorText(e);
}

// The "Precise" algorithm with no transient gain is a plain gain: -12 dB of output gain.
void plainGain(zun::CHostUnit& unit) {
  setText(unit, "Algorit", "Precise");
  setText(unit, "1SgWind", "0");
  setText(unit, "1OGain", "-12");
}

// Settings of the default algorithm (no structural change, which a real-time host gets
// built away from its render thread).
void shaping(zun::CHostUnit& unit) {
  setText(unit, "1SgWind", "-9");
  setText(unit, "1SuGain", "4");
  setText(unit, "1OGain", "-12");
}

void resetUnit(zun::CHostUnit& unit) {
  ASSERT_EQ(AudioUnitReset(unit.unit(), kAudioUnitScope_Global, 0), noErr);
}

Planes render(zun::CHostUnit& unit, const Planes& in) {
  Planes out;
  CError* e = renderAll(unit, in, kBlock, out);
  EXPECT_EQ(e, nullptr) << errorText(e);
  return out;
}

void HostFirstSample::freshThenReset(zun::CHostUnit& unit, size_t p, const Planes& in, Planes& fresh,
                                     Planes& reset) {
  ASSERT_NO_FATAL_FAILURE(openWithPreset(unit, p));
  fresh = render(unit, in);
  ASSERT_NO_FATAL_FAILURE(resetUnit(unit));
  reset = render(unit, in);
}

struct SettingsCase {
  const char* label;
  // Gives the settings to a configured unit that has not rendered yet.
  void (*settings)(zun::CHostUnit&);
  bool offline;
  // The tone's level through the settings when it is closed-form (plain gain), else NAN.
  double levelDb;
};

// How the settings reach the unit before its first render.
enum class Way { parameters, loadedState, afterReset };

// The settings, given each way, then the tone: its first millisecond is at the level the
// settings give once in force, that of the same render after a reset (and of the plain
// gain, where they make one).
TEST_P(HostFirstSample, SettingsGivenBeforeTheFirstRenderActFromTheFirstSample) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no smooth updates";
  const SettingsCase cases[] = {
      {"plain gain, offline", plainGain, true, -12.0},
      {"shaping, offline", shaping, true, NAN},
      {"shaping, real time", shaping, false, NAN},
  };
  const Planes in = tone();
  for (const SettingsCase& c : cases) {
    for (Way way : {Way::parameters, Way::loadedState, Way::afterReset}) {
      SCOPED_TRACE(testing::Message() << c.label << ", way " << int(way));
      zun::CHostUnit unit;
      openUnitFor(unit);
      if (c.offline) {
        ASSERT_EQ(unit.setOffline(true), nullptr);
      }
      if (way == Way::loadedState) {
        zun::CHostUnit source;
        openUnitFor(source);
        ASSERT_NO_FATAL_FAILURE(c.settings(source));
        std::vector<uint8_t> blob;
        CError* e = source.saveState(blob);
        ASSERT_EQ(e, nullptr) << errorText(e);
        e = unit.loadState(blob);
        ASSERT_EQ(e, nullptr) << errorText(e);
      } else {
        if (way == Way::afterReset) {
          render(unit, in);
          ASSERT_NO_FATAL_FAILURE(resetUnit(unit));
        }
        if (way == Way::afterReset && !c.offline) {
          // From the host's main thread: those the render thread gives are set on the
          // builder's thread and fade in (HostRenderSideAutomation).
          std::thread host([&] { c.settings(unit); });
          host.join();
        } else {
          ASSERT_NO_FATAL_FAILURE(c.settings(unit));
        }
      }
      const Planes first = render(unit, in);
      ASSERT_NO_FATAL_FAILURE(resetUnit(unit));
      const Planes settled = render(unit, in);
      ASSERT_EQ(first.size(), 2u);
      for (size_t ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(testing::Message() << "channel " << ch);
        EXPECT_NEAR(gainDb(first[ch], settled[ch], 0, kMs), 0.0, 0.1);
        if (!std::isnan(c.levelDb)) {
          EXPECT_NEAR(gainDb(first[ch], in[ch], 0, kMs), c.levelDb, 0.1);
          EXPECT_NEAR(gainDb(first[ch], in[ch], kFrames - 10 * kMs, 10 * kMs), c.levelDb, 0.1);
        }
      }
    }
  }
}

// A factory preset given before the first render shapes the tone as it does after a reset,
// when it has long been in force: the first millisecond of both renders agrees.
TEST_P(HostFirstSample, AFactoryPresetActsFromTheFirstSample) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no factory presets";
  std::vector<std::string> names;
  ASSERT_NO_FATAL_FAILURE(factoryPresets(names));
  const Planes in = tone();
  for (size_t p = 1; p < names.size(); ++p) {
    SCOPED_TRACE(names[p]);
    zun::CHostUnit unit;
    Planes first, settled;
    ASSERT_NO_FATAL_FAILURE(freshThenReset(unit, p, in, first, settled));
    for (size_t ch = 0; ch < 2; ++ch)
      EXPECT_NEAR(gainDb(first[ch], settled[ch], 0, kMs), 0.0, 0.1) << "channel " << ch;
  }
}

// Every reset takes the unit back to the same start, noise floor included: the renders after
// two resets agree sample for sample, and their first millisecond with the fresh render's to
// two hundredths of a dB, whatever another unit of other settings rendered before in the process
// (the detectors react to the noise floor at the tone's onset).
TEST_P(HostFirstSample, EveryResetStartsTheUnitAlike) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no factory presets";
  const Planes in = tone();
  {
    zun::CHostUnit other;
    openUnitFor(other);
    ASSERT_NO_FATAL_FAILURE(shaping(other));
    render(other, in);
  }
  std::vector<std::string> names;
  ASSERT_NO_FATAL_FAILURE(factoryPresets(names));
  for (size_t p = 1; p < names.size(); ++p) {
    SCOPED_TRACE(names[p]);
    zun::CHostUnit unit;
    Planes fresh, once;
    ASSERT_NO_FATAL_FAILURE(freshThenReset(unit, p, in, fresh, once));
    ASSERT_NO_FATAL_FAILURE(resetUnit(unit));
    const Planes twice = render(unit, in);
    ASSERT_EQ(once.size(), 2u);
    ASSERT_EQ(twice.size(), 2u);
    for (size_t ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(testing::Message() << "channel " << ch);
      size_t first = kFrames;
      for (size_t i = 0; i < kFrames && first == kFrames; ++i)
        if (once[ch][i] != twice[ch][i]) first = i;
      EXPECT_EQ(first, kFrames) << "first sample where the renders after two resets differ";
      // A fresh unit's first samples still differ from a reset one's at the noise floor's
      // level (about 1 % of the first noise sample); through the detectors that moves the
      // first millisecond by 0.001 to 0.014 dB, by which noise the instance drew.
      EXPECT_NEAR(gainDb(fresh[ch], once[ch], 0, kMs), 0.0, 0.02);
    }
  }
}

// Bypass on from the start: the output is the input from the first sample (moved by the
// latency the unit reports, as a host compensates it), whatever the oversampling and gain
// the other settings choose. In real time the oversampled structure is built away from the
// render thread and goes in some blocks into the render: until then the unit reports the
// latency of what plays, and the input's delay then glides once to the new latency. So each
// block is held to the latency reported after it, but for the glide's blocks.
TEST_P(HostFirstSample, BypassGivenBeforeTheFirstRenderPassesTheInputFromTheFirstSample) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no Bypass parameter";
  constexpr size_t kLong = 4 * kFrames;  // room for the structure to go in and settle
  Planes in = makeSignal(Signal::noise, 2, kLong, kRate);
  for (auto& c : in)
    for (float& s : c) s *= 0.5f;
  // The dry delay's glide (15 ms) and the block it starts in.
  constexpr size_t kGlideBlocks = (size_t(0.015 * kRate) + kBlock - 1) / kBlock + 1;
  for (const char* oversampling : {"1X", "4X"}) {
    for (bool offline : {true, false}) {
      SCOPED_TRACE(testing::Message() << oversampling << (offline ? ", offline" : ", real time"));
      zun::CHostUnit unit;
      openUnitFor(unit);
      if (offline) {
        ASSERT_EQ(unit.setOffline(true), nullptr);
      }
      setText(unit, "Oversmp", oversampling);
      setText(unit, "1OGain", "-12");
      setText(unit, "Bypass", "On");
      Planes out(2, std::vector<float>(kLong));
      std::vector<UInt32> latencies;
      for (size_t at = 0; at < kLong; at += kBlock) {
        // What the builder makes goes in as soon as the next block can take it.
        if (!offline) waitForBuilds(GetParam().path);
        const float* ip[2] = {in[0].data() + at, in[1].data() + at};
        float* op[2] = {out[0].data() + at, out[1].data() + at};
        CError* e = unit.render(ip, op, kBlock);
        ASSERT_EQ(e, nullptr) << errorText(e);
        UInt32 latency = 0;
        ASSERT_EQ(unit.latencyFrames(latency), nullptr);
        latencies.push_back(latency);
      }
      // Offline the oversampling is in place at once; in real time it is in by the end.
      if (std::string(oversampling) != "1X") {
        EXPECT_GT(latencies.back(), 0u);
      }
      if (offline) {
        EXPECT_EQ(latencies.front(), latencies.back());
      }
      size_t held = 0;
      for (size_t b = 0; b < latencies.size(); ++b) {
        const UInt32 latency = latencies[b];
        bool settled = true;
        for (size_t k = b >= kGlideBlocks ? b - kGlideBlocks : 0; k < b; ++k)
          settled = settled && latencies[k] == latency;
        if (!settled) continue;
        ++held;
        for (size_t ch = 0; ch < 2; ++ch) {
          const size_t from = std::max<size_t>(b * kBlock, latency);
          const std::vector<float> late(out[ch].begin() + from, out[ch].begin() + (b + 1) * kBlock);
          const std::vector<float> early(in[ch].begin() + (from - latency),
                                         in[ch].begin() + ((b + 1) * kBlock - latency));
          EXPECT_EQ(firstBeyond(late, early, noiseTolerance(GetParam())), -1)
              << "channel " << ch << ", block " << b << ", latency " << latency;
        }
      }
      // Only the one glide is left out.
      EXPECT_GE(held + kGlideBlocks, latencies.size());
    }
  }
}

// Once audio runs, the same change fades over: the first millisecond after it is still
// near the old level, the level passes on smoothly, and it settles at the new one.
TEST_P(HostFirstSample, AChangeWhileAudioRunsStillFades) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no smooth updates";
  zun::CHostUnit unit;
  openUnitFor(unit);
  ASSERT_EQ(unit.setOffline(true), nullptr);
  setText(unit, "Algorit", "Precise");
  setText(unit, "1SgWind", "0");
  const Planes in = tone();
  const Planes before = render(unit, in);
  EXPECT_NEAR(gainDb(before[0], in[0], 0, kMs), 0.0, 0.1);
  setText(unit, "1OGain", "-12");
  const Planes after = render(unit, in);
  for (size_t ch = 0; ch < 2; ++ch) {
    SCOPED_TRACE(testing::Message() << "channel " << ch);
    EXPECT_GT(gainDb(after[ch], in[ch], 0, kMs), -1.0);
    EXPECT_NEAR(gainDb(after[ch], in[ch], 20 * kMs, 10 * kMs), -12.0, 0.1);
    // Millisecond by millisecond the level falls, without a step of more than 3 dB.
    double last = gainDb(after[ch], in[ch], 0, kMs);
    for (size_t ms = 1; ms < 20; ++ms) {
      const double level = gainDb(after[ch], in[ch], ms * kMs, kMs);
      EXPECT_LE(level, last + 0.05) << ms << " ms";
      EXPECT_GT(level, last - 3.0) << ms << " ms";
      last = level;
    }
  }
}

using Settings = std::vector<std::pair<const char*, const char*>>;

void apply(zun::CHostUnit& unit, const Settings& settings) {
  for (const auto& [name, text] : settings) ASSERT_NO_FATAL_FAILURE(setText(unit, name, text));
}

// Hits of decaying noise every 100 ms, so that attack and sustain both count.
Planes hits(size_t frames) {
  Planes p = makeSignal(Signal::noise, 2, frames, kRate);
  for (auto& c : p)
    for (size_t i = 0; i < frames; ++i) c[i] *= static_cast<float>(0.9 * std::exp(-double(i % 4800) / (0.02 * kRate)));
  return p;
}

// A reset never loses a change. Settings given while audio runs, a second one while the
// first still fades in, then a reset (hosts reset on every transport start and seek): from
// the first sample after it the unit renders as one that had every setting (the last value
// of each) all along renders after a reset. Structural changes (algorithm, oversampling)
// are made offline, where they are built in the block that asks for them; a real-time host
// gets them built away from its render thread, in a later block.
TEST_P(HostFirstSample, EverySettingGivenBeforeAResetHoldsAfterIt) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no smooth updates";
  const Settings precise = {{"Algorit", "Precise"}, {"1SgWind", "0"}};
  const struct {
    const char* label;
    Settings base, first, second;
    bool structural = false;
  } cases[] = {
      {"output gain", precise, {{"1OGain", "-6"}}, {{"1OGain", "-12"}}},
      {"output gain back", precise, {{"1OGain", "-6"}}, {{"1OGain", "0"}}},
      {"transient gain", {}, {{"1SgWind", "6"}}, {{"1SgWind", "-9"}}},
      {"another shaper setting", {}, {{"1SgWind", "6"}}, {{"1SuGain", "4"}}},
      {"algorithm", {}, {{"Algorit", "Precise"}}, {{"Algorit", "Precise B"}}, true},
      {"algorithm and transient gain", {}, {{"1SgWind", "-9"}}, {{"Algorit", "Precise U"}, {"1SgWind", "9"}}, true},
      {"oversampling", {}, {{"Oversmp", "2X"}}, {{"Oversmp", "8X"}}, true},
      {"oversampling and gain", precise, {{"1OGain", "-6"}}, {{"Oversmp", "4X"}, {"1OGain", "-12"}}, true},
      {"gain, oversampled", {{"Algorit", "Precise B"}, {"Oversmp", "4X"}}, {{"1OGain", "-6"}}, {{"1OGain", "-12"}}},
  };
  const Planes lead = hits(kBlock), fading = hits(240), in = hits(size_t(kRate));
  for (const auto& c : cases) {
    for (bool offline : {true, false}) {
      if (c.structural && !offline) continue;
      SCOPED_TRACE(testing::Message() << c.label << (offline ? ", offline" : ", real time"));
      // Settings in force before audio runs: a real-time unit has what they make built.
      auto settle = [&](zun::CHostUnit& u) {
        ASSERT_NO_FATAL_FAILURE(resetUnit(u));
        if (!offline) {
          waitForBuilds(GetParam().path);
        }
      };
      zun::CHostUnit unit;
      openUnitFor(unit);
      ASSERT_EQ(unit.setOffline(offline), nullptr);
      ASSERT_NO_FATAL_FAILURE(apply(unit, c.base));
      ASSERT_NO_FATAL_FAILURE(settle(unit));
      render(unit, lead);
      ASSERT_NO_FATAL_FAILURE(apply(unit, c.first));
      render(unit, fading);
      ASSERT_NO_FATAL_FAILURE(apply(unit, c.second));
      ASSERT_NO_FATAL_FAILURE(resetUnit(unit));
      const Planes out = render(unit, in);

      zun::CHostUnit reference;
      openUnitFor(reference);
      ASSERT_EQ(reference.setOffline(offline), nullptr);
      for (const Settings* s : {&c.base, &c.first, &c.second}) ASSERT_NO_FATAL_FAILURE(apply(reference, *s));
      ASSERT_NO_FATAL_FAILURE(settle(reference));
      render(reference, in);
      ASSERT_NO_FATAL_FAILURE(resetUnit(reference));
      const Planes expected = render(reference, in);
      ASSERT_EQ(out.size(), 2u);
      for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ(firstBeyond(out[ch], expected[ch], noiseTolerance(GetParam())), -1) << "channel " << ch;
    }
  }
}

// The first block, and all after it, of a render (out) as those of one that started with
// the settings (reference).
void expectAsStarted(const Planes& out, const Planes& reference, UInt32 block, double tolerance) {
  for (size_t ch = 0; ch < 2; ++ch) {
    const std::vector<float> ref(reference[ch].begin(), reference[ch].begin() + block);
    const std::vector<float> first(out[ch].begin(), out[ch].begin() + block);
    EXPECT_EQ(firstBeyond(first, ref, tolerance), -1)
        << "channel " << ch << ": the first block differs from the render that started with it";
    EXPECT_EQ(firstBeyond(out[ch], reference[ch], tolerance), -1) << "channel " << ch;
  }
}

// A parameter that builds a structure (the algorithm, the oversampling), or a factory
// preset or a state that does (a state's host parameters come one by one, then the
// instance's own settings), given by a real-time host (from its main thread) before its first render, or right after
// a reset, with blocks of 64 or 512 frames and the builder not waited for: the blocks are
// those of a unit that started with it, an offline one given the parameter before it was set up (or before the
// reset), which builds the structure as it starts.
TEST_P(HostFirstSample, AStructuralParameterBeforeAudioActsFromTheFirstSample) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no structural parameters";
  std::vector<uint8_t> state;
  {
    zun::CHostUnit source;
    ASSERT_EQ(source.open(component), nullptr);
    ASSERT_NO_FATAL_FAILURE(apply(source, {{"Algorit", "PrecisB"}, {"Oversmp", "4X"}}));
    CError* e = source.saveState(state);
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
  struct Given {
    std::string label;
    std::function<void(zun::CHostUnit&)> give;
  };
  std::vector<Given> cases;
  for (const Settings& c : std::initializer_list<Settings>{{{"Algorit", "Precise"}},
                                                           {{"Algorit", "PrecisB"}},
                                                           {{"Oversmp", "4X"}},
                                                           {{"Algorit", "PrecisU"}, {"Oversmp", "2X"}}})
    cases.push_back({std::string(c[0].first) + "=" + c[0].second + (c.size() > 1 ? " and more" : ""),
                     [c](zun::CHostUnit& u) { apply(u, c); }});
  // Its algorithm and oversampling are both another than the defaults.
  cases.push_back({"factory preset Mix Bus Punch", [](zun::CHostUnit& u) {
                     CError* e = u.applyPreset("Mix Bus Punch");
                     ASSERT_EQ(e, nullptr) << errorText(e);
                   }});
  cases.push_back({"a state of PrecisB at 4X", [&state](zun::CHostUnit& u) {
                     CError* e = u.loadState(state);
                     ASSERT_EQ(e, nullptr) << errorText(e);
                   }});
  for (UInt32 block : {64u, 512u}) {
    const Planes lead = hits(4 * block), in = hits(4 * block);
    for (bool afterReset : {false, true}) {
      for (const Given& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << ", " << block << "-frame blocks, "
                                        << (afterReset ? "after a reset" : "before the first render"));
        Planes outs[2];
        for (bool started : {true, false}) {
          zun::CHostUnit unit;
          ASSERT_EQ(unit.open(component), nullptr);
          if (started && !afterReset) {
            ASSERT_NO_FATAL_FAILURE(c.give(unit));
          }
          CError* e = unit.configure(kRate, 2, block);
          ASSERT_EQ(e, nullptr) << errorText(e);
          ASSERT_EQ(unit.setOffline(started), nullptr);
          if (afterReset) {
            Planes played;
            e = renderAll(unit, lead, block, played);
            ASSERT_EQ(e, nullptr) << errorText(e);
            if (started) {
              ASSERT_NO_FATAL_FAILURE(c.give(unit));
            }
            ASSERT_NO_FATAL_FAILURE(resetUnit(unit));
          }
          if (!started) {
            // From the host's main thread: one that gives parameters on its render thread
            // (automation ahead of a block) has them taken by the block.
            std::thread host([&] { c.give(unit); });
            host.join();
          }
          e = renderAll(unit, in, block, outs[started ? 0 : 1]);
          ASSERT_EQ(e, nullptr) << errorText(e);
        }
        expectAsStarted(outs[1], outs[0], block, noiseTolerance(GetParam()));
      }
    }
  }
}

// The render thread ends (the host stops its engine) and a thread made after it gives a
// structural parameter before the next render: it is a host thread like any other, even
// where the system gave it the ended render thread's id, so the setting acts from the first
// sample. Each row against an offline unit given the setting at the same point.
TEST_P(HostFirstSample, ASettingFromAThreadAfterTheRenderThreadEndedActsFromTheFirstSample) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no structural parameters";
  enum class Break { reset, stopAndStart, setWhileStopped };
  const struct {
    const char* label;
    Break how;
    bool newThread;  // else the thread that rendered
  } rows[] = {
      {"a reset, then a new thread", Break::reset, true},
      {"an engine stop and start, then a new thread", Break::stopAndStart, true},
      {"an engine stop, a new thread, the start", Break::setWhileStopped, true},
  };
  const Settings oversampled = {{"Oversmp", "4X"}};
  for (UInt32 block : {64u, 512u}) {
    const Planes lead = hits(4 * block), in = hits(4 * block);
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << row.label << ", " << block << "-frame blocks");
      Planes outs[2];
      bool reused = false;
      for (bool reference : {true, false}) {
        zun::CHostUnit unit;
        ASSERT_EQ(unit.open(component), nullptr);
        CError* e = unit.configure(kRate, 2, block);
        ASSERT_EQ(e, nullptr) << errorText(e);
        ASSERT_EQ(unit.setOffline(reference), nullptr);
        pthread_t renderer{};
        if (row.newThread) {
          std::thread render([&] {
            renderer = pthread_self();
            Planes played;
            e = renderAll(unit, lead, block, played);
          });
          render.join();
        } else {
          Planes played;
          e = renderAll(unit, lead, block, played);
        }
        ASSERT_EQ(e, nullptr) << errorText(e);
        const auto give = [&] {
          if (!row.newThread || reference) {
            ASSERT_NO_FATAL_FAILURE(apply(unit, oversampled));
            return;
          }
          // Threads made one after another until one carries the render thread's id (the
          // system reuses it where it can); the last one made gives the setting.
          for (int tries = 0; tries < 64 && !reused; ++tries) {
            bool last = tries == 63;
            std::thread setter([&] {
              reused = pthread_equal(pthread_self(), renderer) != 0;
              if (reused || last) apply(unit, oversampled);
            });
            setter.join();
            if (last) break;
          }
        };
        // The reference has the setting before the break: it starts with it.
        if (reference) {
          ASSERT_NO_FATAL_FAILURE(give());
        }
        switch (row.how) {
          case Break::reset:
            ASSERT_NO_FATAL_FAILURE(resetUnit(unit));
            break;
          case Break::stopAndStart:
          case Break::setWhileStopped:
            unit.unconfigure();
            if (!reference && row.how == Break::setWhileStopped) {
              ASSERT_NO_FATAL_FAILURE(give());
            }
            e = unit.configure(kRate, 2, block);
            ASSERT_EQ(e, nullptr) << errorText(e);
            ASSERT_EQ(unit.setOffline(reference), nullptr);
            break;
        }
        if (!reference && row.how != Break::setWhileStopped) {
          ASSERT_NO_FATAL_FAILURE(give());
        }
        e = renderAll(unit, in, block, outs[reference ? 0 : 1]);
        ASSERT_EQ(e, nullptr) << errorText(e);
      }
      if (row.newThread) std::cout << "  [" << row.label << ", " << block << " frames] the new thread "
                                   << (reused ? "carried" : "did not carry") << " the render thread's id\n";
      expectAsStarted(outs[1], outs[0], block, noiseTolerance(GetParam()));
    }
  }
}

// The thread that rendered, still alive, gives a structural parameter once the engine stopped
// and started, before the first block: it is the render thread (a host gives a start's
// automation there), so nothing is built on it: the first block plays the structure built
// before (the latency it reports is the old one) and the builder's goes in some blocks
// later, as a change made while audio plays (then the latency is that of a unit that
// started with the setting).
TEST_P(HostFirstSample, ASettingFromTheThreadThatRenderedIsBuiltAwayFromItAfterAStopAndStart) {
  if (!GetParam().product) GTEST_SKIP() << "the test component has no structural parameters";
  const Settings oversampled = {{"Oversmp", "4X"}};
  for (UInt32 block : {64u, 512u}) {
    SCOPED_TRACE(testing::Message() << block << "-frame blocks");
    const Planes in = hits(4 * block);
    UInt32 started = 0;
    {
      zun::CHostUnit reference;
      ASSERT_EQ(reference.open(component), nullptr);
      ASSERT_NO_FATAL_FAILURE(apply(reference, oversampled));
      ASSERT_EQ(reference.configure(kRate, 2, block), nullptr);
      ASSERT_EQ(reference.latencyFrames(started), nullptr);
    }
    zun::CHostUnit unit;
    ASSERT_EQ(unit.open(component), nullptr);
    ASSERT_EQ(unit.configure(kRate, 2, block), nullptr);
    Planes out;
    ASSERT_EQ(renderAll(unit, in, block, out), nullptr);
    UInt32 before = 0;
    ASSERT_EQ(unit.latencyFrames(before), nullptr);
    ASSERT_NE(before, started) << "the setting must change the latency";
    unit.unconfigure();
    ASSERT_EQ(unit.configure(kRate, 2, block), nullptr);
    ASSERT_NO_FATAL_FAILURE(apply(unit, oversampled));
    Planes first;
    ASSERT_EQ(renderAll(unit, hits(block), block, first), nullptr);
    UInt32 latency = 0;
    ASSERT_EQ(unit.latencyFrames(latency), nullptr);
    EXPECT_EQ(latency, before) << "the first block plays the structure built before the stop";
    // Room for the switch's fade and the latency's glide.
    const Planes tenth = hits(size_t(kRate / 10));
    for (int round = 0; round < 4; ++round) {
      waitForBuilds(GetParam().path);
      ASSERT_EQ(renderAll(unit, tenth, block, out), nullptr);
    }
    // The announcement of the new latency, made on the builder's thread too.
    waitForBuilds(GetParam().path);
    ASSERT_EQ(unit.latencyFrames(latency), nullptr);
    EXPECT_EQ(latency, started) << "the builder's structure went in";
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostFirstSample, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_first_sample_test
}  // namespace hosttest
