// The preset manager's commands: where added and inserted banks go, presets taken from the
// audio side (added, inserted, replaced) and what their answers do when the banks changed
// meanwhile, renames, sorting, deleting, activation by bank, the default preset, and the
// request ids.

#include <gtest/gtest.h>

#include "CAppData.h"
#include "CMemoryReader.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "support/PresetRig.h"

namespace zun {
namespace {

using test::PresetRig;
using Rows = std::vector<std::string>;
using Banks = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A "request-preset": listen id, tag, factory, index, group.
struct SentRequest {
  uint32_t listen, tag, factory;
  int32_t index;
  uint32_t group;
};
SentRequest readRequest(const std::vector<uint8_t>& fields) {
  test::Fields f(fields);
  SentRequest r{};
  r.listen = f.u32();
  r.tag = f.u32();
  r.factory = f.u32();
  r.index = f.i32();
  r.group = f.u32();
  return r;
}

std::vector<std::string> bankNames(CPresetManager* m) {
  std::vector<std::string> out;
  for (const auto& b : PresetRig::banks(m)) out.push_back(b.first);
  return out;
}

// A window with the banks given, the registry "reg" listened to and a program list.
CPresetManager* openWith(PresetRig& r, const Banks& banks, const char* name = "pm") {
  PresetRig::writeItem(test::bankListPayload(banks));
  CPresetManager* m = r.open(name);
  if (m) r.updateRegistry(m, {"reg:P0", "reg:P1"}, 0, {"reg:F0"});
  r.audio->seen.clear();
  return m;
}

TEST(PresetCommands, AddedBanksGoWhereTheSelectionSays) {
  const struct {
    int32_t row;
    bool insert;
    std::vector<std::string> names;
    int32_t selected;
  } cases[] = {
      {0, true, {"Bank", "A", "B", "C"}, 2}, {1, true, {"Bank", "A", "B", "C"}, 2},
      {2, true, {"Bank", "A", "B", "C"}, 2}, {4, true, {"A", "B", "Bank", "C"}, 4},
      {3, false, {"A", "B", "C", "Bank"}, 5},
  };
  for (const auto& c : cases) {
    PresetRig r;
    CPresetManager* m = openWith(r, {{"A", {}}, {"B", {}}, {"C", {}}});
    ASSERT_NE(m, nullptr);
    r.selectBank(m, c.row);
    EXPECT_EQ(PresetRig::command(m, "bank-add", {{"is-insert", c.insert ? "true" : "false"}}), "");
    PresetRig::runPending();
    EXPECT_EQ(bankNames(m), c.names) << c.row;
    EXPECT_EQ(m->selectedBankRow(), c.selected) << c.row;
    // The rebuild opened the new bank's name editor.
    EXPECT_TRUE(m->bankList()->isEditBoxRequested) << c.row;
    EXPECT_EQ(m->bankList()->pendingEditParagraph, c.selected) << c.row;
  }
}

TEST(PresetCommands, PresetsComeFromTheAudioSide) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Mine", {"reg:a", "reg:b"}}, {"Empty", {}}});
  ASSERT_NE(m, nullptr);
  // Registry rows take no presets.
  for (int32_t row : {0, 1}) {
    r.selectBank(m, row);
    EXPECT_EQ(PresetRig::command(m, "preset-add"), "");
  }
  EXPECT_TRUE(r.sent("request-preset").empty());

  r.selectBank(m, 2);
  r.selectPreset(m, 1);
  EXPECT_EQ(PresetRig::command(m, "preset-add"), "");
  EXPECT_EQ(PresetRig::command(m, "preset-add", {{"is-insert", "true"}}), "");
  EXPECT_EQ(PresetRig::command(m, "preset-replace"), "");
  const auto sent = r.sent("request-preset");
  ASSERT_EQ(sent.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const SentRequest q = readRequest(sent[i]);
    EXPECT_EQ(q.listen, m->listenId());
    EXPECT_EQ(q.tag, i);  // ids count from 0
    EXPECT_EQ(q.factory, 0u);
    EXPECT_EQ(q.index, -1);  // the current state
    EXPECT_EQ(q.group, 0xFFFFFFFFu);
  }
  EXPECT_EQ(m->pendingRequests().count(), 3);

  // An answer nobody asked for changes nothing.
  r.answerPreset(m, 99, test::makePreset("other:Stray"));
  EXPECT_EQ(PresetRig::banks(m)[0].second, (Rows{"reg:a", "reg:b"}));

  // Added: appended under the answer's display name, selected, name editor opened.
  r.answerPreset(m, 0, test::makePreset("x:Snap", {{"gain", 9}}));
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m)[0].second, (Rows{"reg:a", "reg:b", "reg:Snap"}));
  EXPECT_EQ(m->selectedPresetRow(), 2);
  EXPECT_TRUE(m->presetList()->isEditBoxRequested);
  EXPECT_EQ(m->presetList()->pendingEditParagraph, 2);
  // Inserted at the row selected when asked (1), above the preset that was there.
  r.answerPreset(m, 1, test::makePreset("", {{"gain", 7}}));
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m)[0].second, (Rows{"reg:a", "reg:Preset", "reg:b", "reg:Snap"}));
  // Replace: row 1 no longer holds "reg:b" (it moved to row 2), so the answer is appended.
  m->presetList()->isEditBoxRequested = false;
  r.answerPreset(m, 2, test::makePreset("x:Later", {{"gain", 5}}));
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m)[0].second,
            (Rows{"reg:a", "reg:Preset", "reg:b", "reg:Snap", "reg:Later"}));
  EXPECT_EQ(m->pendingRequests().count(), 0);
}

TEST(PresetCommands, ReplaceKeepsNameAndRow) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Mine", {"reg:a", "reg:b"}}});
  r.selectBank(m, 2);
  r.selectPreset(m, 1);
  EXPECT_EQ(PresetRig::command(m, "preset-replace"), "");
  r.answerPreset(m, 0, test::makePreset("x:New", {{"gain", 42}}));
  PresetRig::runPending();
  ASSERT_EQ(PresetRig::banks(m)[0].second, (Rows{"reg:a", "reg:b"}));
  const CAudioPreset* b = m->userBanks()[0]->at(1);
  EXPECT_EQ(b->values.find(CString("gain"))->value.data()[0], 42);
  EXPECT_EQ(m->selectedPresetRow(), 1);
  EXPECT_FALSE(m->presetList()->isEditBoxRequested);
}

TEST(PresetCommands, AnAnswerWhoseBankIsGoneIsDropped) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Mine", {"reg:a"}}, {"Other", {}}});
  r.selectBank(m, 2);
  EXPECT_EQ(PresetRig::command(m, "preset-add"), "");
  EXPECT_EQ(PresetRig::command(m, "bank-delete"), "");
  PresetRig::runPending();
  r.answerPreset(m, 0, test::makePreset("x:Late"));
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m), (Banks{{"Other", {}}}));
  EXPECT_EQ(m->pendingRequests().count(), 0);
}

TEST(PresetCommands, TheRoutingWindowMakesItsBankFirst) {
  PresetRig r;
  CPresetManager* m = r.open("routing", {}, false);
  ASSERT_NE(m, nullptr);
  r.updateRegistry(m, {"reg:P0"}, 0, {});
  EXPECT_EQ(PresetRig::command(m, "preset-add"), "");
  r.answerPreset(m, 0, test::makePreset("x:One"));
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m), (Banks{{"", {"reg:One"}}}));
  EXPECT_EQ(PresetRig::presetRows(m), (Rows{"One"}));
}

TEST(PresetCommands, RenamesSortsAndDeletes) {
  PresetRig r;
  CPresetManager* m =
      openWith(r, {{"Mine", {"reg:beta", "reg:Alpha", "reg:gamma", "Whole"}}, {"Two", {"reg:z"}}});
  r.selectBank(m, 2);
  // A preset whose name has no colon gets one.
  m->presetList()->getWrapper()->setParagraphText(3, CString("x"));
  EXPECT_EQ(PresetRig::command(m, "preset-rename", {{"paragraph-index", "3"}}), "");
  m->presetList()->getWrapper()->setParagraphText(0, CString("beta2"));
  EXPECT_EQ(PresetRig::command(m, "preset-rename", {{"paragraph-index", "0"}}), "");
  // No row or not a number: nothing.
  EXPECT_EQ(PresetRig::command(m, "preset-rename", {{"paragraph-index", "q"}}), "");
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m)[0].second, (Rows{"reg:beta2", "reg:Alpha", "reg:gamma", ":x"}));
  EXPECT_EQ(PresetRig::command(m, "bank-sort"), "");
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m)[0].second, (Rows{":x", "reg:Alpha", "reg:beta2", "reg:gamma"}));
  m->bankList()->getWrapper()->setParagraphText(2, CString("Renamed"));
  EXPECT_EQ(PresetRig::command(m, "bank-rename"), "");
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::bankRows(m), (Rows{"Session Bank", "Factory ROM", "Renamed", "Two"}));

  // The last preset of a bank goes: the bank stays, empty, its selection buttons off.
  r.selectBank(m, 3);
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "preset-delete"), "");
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::banks(m)[1], (std::pair<std::string, std::vector<std::string>>{"Two", {}}));
  EXPECT_TRUE(m->presetButton(CPresetManager::kPresetDelete)->isDisabled());
  EXPECT_TRUE(m->presetButton(CPresetManager::kPresetActivate)->isDisabled());
  // Sorting an empty bank keeps it empty.
  EXPECT_EQ(PresetRig::command(m, "bank-sort"), "");
  EXPECT_EQ(PresetRig::banks(m)[1], (std::pair<std::string, std::vector<std::string>>{"Two", {}}));
  // Registry rows cannot be deleted or renamed as banks.
  r.selectBank(m, 1);
  EXPECT_EQ(PresetRig::command(m, "bank-delete"), "");
  EXPECT_EQ(PresetRig::command(m, "bank-can-rename"), "");
  EXPECT_EQ(bankNames(m), (std::vector<std::string>{"Renamed", "Two"}));
  r.selectBank(m, 2);
  EXPECT_EQ(PresetRig::command(m, "bank-delete"), "");
  PresetRig::runPending();
  EXPECT_EQ(bankNames(m), (std::vector<std::string>{"Two"}));
}

TEST(PresetCommands, ActivationAndRenamingGoToTheAudioSideByBank) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Mine", {"reg:a", "reg:b"}}});
  r.selectBank(m, 0);
  r.selectPreset(m, 1);
  EXPECT_EQ(PresetRig::command(m, "preset-activate"), "");
  r.selectBank(m, 1);
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "preset-activate"), "");
  r.selectBank(m, 2);
  r.selectPreset(m, 1);
  EXPECT_EQ(PresetRig::command(m, "preset-activate"), "");
  r.selectBank(m, 0);
  m->presetList()->getWrapper()->setParagraphText(1, CString("Live"));
  EXPECT_EQ(PresetRig::command(m, "preset-rename", {{"paragraph-index", "1"}}), "");
  EXPECT_EQ(r.requestNames(), (std::vector<std::string>{"set-current-program", "activate-factory-preset",
                                                         "activate-preset", "rename-preset"}));
  EXPECT_EQ(r.sent("set-current-program")[0], test::Bytes().u32(m->listenId()).u32(1).get());
  EXPECT_EQ(r.sent("activate-factory-preset")[0], test::Bytes().u32(m->listenId()).u32(0).get());
  test::Fields activate(r.sent("activate-preset")[0]);
  EXPECT_EQ(activate.u32(), m->listenId());
  EXPECT_EQ(activate.u32(), 0xFFFFFFFFu);
  EXPECT_EQ(activate.str(), "reg:b");
  EXPECT_EQ(r.sent("rename-preset")[0], test::Bytes().u32(m->listenId()).u32(1).str("Live").get());
}

TEST(PresetCommands, DefaultPresets) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Mine", {"reg:a"}}});
  // A user preset is stored at once.
  r.selectBank(m, 2);
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "preset-set-default"), "");
  CByteBuffer stored;
  CAppData::local()->read(CString("default-preset"), stored, kPresetTag, true);
  CAudioPreset p;
  CMemoryReader reader(stored.data(), int32_t(stored.size()));
  ASSERT_EQ(p.load(reader), nullptr);
  EXPECT_EQ(test::str(p.name), "reg:a");
  // A factory preset is asked for and stored when it arrives.
  r.selectBank(m, 1);
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "preset-set-default"), "");
  const auto sent = r.sent("request-preset");
  ASSERT_EQ(sent.size(), 1u);
  const SentRequest q = readRequest(sent[0]);
  EXPECT_EQ(q.factory, 1u);
  EXPECT_EQ(q.index, 0);
  r.answerPreset(m, q.tag, test::makePreset("reg:F0"));
  CAppData::local()->read(CString("default-preset"), stored, kPresetTag, true);
  CMemoryReader again(stored.data(), int32_t(stored.size()));
  ASSERT_EQ(p.load(again), nullptr);
  EXPECT_EQ(test::str(p.name), "reg:F0");
}

TEST(PresetCommands, PendingRequestsEndWithTheWindow) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Mine", {"reg:a"}}});
  r.selectBank(m, 2);
  EXPECT_EQ(PresetRig::command(m, "preset-add"), "");
  EXPECT_EQ(m->pendingRequests().count(), 1);
  m->deinit();
  EXPECT_EQ(m->pendingRequests().count(), 0);
  EXPECT_EQ(r.requestNames().back(), "unlisten-registry");
  m->destroy();
}

}  // namespace
}  // namespace zun
