// The undo group of multi-parameter actions: one record per action, titled from the names
// of the parameters that changed and the groups they showed, removed when nothing
// changed, mergeable after a restart, and removed when its owner goes with it open.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CUIParamUndoGroup.h"
#include "CWriteSeqBuffer.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::Desc;
using test::Fields;

// Two per-group parameters (Gain, Width) and a single-group one (Mode), shown by UI
// parameters in groups named "1-2" and "3-4".
struct UndoFixture : test::BridgeFixture {
  CParamBridge* width = nullptr;
  CParamBridge* mode = nullptr;
  CAudioParamInfo widthInfo, modeInfo, namesInfo;
  test::RecordingOwner* owner = nullptr;
  CUIParam *gain12 = nullptr, *gain34 = nullptr, *width12 = nullptr, *mode12 = nullptr;

  UndoFixture() : BridgeFixture("param.gain", "param.group-names") {
    nameGroups({"1-2", "3-4"});
    describe(Desc{.name = "Gain"});
    width = addBridge("width", "param.width");
    describe(Desc{.name = "Width"}, width, widthInfo);
    mode = addBridge("mode", "param.mode");
    describe(Desc{.name = "Mode", .singleGroup = true}, mode, modeInfo);
    owner = dynamic_cast<test::RecordingOwner*>(test::make(ui, "ptest:owner", "owner"));
    gain12 = param("gain12", "ui.bridge", "0");
    gain34 = param("gain34", "ui.bridge", "1");
    width12 = param("width12", "ui.width", "0");
    mode12 = param("mode12", "ui.mode", "0");
    forget();
  }

  CUIParam* param(const char* name, const char* bridgePath, const char* group) {
    return dynamic_cast<CUIParam*>(test::make(owner, "ui:ui-param", name,
                                              {{"bridge", bridgePath}, {"group-selector", group}}));
  }

  // A drag's moves: each parameter gets an external-undo change with one write.
  void move(std::vector<CUIParam*> params) {
    for (CUIParam* p : params) {
      p->beginChange(false, -1, nullptr, true);
      p->setNormalizedValue(0, -1, CUIParam::CValueSet{{0.3}});
      p->endChange(true);
    }
  }

  std::vector<std::string> submittedTitles() const {
    std::vector<std::string> out;
    for (const auto& bytes : sent("submit-undo-data")) {
      Fields f(bytes);
      f.u32();
      out.push_back(f.str());
    }
    return out;
  }

  std::vector<bool> createdMergeable() const {
    std::vector<bool> out;
    for (const auto& bytes : sent("create-undo-data")) {
      Fields f(bytes);
      f.u32();
      f.str();
      out.push_back(f.u32() != 0);
    }
    return out;
  }
};

TEST(UndoGroup, TitlesNameWhatChangedInWhichGroups) {
  const struct {
    std::vector<std::string> moved;
    const char* title;
    const char* expected;
  } cases[] = {
      {{"gain12"}, "", "Gain change (1-2)"},
      {{"gain12", "gain34"}, "", "Gain change (1-2) (3-4)"},
      {{"gain12", "width12"}, "", "Gain change (1-2)"},
      {{"gain12", "width12"}, "Linked change", "Linked change (1-2)"},
      {{"gain12"}, "Linked change", "Gain change (1-2)"},
      {{"mode12"}, "", "Mode change"},
  };
  for (const auto& c : cases) {
    UndoFixture f;
    ASSERT_EQ(test::str(f.client->getGroupName(1)), "3-4");
    CUIParamUndoGroup group;
    group.init(f.client);
    std::vector<CUIParam*> moved;
    for (const auto& name : c.moved)
      moved.push_back(dynamic_cast<CUIParam*>(f.owner->findChild(CString(name.c_str()))));
    for (CUIParam* p : moved) {
      group.addParam(p);
      group.addParam(p);  // once only
    }
    EXPECT_EQ(group.paramCount(), int32_t(moved.size()));
    f.move(moved);
    // Every write went under the group's record.
    for (const auto& change : f.changes()) EXPECT_EQ(change.undo, group.undoId());
    group.collect(CString(c.title));
    EXPECT_EQ(f.submittedTitles(), std::vector<std::string>{c.expected}) << c.expected;
    EXPECT_TRUE(f.sent("remove-undo-data").empty());
  }
}

TEST(UndoGroup, AnActionWithoutChangesRemovesItsRecord) {
  UndoFixture f;
  CUIParamUndoGroup group;
  group.init(f.client);
  const uint32_t first = group.undoId();
  group.addParam(f.gain12);
  group.collect(CString());
  EXPECT_TRUE(f.sent("submit-undo-data").empty());
  ASSERT_EQ(f.sent("remove-undo-data").size(), 1u);
  EXPECT_EQ(Fields(f.sent("remove-undo-data")[0]).u32(), first);
  EXPECT_NE(group.undoId(), first);
  EXPECT_EQ(group.paramCount(), 0);
  EXPECT_EQ(f.bridge->undoId(), CParamBridge::kNone);  // detached
}

TEST(UndoGroup, RecordsAreMergeableAfterARestartOnly) {
  UndoFixture f;
  CUIParamUndoGroup group;
  group.init(f.client);
  group.addParam(f.gain12);
  f.move({f.gain12});
  group.restart();
  group.collect(CString());
  EXPECT_EQ(f.createdMergeable(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(f.submittedTitles(), std::vector<std::string>{"Gain change (1-2)"});
}

TEST(UndoGroup, ParametersWithoutABridgeAreIgnoredAndAnOpenRecordGoesWithItsOwner) {
  UndoFixture f;
  auto* simple = dynamic_cast<CUIParam*>(
      test::make(f.owner, "ui:ui-param", "simple", {{"is-simple-attr", "true"}}));
  uint32_t open = 0;
  {
    CUIParamUndoGroup group;
    group.init(f.client);
    group.addParam(simple);
    EXPECT_EQ(group.paramCount(), 0);
    open = group.undoId();
  }
  ASSERT_EQ(f.sent("remove-undo-data").size(), 1u);
  EXPECT_EQ(Fields(f.sent("remove-undo-data")[0]).u32(), open);
}

}  // namespace
}  // namespace zun
