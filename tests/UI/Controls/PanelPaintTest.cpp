// A panel of controls painted headless through the window's cell painter at scales 1
// and 2: a nine-piece frame, a colour fill with a shading gradient over it, a centred
// picture and a spotlight over everything. Chosen pixels are checked against values
// worked out here from the palette shades and the closed forms (frame pieces and fill:
// exact; gradient rows: (c x f) >> 16 with f from the multipliers; spotlight centre: the
// spot colour), and the whole picture against the reference PNGs kept in data/
// (controls-panel-scale1.png, -scale2.png) within 1 per channel.
//
// ZUN_WRITE_CONTROL_REFERENCES=<folder> writes the pictures there instead of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CDynamicPalette.h"
#include "CFrame.h"
#include "CSectorMap.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

struct Panel {
  explicit Panel(double scale) : tree({{"width", "260"}, {"height", "100"}}) {
    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Shadow"}});
    frame = tree.make(tree.main, "ui:frame-base", "frame",
                      {{"placement", "left"}, {"width", "80"}, {"height", "full-simple"}, {"color", "Panel"},
                       {"has-borders", "true"}, {"has-center", "true"}});
    tree.giveImages(static_cast<CView*>(frame), makeFrameSet(8, 6));
    fill = tree.make(tree.main, "ui:color-fill", "fill",
                     {{"placement", "left"}, {"width", "60"}, {"height", "full-simple"}, {"color", "Button"}});
    tree.make(fill, "ui:gradient-base", "shade",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"mult-top", "1.0"},
               {"mult-center", "1.2"}, {"mult-bottom", "1.0"}, {"draw-opacity", "0.5"}});
    picture = tree.make(tree.main, "ui:picture", "picture",
                        {{"placement", "left"}, {"width", "60"}, {"height", "full-simple"}, {"color", "Selection"},
                         {"pic-alignment-h", "center"}, {"pic-alignment-v", "center"}, {"crop", "0"}});
    tree.giveImages(static_cast<CView*>(picture), makeImageSet({{0, 30, 10}}, {}));
    tree.make(tree.main, "ui:spotlight-base", "spot",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "SpotlightColor"},
               {"brightness", "1"}, {"center-x", "230"}, {"center-y", "50"}, {"radius", "20"}});
    tree.layoutAt(scale);
    paintCells(tree.main, 0, 0);
    view = copyCells(tree.main, scale);
    picture_ = pictureOf(view);
  }
  ~Panel() { objc_release(view); }
  std::vector<int> at(int64_t x, int64_t y) const {
    const size_t i = size_t((y * picture_.width + x) * 3);
    return {picture_.rgb[i], picture_.rgb[i + 1], picture_.rgb[i + 2]};
  }
  std::vector<int> shade(const char* name) {
    const CPixel32 p = tree.palette->getColor(CString(name), 0.0)->shades[255];
    return {p.red, p.green, p.blue};
  }
  CControlTree tree;
  CObject* frame = nullptr;
  CObject* fill = nullptr;
  CObject* picture = nullptr;
  NSView* view = nullptr;
  test::CPicture picture_;
};

TEST(PanelPaint, PiecesFillGradientAndSpotlight) {
  const char* writeTo = std::getenv("ZUN_WRITE_CONTROL_REFERENCES");
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    Panel p(s);
    ASSERT_EQ(p.picture_.width, 260 * s);
    ASSERT_EQ(p.picture_.height, 100 * s);
    // Frame: corner, edge and centre fill all in Panel; nothing of the window behind.
    EXPECT_EQ(p.at(0, 0), p.shade("Panel"));
    EXPECT_EQ(p.at(40 * s, 0), p.shade("Panel"));
    EXPECT_EQ(p.at(40 * s, 50 * s), p.shade("Panel"));
    // Fill with the gradient: unchanged at the top, x 1.1 (f = 72089) at half height.
    const std::vector<int> button = p.shade("Button");
    EXPECT_EQ(p.at(110 * s, 0), button);
    std::vector<int> middle;
    for (int c : button) middle.push_back(std::min((c * 72089) >> 16, 255));
    EXPECT_EQ(p.at(110 * s, 50 * s), middle);
    // Picture: 30 x 10 centred in 60 x 100 at x 140.
    EXPECT_EQ(p.at((140 + 15) * s, 50 * s), p.shade("Selection"));
    EXPECT_EQ(p.at((140 + 14) * s, 50 * s), p.shade("Shadow"));
    // Spotlight centre: the spot colour itself.
    EXPECT_EQ(p.at(230 * s, 50 * s), p.shade("SpotlightColor"));
    const std::string stem = "controls-panel-scale" + std::to_string(s);
    if (writeTo) {
      EXPECT_TRUE(p.view->writePNG((std::filesystem::path(writeTo) / (stem + ".png")).c_str()));
    } else {
      const std::filesystem::path reference = std::filesystem::path(ZUN_CONTROLS_TEST_DATA) / (stem + ".png");
      EXPECT_EQ(compareToReference(p.picture_, p.view, reference.string(), 1, stem + "_err.png"), "");
    }
  }
}

}  // namespace
