// The preset manager's lists: what the bank and preset lists show for each bank, the
// arrow on the current program, dimmed presets that do not fit the routing, the stored
// selection, the button states and the sort button, and a window without preset list.

#include <gtest/gtest.h>

#include "CListTexts.h"
#include "CAppData.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "CTextWrapper.h"
#include "support/PresetRig.h"

namespace zun {
namespace {

using test::PresetRig;
using Rows = std::vector<std::string>;

TEST(PresetLists, RegistryRowsShowProgramsAndFactoryNames) {
  PresetRig r;
  CPresetManager* m = r.open();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PresetRig::bankRows(m), (Rows{"Session Bank", "Factory ROM"}));
  // Nothing before the first registry update, in either registry row.
  EXPECT_EQ(PresetRig::presetRows(m), Rows{});
  r.selectBank(m, 1);
  EXPECT_EQ(PresetRig::presetRows(m), Rows{});
  r.updateRegistry(m, {"reg:Init", "reg:Punch", "Plain", "reg:a:b"}, 1, {"reg:F1", "reg:F2:x"});
  EXPECT_EQ(PresetRig::presetRows(m), (Rows{"F1", "F2:x"}));
  EXPECT_EQ(m->presetList()->getWrapper()->activeParagraph, -1);
  r.selectBank(m, 0);
  EXPECT_EQ(PresetRig::presetRows(m), (Rows{"Init", "Punch", "Plain", "a:b"}));
  EXPECT_EQ(m->presetList()->getWrapper()->activeParagraph, 1);
  EXPECT_EQ(test::str(m->presetId()), "reg");
}

TEST(PresetLists, UserBanksShowDisplayNames) {
  PresetRig r;
  PresetRig::writeItem(test::bankListPayload({{"Mine", {"reg:One", "Whole", "reg:a:b:c"}}, {"Empty", {}}}));
  CPresetManager* m = r.open();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PresetRig::bankRows(m), (Rows{"Session Bank", "Factory ROM", "Mine", "Empty"}));
  r.selectBank(m, 2);
  EXPECT_EQ(PresetRig::presetRows(m), (Rows{"One", "Whole", "a:b:c"}));
  EXPECT_EQ(m->selectedPresetRow(), 0);
  r.selectBank(m, 3);
  EXPECT_EQ(PresetRig::presetRows(m), Rows{});
}

TEST(PresetLists, PresetsThatDoNotFitTheRoutingAreDimmedAndUnselectable) {
  PresetRig r;
  CAudioPresetBankList list;
  auto* bank = poolNew<CAudioPresetBank>();
  *bank->addPreset() = test::midSidePreset("reg:MS");
  *bank->addPreset() = test::makePreset("reg:Plain");
  list.banks.add(bank);
  CWriteSeqBuffer out;
  ASSERT_EQ(list.save(out), nullptr);
  CByteBuffer payload;
  out.copyTo(payload);
  PresetRig::writeItem(test::bytesOf(payload));
  CPresetManager* m = r.open("routing",
                             {{"is-check-routing-compatibility", "true"}, {"is-mid-side", "false"},
                              {"param-registry", "plugin.param-registry-routing"}},
                             false);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bankList(), nullptr);
  EXPECT_EQ(PresetRig::presetRows(m), (Rows{std::string(CListTexts::kUnavailable) + "(n/a) MS", "Plain"}));
  EXPECT_TRUE(m->presetList()->getWrapper()->paragraph(0).disabled);
  // The dimmed first row is not selected, and a click cannot put the selection there.
  EXPECT_EQ(m->selectedPresetRow(), -1);
  r.selectPreset(m, 0);
  EXPECT_EQ(m->selectedPresetRow(), -1);
  r.selectPreset(m, 1);
  r.selectPreset(m, 0);
  EXPECT_EQ(m->selectedPresetRow(), 1);
}

TEST(PresetLists, StoredSelectionReopensBankAndPreset) {
  const struct {
    const char* stored;
    int32_t bankRow, presetRow;
  } cases[] = {{"3 5", 3, 5}, {"  3   5 ", 3, 5}, {"3 9", 3, 0}, {"3", 0, 0},
               {"3 5 7", 0, 0}, {"-1 5", 0, 0},  {"9 1", 0, 0}, {"x 5", 0, 0}};
  for (const auto& c : cases) {
    PresetRig r;
    PresetRig::writeItem(test::bankListPayload(
        {{"A", {"reg:a"}}, {"B", {"reg:0", "reg:1", "reg:2", "reg:3", "reg:4", "reg:5"}}}));
    ASSERT_TRUE(CAppData::writeString(CAppData::local(), CString("preset-manager-selection"),
                                      CString(c.stored), nullptr));
    CPresetManager* m = r.open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->selectedBankRow(), c.bankRow) << c.stored;
    EXPECT_EQ(m->selectedPresetRow(), c.presetRow) << c.stored;
  }
  // Closing stores what is selected.
  PresetRig r;
  PresetRig::writeItem(test::bankListPayload({{"A", {"reg:a", "reg:b"}}}));
  CPresetManager* m = r.open();
  r.selectBank(m, 2);
  r.selectPreset(m, 1);
  r.close(m);
  EXPECT_EQ(test::str(CAppData::readString(CAppData::local(), CString("preset-manager-selection"),
                                           CString())),
            "2 1");
  m = r.open("again");
  EXPECT_EQ(m->selectedBankRow(), 2);
  EXPECT_EQ(m->selectedPresetRow(), 1);
}

TEST(PresetLists, ButtonStatesFollowTheRows) {
  PresetRig r;
  PresetRig::writeItem(test::bankListPayload({{"Two", {"reg:a", "reg:b"}}, {"Empty", {}}, {"One", {"reg:x"}}}));
  CPresetManager* m = r.open();
  ASSERT_NE(m, nullptr);
  r.updateRegistry(m, {"reg:P0", "reg:P1"}, 1, {"reg:F"});
  // Disabled buttons: bank add, delete, load, save; preset add, delete, replace, load,
  // save, activate, set-default; then the sort button's hiding.
  const struct {
    int32_t bankRow, presetRow;
    const char* bankDisabled;
    const char* presetDisabled;
    int32_t sortHidden;
  } cases[] = {
      {0, 0, "0100", "1111000", 1},  // a program that is not the current one
      {0, 1, "0100", "1110000", 1},  // the current program (arrow): a file can be loaded
      {1, 0, "0100", "1111000", 1},  // factory
      {2, 1, "0000", "0000000", 0},
      {3, 0, "0000", "0110111", 1},  // an empty bank: nothing selected
      {4, 0, "0000", "0000000", 1},  // one preset: nothing to sort
  };
  for (const auto& c : cases) {
    r.selectBank(m, c.bankRow);
    r.selectPreset(m, c.presetRow);
    std::string bank, preset;
    for (int32_t i = 0; i < CPresetManager::kBankButtons; ++i)
      bank += m->bankButton(i)->isDisabled() ? '1' : '0';
    for (int32_t i = 0; i < CPresetManager::kPresetButtons; ++i)
      preset += m->presetButton(i)->isDisabled() ? '1' : '0';
    EXPECT_EQ(bank, c.bankDisabled) << c.bankRow << " " << c.presetRow;
    EXPECT_EQ(preset, c.presetDisabled) << c.bankRow << " " << c.presetRow;
    EXPECT_EQ(m->getAttrInt("is-sort-button-hidden"), c.sortHidden) << c.bankRow;
  }
}

TEST(PresetLists, TheRoutingWindowLoadsFilesWithoutABankList) {
  PresetRig r;
  PresetRig::writeItem(test::bankListPayload({{"", {"reg:a", "reg:b"}}}));
  CPresetManager* m = r.open("routing", {}, false);
  ASSERT_NE(m, nullptr);
  r.updateRegistry(m, {"reg:P0"}, 0, {});
  r.selectPreset(m, 1);
  EXPECT_FALSE(m->presetButton(CPresetManager::kPresetLoad)->isDisabled());
  EXPECT_FALSE(m->presetButton(CPresetManager::kPresetAdd)->isDisabled());
}

TEST(PresetLists, WindowSetUpErrors) {
  const struct {
    test::CAttrPairs attrs;
    const char* error;
  } cases[] = {
      {{{"preset-list-path", "c.nowhere"}}, "No preset list view found."},
      {{{"group-selector", "ui.no-such-selector"}}, "Name attribute 'group-selector'"},
      {{{"group-selector", "ui.client"}}, "Name attribute 'group-selector'"},
      {{{"group-selector", ""}}, ""},
  };
  for (const auto& c : cases) {
    PresetRig r;
    std::string error;
    r.open("pm", c.attrs, true, &error);
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    if (!*c.error) {
      EXPECT_EQ(error, "");
    }
  }
}

}  // namespace
}  // namespace zun
