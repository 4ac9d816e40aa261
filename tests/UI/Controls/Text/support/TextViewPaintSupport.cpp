#include "CListTexts.h"
#include "TextViewPaintSupport.h"

#include <cmath>

#include "CTextWrapper.h"
#include "CValueList.h"
#include "support/ControlsTestSupport.h"
#include "palette/PaletteSupport.h"

namespace zun::test {

int32_t snapRun(double v) {
  auto half = [](double x) { return x < 0 ? -std::floor(0.5 - x) : std::floor(x + 0.5); };
  return int32_t(half(half(v * 128.0) / 128.0));
}

void expectRunsFollowTheLayout(CTextView* view) {
  CTextWrapper* wrapper = view->getWrapper();
  ASSERT_NE(wrapper, nullptr);
  const CViewRect& total = view->lastTotal;
  const CTextWrapper::CLine* line = wrapper->getFirstLine();
  for (int32_t li = 0; li < view->lineDrawCount; ++li, line = line->next) {
    ASSERT_NE(line, nullptr);
    const auto& draw = *view->lineDraws[li];
    EXPECT_EQ(draw.top, line->top) << li;
    double x = total.x + line->x;
    for (int32_t r = 0; r < draw.runCount; ++r) {
      const auto& item = line->items[r];
      EXPECT_EQ(draw.runs[r]->pixelX, snapRun(x)) << li << "/" << r;
      EXPECT_EQ(draw.runs[r]->pixelY,
                snapRun(line->top + std::round(total.y) + line->baselineShift + item.shiftY))
          << li << "/" << r;
      x += item.width + (item.isSpace ? line->justifyExtra : 0.0);
    }
  }
}

CPaintedList::CPaintedList(double scale, int cellThreads) {
  registerControlRows();
  computeDefaultColors(dynamic_cast<CDynamicPalette*>(tree.paletteObject));
  auto* list = dynamic_cast<CValueList*>(addInitialised(tree.ui, "ui:value-list-manual", "items", {}));
  if (!list) return;
  CStringList values;
  for (const char* v : {"Alpha", "[N/A]Beta", CListTexts::kRuleLine, "Gamma delta"})
    values.add(CString(v));
  if (CError* e = list->setValues(values)) ADD_FAILURE() << takeMessage(e);
  view = dynamic_cast<CTextView*>(tree.add(tree.main, "ui:textview", "list",
                                           {{"font-name", "shared::font.base"},
                                            {"text-source", "ui.items"},
                                            {"text-source-single-value", "-1"},
                                            {"is-paragraph-selectable", "true"},
                                            {"is-paragraph-hoverable", "true"},
                                            {"selected-paragraph", "3"},
                                            {"disabled-paragraph-opacity", "0.33"},
                                            {"text-alignment", "left"},
                                            {"text-color", "/Text"},
                                            {"paragraph-select-color", "/Sel"},
                                            {"paragraph-select-text-color", "/SelText"},
                                            {"paragraph-hover-color", "/Hover"},
                                            {"inner-border", "l3 r3"},
                                            {"width", "120"},
                                            {"height", "compact"}}));
  tree.layoutAt(scale);
  paintCells(tree.main, cellThreads, cellThreads);
  painted = copyCells(tree.main, scale);
}

CPaintedList::~CPaintedList() {
  if (painted) objc_release(painted);
}

}  // namespace zun::test
