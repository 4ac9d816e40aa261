// The knob's drawing: the image layers prepare lists for the layered style (the editor's
// "knob3" artwork), the teeth style and the frame strip (sets made here), the hover glow's
// layer and opacity, and the painted knobs of both artwork styles at window scales 1 and 2
// against the reference PNGs in data/ (knobs-scale1.png, -scale2.png) within 1 per channel;
// cells painted with 0 and with 3 extra threads are identical.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CDynamicPalette.h"
#include "CKnob.h"
#include "CViewColorTable.h"
#include "Artwork.h"
#include "support/ControlsTestSupport.h"
#include "palette/PaletteSupport.h"
#include "support/ParamsTestSupport.h"
#include "support/ViewPaintSupport.h"

namespace zun {
namespace {

using test::CControlTree;

// Knob views of 48 x 48 units in a row, the editor's knob colours in the palette and a
// colour swatch whose index 0 is "Pointer".
struct Row {
  Row()
      : tree({"Panel", "Knob", "KnobIndicator", "Pointer", "RulerLabelText", "KnobHoverGlow"},
             {{"width", "192"}, {"height", "48"}, {"color", "Panel"}}, "ui:color-fill", test::addPalette) {
    test::ensureParamsTestTypes();
    CControlTree::make(tree.ui, "ui:color-swatch", "swatch", {}, [](CObject* s) {
      CControlTree::make(s, "ptest:owner", "pointer", {{"is-color", "true"}, {"index", "0"}, {"color", "Pointer"}});
    });
  }
  ~Row() {
    for (CImageSet* s : sets) delete s;
  }
  CKnob* knob(const char* name, CImageSet* set, std::vector<std::pair<const char*, const char*>> extra = {}) {
    std::vector<std::pair<const char*, const char*>> attrs = {{"placement", "left"},   {"width", "48"},          {"height", "48"},
                             {"color", "Knob"},       {"center-x", "0.5"},      {"center-y", "0.5"},
                             {"inner-radius", "0.2"}, {"outer-radius", "0.4"},  {"element", "0"},
                             {"color-index", "0"},    {"color-swatch", "ui.swatch"}};
    for (const auto& a : extra) attrs.push_back(a);
    test::CChildWay way = test::madeWay();
    way.phaseOnSuccess = false;
    way.beforeChilds = [](CObject* o) { CControlTree::make(o, "ui:ui-param-controller", "ui-param-controller", {}); };
    auto* k = dynamic_cast<CKnob*>(test::makeChild(tree.main, "ui:knob", name, attrs, nullptr, way));
    if (k && set) {
      sets.push_back(set);
      k->imageSet = set;
    }
    return k;
  }
  static CImageSet* artwork(const char* name) {
    auto* set = new CImageSet();
    EXPECT_TRUE(zuntest::loadResource(*set, zuntest::imageSetResource(name))) << name;
    return set;
  }
  // Image numbers of the prepared layers, in drawing order.
  static std::vector<int32_t> images(CKnob* k) {
    std::vector<int32_t> out;
    for (const CKnob::CLayerEntry& e : k->drawList) out.push_back(e.image);
    return out;
  }
  // The paint tree takes the process's shared object away when it goes; the other tests
  // of this program need it back.
  struct KeepShared {
    CObject* before = CObject::sharedObject();
    ~KeepShared() { CObject::setSharedObject(before); }
  } keepShared;
  test::CPaintTree tree;
  std::vector<CImageSet*> sets;
};

// "knob3": BG 0, Hairlines 1, HairlineZero 2, ColorHover 3, Base 4-13, Color 14, LED 15-75,
// Indicator 76-196. At 0 and at 1 the base shows frame 4 + R(9 x 5/9) = 9.
TEST(KnobDraw, LayeredStyleListsItsLayers) {
  Row row;
  CKnob* k = row.knob("knob", Row::artwork("knob3"));
  ASSERT_NE(k, nullptr);
  row.tree.layoutAt(1);
  EXPECT_EQ(k->knobStyle, CKnob::kStyleLayered);
  struct Case {
    double value, glow;
    std::vector<int32_t> images;
  } cases[] = {
      {0.0, 0.0, {1, 0, 9, 15, 14, 76}},
      {1.0, 0.0, {1, 0, 9, 75, 14, 196}},
      // 135 degrees: base frame R(9 x 0) = 4; LED and indicator at the middle.
      {0.5, 0.0, {1, 0, 4, 45, 14, 136}},
      {0.5, 0.5, {1, 0, 3, 4, 45, 14, 136}},
  };
  for (const Case& c : cases) {
    k->value = c.value;
    k->glowLevel = c.glow;
    EXPECT_TRUE(k->prepare());
    EXPECT_EQ(Row::images(k), c.images) << c.value << " glow " << c.glow;
    if (c.glow > 0) {
      ASSERT_GE(k->drawList.count(), 3);
      const double slotOpacity = k->colorTable->getRamp(4)->opacity;
      EXPECT_NEAR(k->drawList[2].opacity, c.glow * slotOpacity, 1e-12);
    }
  }
}

// The teeth style with 64 pointer frames and 8 teeth frames; the frame strip adds image
// 200 only when the set holds it.
TEST(KnobDraw, TeethStyleAndFrameStrip) {
  std::vector<test::CPiece> teeth;
  for (int16_t i = 0; i <= 80; ++i) teeth.push_back({i, 4, 4});
  Row row;
  CKnob* t = row.knob("teeth", test::makeImageSet(teeth, {{"KnobStatic", 0, 0},
                                                          {"KnobTeeth", 1, 8},
                                                          {"KnobPointer", 9, 72},
                                                          {"KnobStaticColor", 73, 73},
                                                          {"KnobLight", 74, 80}}));
  std::vector<test::CPiece> strip200, strip201;
  for (int16_t i = 0; i < 200; ++i) strip200.push_back({i, 4, 4});
  strip201 = strip200;
  strip201.push_back({200, 4, 4});
  CKnob* s200 = row.knob("s200", test::makeImageSet(strip200, {{"Strip", 0, 99}}), {{"image-set-range", "Strip"}});
  CKnob* s201 = row.knob("s201", test::makeImageSet(strip201, {{"Strip", 0, 99}}), {{"image-set-range", "Strip"}});
  row.tree.layoutAt(1);
  ASSERT_EQ(t->knobStyle, CKnob::kStyleTeeth);
  ASSERT_EQ(s200->knobStyle, CKnob::kStyleStrip);
  struct Case {
    CKnob* knob;
    double value;
    std::vector<int32_t> images;
  } cases[] = {
      // Pointer 9 + R(63 x 0.5) = 41; teeth 1 + (32 mod 8) = 1; light 74 + R(6 x 0.5) = 77.
      {t, 0.5, {0, 1, 41, 73, 77}},
      {t, 0.0, {0, 1, 9, 73, 74}},
      // 63 pointer frames: teeth 1 + (63 mod 8) = 8.
      {t, 1.0, {0, 8, 72, 73, 80}},
      // Frame R(99 x 0.5) = 50; the stored pieces have one layer, so layers 1 and 2 add nothing.
      {s200, 0.5, {50}},
      {s201, 0.5, {200, 50}},
  };
  for (const Case& c : cases) {
    c.knob->value = c.value;
    EXPECT_TRUE(c.knob->prepare());
    EXPECT_EQ(Row::images(c.knob), c.images) << test::text(c.knob->getName()) << " at " << c.value;
  }
}

// Both artwork styles at two values each, one hovered, at window scales 1 and 2.
TEST(KnobDraw, PaintedKnobsMatchTheReferences) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    Row row;
    struct Knob {
      const char* name;
      const char* set;
      double value, glow;
    } knobs[] = {{"layered-low", "knob3", 0.2, 0.0},
                 {"layered-high", "knob3", 0.85, 1.0},
                 {"teeth-low", "knob4", 0.3, 0.0},
                 {"teeth-high", "knob4", 1.0, 0.0}};
    std::vector<CKnob*> made;
    for (const Knob& k : knobs) {
      made.push_back(row.knob(k.name, Row::artwork(k.set)));
      ASSERT_NE(made.back(), nullptr);
      made.back()->value = k.value;
      made.back()->glowLevel = k.glow;
    }
    row.tree.layoutAt(s);
    test::paintCells(row.tree.main, 0, 0);
    NSView* view = test::copyCells(row.tree.main, s);
    const test::CPicture picture = test::pictureOf(view);
    ASSERT_EQ(picture.width, 192 * s);
    ASSERT_EQ(picture.height, 48 * s);
    test::paintCells(row.tree.main, 3, 2);
    NSView* threaded = test::copyCells(row.tree.main, s);
    EXPECT_EQ(test::pictureOf(threaded).rgb, picture.rgb) << "cells painted on several threads";
    objc_release(threaded);
    const std::string stem = "knobs-scale" + std::to_string(s);
    const std::filesystem::path reference = std::filesystem::path(ZUN_KNOBS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(picture, view, reference.string(), 1, stem + "_err.png"), "");
    objc_release(view);
  }
}

}  // namespace
}  // namespace zun
