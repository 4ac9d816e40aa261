// The instance preset selector: it shows the host program the audio side reports (the
// display part of its stored name), asks for the next or previous program with wrap-round
// at both ends and for a rename from its readout's edit, and stops listening when it goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CInstancePresetSelector.h"
#include "CReadOut.h"
#include "support/PresetControlsRig.h"

namespace zun {
namespace {

using test::PresetControlsRig;

struct SelectorRig : PresetControlsRig {
  explicit SelectorRig(const char* registry = "plugin.param-registry") {
    frame = build(main, "ui:view", "preset-name", {{"placement", "top"}, {"width", "100"}, {"height", "20"}});
    readout = dynamic_cast<CReadOut*>(
        build(frame, "ui:readout", "readout", {{"placement", "overlay"}, {"is-read-only", "true"}}));
    selector = dynamic_cast<CInstancePresetSelector*>(
        build(main, "ui:instance-preset-selector", "presets",
              {{"placement", "top"}, {"width", "100"}, {"height", "20"}, {"interface-client", "ui.client"},
               {"param-registry", registry}, {"preset-name-readout", "ui.main.preset-name.readout"}}));
  }
  std::string shown() { return test::str(readout->getAttrString("title")); }
  // The programs the selector asked for, in order.
  std::vector<uint32_t> requested() {
    std::vector<uint32_t> out;
    for (const auto& w : words("set-current-program", 2)) {
      EXPECT_EQ(w[0], selector->listenId());
      out.push_back(w[1]);
    }
    forget();
    return out;
  }
  CObject* frame = nullptr;
  CReadOut* readout = nullptr;
  CInstancePresetSelector* selector = nullptr;
};

std::vector<std::string> programs(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("reg:Program " + std::to_string(i));
  return out;
}

TEST(InstancePresetSelector, NextAndPreviousWrapAtBothEnds) {
  const struct {
    int n;
    uint32_t current;
    uint32_t next, previous;
  } cases[] = {
      {5, 0xFFFFFFFFu, 0, 4},  // no current program
      {5, 0, 1, 4},
      {5, 2, 3, 1},
      {5, 4, 0, 3},
      {5, 5, 0, 4},   // one past the end
      {5, 9, 0, 0},   // far past the end
      {1, 0, 0, 0},
      {1, 0xFFFFFFFFu, 0, 0},
  };
  SelectorRig r;
  ASSERT_NE(r.selector, nullptr);
  ASSERT_EQ(r.sent("listen-registry").size(), 1u);
  r.forget();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " programs, current " << int32_t(c.current));
    r.registry(r.selector->listenId(), false, programs(c.n), c.current);
    EXPECT_EQ(PresetControlsRig::event(r.selector, "next-preset"), "");
    EXPECT_EQ(PresetControlsRig::event(r.selector, "prev-preset"), "");
    EXPECT_EQ(r.requested(), (std::vector<uint32_t>{c.next, c.previous}));
    // The shown index changes only with the audio side's answer.
    EXPECT_EQ(r.selector->currentIndex(), int32_t(c.current));
  }
  // Below -1 both ways give the last program.
  EXPECT_EQ(CInstancePresetSelector::stepTarget(-3, 5, 1), 4u);
  EXPECT_EQ(CInstancePresetSelector::stepTarget(-3, 5, -1), 4u);
  // stepPreset: current + step, the last below 0, the first at or past the end.
  r.registry(r.selector->listenId(), false, programs(5), 3);
  for (int32_t step : {2, -4, 1, -1}) r.selector->stepPreset(step);
  EXPECT_EQ(r.requested(), (std::vector<uint32_t>{0, 4, 4, 2}));
}

TEST(InstancePresetSelector, TheReadoutShowsTheDisplayPartOfTheCurrentProgram) {
  SelectorRig r;
  const std::vector<std::string> names = {"reg:Init", "Plain", "reg:Drum: tight", "reg:"};
  const char* shown[] = {"Init", "Plain", "Drum: tight", ""};
  for (uint32_t i = 0; i < names.size(); ++i) {
    r.registry(r.selector->listenId(), false, names, i);
    EXPECT_EQ(r.shown(), shown[i]);
  }
  // Text that looks like an attribute reference is shown as it is.
  r.registry(r.selector->listenId(), false, {"reg:{ui.main width}"}, 0);
  EXPECT_EQ(r.shown(), "{ui.main width}");
  // The factory list changes nothing.
  r.registry(r.selector->listenId(), false, names, 1);
  r.registry(r.selector->listenId(), true, {"reg:Factory A", "reg:Factory B"}, 0xFFFFFFFFu);
  EXPECT_EQ(r.shown(), "Plain");
  EXPECT_EQ(r.selector->currentIndex(), 1);
  EXPECT_EQ(r.selector->programNames().count(), 4);
  // A registry without programs: empty text, and the arrows ask for nothing.
  r.registry(r.selector->listenId(), false, {}, 0xFFFFFFFFu);
  EXPECT_EQ(r.shown(), "");
  r.forget();
  EXPECT_EQ(PresetControlsRig::event(r.selector, "next-preset"), "");
  EXPECT_EQ(PresetControlsRig::event(r.selector, "prev-preset"), "");
  EXPECT_TRUE(r.sent("set-current-program").empty());
}

TEST(InstancePresetSelector, AnEditOfTheReadoutRenamesTheCurrentProgram) {
  SelectorRig r;
  // No current program: nothing to rename.
  r.registry(r.selector->listenId(), false, programs(3), 0xFFFFFFFFu);
  ASSERT_EQ(test::takeMessage(r.readout->setAttr(CString("title"), CString("Crisp"), true)), "");
  ASSERT_EQ(test::takeMessage(r.readout->sendEvent(CString("text-changed"), false)), "");
  EXPECT_TRUE(r.sent("rename-preset").empty());
  r.registry(r.selector->listenId(), false, programs(3), 2);
  ASSERT_EQ(test::takeMessage(r.readout->setAttr(CString("title"), CString("Crisp"), true)), "");
  ASSERT_EQ(test::takeMessage(r.readout->sendEvent(CString("text-changed"), false)), "");
  const auto sent = r.sent("rename-preset");
  ASSERT_EQ(sent.size(), 1u);
  test::Fields f(sent[0]);
  EXPECT_EQ(f.u32(), r.selector->listenId());
  EXPECT_EQ(f.u32(), 2u);
  EXPECT_EQ(f.str(), "Crisp");
}

TEST(InstancePresetSelector, WithoutARegistryItStaysInert) {
  SelectorRig r("");
  ASSERT_NE(r.selector, nullptr);
  EXPECT_EQ(r.selector->listenId(), CInstancePresetSelector::kNoListen);
  EXPECT_TRUE(r.sent("listen-registry").empty());
  ASSERT_EQ(test::takeMessage(r.readout->setAttr(CString("title"), CString("before"), true)), "");
  EXPECT_EQ(PresetControlsRig::event(r.selector, "next-preset"), "");
  EXPECT_EQ(PresetControlsRig::event(r.selector, "prev-preset"), "");
  EXPECT_EQ(PresetControlsRig::event(r.selector, "text-changed"), "");
  EXPECT_TRUE(r.sent("set-current-program").empty());
  EXPECT_TRUE(r.sent("rename-preset").empty());
  EXPECT_EQ(r.shown(), "before");
}

TEST(InstancePresetSelector, GoingAwayStopsTheListen) {
  SelectorRig r;
  const uint32_t id = r.selector->listenId();
  ASSERT_NE(id, CInstancePresetSelector::kNoListen);
  EXPECT_TRUE(r.client->isListeningRegistry(id));
  r.selector->deinit();
  r.selector->destroy();
  EXPECT_EQ(r.words("unlisten-registry", 1), (std::vector<std::vector<uint32_t>>{{id}}));
  EXPECT_FALSE(r.client->isListeningRegistry(id));
}

}  // namespace
}  // namespace zun
