#pragma once

// A pop-up style list in a 160 x 90 window, painted: a value list with a disabled item and
// a rule line, the last item selected, the text fixture font and image set.

#include "CTextView.h"
#include "palette/PaletteSupport.h"
#include "support/TextFixtures.h"
#include "support/ViewPaintSupport.h"

namespace zun::test {

// round(round(v · 128) / 128), halves away from zero: the pixel a run at v is drawn at.
int32_t snapRun(double v);

// Every line view prepared sits at its wrapper line's top, and every run (none cut off on
// the left) at snapRun of its pen x (area x + line x + the widths before it, with the
// justification extra after spaces) and of its baseline (line top + round(area y) +
// baseline shift + the item's shift).
void expectRunsFollowTheLayout(CTextView* view);

struct CPaintedList {
  // Lays the window out at scale and paints it with cellThreads painters beside this one.
  CPaintedList(double scale, int cellThreads);
  ~CPaintedList();
  CPaintedList(const CPaintedList&) = delete;
  CPaintedList& operator=(const CPaintedList&) = delete;

  CPaintTree tree{{"Back", "Text", "Sel", "SelText", "Hover"},
                  {{"width", "160"}, {"height", "90"}, {"color", "Back"}},
                  "test:fill-view",
                  addPalette};
  textfixtures::CTextWorld world;
  CTextView* view = nullptr;
  NSView* painted = nullptr;
};

}  // namespace zun::test
