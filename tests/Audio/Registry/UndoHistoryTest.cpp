// The undo history: its maximum, adding, merging, undo and redo through the collector,
// and the parked, copied and cleared histories the registries use.

#include <gtest/gtest.h>

#include "CAudioParamUndo.h"
#include "CNotifyServer.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

class CountingUndo : public CAudioParamUndo {
public:
  void onUndoHistoryChanged() override { ++changes; }
  int changes = 0;
};

struct History {
  TestInstance in;
  CAudioParamUndo* undo;
  History() : undo(in.undo) {
    in.addMaster();
    in.start({"modSurgewinder.detectthresh", "modSurgewinder.translen"});
  }
  // One entry that sets detectthresh to v.
  void add(double v, const char* label = "edit", bool merge = false, int32_t id = -1) {
    CAudioParamUndoEntry* e = CAudioParamUndo::newEntry(CString(label), merge, id);
    in.setValue("modSurgewinder.detectthresh", v, 0, e);
    undo->addEntry(e);
  }
  std::vector<std::string> labels(uint32_t* position = nullptr) {
    CStringList list;
    uint32_t pos = 99;
    undo->getHistory(list, pos);
    if (position) *position = pos;
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(str(list.at(i)));
    return out;
  }
  double thresh() { return in.value("modSurgewinder.detectthresh"); }
};

TEST(UndoHistoryTest, MaximumFromTheAttribute) {
  ensureEnvironment();
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  const std::pair<const char*, int> cases[] = {{nullptr, 4}, {"0", 4},   {"3", 4}, {"4", 4},
                                               {"5", 5},     {"32", 32}, {"-7", 4}};
  int n = 0;
  for (const auto& [text, expected] : cases) {
    CObject* child = nullptr;
    ASSERT_EQ(root->addChild(&child, CString("test:undo-history"), CString::fromInt(n++), false),
              nullptr);
    if (text) {
      ASSERT_EQ(child->setAttr(CString("undo-count-max"), CString(text), true), nullptr);
    }
    ASSERT_EQ(child->init(), nullptr);
    EXPECT_EQ(static_cast<CAudioParamUndo*>(child)->maximum(), expected) << (text ? text : "-");
  }
  root->destroy();
}

TEST(UndoHistoryTest, StartsWithTheStartLabelAndDropsEmptyRecords) {
  History h;
  uint32_t position = 7;
  EXPECT_EQ(h.labels(&position), std::vector<std::string>{"Undo history start"});
  EXPECT_EQ(position, 0u);
  h.undo->addEntry(CAudioParamUndo::newEntry(CString("nothing")));
  EXPECT_EQ(h.undo->entryCount(), 0);
  // A change of a parameter that presets do not store records nothing either.
  CAudioParamUndoEntry* e = CAudioParamUndo::newEntry(CString("global"));
  h.in.setValue("oversampling-bypass", 0.0, 0, e);
  h.undo->addEntry(e);
  EXPECT_EQ(h.undo->entryCount(), 0);
}

TEST(UndoHistoryTest, AddingAfterUndoDropsTheRedoTail) {
  History h;
  for (int i = 1; i <= 10; ++i) h.add(3 + i, ("edit " + std::to_string(i)).c_str());
  EXPECT_EQ(h.thresh(), 13.0);
  h.undo->setHistoryPos(7, true);
  EXPECT_EQ(h.thresh(), 10.0);
  h.add(20.0, "after");
  uint32_t position = 0;
  const auto labels = h.labels(&position);
  ASSERT_EQ(labels.size(), 9u);
  EXPECT_EQ(labels[7], "edit 7");
  EXPECT_EQ(labels[8], "after");
  EXPECT_EQ(position, 8u);
  EXPECT_EQ(h.undo->entryCount(), 8);
}

TEST(UndoHistoryTest, MovingThroughTheHistory) {
  History h;
  h.add(5);
  h.add(6);
  h.add(7);
  h.undo->setHistoryPos(0, true);
  EXPECT_EQ(h.thresh(), 11.0);  // the description's default
  h.undo->setHistoryPos(3, true);
  EXPECT_EQ(h.thresh(), 7.0);
  h.undo->setHistoryPos(4, true);  // beyond the entries: nothing
  h.undo->setHistoryPos(-1, true);
  EXPECT_EQ(h.thresh(), 7.0);
  h.undo->setHistoryPos(1, true);
  EXPECT_EQ(h.thresh(), 5.0);
  // Undo and redo write values without recording anything.
  EXPECT_EQ(h.undo->entryCount(), 3);
  h.in.renderChunk();
  EXPECT_EQ(h.in.param("modSurgewinder.detectthresh")->renderCopy().groupValues(0)[0], 5.0);
}

TEST(UndoHistoryTest, FullHistoryDropsTheOldest) {
  ensureEnvironment();
  TestInstance in;
  CObject* child = nullptr;
  ASSERT_EQ(in.root->addChild(&child, CString("test:undo-history"), CString("small"), false),
            nullptr);
  child->setAttr(CString("param-collector"), CString("param-collector"), true);
  ASSERT_EQ(child->init(), nullptr);
  auto* undo = static_cast<CAudioParamUndo*>(child);
  in.addMaster();
  in.start({"modSurgewinder.detectthresh"});
  for (int i = 0; i < 5; ++i) {
    CAudioParamUndoEntry* e = CAudioParamUndo::newEntry(CString::fromInt(i));
    in.setValue("modSurgewinder.detectthresh", 4 + i, 0, e);
    undo->addEntry(e);
  }
  CStringList labels;
  uint32_t position = 0;
  undo->getHistory(labels, position);
  ASSERT_EQ(labels.count(), 5);
  EXPECT_EQ(str(labels.at(1)), "1");
  EXPECT_EQ(position, 4u);
}

TEST(UndoHistoryTest, MergesRecordsThatAskForIt) {
  History h;
  h.add(5, "drag", true, 3);
  h.add(6, "drag", true, 3);
  h.add(7, "drag", true, 3);
  EXPECT_EQ(h.undo->entryCount(), 1);
  h.add(8, "other id", true, 4);
  h.add(9, "no flag", false, 4);
  h.add(10, "flag after no flag", true, 4);
  EXPECT_EQ(h.undo->entryCount(), 4);
  h.undo->setHistoryPos(0, true);
  EXPECT_EQ(h.thresh(), 11.0);
  h.undo->setHistoryPos(1, true);
  EXPECT_EQ(h.thresh(), 7.0);
}

TEST(UndoHistoryTest, ParkedCopiedAndClearedHistories) {
  History h;
  h.add(5, "one");
  h.add(6, "two");
  CAudioParamUndoHistory* copy = nullptr;
  h.undo->copyHistoryTo(&copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->entries.count(), 2);
  EXPECT_EQ(copy->position, 2);

  CAudioParamUndoHistory* parked = nullptr;
  CAudioParamUndoHistory* incoming = nullptr;
  h.undo->exchangeHistory(&parked, &incoming);
  EXPECT_EQ(h.labels().size(), 1u);
  ASSERT_NE(parked, nullptr);
  h.undo->exchangeHistory(&incoming, &copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(h.labels(), (std::vector<std::string>{"Undo history start", "one", "two"}));
  // The copy is deep: undoing it writes the values it recorded.
  h.undo->setHistoryPos(1, false);
  EXPECT_EQ(h.thresh(), 5.0);
  h.undo->clearHistory();
  EXPECT_EQ(h.undo->entryCount(), 0);
  h.undo->copyHistoryTo(&parked);
  EXPECT_EQ(parked, nullptr);
}

}  // namespace
}  // namespace zun::test
