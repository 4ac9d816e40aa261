// The preset manager's lists: what the bank and preset lists show for each bank, the
// arrow on the current program, dimmed presets that do not fit the routing, the stored
// selection, the button states and the sort button, and a window without preset list.

#include <gtest/gtest.h>

#include "CTextView.h"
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

}  // namespace
}  // namespace zun
