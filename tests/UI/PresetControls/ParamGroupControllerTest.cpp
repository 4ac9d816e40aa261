// The parameter-group controller: a copy from another group or a reset of the current one
// is one undo record titled after the groups (and the controller's title), holding one
// change or reset per controlled parameter; a text that names no other group, or a
// controller without its group selector or client, does nothing at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CParamGroupController.h"
#include "support/PresetControlsRig.h"

namespace zun {
namespace {

using test::PresetControlsRig;

struct GroupRig : PresetControlsRig {
  GroupRig() {
    run(test::Bytes().str("update-group-count").u32(4));
    test::Desc gain;
    describe(gain);
    for (uint32_t g = 0; g < 4; ++g) values(g, {0.1 * (g + 1)});
    selector = dynamic_cast<test::TestGroupSelector*>(test::make(ui, "ptest:group-selector", "groupsel"));
    forget();
  }
  // A controller under ui with the children {bridge, object}.
  CParamGroupController* controller(const char* name, const char* title,
                                    const std::vector<std::pair<std::string, std::string>>& items,
                                    const char* groupSelector = "ui.groupsel", const char* client = "ui.client") {
    return dynamic_cast<CParamGroupController*>(build(
        ui, "ui:param-group-controller", name,
        {{"title", title}, {"group-selector", groupSelector}, {"interface-client", client}}, [&](CObject* c) {
          int i = 0;
          for (const auto& [bridgePath, object] : items)
            build(c, "core:object", ("item" + std::to_string(i++)).c_str(), {{"bridge", bridgePath}, {"object", object}});
        }));
  }
  std::vector<uint32_t> submitted() {
    std::vector<uint32_t> out;
    for (const auto& w : words("submit-undo-data", 1)) out.push_back(w[0]);
    return out;
  }
  test::TestGroupSelector* selector = nullptr;
};

TEST(ParamGroupController, UndoTitlesNameTheGroupsAndTheTitle) {
  const struct {
    const char* command;
    const char* title;
    int32_t current;
    const char* expected;
  } cases[] = {
      {"copy-group-from", "", 1, "Group 1 to 2 copy"},
      {"copy-group-from", "UI color", 1, "Group 1 to 2 copy (UI color)"},
      {"reset-group", "", 2, "Group 3 reset"},
      {"reset-group", "UI color", 2, "UI color (3) reset"},
  };
  GroupRig r;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    CParamGroupController* pc = r.controller(("pc" + std::to_string(n++)).c_str(), c.title, {{"ui.bridge", ""}});
    ASSERT_NE(pc, nullptr);
    r.selector->index = c.current;
    r.forget();
    EXPECT_EQ(PresetControlsRig::event(pc, c.command, {{"text", "Main;1"}}), "");
    EXPECT_EQ(r.undoTitles(), std::vector<std::string>{c.expected});
    const auto created = r.words("create-undo-data", 1);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(r.submitted(), std::vector<uint32_t>{created[0][0]});
  }
}

TEST(ParamGroupController, ACopySendsTheSourceGroupsValuesIntoTheCurrentGroup) {
  GroupRig r;
  auto* other = r.addBridge("bridge2", "param.other");
  CAudioParamInfo otherInfo;
  test::Desc single;
  single.name = "Other";
  single.singleGroup = true;
  r.describe(single, other, otherInfo);
  CParamGroupController* pc = r.controller("pc", "", {{"ui.bridge", ""}, {"ui.bridge2", ""}, {"ui.gone", ""}});
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->bridgeRefs().count(), 3);
  r.selector->index = 3;
  r.forget();
  EXPECT_EQ(PresetControlsRig::event(pc, "copy-group-from", {{"text", "Side;2"}}), "");
  const uint32_t id = r.words("create-undo-data", 1).at(0)[0];
  // Only the multi-group parameter changes; the single-group one and the missing bridge
  // are passed over.
  const auto changes = r.changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].group, 3u);
  EXPECT_EQ(changes[0].undo, id);
  ASSERT_EQ(changes[0].values.size(), 1u);
  EXPECT_NEAR(changes[0].values[0], 0.2, 1e-12);
  EXPECT_EQ(r.submitted(), std::vector<uint32_t>{id});

  // A reset: every element of the current group, in the same kind of record.
  r.forget();
  EXPECT_EQ(PresetControlsRig::event(pc, "reset-group"), "");
  const uint32_t resetId = r.words("create-undo-data", 1).at(0)[0];
  const auto resets = r.sent("reset-param");
  ASSERT_EQ(resets.size(), 2u);
  test::Fields f(resets[0]);
  f.u32();
  EXPECT_EQ(f.i32(), 3);
  EXPECT_EQ(f.i32(), -1);
  EXPECT_EQ(f.u32(), resetId);
  // The single-group parameter resets its group 0.
  test::Fields g(resets[1]);
  g.u32();
  EXPECT_EQ(g.i32(), 0);
}

TEST(ParamGroupController, OnlyTheNumberAfterTheLastSemicolonCounts) {
  const struct {
    const char* text;
    int32_t current;
    int32_t source;  // -1: nothing copied
  } cases[] = {
      {"Left;2", 0, 1},  {"3", 0, 2},   {"a;b;3", 1, 2}, {"Left;", 0, -1}, {"Left;0", 1, -1},
      {"Left;-1", 1, -1}, {"Left;x", 1, -1}, {"", 1, -1},  {"Right;2", 1, -1},
  };
  GroupRig r;
  CParamGroupController* pc = r.controller("pc", "", {{"ui.bridge", ""}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    r.selector->index = c.current;
    r.forget();
    EXPECT_EQ(PresetControlsRig::event(pc, "copy-group-from", {{"text", c.text}}), "");
    if (c.source < 0) {
      EXPECT_TRUE(r.sent("create-undo-data").empty());
      EXPECT_TRUE(r.changes().empty());
      EXPECT_TRUE(r.sent("submit-undo-data").empty());
      continue;
    }
    const auto changes = r.changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].group, uint32_t(c.current));
    EXPECT_NEAR(changes[0].values.at(0), 0.1 * (c.source + 1), 1e-12);
  }
}

TEST(ParamGroupController, ReferencesComeFromBridgesAndOtherControllers) {
  GroupRig r;
  r.addBridge("bridge2", "param.other");
  CParamGroupController* a = r.controller("a", "", {{"ui.bridge", ""}, {"ui.bridge2", "ui.nothing"}});
  // "object" only counts without "bridge"; it copies what the other controller holds now,
  // and naming itself copies its own references so far.
  CParamGroupController* b =
      r.controller("b", "", {{"", "ui.a"}, {"", "ui.b"}, {"", "ui.later"}, {"", "ui.bridge"}, {"", ""}});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->bridgeRefs().count(), 2);
  ASSERT_EQ(b->bridgeRefs().count(), 4);
  const std::vector<std::string> names = {"ui.bridge", "ui.bridge2", "ui.bridge", "ui.bridge2"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(test::str(b->bridgeRefs()[i]->getTargetName()), names[i]);
  // The references resolve at each command from their own child.
  EXPECT_EQ(b->bridgeRefs()[0]->resolve(), r.bridge);
  // Deinit drops them all.
  b->deinit();
  EXPECT_EQ(b->bridgeRefs().count(), 0);
}

TEST(ParamGroupController, WithoutItsObjectsOrWithoutReferencesACommand) {
  GroupRig r;
  test::CaptureLog log;
  // No group selector or no client: nothing happens and no record opens.
  const struct {
    const char* name;
    const char* selector;
    const char* client;
  } missing[] = {{"no-selector", "ui.none", "ui.client"}, {"no-client", "ui.groupsel", "ui.none"}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.name);
    CParamGroupController* pc = r.controller(m.name, "", {{"ui.bridge", ""}}, m.selector, m.client);
    ASSERT_NE(pc, nullptr);
    r.forget();
    EXPECT_EQ(PresetControlsRig::event(pc, "copy-group-from", {{"text", "2"}}), "");
    EXPECT_EQ(PresetControlsRig::event(pc, "reset-group"), "");
    EXPECT_TRUE(r.sent("create-undo-data").empty());
    EXPECT_TRUE(r.sent("change-param").empty());
    EXPECT_TRUE(r.sent("reset-param").empty());
  }
  // An empty reference list still makes (and submits) an empty record.
  CParamGroupController* empty = r.controller("empty", "", {});
  r.forget();
  EXPECT_EQ(PresetControlsRig::event(empty, "reset-group"), "");
  EXPECT_EQ(r.undoTitles(), std::vector<std::string>{"Group 1 reset"});
  EXPECT_EQ(r.submitted().size(), 1u);
  // "group-change" does nothing.
  r.forget();
  EXPECT_EQ(PresetControlsRig::event(empty, "group-change"), "");
  EXPECT_TRUE(r.audio->seen.empty());
}

}  // namespace
}  // namespace zun
