// The channel rulers under the product editor's two meters, on the real component: one label
// under each bar, the name of the channel's input ("L", "R"), drawn by the meter's own ruler
// area at scales 1 and 2 whichever scale came first (from the window's second frame after a
// change of the channels); the ruler's hint names the channels of
// the current group. A routing that puts the right channel into group 2 leaves group 1's
// meters one bar with "L", and group 2's one bar with "R"; the show-all-channels switch shows
// both bars and labels in either group.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "CLevelMeter.h"
#include "CLevelMeterListener.h"
#include "CParamBridge.h"
#include "CRuler.h"
#include "CRulerArea.h"
#include "CView.h"
#include "CViewArea.h"
#include "support/AUEditorLoopSupport.h"
#include "support/ViewPaintSupport.h"
#include "support/ViewTestSupport.h"

namespace zun {
namespace meter_channels_test {

using test::EditorLoop;
using test::ProductEditor;
using test::sendEvent;

// What one meter's channel ruler shows after a layout: each label's text and the centre of
// its box, in points from the meter's left edge, and its top in points below the meter.
struct Shown {
  std::vector<std::string> texts;
  std::vector<double> centres;
  std::vector<double> tops;
  int32_t bars = 0;
  // The ruler's own box (where its hint is shown), in points from the meter's bottom-left.
  CViewRect ruler;
};

struct Editor {
  Editor() : editor(loop) {}
  ~Editor() { EXPECT_EQ(test::brokenDescriptionLine(editor.console.text), "") << editor.console.text; }

  Shown shown(const char* meterName, double scale) {
    auto* main = dynamic_cast<CView*>(editor.find("ui.main-window"));
    auto* meter = dynamic_cast<CLevelMeter*>(editor.find(std::string("ui.main-window.meter-panel.meters.") + meterName));
    auto* area = dynamic_cast<CRulerArea*>(editor.find(std::string("ui.main-window.") + meterName + "-channel-labels"));
    Shown out;
    if (!main || !meter || !area) {
      ADD_FAILURE() << "no meter, ruler area or window for " << meterName;
      return out;
    }
    // Two frames: a change of the channels reaches the ruler's layout in the frame after
    // the one whose paint preparation found it.
    for (int frame = 0; frame < 2; ++frame) {
      test::layoutWindow(main, scale);
      test::paintCells(main, 0, 0);
    }
    out.bars = meter->listeners.isEmpty() ? 0 : meter->listeners[0]->channelCount();
    const CViewRect r = meter->area->totalRect;
    if (auto* own = dynamic_cast<CView*>(editor.find(std::string("ui.main-window.meter-panel.channels.") + meterName + ".ruler"))) {
      const CViewRect& b = own->getArea()->totalRect;
      out.ruler = CViewRect{(b.x - r.x) / scale, (b.y - (r.y + r.height)) / scale, b.width / scale, b.height / scale};
    }
    for (const CTextCaption* c : area->captions) {
      if (c->text.isEmpty()) continue;
      out.texts.push_back(test::str(c->text));
      out.centres.push_back((c->boxX + c->boxWidth / 2 - r.x) / scale);
      out.tops.push_back((c->boxY - (r.y + r.height)) / scale);
    }
    return out;
  }

  EditorLoop loop;
  ProductEditor editor;
};

// A stereo unit: both meters show two bars, "L" under the left one and "R" under the right
// one (each centred under its 7-point bar), just below the meter, at either scale and after
// a change of scale both ways; the ruler, which shows the hint naming both channels, is the
// 14 x 10 points under the meter.
TEST(AUEditorMeterChannels, AStereoUnitLabelsEachBarWithItsInput) {
  Editor e;
  ASSERT_TRUE(e.editor.opened) << e.editor.console.text;
  ASSERT_EQ(e.editor.settle(6), "");
  for (const char* meter : {"out", "io"}) {
    SCOPED_TRACE(meter);
    auto* ruler = dynamic_cast<CRuler*>(e.editor.find(std::string("ui.main-window.meter-panel.channels.") + meter + ".ruler"));
    ASSERT_NE(ruler, nullptr);
    for (double scale : {1.0, 2.0, 1.0}) {
      SCOPED_TRACE(scale);
      const Shown s = e.shown(meter, scale);
      EXPECT_EQ(s.bars, 2);
      EXPECT_EQ(s.texts, (std::vector<std::string>{"L", "R"}));
      ASSERT_EQ(s.centres.size(), 2u);
      EXPECT_NEAR(s.centres[0], 3.5, 0.5);
      EXPECT_NEAR(s.centres[1], 10.5, 0.5);
      for (double top : s.tops) EXPECT_NEAR(top, 4.0, 0.5);
      // The ruler itself lies under its meter, as wide as it, where the labels are.
      EXPECT_NEAR(s.ruler.x, 0.0, 0.5);
      EXPECT_NEAR(s.ruler.y, 4.0, 0.5);
      EXPECT_NEAR(s.ruler.width, 14.0, 0.5);
      EXPECT_NEAR(s.ruler.height, 10.0, 0.5);
    }
    EXPECT_EQ(test::str(ruler->getAttrString("hint")), "Channels on the level meter: L[SUP]1[/SUP], R[SUP]2[/SUP]");
  }
}

// "Dual Mono" routes the right channel into group 2: group 1's meters show one bar labelled
// "L" (centred under the whole meter), group 2's one labelled "R"; the hint follows. With the
// show-all-channels switch on, either group's meters show both channels' bars and labels,
// while the hint still names the current group's channel only.
TEST(AUEditorMeterChannels, AChannelRoutedToGroupTwoIsLabelledThere) {
  Editor e;
  ASSERT_TRUE(e.editor.opened) << e.editor.console.text;
  ASSERT_EQ(e.editor.settle(6), "");
  CObject* routings = e.editor.find("ui.main-window.settings.group-row.quick-routing.presets");
  CObject* groups = e.editor.find("ui.groupsel");
  auto* ruler = e.editor.find("ui.main-window.meter-panel.channels.out.ruler");
  auto* showAll = dynamic_cast<CParamBridge*>(e.editor.find("ui.show-all-channels-bridge"));
  ASSERT_TRUE(routings && groups && ruler && showAll);
  ASSERT_EQ(sendEvent(routings, "activate-preset", {{"index", "2"}}), "");
  ASSERT_EQ(e.editor.settle(6), "");
  struct Case {
    bool showAll;
    const char* group;
    const char* ownLabel;  // the current group's channel, named by the hint
    std::vector<std::string> labels;
    std::vector<double> centres;
  };
  const Case cases[] = {{false, "0", "L", {"L"}, {7.0}},
                        {false, "1", "R", {"R"}, {7.0}},
                        {true, "0", "L", {"L", "R"}, {3.5, 10.5}},
                        {true, "1", "R", {"L", "R"}, {3.5, 10.5}},
                        {false, "0", "L", {"L"}, {7.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("group ") + c.group + (c.showAll ? ", all channels shown" : ""));
    const double on = c.showAll ? 1.0 : 0.0;
    showAll->setValues(0, 0, &on);
    ASSERT_EQ(test::takeMessage(groups->setAttr(CString("group-index"), CString(c.group), true)), "");
    ASSERT_EQ(e.editor.settle(2), "");
    for (const char* meter : {"out", "io"})
      for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(std::string(meter) + " at scale " + std::to_string(int(scale)));
        const Shown s = e.shown(meter, scale);
        EXPECT_EQ(s.bars, int32_t(c.labels.size()));
        EXPECT_EQ(s.texts, c.labels);
        ASSERT_EQ(s.centres.size(), c.centres.size());
        for (size_t i = 0; i < c.centres.size(); ++i) EXPECT_NEAR(s.centres[i], c.centres[i], 0.5);
      }
    EXPECT_EQ(test::str(ruler->getAttrString("hint")),
              std::string("Channels on the level meter: ") + c.ownLabel + "[SUP]" + (c.group[0] == '0' ? "1" : "2") + "[/SUP]");
  }
}

}  // namespace meter_channels_test
}  // namespace zun
