// The undo history list: its children follow the client's copy of the history (labels,
// position, which buttons can act), clicks and pop-up choices only request positions,
// and missing or mistyped children fail its set-up before it subscribes to anything.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CHistory.h"
#include "CValueList.h"
#include "support/PresetControlsRig.h"

namespace zun {
namespace {

using test::PresetControlsRig;

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct HistoryRig : PresetControlsRig {
  // withSelect: a ".button-select" child; listType: the class of ".history-list".
  explicit HistoryRig(bool logEnabled = true, bool withSelect = true, const char* listType = "ui:value-list-manual",
                      std::string* error = nullptr) {
    history = add("history", logEnabled, withSelect, listType, error);
  }
  CHistory* add(const char* name, bool logEnabled = true, bool withSelect = true,
                const char* listType = "ui:value-list-manual", std::string* error = nullptr) {
    return dynamic_cast<CHistory*>(build(
        main, "ui:history", name,
        {{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}, {"interface-client", "ui.client"},
         {"is-log-enabled", logEnabled ? "true" : "false"}},
        [&](CObject* h) {
          build(h, listType, "history-list", {{"mode", "manual"}});
          for (const char* name : {"button-undo", "button-redo"})
            build(h, "ui:button-base", name, {{"placement", "left"}, {"width", "20"}, {"height", "full-simple"}});
          if (withSelect)
            build(h, "ui:button-base", "button-select",
                  {{"placement", "left"}, {"width", "20"}, {"height", "full-simple"}, {"selected-item", "7"}});
        },
        error));
  }
  CObject* child(const char* name, CHistory* h = nullptr) {
    return (h ? h : history)->findObject(CString(".") + name);
  }
  bool disabled(const char* name, CHistory* h = nullptr) { return child(name, h)->getAttrBool("is-disabled"); }
  std::vector<std::string> listed(CHistory* h = nullptr) {
    std::vector<std::string> out;
    auto* list = dynamic_cast<CValueList*>(child("history-list", h));
    for (int32_t i = 0; list && i < list->items().count(); ++i) out.push_back(test::str(list->items().at(i)));
    return out;
  }
  std::vector<uint32_t> positions() {
    std::vector<uint32_t> out;
    for (const auto& w : words("set-undo-history-pos", 1)) out.push_back(w[0]);
    return out;
  }
  CHistory* history = nullptr;
};

std::vector<std::string> entries(int n) {
  std::vector<std::string> out{"Undo history start"};
  for (int i = 1; i < n; ++i) out.push_back("Gain change " + std::to_string(i));
  return out;
}

TEST(History, ChildrenFollowTheClientsCopyOfTheHistory) {
  const struct {
    int entries;
    uint32_t position;
    bool undoOff, redoOff;
    int32_t selected;
  } cases[] = {
      {1, 0, true, true, 0},        // fresh instance
      {4, 3, false, true, 3},       // three changes, nothing to redo
      {4, 2, false, false, 2},      // after one undo
      {4, 0, true, false, 0},       // everything undone
      {4, kNone, true, true, -1},   // no position
      {0, 0, true, true, 0},        // empty list
  };
  HistoryRig r;
  ASSERT_NE(r.history, nullptr);
  // Before any answer the client holds no labels: both buttons off.
  EXPECT_TRUE(r.disabled("button-undo"));
  EXPECT_TRUE(r.disabled("button-redo"));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries at " << c.position);
    r.undoHistory(c.position, entries(c.entries));
    EXPECT_EQ(r.listed(), entries(c.entries));
    EXPECT_EQ(r.disabled("button-undo"), c.undoOff);
    EXPECT_EQ(r.disabled("button-redo"), c.redoOff);
    EXPECT_EQ(r.child("button-select")->getAttrInt("selected-item"), c.selected);
  }
  // A history view made after the answer shows it at once.
  r.undoHistory(3, entries(4));
  CHistory* late = r.add("late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(r.listed(late), entries(4));
  EXPECT_FALSE(r.disabled("button-undo", late));
  EXPECT_TRUE(r.disabled("button-redo", late));
  EXPECT_EQ(r.child("button-select", late)->getAttrInt("selected-item"), 3);
}

TEST(History, ClicksAndChoicesOnlyRequestPositions) {
  HistoryRig r;
  r.undoHistory(3, entries(4));
  r.forget();
  EXPECT_EQ(PresetControlsRig::event(r.history, "undo-clicked"), "");
  EXPECT_EQ(PresetControlsRig::event(r.history, "redo-clicked"), "");
  EXPECT_EQ(PresetControlsRig::event(r.history, "popup-result", {{"index", "0"}}), "");
  EXPECT_EQ(PresetControlsRig::event(r.history, "popup-result", {{"index", "2"}}), "");
  // Without an index (or with one that is no number) the choice is entry 0: undo all.
  EXPECT_EQ(PresetControlsRig::event(r.history, "popup-result"), "");
  EXPECT_EQ(PresetControlsRig::event(r.history, "popup-result", {{"index", "many"}}), "");
  EXPECT_EQ(r.positions(), (std::vector<uint32_t>{2, 4, 0, 2, 0, 0}));
  // Nothing changed here: the audio side's answer has not come.
  EXPECT_EQ(r.client->undoPosition(), 3u);
  EXPECT_FALSE(r.disabled("button-undo"));
  EXPECT_TRUE(r.disabled("button-redo"));
  // At position 0 an undo asks for 0xFFFFFFFF, which the audio side ignores.
  r.undoHistory(0, entries(4));
  r.forget();
  EXPECT_EQ(PresetControlsRig::event(r.history, "undo-clicked"), "");
  r.history->moveHistoryPos(2);
  EXPECT_EQ(r.positions(), (std::vector<uint32_t>{kNone, 2}));
}

TEST(History, WithoutTheLogNoSelectButtonIsNeededOrWritten) {
  HistoryRig bare(false, false);
  ASSERT_NE(bare.history, nullptr);
  bare.undoHistory(1, entries(2));
  EXPECT_FALSE(bare.disabled("button-undo"));
  EXPECT_EQ(bare.history->selectButton(), nullptr);
  HistoryRig present(false, true);
  present.undoHistory(1, entries(2));
  EXPECT_EQ(present.child("button-select")->getAttrInt("selected-item"), 7);
}

TEST(History, MissingOrMistypedChildrenFailTheSetUp) {
  std::string error;
  HistoryRig noSelect(true, false, "ui:value-list-manual", &error);
  EXPECT_NE(error.find("Unable to find object '.button-select'"), std::string::npos) << error;
  HistoryRig wrongList(true, true, "ui:view", &error);
  EXPECT_NE(error.find("Incompatible type of object '.history-list'"), std::string::npos) << error;
  // Nothing was subscribed: the buttons stay as they were made.
  wrongList.undoHistory(3, entries(4));
  EXPECT_FALSE(wrongList.disabled("button-undo"));
  EXPECT_FALSE(wrongList.disabled("button-redo"));
}

TEST(History, AnUnresolvedClientIsReportedAndNothingIsSent) {
  test::CaptureLog log;
  PresetControlsRig r;
  auto* h = dynamic_cast<CHistory*>(PresetControlsRig::build(
      r.main, "ui:history", "h", {{"interface-client", "ui.nobody"}}, [&](CObject* o) {
        PresetControlsRig::build(o, "ui:value-list-manual", "history-list", {});
        PresetControlsRig::build(o, "ui:button-base", "button-undo", {});
        PresetControlsRig::build(o, "ui:button-base", "button-redo", {});
      }));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PresetControlsRig::event(h, "undo-clicked"), "");
  EXPECT_EQ(PresetControlsRig::event(h, "popup-result", {{"index", "1"}}), "");
  EXPECT_TRUE(r.sent("set-undo-history-pos").empty());
  bool reported = false;
  for (const auto& l : log.lines) reported = reported || l.find("NULL pointer usage detected!") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace zun
