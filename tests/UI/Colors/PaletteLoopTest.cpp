// The colour scheme end to end over one instance's loopback transport: the palette bound
// through "ui.uicolor-palette-bridge" to the audio parameter; an edit as the colour picker
// makes it reaches the audio side's item "uicolor-palette"; a second editor tree on the
// same instance shows the same ramps; undo on the audio side brings the old colour back to
// both; the cache written at detach makes the next start build no ramp.
//
// The audio side records undo entries only for storable or persistent parameters, and the
// product's palette parameter is global: the undo case runs on a persistent stand-in of its
// definition, and the product case states that no entry is recorded.

#include <gtest/gtest.h>

#include "CParamBridge.h"
#include "support/ColorsTestSupport.h"

namespace zun {
namespace {

std::vector<uint8_t> shades(const CColorRamp* r) {
  std::vector<uint8_t> out;
  for (int i = 0; r && r->shades && i < 256; ++i)
    for (uint8_t b : {r->shades[i].red, r->shades[i].green, r->shades[i].blue}) out.push_back(b);
  return out;
}

void editAndUndo(bool recorded) {
  test::freshStores();
  test::writeLocalItem("uicolor-palette",
                       test::paramData({{"PanelText", 20.0, 0.5, 0.9, 0xc0c0c0}}));
  test::ColorEditor e("Palette.xml", recorded);
  ASSERT_EQ(e.loadError, "");
  auto* bridge = dynamic_cast<CParamBridge*>(e.ui->findChild(CString("uicolor-palette-bridge")));
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(bridge->info(), nullptr);
  test::ColorEditor::Tree second = e.addEditor();
  CDynamicPalette* other = e.palette(second.ui);
  ASSERT_NE(other, nullptr);
  const std::vector<uint8_t> before = shades(e.palette()->getColor(CString("PanelText"), 0.0));
  EXPECT_EQ(shades(other->getColor(CString("PanelText"), 0.0)), before);

  // The picker sets the colour's brightness: the whole scheme is written once.
  const int32_t entries = e.in->client->undoLabels().count();
  ASSERT_EQ(test::message(e.color("PanelText")->setAttrDouble(CString("brightness"), 35.0, true)),
            "");
  EXPECT_EQ(e.poll(), "");
  const std::vector<uint8_t> stored = test::readLocalItem("uicolor-palette");
  ASSERT_GT(stored.size(), 4u);
  CDynamicColor* remote = e.color("PanelText", second.ui);
  EXPECT_DOUBLE_EQ(remote->getAttrDouble("brightness"), 35.0);
  const std::vector<uint8_t> after = shades(e.palette()->getColor(CString("PanelText"), 0.0));
  EXPECT_NE(after, before);
  EXPECT_EQ(shades(other->getColor(CString("PanelText"), 0.0)), after);

  EXPECT_EQ(e.in->client->undoLabels().count(), entries + (recorded ? 1 : 0));
  // Undo on the audio side.
  const int32_t position = e.in->client->undoPosition();
  EXPECT_EQ(position > 0, recorded);
  if (recorded) {
    e.in->client->setUndoHistoryPos(position - 1);
    EXPECT_EQ(e.poll(), "");
    EXPECT_DOUBLE_EQ(e.color("PanelText")->getAttrDouble("brightness"), 20.0);
    EXPECT_DOUBLE_EQ(remote->getAttrDouble("brightness"), 20.0);
    EXPECT_EQ(shades(other->getColor(CString("PanelText"), 0.0)), before);
    EXPECT_EQ(shades(e.palette()->getColor(CString("PanelText"), 0.0)), before);
  }
}

TEST(PaletteLoop, AnEditReachesTheAudioSideAndEveryEditorAndUndoBringsItBack) {
  editAndUndo(true);
}

TEST(PaletteLoop, TheProductsGlobalPaletteParameterHasNoUndoEntry) {
  editAndUndo(false);
}

TEST(PaletteLoop, TheCacheWrittenAtDetachStartsTheNextEditorWithoutBuilding) {
  test::freshStores();
  std::vector<uint8_t> v3 = {3, 0, 0, 0};
  test::writeLocalItem("ui-palette-cache", v3);  // nothing usable: everything is built
  test::writeLocalItem("uicolor-palette", test::paramData({{"Border", 0.0, 0.7, 0.8, 0x102030}}));
  {
    test::ColorEditor e;
    for (int32_t v : test::rampVersions(e.palette())) EXPECT_EQ(v, 1);
    e.closeFirst();
  }
  test::ColorEditor next;
  ASSERT_EQ(next.loadError, "");
  EXPECT_TRUE(next.color("Border")->isReady);
  EXPECT_EQ(test::str(next.color("Border")->getAttrString(CString("tone"))), "102030");
  for (int32_t v : test::rampVersions(next.palette())) EXPECT_EQ(v, 0);
  EXPECT_FALSE(next.palette()->changed());
}

}  // namespace
}  // namespace zun
