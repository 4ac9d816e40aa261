#pragma once

// A painted scene of the text controls (120 x 60 units): a caption "ab" with outline and
// shadow over a "Panel" fill, and two edit boxes "ab cd", the first with its caret after
// two characters and the second with characters 1..3 selected when editing.

#include <string>
#include <vector>

#include "CCaption.h"
#include "CDynamicPalette.h"
#include "CReadOutAlt.h"
#include "support/ControlsTestSupport.h"
#include "support/TextFixtures.h"

namespace zun::test {

struct CTextPaintScene {
  CTextPaintScene(double scale, int workers, bool editing) : tree({{"width", "120"}, {"height", "60"}}) {
    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Panel"}});
    caption = dynamic_cast<CCaption*>(tree.make(
        tree.main, "ui:caption", "caption",
        {{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}, {"font-name", "shared::font.base"},
         {"text-color", "/Button"}, {"shadow-color", "/ButtonAB"}, {"text-alignment", "center"},
         {"text-alignment-v", "center"}, {"title", "ab"}}));
    for (const char* name : {"caret", "selection"})
      boxes.push_back(dynamic_cast<CReadOutAlt*>(tree.make(
          tree.main, "ui:readout-alt", name,
          {{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}, {"font-name", "shared::font.base"},
           {"text-color", "/Selection"}, {"inner-border", "l4 t3"}, {"title", "ab cd"}})));
    tree.layoutAt(scale);
    if (editing) {
      for (CReadOutAlt* b : boxes) EXPECT_EQ(CControlTree::run(b, "focus"), "");
      boxes[0]->setCaret(2, -1, -1, false);
      boxes[1]->setCaret(3, 1, 3, false);
    }
    paintCells(tree.main, workers, workers);
    view = copyCells(tree.main, scale);
    picture = pictureOf(view);
  }
  ~CTextPaintScene() { objc_release(view); }
  std::vector<int> at(int64_t x, int64_t y) const {
    return rgbAt(picture, x, y);
  }
  std::vector<int> shade(const char* name) {
    const CPixel32 p = tree.palette->getColor(CString(name), 0.0)->shades[255];
    return {p.red, p.green, p.blue};
  }
  CControlTree tree;
  textfixtures::CTextWorld world;
  CCaption* caption = nullptr;
  std::vector<CReadOutAlt*> boxes;
  NSView* view = nullptr;
  CPicture picture;
};

}  // namespace zun::test
