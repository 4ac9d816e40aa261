// The ruler area: its colour slot, and the preparation that lays out the captions a
// ruler gave it.

#include <gtest/gtest.h>

#include "CRulerArea.h"
#include "CViewColorTable.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

TEST(RulerArea, ColourSlotAndPreparation) {
  test::BridgeFixture f;
  test::loadEditorTemplates(f.root);
  struct Case {
    const char* textColor;
    const char* slot;
  } cases[] = {{"", ""}, {"ruler.text", "ruler.text"}};
  int n = 0;
  for (const Case& c : cases) {
    auto* area = dynamic_cast<CRulerArea*>(
        test::make(f.ui, "ui:ruler-area", ("area" + std::to_string(n++)).c_str(),
                   {{"is-root-view", "true"}, {"text-color", c.textColor}}));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->colorTable, nullptr);
    ASSERT_GE(area->colorTable->slotNames.count(), 1);
    EXPECT_EQ(str(area->colorTable->slotNames.at(0)), c.slot);
    // No labels: nothing to lay out, and the paint goes on.
    EXPECT_TRUE(area->prepare());
    // A caption without a font stops the preparation; the ones after it stay as they were.
    CTextCaption* fontless = poolNew<CTextCaption>();
    fontless->text = CString("6");
    fontless->owner = area;
    area->captions.add(fontless);
    CTextCaption* after = poolNew<CTextCaption>();
    after->text = CString("0");
    after->owner = area;
    after->boxWidth = 77;
    area->captions.add(after);
    EXPECT_FALSE(area->prepare());
    EXPECT_TRUE(after->items.isEmpty());
    EXPECT_EQ(after->boxWidth, 77);
  }
}

}  // namespace
}  // namespace zun
