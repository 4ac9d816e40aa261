// Level meters: the visualisation exchange's time queue, inactivity and rate requests;
// the listener's channel matching, band handling, combinations and expiry; the base's
// summaries, value texts, surround weights, freezing and group changes. Decibel values
// are checked against 20 log10(x) computed here (tolerance 1e-9 dB).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CAudioVizData.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CLog.h"
#include "CResourceReader.h"
#include "CValueList.h"
#include "CVizExchange.h"
#include "CVizListener.h"
#include "CWriteSeqBuffer.h"
#include "CRunLoop.h"
#include "ClockNsec.h"
#include "CMemoryReader.h"
#include "support/ParamsTestSupport.h"
#include "MeterListenerTypeRows.h"
#include "TestTypes.h"

namespace zun {

namespace {
// The views' and the parameter layer's rows, then the meter listener's, before any test.
class MeterTypes : public ::testing::Environment {
public:
  void SetUp() override {
    test::ensureParamsTestTypes();
    test::registerTypes({&meterListenerTypeRows});
  }
};
::testing::Environment* const kMeterTypes = ::testing::AddGlobalTestEnvironment(new MeterTypes);
}  // namespace
namespace meters_test {

using test::str;

double db(double x) {
  return x <= 0.0 ? -300.0 : 20.0 * std::log10(x);
}

// Records what the exchange hands it.
class Recorder : public CVizListener {
public:
  void onVizInactive() override { calls.push_back("inactive"); }
  void onVizData(const CString& name, CAudioVizData* r) override {
    char line[96];
    std::snprintf(line, sizeof line, "%s t=%g ch=%u", str(name).c_str(), r->time, r->channelIndex);
    calls.push_back(line);
  }
  std::vector<std::string> calls;
};

using Meter = std::unique_ptr<CAudioVizDataMeter>;

Meter meter(uint32_t channel, uint32_t band, double level, double peak, uint32_t group = 0,
            double time = 0.0) {
  Meter m = std::make_unique<CAudioVizDataMeter>();
  m->channelIndex = channel;
  m->bandIndex = band;
  m->groupIndex = group;
  m->level = level;
  m->peak = peak;
  m->time = time;
  return m;
}

// A "viz-data" body: the time, then blocks of records under names, ended by 0.
class Packet {
public:
  explicit Packet(double time) { m_bytes.f64(time); }
  Packet& block(const char* name, std::vector<const CAudioVizData*> records) {
    m_bytes.u32(uint32_t(records.size())).str(name);
    for (const CAudioVizData* r : records) record(r);
    return *this;
  }
  Packet& record(const CAudioVizData* r) {
    CWriteSeqBuffer out;
    CError::free(CAudioVizData::writeFramed(out, *r));
    CByteBuffer b;
    out.copyTo(b);
    m_bytes.raw(b);
    return *this;
  }
  Packet& rawRecord(uint32_t type, std::vector<uint8_t> payload) {
    m_bytes.u32(type).u32(uint32_t(payload.size())).raw(payload);
    return *this;
  }
  Packet& count(uint32_t n, const char* name) {
    m_bytes.u32(n).str(name);
    return *this;
  }
  CError* sendTo(CVizExchange* x) {
    m_bytes.u32(0);
    CByteBuffer b = m_bytes.buffer();
    CMemoryReader in(b.data(), int32_t(b.size()));
    return x->processVizData(in);
  }

private:
  test::Bytes m_bytes;
};

struct Editor : test::BridgeFixture {
  CVizExchange* exchange = nullptr;
  test::TestGroupSelector* selector = nullptr;

  explicit Editor(const char* fps = "30") {
    test::loadEditorTemplates(root);
    selector = dynamic_cast<test::TestGroupSelector*>(
        test::make(ui, "ptest:group-selector", "groupsel"));
    exchange = dynamic_cast<CVizExchange*>(test::make(ui, "ui:viz-exchange", "viz-exchange",
                                                      {{"interface-client", "ui.client"},
                                                       {"inactive-timeout", "1.0"},
                                                       {"timer-tag", "ui:update-timer"},
                                                       {"fps", fps}}));
  }
  // A meter base (root view) with listeners made from attrs, then the base's children phase.
  CLevelMeterBase* base(std::vector<std::pair<const char*, std::string>> attrs,
                        std::vector<std::vector<std::pair<const char*, std::string>>> listeners,
                        CError** failure = nullptr) {
    attrs.insert(attrs.begin(), {"is-root-view", "true"});
    test::CChildWay way;
    way.skipEmpty = true;
    way.makeChildren = [&](CObject* o) -> CError* {
      int i = 0;
      for (auto& l : listeners) {
        l.push_back({"group-selector", "ui.groupsel"});
        CObject* child = nullptr;
        if (CError* e = test::tryMake(child, o, "ui:level-meter-listener", ("listener" + std::to_string(i++)).c_str(), l))
          return e;
      }
      return nullptr;
    };
    CObject* o = nullptr;
    test::keepOrFail(test::buildChild(o, ui, "ui:level-meter-base", "meter", test::attrPairs(attrs), way), failure,
                     "meter");
    return dynamic_cast<CLevelMeterBase*>(o);
  }
  CValueList* list(const char* name, std::vector<std::string> values) {
    auto* l = dynamic_cast<CValueList*>(test::make(ui, "ui:value-list-manual", name));
    CStringList v;
    for (const auto& s : values) v.add(CString(s.c_str()));
    CError::free(l->setValues(v));
    return l;
  }
};

void send(CLevelMeterListener* l, const Meter& m) {
  l->onVizData(CString("levels"), m.get());
}

// --- Listener ------------------------------------------------------------------------------------

TEST(LevelMeterListener, CombinationsAgainstTheDecibelFormula) {
  Editor e;
  struct Case {
    const char* levelMode;
    const char* peakMode;
    std::vector<double> bands;  // level = peak per band
    double level;               // expected linear level
    double peak;                // expected linear peak
  } cases[] = {
      {"rms", "max", {1.0, 0.0}, std::sqrt(0.5), 1.0},
      {"sum", "max", {0.5, 0.25}, 0.75, 0.5},
      {"avg", "min", {0.5, 0.25}, 0.375, 0.25},
      {"max", "sum", {0.5, 0.25}, 0.5, 0.75},
  };
  for (const Case& c : cases) {
    CLevelMeterBase* b = e.base({{"combo-mode", c.levelMode},
                                 {"combo-mode-peak", c.peakMode},
                                 {"accept-single-band", "-1"}},
                                {{{"viz-name", "levels"}}});
    ASSERT_NE(b, nullptr);
    CLevelMeterListener* l = b->listeners[0];
    for (size_t k = 0; k < c.bands.size(); ++k)
      send(l, meter(0, uint32_t(k), c.bands[k], c.bands[k]));
    double v = 0.0;
    ASSERT_TRUE(l->getChannelLevel(0, false, &v));
    EXPECT_NEAR(v, db(c.level), 1e-9) << c.levelMode;
    ASSERT_TRUE(l->getChannelLevel(0, true, &v));
    EXPECT_NEAR(v, db(c.peak), 1e-9) << c.peakMode;
    b->destroy();
  }
  // Silence is exactly -300 dB.
  EXPECT_DOUBLE_EQ(CLevelMeterListener::toDb(0.0), -300.0);
}

TEST(LevelMeterListener, ChannelIdsMatchTheListAndIndicesAreBounded) {
  Editor e;
  e.list("channels", {"10", ":", "1"});
  CLevelMeterBase* b = e.base({{"combo-mode", "max"},
                               {"combo-mode-peak", "max"},
                               {"use-channel-routing", "true"},
                               {"audio-channels-list", "ui.channels"}},
                              {{{"viz-name", "levels"}}});
  CLevelMeterListener* l = b->listeners[0];
  ASSERT_EQ(l->channelCount(), 3);
  send(l, meter(9, 0, 0.5, 0.5));  // channel 9 is ":"
  send(l, meter(0, 0, 0.25, 0.25));
  EXPECT_FALSE(l->channelHasData[0]);  // "10" is never channel 9
  EXPECT_TRUE(l->channelHasData[1]);
  EXPECT_TRUE(l->channelHasData[2]);
  EXPECT_NEAR(l->channelLevel[1], db(0.5), 1e-9);

  // Without a list the count follows the records, up to the bound; a damaged index is
  // dropped instead of growing the arrays.
  CLevelMeterBase* free = e.base({{"combo-mode", "max"}, {"combo-mode-peak", "max"}},
                                 {{{"viz-name", "levels"}}});
  CLevelMeterListener* f = free->listeners[0];
  send(f, meter(3, 0, 0.5, 0.5));
  EXPECT_EQ(f->channelCount(), 4);
  EXPECT_DOUBLE_EQ(f->channelLevel[0], -300.0);
  for (uint32_t bad : {256u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    send(f, meter(bad, 0, 0.5, 0.5));
    send(f, meter(0, bad, 0.5, 0.5));
  }
  EXPECT_EQ(f->channelCount(), 4);
  EXPECT_EQ(f->bandCount(), 1);
}

TEST(LevelMeterListener, ALockedBandCountDropsHigherBands) {
  Editor e;
  CLevelMeterBase* b = e.base(
      {{"combo-mode", "max"}, {"combo-mode-peak", "max"}, {"accept-single-band", "-1"}},
                              {{{"viz-name", "levels"}}});
  CLevelMeterListener* l = b->listeners[0];
  l->setBandCount(4, true);
  send(l, meter(0, 5, 0.5, 0.5));
  EXPECT_EQ(l->bandCount(), 4);
  EXPECT_FALSE(l->channelHasData[0]);
  EXPECT_EQ(l->channelBandPeaks[0]->count(), 6);  // grown before the lock was seen
  // The accepted band is stored as band 0; others are dropped.
  b->acceptedBand = 2;
  send(l, meter(0, 1, 0.5, 0.5));
  EXPECT_FALSE(l->channelHasData[0]);
  send(l, meter(0, 2, 0.5, 0.5));
  EXPECT_TRUE(l->bandHasData[0]);
}

TEST(LevelMeterListener, ExpiryGivesOneExpiryAndOneReset) {
  clock_nsec_override_begin(1000000000ull);
  {
    Editor e;
    CLevelMeterBase* none = e.base({{"combo-mode", "max"}, {"combo-mode-peak", "max"}},
                                   {{{"viz-name", "levels"}, {"inactive-timeout", "0.01"}}});
    EXPECT_FALSE(none->listeners[0]->hasTimer());
    CLevelMeterBase* b = e.base({{"combo-mode", "max"}, {"combo-mode-peak", "max"}},
                                {{{"viz-name", "levels"},
                                  {"inactive-timeout", "0.35"},
                                  {"interval-timer-tag", "ui:interval-timer"}}});
    CLevelMeterListener* l = b->listeners[0];
    ASSERT_TRUE(l->hasTimer());
    send(l, meter(0, 0, 0.5, 0.5));
    send(l, meter(1, 0, 0.5, 0.5));
    clock_nsec_override_advance(0.2);
    send(l, meter(1, 0, 0.5, 0.5));
    clock_nsec_override_advance(0.2);
    ASSERT_EQ(l->onUpdateTimer(), nullptr);
    EXPECT_FALSE(l->channelHasData[0]);  // expired
    EXPECT_TRUE(l->channelHasData[1]);   // no reset yet
    EXPECT_EQ(l->channelCount(), 2);
    EXPECT_EQ(str(b->getAttrString("sum-value")), "-6.0");  // channel 1 still counts
    clock_nsec_override_advance(0.4);
    ASSERT_EQ(l->onUpdateTimer(), nullptr);
    EXPECT_FALSE(l->channelHasData[1]);
    EXPECT_EQ(l->bandCount(), 0);  // the reset went back to the initial band count
    EXPECT_EQ(str(b->getAttrString("sum-value")), "-inf");
    // Nothing left to expire: later ticks change nothing.
    CError::free(b->setAttr(CString("sum-value"), CString("untouched"), true));
    clock_nsec_override_advance(0.4);
    ASSERT_EQ(l->onUpdateTimer(), nullptr);
    EXPECT_EQ(str(b->getAttrString("sum-value")), "untouched");
  }
  clock_nsec_override_end();
}

// --- Base --------------------------------------------------------------------------------------

TEST(LevelMeterBase, SummariesAndTexts) {
  Editor e;
  struct Case {
    const char* mode;
    double expected;  // dB
  } cases[] = {
      {"rms", db(std::sqrt((1.0 + 0.25) / 2.0))},
      {"avg", db(0.75)},
      {"sum", db(0.75)},
  };
  for (const Case& c : cases) {
    CLevelMeterBase* b = e.base(
        {{"combo-mode", c.mode}, {"combo-mode-peak", "max"}, {"out-format", "%.4f"}},
        {{{"viz-name", "levels"}}});
    b->listeners[0]->onVizInactive();  // no channel has data
    EXPECT_EQ(str(b->getAttrString("sum-value")), "-inf");
    EXPECT_EQ(str(b->getAttrString("sum-peak")), "-inf");
    send(b->listeners[0], meter(0, 0, 1.0, 1.0));
    send(b->listeners[0], meter(1, 0, 0.5, 0.5));
    EXPECT_NEAR(b->summaryValue(), c.expected, 1e-9) << c.mode;
    EXPECT_NEAR(b->summaryPeak(), 0.0, 1e-9);
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", c.expected);
    EXPECT_EQ(str(b->getAttrString("sum-value")), text);
    b->destroy();
  }
  EXPECT_NEAR(db(std::sqrt(1.25 / 2)), -2.0412, 1e-4);
  EXPECT_NEAR(db(0.75), -2.4988, 1e-4);

  CLevelMeterBase* b = e.base({{"combo-mode", "max"}, {"combo-mode-peak", "max"}, {"out-format", "%.1f"}},
                              {{{"viz-name", "levels"}}});
  struct Text {
    double value;
    const char* text;
  } texts[] = {{-0.04, "0.0"}, {-222.2, "-inf"}, {-222.0, "-222.0"}, {-6.02, "-6.0"}, {0.0, "0.0"}};
  for (const Text& t : texts) EXPECT_EQ(str(b->formatValue(t.value)), t.text) << t.value;
}

TEST(LevelMeterBase, FormatsThatAreNoSingleNumberFallBack) {
  Editor e;
  struct Case {
    const char* format;
    bool kept;
  } cases[] = {{"%.2f dB", true}, {"%+8.3e", true}, {"%g%%", true}, {"%s", false},
               {"%n", false},     {"%f %f", false}, {"", false},      {"%d", false},
               {"%.1f%", false},  {"%*f", false}};
  for (const Case& c : cases) {
    test::CaptureLog log;
    CLevelMeterBase* b = e.base(
        {{"combo-mode", "max"}, {"combo-mode-peak", "max"}, {"out-format", c.format}},
        {{{"viz-name", "levels"}}});
    EXPECT_EQ(str(b->outFormat()), c.kept ? c.format : "%.1f") << c.format;
    EXPECT_EQ(log.lines.size(), c.kept ? 0u : 1u) << c.format;
    b->destroy();
  }
}

TEST(LevelMeterBase, SurroundWeightsAndTheFirstErrors) {
  Editor e;
  e.list("names", {"L", "LFE", "Ls"});
  CLevelMeterBase* b = e.base({{"combo-mode", "rms"},
                               {"combo-mode-peak", "max"},
                               {"is-surround-combo", "true"},
                               {"use-channel-routing", "true"},
                               {"audio-channels-names", "ui.names"}},
                              {{{"viz-name", "levels"}}});
  CLevelMeterListener* l = b->listeners[0];
  send(l, meter(0, 0, 0.5, 0.5));
  send(l, meter(1, 0, 1.0, 1.0));  // "LFE": left out of peak and level
  send(l, meter(2, 0, 0.25, 0.25));
  EXPECT_NEAR(b->summaryValue(), db(std::sqrt((0.25 + 0.0625 * 1.41) / 2.0)), 1e-9);
  EXPECT_NEAR(b->summaryPeak(), db(0.5), 1e-9);

  struct Bad {
    std::vector<std::pair<const char*, std::string>> attrs;
    bool listener;
    const char* message;
  } bad[] = {
      {{{"combo-mode", "loud"}, {"combo-mode-peak", "max"}}, true, "Invalid combo mode."},
      {{{"combo-mode", "max"}}, true, "Invalid peak combo mode."},
      {{{"combo-mode", "max"}, {"combo-mode-peak", "max"}}, false,
       "At least one listener object is required."},
  };
  for (auto& c : bad) {
    CError* err = nullptr;
    std::vector<std::vector<std::pair<const char*, std::string>>> ls;
    if (c.listener) ls.push_back({{"viz-name", "levels"}});
    CLevelMeterBase* m = e.base(c.attrs, ls, &err);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(str(err->lines().at(0)), c.message);
    CError::free(err);
    m->destroy();
  }
}

TEST(LevelMeterBase, FreezeAndGroupChange) {
  Editor e;
  CObject* source = test::make(e.ui, "core:object", "button");
  CError::free(source->setAttrInt(CString("is-active"), 1, true));
  CLevelMeterBase* b = e.base({{"combo-mode", "max"}, {"combo-mode-peak", "max"}},
                              {{{"viz-name", "levels"}}});
  CLevelMeterListener* l = b->listeners[0];
  CAttrMap data;
  data.findOrInsert("source")->value.setFromString("ui.button");
  ASSERT_EQ(b->runEvent(CString("freeze"), data), nullptr);  // no "state": freeze
  EXPECT_TRUE(l->isFrozen());
  send(l, meter(0, 0, 0.5, 0.5));
  EXPECT_EQ(l->channelCount(), 0);
  data.findOrInsert("state")->value.setFromString("true");
  ASSERT_EQ(b->runEvent(CString("freeze"), data), nullptr);
  EXPECT_FALSE(l->isFrozen());
  data.findOrInsert("state")->value.setFromString("false");
  ASSERT_EQ(b->runEvent(CString("freeze"), data), nullptr);
  ASSERT_EQ(b->runEvent(CString("group-change")), nullptr);
  EXPECT_FALSE(l->isFrozen());
  EXPECT_EQ(source->getAttrInt("is-active"), 0);
  // A record of another group is dropped unless the meter shows all channels.
  e.selector->index = 1;
  send(l, meter(0, 0, 0.5, 0.5, 0));
  EXPECT_EQ(l->channelCount(), 0);
  b->showAllChannels = true;
  send(l, meter(0, 0, 0.5, 0.5, 0));
  EXPECT_EQ(l->channelCount(), 1);
}

// --- Exchange ----------------------------------------------------------------------------------

TEST(VizExchange, RatesAndInactivity) {
  {
    Editor e("0");
    EXPECT_DOUBLE_EQ(e.exchange->frameRate(), 1.0);
  }
  Editor e("30");
  EXPECT_EQ(e.exchange->inactivityTicks(), 30u);
  // The count is clamped: a timeout of any size stays a count of ticks.
  for (const char* timeout : {"1e300", "inf"}) {
    ASSERT_EQ(e.exchange->setAttr(CString("inactive-timeout"), CString(timeout), false), nullptr);
    ASSERT_EQ(e.exchange->setAttr(CString("fps"), CString("30"), true), nullptr);
    EXPECT_LE(e.exchange->inactivityTicks(), CVizExchange::kMaxInactivityTicks) << timeout;
  }
  ASSERT_EQ(e.exchange->setAttr(CString("inactive-timeout"), CString("1.0"), false), nullptr);
  ASSERT_EQ(e.exchange->setAttr(CString("fps"), CString("30"), true), nullptr);
  EXPECT_EQ(e.exchange->inactivityTicks(), 30u);
  Recorder r;
  e.exchange->addListener(&r, CString("levels"), -1, -1, -1);
  e.exchange->addListener(&r, CString("levels"), -1, -1, -1);
  e.exchange->addListener(&r, CString("other"), -1, -1, -1);
  EXPECT_EQ(e.sent("listen-viz").size(), 2u);
  Meter m = meter(0, 0, 0.5, 0.5);
  ASSERT_EQ(Packet(0.0).block("levels", {m.get()}).sendTo(e.exchange), nullptr);
  r.calls.clear();
  for (int tick = 1; tick <= 31; ++tick) {
    ASSERT_EQ(e.exchange->onTimer(), nullptr);
    EXPECT_EQ(r.calls.size(), tick < 31 ? 0u : 1u) << tick;
  }
  for (int tick = 0; tick < 40; ++tick) ASSERT_EQ(e.exchange->onTimer(), nullptr);
  EXPECT_EQ(r.calls.size(), 1u);  // once per silent period
  e.exchange->removeListener(&r, CString("levels"));
  e.exchange->removeListener(&r, CString("other"));
  EXPECT_EQ(e.sent("unlisten-viz").size(), 2u);
}

TEST(VizExchange, RequestedRatesStayWithinBounds) {
  clock_nsec_override_begin(5000000000ull);
  {
    Editor e("60");
    auto lastRate = [&] {
      const auto sent = e.sent("request-viz-data");
      test::Fields f(sent.back());
      f.u32();
      return f.f64();
    };
    for (int i = 0; i < 400; ++i) {
      clock_nsec_override_advance(0.001);
      ASSERT_EQ(e.exchange->onTimer(), nullptr);
      EXPECT_LE(lastRate(), 144.0);
      EXPECT_GE(lastRate(), 1.0);
    }
    EXPECT_EQ(lastRate(), 144.0);
    for (int i = 0; i < 60; ++i) {
      clock_nsec_override_advance(5.0);
      ASSERT_EQ(e.exchange->onTimer(), nullptr);
      EXPECT_GE(lastRate(), 1.0);
    }
    EXPECT_EQ(lastRate(), 1.0);
  }
  clock_nsec_override_end();
}

TEST(VizExchange, RecordsArriveInTimeOrder) {
  Editor e;
  Recorder r;
  e.exchange->addListener(&r, CString("levels"), -1, -1, -1);
  Meter early = meter(1, 0, 0.5, 0.5, 0, 1.2);
  Meter same1 = meter(2, 0, 0.5, 0.5, 0, 1.5);
  Meter now = meter(3, 0, 0.5, 0.5, 0, 1.0);
  ASSERT_EQ(Packet(1.0)
                .block("levels", {early.get(), same1.get(), now.get()})
                .sendTo(e.exchange),
            nullptr);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"levels t=1 ch=3"}));
  Meter same2 = meter(4, 0, 0.5, 0.5, 0, 1.5);
  Meter own = meter(5, 0, 0.5, 0.5, 0, 1.1);
  ASSERT_EQ(Packet(1.1).block("levels", {same2.get(), own.get()}).sendTo(e.exchange), nullptr);
  EXPECT_EQ(r.calls.size(), 2u);  // 1.2 is still ahead
  // A packet with no records only flushes; equal times keep their arrival order.
  r.calls.clear();
  test::Bytes only;
  only.f64(1.5).u32(0);
  CByteBuffer b = only.buffer();
  ASSERT_EQ(b.size(), 12u);
  const uint8_t expected[12] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b.data(), expected, 12), 0);  // 1.5, then the end mark
  CMemoryReader in(b.data(), 12);
  ASSERT_EQ(e.exchange->processVizData(in), nullptr);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"levels t=1.2 ch=1", "levels t=1.5 ch=2",
                                               "levels t=1.5 ch=4"}));
  EXPECT_EQ(e.exchange->queuedCount(), 0);

  // A waiting record goes out before the own records of the packet that reaches it.
  r.calls.clear();
  Meter later = meter(8, 0, 0.5, 0.5, 0, 1.8);
  ASSERT_EQ(Packet(1.6).block("levels", {later.get()}).sendTo(e.exchange), nullptr);
  Meter due = meter(9, 0, 0.5, 0.5, 0, 1.9);
  ASSERT_EQ(Packet(1.9).block("levels", {due.get()}).sendTo(e.exchange), nullptr);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"levels t=1.8 ch=8", "levels t=1.9 ch=9"}));

  // A record of type 2 is skipped and the block goes on.
  r.calls.clear();
  Meter after = meter(6, 0, 0.5, 0.5, 0, 2.0);
  ASSERT_EQ(Packet(2.0)
                .count(2, "levels")
                .rawRecord(2, std::vector<uint8_t>(24, 0))
                .record(after.get())
                .sendTo(e.exchange),
            nullptr);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"levels t=2 ch=6"}));

  // A negative count reads no records: the next block's record is still delivered.
  r.calls.clear();
  Meter next = meter(7, 0, 0.5, 0.5, 0, 2.1);
  ASSERT_EQ(Packet(2.1)
                .count(uint32_t(-3), "levels")
                .block("levels", {next.get()})
                .sendTo(e.exchange),
            nullptr);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"levels t=2.1 ch=7"}));
}

TEST(VizExchange, TheQueueIsBoundedAndFollowsAClockThatWentBack) {
  Editor e;
  Recorder r;
  e.exchange->addListener(&r, CString("levels"), -1, -1, -1);
  Meter ahead = meter(0, 0, 0.5, 0.5, 0, 10.0);
  for (int i = 0; i < CVizExchange::kMaxQueued + 10; ++i) {
    ahead->time = 10.0 + i;
    ahead->channelIndex = uint32_t(i);
    ASSERT_EQ(Packet(1.0).block("levels", {ahead.get()}).sendTo(e.exchange), nullptr);
  }
  EXPECT_EQ(e.exchange->queuedCount(), CVizExchange::kMaxQueued);
  // The audio side restarted its clock: everything queued goes out first, oldest first.
  Meter fresh = meter(99999, 0, 0.5, 0.5, 0, 0.0);
  ASSERT_EQ(Packet(0.0).block("levels", {fresh.get()}).sendTo(e.exchange), nullptr);
  ASSERT_EQ(r.calls.size(), size_t(CVizExchange::kMaxQueued) + 1);
  EXPECT_EQ(r.calls.front(), "levels t=20 ch=10");
  EXPECT_EQ(r.calls.back(), "levels t=0 ch=99999");
  EXPECT_EQ(e.exchange->queuedCount(), 0);
  // A time that is no number is delivered at once.
  r.calls.clear();
  Meter odd = meter(7, 0, 0.5, 0.5, 0, NAN);
  ASSERT_EQ(Packet(0.5).block("levels", {odd.get()}).sendTo(e.exchange), nullptr);
  EXPECT_EQ(r.calls.size(), 1u);
  e.exchange->removeListener(&r, CString("levels"));
}

}  // namespace meters_test
}  // namespace zun
