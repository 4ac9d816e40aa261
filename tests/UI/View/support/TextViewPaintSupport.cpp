#include "TextViewPaintSupport.h"

#include "CValueList.h"

namespace zun::test {

CPaintedList::CPaintedList(double scale, int cellThreads) {
  computeDefaultColors(tree.palette);
  auto* list = dynamic_cast<CValueList*>(addInitialised(tree.ui, "ui:value-list-manual", "items", {}));
  if (!list) return;
  CStringList values;
  for (const char* v : {"Alpha", "[N/A]Beta", CValueList::kRuleLine, "Gamma delta"})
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
