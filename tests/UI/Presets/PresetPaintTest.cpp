// The preset manager window painted headless at scales 1 and 2: the two list columns and
// their button rows where the layout puts them (checked on the views' rectangles and on
// pixels of the list backgrounds, the selected rows and the buttons), the same pixels
// with and without paint workers, and the whole picture against the reference PNGs kept
// in data/ (preset-manager-scale1.png, -scale2.png) within 1 per channel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CDynamicPalette.h"
#include "CSectorMap.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CViewArea.h"
#include "support/PresetRig.h"
#include "support/ViewPaintSupport.h"

namespace zun {
namespace {

using test::PresetRig;

struct PaintedManager {
  PresetRig rig;
  CPresetManager* m = nullptr;
  test::CPicture picture;
  NSView* view = nullptr;

  PaintedManager(double scale, int workers) {
    CObject* win = nullptr;
    CError::free(rig.ui->addChild(&win, CString("ui:window-renderer"), CString("win"), false));
    PresetRig::writeItem(test::bankListPayload({{"Mine", {"reg:Alpha", "reg:Beta", "reg:Gamma"}}, {"Two", {}}}));
    m = rig.open();
    if (!m) return;
    rig.selectBank(m, 2);
    rig.selectPreset(m, 1);
    test::layoutWindow(m, scale);
    test::paintCells(m, workers, workers);
    view = test::copyCells(m, scale);
    picture = test::pictureOf(view);
  }
  ~PaintedManager() {
    if (view) objc_release(view);
  }
  std::vector<int> at(int64_t x, int64_t y) const {
    return test::rgbAt(picture, x, y);
  }
  std::vector<int> shade(const char* name) const {
    const CPixel32 p = rig.ui->findChild(CString("palette")) ?
        static_cast<CDynamicPalette*>(rig.ui->findChild(CString("palette")))->getColor(CString(name), 0.0)->shades[255]
        : CPixel32{};
    return {p.red, p.green, p.blue};
  }
  static CViewRect rect(CObject* v) { return static_cast<CView*>(v)->getArea()->totalRect; }
};

TEST(PresetPaint, WindowAtScalesOneAndTwo) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    PaintedManager p(s, 0);
    ASSERT_NE(p.m, nullptr);
    ASSERT_EQ(p.picture.width, 300 * s);
    ASSERT_EQ(p.picture.height, 220 * s);
    // The layout: two columns of 150 points, lists 160 high over 24-point button rows of
    // 20-point buttons one point apart.
    const struct {
      const char* path;
      double x, y, w, h;
    } rects[] = {{"c.banks.frame.list", 0, 0, 150, 160}, {"c.presets.frame.list", 150, 0, 150, 160},
                 {"c.banks.buttons.add", 0, 160, 20, 24},  {"c.banks.buttons.delete", 21, 160, 20, 24},
                 {"c.presets.buttons.add", 150, 160, 20, 24}, {"c.presets.buttons.set-default", 276, 160, 20, 24}};
    for (const auto& r : rects) {
      CObject* v = p.m->findObject(CString(".") + r.path);
      ASSERT_NE(v, nullptr) << r.path;
      const CViewRect got = PaintedManager::rect(v);
      EXPECT_NEAR(got.x, r.x * s, 1e-9) << r.path;
      EXPECT_NEAR(got.y, r.y * s, 1e-9) << r.path;
      EXPECT_NEAR(got.width, r.w * s, 1e-9) << r.path;
      EXPECT_NEAR(got.height, r.h * s, 1e-9) << r.path;
    }
    // Pixels: the backdrop under an empty part of a list, a button, a selected row.
    EXPECT_EQ(p.at(140 * s, 150 * s), p.shade("Panel"));
    EXPECT_EQ(p.at(10 * s, 170 * s), p.shade("Button"));
    EXPECT_EQ(p.at(298 * s, 215 * s), p.shade("Panel"));
    // The selected rows: "Mine" (bank row 2) and "Beta" (preset row 1), across the list.
    EXPECT_EQ(p.at(145 * s, 33 * s), p.shade("Sel"));
    EXPECT_EQ(p.at(145 * s, 6 * s), p.shade("Panel"));
    EXPECT_EQ(p.at(295 * s, 20 * s), p.shade("Sel"));
    EXPECT_EQ(p.at(295 * s, 33 * s), p.shade("Panel"));
    // Paint workers change nothing.
    PaintedManager threaded(s, 3);
    EXPECT_EQ(threaded.picture.rgb, p.picture.rgb);
    const std::string stem = "preset-manager-scale" + std::to_string(s);
    const std::filesystem::path reference = std::filesystem::path(ZUN_PRESETS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(p.picture, p.view, reference.string(), 1, stem + "_err.png"), "");
  }
}

}  // namespace
}  // namespace zun
