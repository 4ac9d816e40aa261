// Audio value lists: every mode's entries from the client's counts and the bridges'
// values, the readiness rule, the format check, and the routing labels of each routing
// label mode (sums, M/S pairs, side-chain, muted channels, groups and the current group).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLog.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CValueListAudio.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

std::vector<std::string> texts(const CStringList& l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l.count(); ++i) out.push_back(str(l.at(i)));
  return out;
}

struct Editor : test::BridgeFixture {
  struct Described {
    CParamBridge* bridge;
    CAudioParamInfo info;
  };
  std::vector<std::unique_ptr<Described>> bridges;

  Editor() : BridgeFixture("param.gain", "", "interface-client") {
    test::loadEditorTemplates(root);
    test::make(ui, "ptest:group-selector", "groupsel");
  }
  void io(uint32_t inputs, uint32_t outputs, uint32_t sideChain) {
    run(test::Bytes().str("update-io-channel-counts").u32(inputs).u32(outputs).u32(sideChain));
  }
  // A bridge "name" with numbers (one per element, all groups alike).
  void numbers(const char* name, std::vector<double> v, double max = 16.0) {
    auto d = std::make_unique<Described>();
    d->bridge = addBridge(name, name);
    describe(test::Desc{.name = name, .singleGroup = true, .minima = {-1.0}, .maxima = {max},
                        .defaults = {0.0}},
             d->bridge, d->info);
    values(d->bridge, d->info, 0, v);
    bridges.push_back(std::move(d));
  }
  void names(const char* name, std::vector<std::string> v) {
    auto d = std::make_unique<Described>();
    d->bridge = addBridge(name, name);
    describe(test::Desc{.name = name, .dataType = 1, .singleGroup = true,
                        .converter = "audio.paramcvt.text", .maxima = {8388608.0},
                        .defaults = {0}},
             d->bridge, d->info);
    strings(d->bridge->listenId(), d->info.format(), 0, v);
    bridges.push_back(std::move(d));
  }
  CValueListAudio* list(std::vector<std::pair<const char*, std::string>> attrs,
                        CError** failure = nullptr) {
    attrs.push_back({"ui-param-tag", "ui:ui-param"});
    CObject* o = nullptr;
    CError* e = test::tryMake(o, ui, "ui:value-list", "list", attrs);
    if (failure) {
      *failure = e;
    } else if (e) {
      ADD_FAILURE() << str(CError::getText(e));
      CError::free(e);
    }
    return dynamic_cast<CValueListAudio*>(o);
  }
};

std::string firstLine(CError* e) {
  std::string s = e ? str(e->lines().at(0)) : "";
  CError::free(e);
  return s;
}

TEST(AudioValueList, ModeErrors) {
  Editor e;
  struct Case {
    std::vector<std::pair<const char*, std::string>> attrs;
    const char* message;
  } cases[] = {
      {{}, "Invalid value list mode specified: "},
      {{{"mode", "audio-stuff"}}, "Invalid value list mode specified: audio-stuff"},
      {{{"mode", "audio-routing-labels"}, {"routing-label-mode", "most"}},
       "Invalid routing label mode specified: most"},
      {{{"mode", "audio-min-max"}, {"format", "%s"}},
       "Attribute 'format' is no number format for one value: %s"},
      {{{"mode", "audio-min-max"}, {"format", "%f%f"}},
       "Attribute 'format' is no number format for one value: %f%f"},
  };
  for (auto& c : cases) {
    CError* err = nullptr;
    CValueListAudio* l = e.list(c.attrs, &err);
    EXPECT_EQ(firstLine(err), c.message);
    if (l) l->destroy();
  }
}

TEST(AudioValueList, CountsAndValues) {
  Editor e;
  e.io(4, 2, 2);
  e.run(test::Bytes().str("update-group-count").u32(8));
  e.run(test::Bytes().str("update-internal-channel-count").u32(10));
  e.names("group-names-bridge", {"", "", "", "", "", "", "", ""});
  e.names("in-channel-names-bridge", {"a", "b", "c", ""});
  struct Case {
    std::vector<std::pair<const char*, std::string>> attrs;
    std::vector<std::string> entries;
  } cases[] = {
      {{{"mode", "audio-groups"}}, std::vector<std::string>(8, "?")},
      {{{"mode", "audio-ins"}}, {"a", "b", "(c)", "(?)"}},
      {{{"mode", "audio-outs"}}, {"OUT1", "OUT2"}},
      {{{"mode", "audio-channels"}}, {"1", "2", "3", "4", "5", "6", "7", "8", "9", ":"}},
      {{{"mode", "audio-min-max"}, {"value-count", "3"}, {"max-value", "10"}, {"format", "%.1f"}},
       {"0.0", "5.0", "10.0"}},
      {{{"mode", "audio-min-max"}, {"value-count", "1"}, {"max-value", "10"}, {"format", "%.1f"}},
       {"5.0"}},
      {{{"mode", "audio-curgroup"}, {"group-selector", "ui.groupsel"}}, {"?"}},
  };
  for (auto& c : cases) {
    CValueListAudio* l = e.list(c.attrs);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(texts(l->items()), c.entries) << c.attrs[0].second;
    l->destroy();
  }
  e.io(4, 0, 0);
  CValueListAudio* outs = e.list({{"mode", "audio-outs"}});
  EXPECT_TRUE(texts(outs->items()).empty());
}

TEST(AudioValueList, EnumeratedValues) {
  Editor e;
  auto* b = e.addBridge("enum-bridge", "enum");
  CAudioParamInfo info;
  e.describe(test::Desc{.name = "enum", .converter = "audio.paramcvt.enum", .maxima = {7.0},
                        .defaults = {0.0}, .stateNames = {"Off", "Low", "Mid", "High"}},
             b, info);
  CValueListAudio* hide = e.list({{"mode", "audio-enum-value"},
                                  {"bridge", "ui.enum-bridge"},
                                  {"is-hide-reserve", "true"}});
  EXPECT_EQ(texts(hide->items()), (std::vector<std::string>{"Off", "Low", "Mid", "High"}));
  hide->destroy();
  CValueListAudio* all = e.list({{"mode", "audio-enum-value"}, {"bridge", "ui.enum-bridge"}});
  EXPECT_EQ(all->items().count(), 8);
  EXPECT_EQ(str(all->items().at(7)), "Reserve");
  all->destroy();

  // A span wider than any enumeration gives no entries (logged).
  auto* wide = e.addBridge("wide-bridge", "wide");
  CAudioParamInfo wideInfo;
  e.describe(test::Desc{.name = "wide", .converter = "audio.paramcvt.enum", .maxima = {1e6},
                        .defaults = {0.0}},
             wide, wideInfo);
  test::CaptureLog log;
  CValueListAudio* w = e.list({{"mode", "audio-enum-value"}, {"bridge", "ui.wide-bridge"}});
  EXPECT_EQ(w->items().count(), 0);
  EXPECT_GE(std::count_if(log.lines.begin(), log.lines.end(),
                          [](const std::string& l) { return l.find("span") != std::string::npos; }),
            1);
}

// --- Routing labels ---------------------------------------------------------------------------------

struct Routing : Editor {
  // Four inputs L, R, S, X; eight internal channels in groups 0,0,1,1,2,2,3,3.
  // mute: one value per internal channel (0.5 or more mutes it); none, no mute role.
  explicit Routing(std::vector<double> routing, bool pairs = false, bool side = false,
                   std::vector<double> mute = {}) {
    io(4, 2, 1);
    names("group-names-bridge", {"Main", "Second", "", "Fourth"});
    names("in-channel-names-bridge", {"L", "R", "S", "X"});
    numbers("grouping-bridge", {0, 0, 1, 1, 2, 2, 3, 3});
    numbers("in-routing-bridge", routing);
    if (pairs) numbers("ms-pairs-bridge", {1, 1, 0, 0, 0, 0, 0, 0});
    if (side) numbers("sidechain-bridge", {3, -1, -1, -1, -1, -1, -1, -1});
    if (!mute.empty()) numbers("sidechain-mute-bridge", mute);
  }
  std::vector<std::string> labels(const char* mode, int32_t group = 0, bool all = false,
                                  bool disableCurrent = false) {
    CValueListAudio* l = list({{"mode", "audio-routing-labels"},
                               {"routing-label-mode", mode},
                               {"group-selector", "ui.groupsel"},
                               {"routing-label-show-all-groups", all ? "true" : ""},
                               {"routing-label-disable-current", disableCurrent ? "true" : ""}});
    if (!l) return {"<none>"};
    CAttrMap data;
    data.findOrInsert("index")->value.setInt(group);
    CError::free(l->runEvent(CString("group-change"), data));
    std::vector<std::string> out = texts(l->items());
    l->destroy();
    return out;
  }
};

TEST(RoutingLabels, NothingRouted) {
  Routing r({0, 0, 0, 0});
  for (const char* mode : {"full", "active-channels", "active-channel-names",
                           "active-in-channel-labels", "active-groups-with-channels"})
    EXPECT_TRUE(r.labels(mode).empty()) << mode;
  EXPECT_EQ(r.labels("active-groups"),
            (std::vector<std::string>{"Main;1", "Second;2", "?;3", "Fourth;4"}));
  EXPECT_EQ(r.labels("active-group-per-channel"), std::vector<std::string>(8, "-1"));
}

TEST(RoutingLabels, SumsPairsSideChainAndGroups) {
  {
    // L and R into channel 2 (group 1).
    Routing r({3, 3, 0, 0});
    EXPECT_EQ(r.labels("full", 1), (std::vector<std::string>{"(L+R)[SUP]3[/SUP]"}));
    EXPECT_EQ(r.labels("active-channels", 1), (std::vector<std::string>{"3"}));
    EXPECT_EQ(r.labels("active-channel-names", 1), (std::vector<std::string>{"L"}));
    EXPECT_EQ(r.labels("active-in-channel-labels", 1), (std::vector<std::string>{"L;3"}));
    EXPECT_TRUE(r.labels("full", 0).empty());  // another group
    EXPECT_EQ(r.labels("full", 0, true), (std::vector<std::string>{"(L+R)[SUP]3[/SUP]"}));
    EXPECT_EQ(r.labels("active-groups-with-channels"), (std::vector<std::string>{"Second;2"}));
    EXPECT_EQ(r.labels("active-group-per-channel", 1),
              (std::vector<std::string>{"-1", "-1", "1", "-1", "-1", "-1", "-1", "-1"}));
  }
  {
    // L into 0, R into 1 as an M/S pair; S into 3 feeds channel 0's side-chain.
    Routing r({1, 2, 4, 0}, true, true);
    EXPECT_EQ(r.labels("full", 0, true),
              (std::vector<std::string>{"m(L & R):sc(S)[SUP]1[/SUP]", "s(L & R)[SUP]2[/SUP]",
                                        "S[SUP]4[/SUP]"}));
  }
  {
    // Muted channels 6 and 7 (group 3) are left out; the current group is marked.
    Routing r({1, 0, 0, 0}, false, false, {0, 0, 0, 0, 0, 0, 1, 1});
    EXPECT_EQ(r.labels("active-groups", 0, false, true),
              (std::vector<std::string>{"[N/A]Main;1", "Second;2", "?;3"}));
    EXPECT_EQ(r.labels("active-groups", 0),
              (std::vector<std::string>{"Main;1", "Second;2", "?;3"}));
  }
}

// The meters' lists of a stereo unit whose right channel is muted: its bar, its label and
// its group leave them, and the left channel keeps its number.
TEST(RoutingLabels, AMutedChannelLeavesTheMeterLists) {
  Routing r({1, 2, 0, 0}, false, false, {0, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.labels("active-channels"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(r.labels("active-in-channel-labels"), (std::vector<std::string>{"L;1"}));
  EXPECT_EQ(r.labels("full"), (std::vector<std::string>{"L[SUP]1[/SUP]"}));
  EXPECT_EQ(r.labels("active-group-per-channel"),
            (std::vector<std::string>{"0", "-1", "-1", "-1", "-1", "-1", "-1", "-1"}));
  // Unmuted, both channels are there.
  Routing both({1, 2, 0, 0}, false, false, {0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(both.labels("active-in-channel-labels"), (std::vector<std::string>{"L;1", "R;2"}));
}

}  // namespace
}  // namespace zun
