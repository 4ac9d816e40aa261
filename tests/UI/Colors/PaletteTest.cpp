// The palette on one instance's real audio side: its start from the embedded cache and the
// stored parameter, cache versions and damage, resets and copied defaults, the look-up, the
// parameter written back once per edit, the colour list and the start-up log lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CWriteSeqBuffer.h"
#include "support/ColorsTestSupport.h"
#include "../../support/PaletteCacheBytes.h"

namespace zun {
namespace {

using test::ColorEditor;
using test::paramData;
using test::ParamRecord;

constexpr const char* kCache = "ui-palette-cache";
constexpr const char* kParamItem = "uicolor-palette";

TEST(Palette, EmbeddedCacheAndUnchangedParametersBuildNoRamp) {
  test::freshStores();  // no user files: the embedded items of the palette tool serve
  test::LogCapture log;
  ColorEditor e;
  ASSERT_EQ(e.loadError, "");
  CDynamicPalette* p = e.palette();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(e.color("Border")->isReady);
  for (int32_t v : test::rampVersions(p)) EXPECT_EQ(v, 0);
  EXPECT_FALSE(p->changed());
  EXPECT_EQ(log.count("Dynamic palette init time 1: "), 1);
  EXPECT_EQ(log.count("Dynamic palette init time 2: "), 1);
  EXPECT_EQ(log.count(" // ui.palette"), 2);
  e.closeFirst();
  EXPECT_TRUE(test::readLocalItem(kCache).empty() ||
              test::readLocalItem(kCache).size() > 8);  // read back from the embedded item
  EXPECT_FALSE(std::filesystem::exists(std::string(getenv("ZUN_USER_LIBRARY_DIR")) +
                                       "/Preferences/Tembrik/Audio Plug-Ins/Surgewinder/" +
                                       kCache));
}

std::vector<uint8_t> u32le(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The stored parameter item, read back into records.
std::vector<ParamRecord> storedParams() {
  const std::vector<uint8_t> bytes = test::readLocalItem(kParamItem);
  std::vector<ParamRecord> out;
  CByteBuffer b = test::bufferOf(bytes);
  CMemoryReader in(b.data(), int32_t(b.size()));
  uint32_t version = 0;
  if (test::message(CStreamFields::readU32(in, version)) != "" || version != 1) return out;
  for (;;) {
    CString name;
    if (test::message(in.readString(name)) != "" || name.isEmpty()) break;
    ParamRecord r;
    r.name = test::str(name);
    for (double* v : {&r.brightness, &r.contrast, &r.opacity})
      CError::free(CStreamFields::readF64(in, *v));
    for (int32_t* v : {&r.tone, &r.tone2, &r.tone3}) {
      uint32_t u = 0;
      CError::free(CStreamFields::readU32(in, u));
      *v = int32_t(u);
    }
    out.push_back(r);
  }
  return out;
}

const ParamRecord* find(const std::vector<ParamRecord>& records, const char* name) {
  for (const ParamRecord& r : records)
    if (r.name == name) return &r;
  return nullptr;
}

std::string attr(CDynamicColor* c, const char* name) {
  return test::str(c->getAttrString(CString(name)));
}

TEST(Palette, CacheOfAnotherVersionIsIgnoredAndRewrittenAsVersionTwo) {
  test::freshStores();
  std::vector<uint8_t> v3 = u32le(3);
  v3.resize(40, 0xee);
  test::writeLocalItem(kCache, v3);
  {
    ColorEditor e;
    ASSERT_EQ(e.loadError, "");
    for (int32_t v : test::rampVersions(e.palette())) EXPECT_EQ(v, 1);
    EXPECT_TRUE(e.palette()->changed());
    e.closeFirst();
  }
  const std::vector<uint8_t> cache = test::readLocalItem(kCache);
  ASSERT_GE(cache.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(cache.begin(), cache.begin() + 8),
            (std::vector<uint8_t>{2, 0, 0, 0, 11, 0, 0, 0}));
}

// The cache with random ramp bytes, checked to be walked to its end.
std::vector<uint8_t> randomRamps(const std::vector<uint8_t>& cache) {
  size_t end = 0;
  std::vector<uint8_t> out = palette_cache::randomRamps(cache, &end);
  EXPECT_EQ(end, cache.size());
  return out;
}

// Every shade of every record, in name order: what the views draw with.
std::vector<uint8_t> allShades(CDynamicPalette* palette) {
  std::vector<uint8_t> out;
  auto add = [&out](const CColorRamp* r) {
    for (int i = 0; r->shades && i < 256; ++i)
      for (uint8_t b : {r->shades[i].red, r->shades[i].green, r->shades[i].blue}) out.push_back(b);
  };
  for (auto& entry : palette->colorData()) {
    for (const CColorRamp* r : entry.value->ramps) add(r);
    if (entry.value->hoverRamp) add(entry.value->hoverRamp);
  }
  return out;
}

TEST(Palette, DamagedCacheIsDroppedWholeWithOneLineAndRewritten) {
  test::freshStores();
  std::vector<uint8_t> fresh;
  {
    ColorEditor e;
    ASSERT_EQ(e.loadError, "");
    fresh = allShades(e.palette());
    e.closeFirst();
  }
  test::freshStores();
  const std::vector<uint8_t> good = test::readLocalItem(kCache);  // the embedded item
  ASSERT_GT(good.size(), 2000u);
  std::vector<uint8_t> count = good;
  count[4] = count[5] = count[6] = 0xff;
  std::vector<uint8_t> name = good;
  name[8] = name[9] = name[10] = 0x7f;  // first name's length
  const std::vector<std::vector<uint8_t>> damaged = {
      std::vector<uint8_t>(good.begin(), good.begin() + long(good.size()) / 2), count, name,
      std::vector<uint8_t>(good.begin(), good.begin() + 2), randomRamps(good)};
  for (const std::vector<uint8_t>& bytes : damaged) {
    test::freshStores();
    test::writeLocalItem(kCache, bytes);
    test::LogCapture log;
    {
      ColorEditor e;
      EXPECT_EQ(e.loadError, "");
      EXPECT_EQ(log.count("Palette cache damaged and dropped: "), 1);
      // Nothing of the damaged item is used: every record was computed at start, and the
      // colours are those of a fresh start.
      for (int32_t v : test::rampVersions(e.palette())) EXPECT_EQ(v, 1);
      EXPECT_EQ(allShades(e.palette()), fresh);
      e.closeFirst();
    }
    EXPECT_EQ(test::readLocalItem(kCache), good);
  }
}

TEST(Palette, ParameterOfOnlyTheEmptyNameResetsEveryEditableColour) {
  test::freshStores();
  test::writeLocalItem(kParamItem, paramData({{"Border", 7.0, 0.2, 0.3, 0x010203},
                                              {"PanelText", 11.0, 0.25, 0.6, 0x112233},
                                              {"ListText", 1.0, 0.5, 1.0, 0x445566}}));
  ColorEditor e;
  CDynamicColor* border = e.color("Border");
  EXPECT_EQ(attr(border, "tone"), "010203");
  EXPECT_EQ(attr(e.color("ListText"), "tone"), "445566");
  test::writeLocalItem(kParamItem, paramData({}));
  EXPECT_EQ(e.poll(), "");
  EXPECT_DOUBLE_EQ(border->getAttrDouble("contrast"), 0.5);
  EXPECT_DOUBLE_EQ(border->getAttrDouble("opacity"), 1.0);
  EXPECT_EQ(attr(border, "tone"), "454545");
  EXPECT_DOUBLE_EQ(e.color("PanelText")->getAttrDouble("brightness"), 20.0);
  // ListText copies PanelText's current values, which in name order are still the old ones.
  EXPECT_DOUBLE_EQ(e.color("ListText")->getAttrDouble("brightness"), 11.0);
  EXPECT_EQ(attr(e.color("ListText"), "tone"), "112233");
  EXPECT_FALSE(border->isInPaletteParam);
  EXPECT_TRUE(border->isReady);
}

TEST(Palette, CopiedDefaultsAndLettersThatAreApplied) {
  test::freshStores();
  test::writeLocalItem(kParamItem, paramData({{"PanelText", 11.0, 0.25, 0.6, 0x112233},
                                              {"FlatPanels", -3.0, 0.9, 0.2, 0x123456}}));
  ColorEditor e;
  CDynamicColor* list = e.color("ListText");
  EXPECT_FALSE(list->isInPaletteParam);
  EXPECT_DOUBLE_EQ(list->getAttrDouble("brightness"), 11.0);
  EXPECT_EQ(attr(list, "tone"), "112233");
  EXPECT_DOUBLE_EQ(list->getAttrDouble("contrast"), 0.5);  // not its letter
  CDynamicColor* flat = e.color("FlatPanels");
  EXPECT_TRUE(flat->isInPaletteParam);
  EXPECT_DOUBLE_EQ(flat->getAttrDouble("brightness"), -3.0);
  EXPECT_DOUBLE_EQ(flat->getAttrDouble("contrast"), 0.5);
  EXPECT_DOUBLE_EQ(flat->getAttrDouble("opacity"), 1.0);
  EXPECT_EQ(attr(flat, "tone"), "808080");
  EXPECT_FALSE(flat->isEnabled);

  // Written back, "be" carries all six values.
  ASSERT_EQ(test::message(e.color("Border")->setAttrDouble(CString("brightness"), 2.0, true)), "");
  EXPECT_EQ(e.poll(), "");
  const std::vector<ParamRecord> stored = storedParams();
  const ParamRecord* f = find(stored, "FlatPanels");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->brightness, -3.0);
  EXPECT_EQ(f->contrast, 0.5);
  EXPECT_EQ(f->opacity, 1.0);
  EXPECT_EQ(f->tone, 0x808080);
  EXPECT_EQ(f->tone2, -1);
  EXPECT_EQ(f->tone3, -1);
}

TEST(Palette, LookUps) {
  test::freshStores();
  test::LogCapture log;
  ColorEditor e;
  CDynamicPalette* p = e.palette();
  EXPECT_EQ(p->getColor(CString("Border_Hover"), 0.0), p->getColor(CString("Border"), 0.0));
  EXPECT_EQ(p->getColor(CString("Panel_Hover"), 0.0), e.color("Panel")->colorData->hoverRamp);
  EXPECT_EQ(p->getColor(CString("Button_ActiveHover"), 0.0),
            e.color("Button_Active")->colorData->hoverRamp);
  EXPECT_EQ(p->getColor(CString("ButtonAlias"), 0.0), p->getColor(CString("Button_Active"), 0.0));
  EXPECT_EQ(p->getColor(CString("MeterRamp"), 1.0), e.color("MeterRamp")->colorData->ramps[15]);
  log.lines.clear();
  CColorRamp* grey = p->getColor(CString("Nope"), 0.0);
  EXPECT_EQ(p->getColor(CString("Nope"), 0.5), grey);
  EXPECT_EQ(log.count("Color not found: 'Nope' // ui.palette"), 2);
  CColorRamp ref;
  CColor::buildShadeRamp(ref, 69, 69, 69, 0.5, 1.0, 0.0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(grey->shades[i].red, ref.shades[i].red);
}

TEST(Palette, NeverComputedRampAnswersOpaqueGrey) {
  test::freshStores();
  ColorEditor e("ListPalette.xml");
  ASSERT_EQ(e.loadError, "");
  auto* p = dynamic_cast<CDynamicPalette*>(e.ui->findChild(CString("list-palette")));
  ASSERT_NE(p, nullptr);
  CColorRamp* r = p->getColor(CString("Shade"), 0.0);
  ASSERT_NE(r->shades, nullptr);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(r->shades[i].red, 64);
    EXPECT_EQ(r->shades[i].blue, 64);
    EXPECT_EQ(r->shades[i].alpha, 255);
  }
}

TEST(Palette, ColourListAndParameterOfTheThreeChildExample) {
  test::freshStores();
  ColorEditor e("ListPalette.xml");
  auto* p = dynamic_cast<CDynamicPalette*>(e.ui->findChild(CString("list-palette")));
  auto* list = dynamic_cast<CValueList*>(p->findChild(CString("color-list")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items().count(), 2);
  EXPECT_EQ(test::str(list->items().at(0)),
            "[N/A][IMG=is.button#Color:Invisible] [B]Base colors[/B]"
            "[IMG=is.button#IconCMD:Invisible]");
  EXPECT_EQ(test::str(list->items().at(1)), "[IMG=is.button#Color:Border] Window border;Border");
  CWriteSeqBuffer out;
  ASSERT_EQ(test::message(p->writeColorParams(out)), "");
  CByteBuffer b;
  out.copyTo(b);
  EXPECT_EQ(b.size(), 54u);
  EXPECT_EQ(test::bytesOf(b), paramData({{"Border", 0.0, 0.5, 1.0, 0x454545, -1, -1}}));
}

TEST(Palette, UpdatesBeforeCreationIsCompleteAreIgnored) {
  test::freshStores();
  ColorEditor e;
  CDynamicPalette* p = e.palette();
  p->setPhase(3);
  test::writeLocalItem(kParamItem, paramData({{"Border", 9.0, 0.5, 1.0, 0x454545}}));
  EXPECT_EQ(e.poll(), "");
  EXPECT_DOUBLE_EQ(e.color("Border")->getAttrDouble("brightness"), 0.0);
  p->setPhase(4);
}

TEST(Palette, RebuildWritesNothingAndOneEditWritesTheWholeParameterOnce) {
  test::freshStores();
  ColorEditor e;
  const std::vector<uint8_t> data = paramData({{"PanelText", 9.0, 0.5, 1.0, 0x454545}});
  const int32_t undo0 = e.in->client->undoLabels().count();
  test::writeLocalItem(kParamItem, data);
  EXPECT_EQ(e.poll(), "");
  // The rebuild changed PanelText and wrote nothing back.
  EXPECT_DOUBLE_EQ(e.color("PanelText")->getAttrDouble("brightness"), 9.0);
  EXPECT_EQ(test::readLocalItem(kParamItem), data);
  EXPECT_EQ(e.in->client->undoLabels().count(), undo0);
  EXPECT_FALSE(e.palette()->rebuilding());

  // One edit as the picker makes it: the whole scheme, once, one undo entry.
  ASSERT_EQ(test::message(e.color("PanelText")->setAttrDouble(CString("brightness"), 4.5, true)),
            "");
  EXPECT_EQ(e.poll(), "");
  const std::vector<ParamRecord> stored = storedParams();
  std::vector<std::string> names;
  for (const ParamRecord& r : stored) names.push_back(r.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Border", "FlatPanels", "LargerPanelBorder", "ListText",
                                      "MeterInnerBorder", "Panel", "PanelText"}));
  EXPECT_EQ(find(stored, "PanelText")->brightness, 4.5);
  EXPECT_DOUBLE_EQ(e.color("PanelText")->colorData->brightness, 4.5);
}

TEST(Palette, ShortParameterDataAppliesNothing) {
  test::freshStores();
  test::LogCapture log;
  ColorEditor e;
  std::vector<uint8_t> data =
      paramData({{"Border", 9.0, 0.5, 1.0, 0x010203}, {"PanelText", 1.0, 0.5, 1.0, 0x010203}});
  data.resize(data.size() - 9);
  test::writeLocalItem(kParamItem, data);
  EXPECT_EQ(e.poll(), "");
  EXPECT_EQ(log.count("Palette parameter data not applied: "), 1);
  EXPECT_DOUBLE_EQ(e.color("Border")->getAttrDouble("brightness"), 0.0);
  EXPECT_EQ(attr(e.color("Border"), "tone"), "454545");
  EXPECT_FALSE(e.palette()->rebuilding());
  // Later edits are still stored.
  ASSERT_EQ(test::message(e.color("PanelText")->setAttrDouble(CString("brightness"), 3.0, true)),
            "");
  EXPECT_EQ(e.poll(), "");
  EXPECT_EQ(find(storedParams(), "PanelText")->brightness, 3.0);
}

}  // namespace
}  // namespace zun
