// Knob labels: the ring of value captions around a knob. Caption centres are checked
// against the ring from the knob's own rectangle (angle within 1.5 degrees, distance from
// the centre within 1.5 px: every coordinate is rounded to a whole pixel), at scales 1 and
// 2; the list shrinking and growing; small circles; the background picture.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CCaption.h"
#include "CKnobLabels.h"
#include "CSectorMap.h"
#include "CValueList.h"
#include "CWindowSharedData.h"
#include "support/ControlsTestSupport.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

using test::CControlTree;

constexpr double kPi = 3.14159265358979323846;

struct LabelsTree {
  explicit LabelsTree(int count, bool smallCircles = false, double scale = 1.0) {
    const std::string countText = std::to_string(count);
    knob = dynamic_cast<CView*>(tree.make(
        tree.main, "ui:view", "knob",
        {{"placement", "top"}, {"width", "120"}, {"height", "148"}, {"center-x", "0.5"},
         {"center-y", "0.4527027027027027"}}));
    labels = dynamic_cast<CKnobLabels*>(tree.make(
        knob, "ui:knob-labels", "labels",
        {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"label-radius", "38.5"},
         {"label-tag", "ui:knob-labels-label"}, {"use-small-circles", smallCircles ? "true" : "false"},
         {"pic-alignment-h", "center"}, {"pic-alignment-v", "center"},
         {"color", "Panel"}},
        [&](CObject* o) {
          list = dynamic_cast<CValueList*>(
              tree.make(o, "ui:value-list", "scale",
                        {{"mode", "audio-min-max"}, {"value-count", countText.c_str()},
                         {"min-value", "-30"}, {"max-value", "30"}, {"format", "%1.0f"}}));
        }));
    tree.layoutAt(scale);
  }
  // Captions among the labels' children (released ones are gone after the run loop).
  std::vector<CCaption*> captions() {
    std::vector<CCaption*> out;
    for (CObject* c : labels->getChildren())
      if (auto* caption = dynamic_cast<CCaption*>(c)) out.push_back(caption);
    return out;
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (CCaption* c : labels->labels) out.push_back(c ? test::text(c->caption.text) : "-");
    return out;
  }
  // The caption's centre seen from the ring's centre: angle in degrees as the labels
  // measure it (0 = left of the centre, growing clockwise) and distance in pixels.
  void polar(CCaption* c, double& degrees, double& distance) {
    const CViewRect& k = knob->lastTotal;
    const double cx = k.x + k.width * 0.5, cy = k.y + k.height * 0.4527027027027027;
    const double x = c->lastTotal.x + c->lastTotal.width / 2.0;
    const double y = c->lastTotal.y + c->lastTotal.height / 2.0;
    degrees = std::atan2(cy - y, cx - x) * 180.0 / kPi;
    distance = std::hypot(x - cx, y - cy);
  }
  void setCount(int n) {
    ASSERT_EQ(test::takeMessage(list->setAttr(CString("value-count"), CString(std::to_string(n).c_str()), true)), "");
    tree.runPending();
    tree.layoutAt(tree.main->windowScale());
  }

  CControlTree tree{{{"width", "200"}, {"height", "200"}}};
  textfixtures::CTextWorld world;
  CView* knob = nullptr;
  CKnobLabels* labels = nullptr;
  CValueList* list = nullptr;
};

// Degrees brought into (-180, 180] next to the expected value.
double near(double degrees, double expected) {
  while (degrees - expected > 180.0) degrees -= 360.0;
  while (degrees - expected <= -180.0) degrees += 360.0;
  return degrees;
}

TEST(KnobLabels, CaptionCentresLieOnTheRing) {
  struct Case {
    int count;
    double scale;
    std::vector<double> degrees;
  } cases[] = {
      {7, 1.0, {-36, 6, 48, 90, 132, 174, 216}},
      {7, 2.0, {-36, 6, 48, 90, 132, 174, 216}},
      {1, 1.0, {90}},
      {2, 1.0, {-36, 216}},
      {3, 2.0, {-36, 90, 216}},
  };
  for (const Case& c : cases) {
    LabelsTree t(c.count, false, c.scale);
    ASSERT_EQ(t.labels->labels.count(), c.count);
    for (int i = 0; i < c.count; ++i) {
      CCaption* caption = t.labels->labels[i];
      ASSERT_NE(caption, nullptr);
      ASSERT_GT(caption->lastTotal.width, 0) << "caption " << i;
      double degrees = 0, distance = 0;
      t.polar(caption, degrees, distance);
      const std::string where = std::to_string(c.count) + " values, scale " + std::to_string(c.scale) +
                                ", caption " + std::to_string(i);
      EXPECT_NEAR(near(degrees, c.degrees[i]), c.degrees[i], 1.5) << where;
      EXPECT_NEAR(distance, 38.5 * c.scale, 1.5) << where;
    }
  }
}

// The widest caption ("-30") and the narrowest ("0") sit on the same ring: their centres,
// not their corners, are placed.
TEST(KnobLabels, WideAndNarrowCaptionsCentreOnTheRing) {
  LabelsTree t(7);
  EXPECT_EQ(t.titles(), (std::vector<std::string>{"-30", "-20", "-10", "0", "10", "20", "30"}));
  CCaption* wide = t.labels->labels[0];
  CCaption* narrow = t.labels->labels[3];
  EXPECT_GT(wide->lastTotal.width, narrow->lastTotal.width + 8);
  for (CCaption* c : {wide, narrow}) {
    double degrees = 0, distance = 0;
    t.polar(c, degrees, distance);
    EXPECT_NEAR(distance, 38.5, 1.5) << test::text(c->caption.text);
  }
}

TEST(KnobLabels, TheRingFollowsTheWindowScale) {
  LabelsTree t(7);
  double d1 = 0, a1 = 0, d2 = 0, a2 = 0;
  t.polar(t.labels->labels[1], a1, d1);
  t.tree.layoutAt(2.0);
  t.polar(t.labels->labels[1], a2, d2);
  EXPECT_NEAR(d1, 38.5, 1.5);
  EXPECT_NEAR(d2, 77.0, 1.5);
  EXPECT_NEAR(a2, a1, 1.5);
}

TEST(KnobLabels, ShrinkingReleasesAndGrowingAppends) {
  LabelsTree t(7);
  const std::vector<CCaption*> before = t.captions();
  ASSERT_EQ(before.size(), 7u);
  t.setCount(5);
  EXPECT_EQ(t.titles(), (std::vector<std::string>{"-30", "-15", "0", "15", "30"}));
  // The first five are kept and retitled; the two released ones are gone.
  EXPECT_EQ(t.captions(), std::vector<CCaption*>(before.begin(), before.begin() + 5));
  double degrees = 0, distance = 0;
  t.polar(t.labels->labels[4], degrees, distance);
  EXPECT_NEAR(near(degrees, 216), 216, 1.5);

  t.setCount(9);
  EXPECT_EQ(t.titles(), (std::vector<std::string>{"-30", "-22", "-15", "-8", "0", "8", "15", "22", "30"}));
  const std::vector<CCaption*> grown = t.captions();
  ASSERT_EQ(grown.size(), 9u);
  EXPECT_EQ(std::vector<CCaption*>(grown.begin(), grown.begin() + 5),
            std::vector<CCaption*>(before.begin(), before.begin() + 5));
  t.polar(t.labels->labels[8], degrees, distance);
  EXPECT_NEAR(near(degrees, 216), 216, 1.5);
  t.polar(t.labels->labels[4], degrees, distance);
  EXPECT_NEAR(near(degrees, 90), 90, 1.5);
}

TEST(KnobLabels, SmallCirclesKeepEveryThirdCaption) {
  LabelsTree t(7, true);
  EXPECT_EQ(t.titles(), (std::vector<std::string>{"-30", "-", "-", "0", "-", "-", "30"}));
  EXPECT_EQ(t.captions().size(), 3u);
  double degrees = 0, distance = 0;
  t.polar(t.labels->labels[3], degrees, distance);
  EXPECT_NEAR(near(degrees, 90), 90, 1.5);
  t.polar(t.labels->labels[6], degrees, distance);
  EXPECT_NEAR(near(degrees, 216), 216, 1.5);
}

// The background picture, centred over the knob, is drawn only without small circles.
TEST(KnobLabels, BackgroundOnlyWithoutSmallCircles) {
  for (bool small : {false, true}) {
    LabelsTree t(7, small);
    t.tree.giveImages(t.labels, test::makeImageSet({{0, 40, 22}}, {}));
    // The set arrives after the layout: align again.
    ASSERT_EQ(t.labels->handleViewAreaUpdate(t.labels->lastTotal, t.labels->lastClip), nullptr);
    ASSERT_TRUE(t.labels->prepareForPaint());
    t.tree.data->runPrepareJobs(0);
    CLinearBitmap bitmap;
    bitmap.resize(200, 200, false);
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 200; ++x) bitmap.at(x, y) = CPixel32{0, 0, 0, 255};
    CRenderSector cell;
    cell.currentTarget = &bitmap;
    cell.windowRect = CRect32{0, 0, 200, 200};
    cell.localRect = cell.windowRect;
    cell.clipRect = cell.localRect;
    if (CViewRegion::clipToSector(*t.labels->getRegion(0), cell, cell.clipRect)) t.labels->draw(cell);
    // The picture's centre is the knob's.
    const CViewRect& k = t.knob->lastTotal;
    const CPixel32 centre = bitmap.at(int32_t(k.x + k.width / 2), int32_t(k.y + k.height / 2));
    EXPECT_EQ(centre.red + centre.green + centre.blue != 0, !small) << (small ? "small circles" : "full");
  }
}

}  // namespace
}  // namespace zun
