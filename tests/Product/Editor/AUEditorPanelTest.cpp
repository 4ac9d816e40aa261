// The settings column and the header of the product's editor, driven by synthetic input on
// the real component: the editor is the product's "UserInterface.xml" opened through the
// view factory (support/AUEditorLoopSupport.h); every change travels to the audio side as
// a host would see it, and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "CButton.h"
#include "CCaption.h"
#include "CKnob.h"
#include "CKnobLabels.h"
#include "CLevelMeterBase.h"
#include "CMultiChangeDisplay.h"
#include "CRunLoop.h"
#include "CSelector.h"
#include "CSharedAttribute.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CValueListAudio.h"
#include "CWindowRenderer.h"
#include "support/AUEditorLoopSupport.h"
#include "support/ViewPaintSupport.h"
#include "support/ViewTestSupport.h"

namespace zun {
namespace editor_panel_test {

using test::EditorLoop;
using test::ProductEditor;
using test::sendEvent;

// Host parameters of the first channel group (their normalised steps: 4 algorithms past
// the first, 7 modes past the first, auto off and on).
constexpr AudioUnitParameterID kAlgorithmId = 2;
constexpr AudioUnitParameterID kAutoId = 8;
constexpr AudioUnitParameterID kModeId = 9;

constexpr const char* kSettings = "ui.main-window.settings.";
constexpr const char* kHeader = "ui.main-window.header.";

std::string path(const char* base, const char* rest) {
  return std::string(base) + rest;
}

// A click: press and release with the left button.
std::string click(CObject* o) {
  const std::vector<std::pair<const char*, const char*>> at = {{"x", "4"}, {"y", "4"}, {"button", "76"}, {"is-button-l", "1"}};
  std::string errors = sendEvent(o, "mouse-press", at);
  errors += sendEvent(o, "mouse-release", at);
  return errors;
}

// The editor on a fresh instance; whatever the test did, no log line of a broken
// description may appear.
struct Panel {
  Panel() : editor(loop) {}
  // "" once the editor is open and has heard from the instance, else why not.
  std::string ready() {
    if (!editor.opened) return "not opened: " + editor.console.text;
    return editor.settle(6);
  }
  ~Panel() { EXPECT_EQ(test::brokenDescriptionLine(editor.console.text), "") << editor.console.text; }
  EditorLoop loop;
  ProductEditor editor;
};

// The entries of a value list, whole.
std::vector<std::string> entries(CObject* o) {
  std::vector<std::string> out;
  if (auto* list = dynamic_cast<CValueList*>(o))
    for (int32_t i = 0; i < list->items().count(); ++i) out.push_back(test::str(list->items().at(i)));
  return out;
}

// A pick in the algorithm and mode drop-downs and a click on the auto switch each write
// their host parameter of the current group as one undo entry; the history's undo button
// takes them back one by one, newest first, and redo brings the last one back.
TEST(AUEditorPanel, SettingsReachTheHostAndUndoThroughTheHistoryRestoresThem) {
  Panel p;
  ASSERT_TRUE(p.loop.ready);
  ASSERT_EQ(p.loop.status, noErr);
  ASSERT_TRUE(p.editor.opened) << p.editor.console.text;
  ASSERT_NE(p.editor.connector, nullptr);
  ASSERT_EQ(p.editor.settle(6), "");

  CObject* undo = p.editor.find(path(kHeader, "history.button-undo"));
  CObject* redo = p.editor.find(path(kHeader, "history.button-redo"));
  ASSERT_TRUE(undo && redo);
  // A fresh instance has nothing to undo or redo.
  EXPECT_TRUE(undo->getAttrBool("is-disabled"));
  EXPECT_TRUE(redo->getAttrBool("is-disabled"));

  struct Change {
    const char* what;
    const char* control;  // under the settings column
    const char* event;    // "click" or "popup-result"
    const char* index;
    AudioUnitParameterID host;
    float before, after;
  };
  const Change changes[] = {
      {"third algorithm", "algorithm.object0.list", "popup-result", "2", kAlgorithmId, 0.0f, 2.0f / 4.0f},
      {"second mode", "mode.object0.list", "popup-result", "1", kModeId, 0.0f, 1.0f / 7.0f},
      {"auto on", "auto-row.auto", "click", "", kAutoId, 0.0f, 1.0f},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    CObject* control = p.editor.find(path(kSettings, c.control));
    ASSERT_NE(control, nullptr);
    EXPECT_NEAR(p.loop.hostParam(c.host), c.before, 1e-6);
    const std::string errors = std::string(c.event) == "click" ? click(control)
                                                                : sendEvent(control, c.event, {{"index", c.index}});
    ASSERT_EQ(errors, "");
    ASSERT_EQ(p.editor.settle(), "");
    EXPECT_NEAR(p.loop.hostParam(c.host), c.after, 1e-6);
  }
  // The drop-downs show what came back from the audio side.
  EXPECT_EQ(test::str(p.editor.find(path(kSettings, "algorithm.object0.list"))->getAttrString("title")), "Precise U");
  EXPECT_FALSE(undo->getAttrBool("is-disabled"));
  EXPECT_TRUE(redo->getAttrBool("is-disabled"));

  for (int i = 2; i >= 0; --i) {
    const Change& c = changes[i];
    SCOPED_TRACE(std::string("undo ") + c.what);
    ASSERT_EQ(click(undo), "");
    ASSERT_EQ(p.editor.settle(), "");
    EXPECT_NEAR(p.loop.hostParam(c.host), c.before, 1e-6);
    // What was undone earlier stays undone; what is older stays applied.
    for (int j = 0; j < i; ++j) EXPECT_NEAR(p.loop.hostParam(changes[j].host), changes[j].after, 1e-6) << j;
  }
  EXPECT_TRUE(undo->getAttrBool("is-disabled"));
  EXPECT_FALSE(redo->getAttrBool("is-disabled"));
  ASSERT_EQ(click(redo), "");
  ASSERT_EQ(p.editor.settle(), "");
  EXPECT_NEAR(p.loop.hostParam(kAlgorithmId), changes[0].after, 1e-6);
  EXPECT_NEAR(p.loop.hostParam(kModeId), changes[1].before, 1e-6);
}

// "Copy" with a group picked from its list copies every processing parameter of that
// group into the current one as one undo entry, and reads "OK" for a while.
TEST(AUEditorPanel, CopyTakesTheParametersOfAnotherGroup) {
  Panel p;
  ASSERT_TRUE(p.editor.opened) << p.editor.console.text;
  ASSERT_EQ(p.editor.settle(6), "");
  // Transient gain and output gain of the second group, and of the first.
  constexpr AudioUnitParameterID kWind2 = 15, kOut2 = 17, kWind1 = 5, kOut1 = 7;
  ASSERT_EQ(AudioUnitSetParameter(p.loop.unit, kWind2, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
  ASSERT_EQ(AudioUnitSetParameter(p.loop.unit, kOut2, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
  ASSERT_EQ(p.editor.settle(), "");
  const float wind = p.loop.hostParam(kWind1), out = p.loop.hostParam(kOut1);
  ASSERT_NE(wind, 0.25f);
  ASSERT_NE(out, 0.75f);

  CObject* copy = p.editor.find(path(kSettings, "group-row.copy"));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(sendEvent(copy, "popup-result", {{"index", "1"}, {"text", "G-2;2"}}), "");
  EXPECT_EQ(test::str(copy->getAttrString("title")), "OK");
  ASSERT_EQ(p.editor.settle(), "");
  EXPECT_NEAR(p.loop.hostParam(kWind1), 0.25f, 1e-6);
  EXPECT_NEAR(p.loop.hostParam(kOut1), 0.75f, 1e-6);

  ASSERT_EQ(click(p.editor.find(path(kHeader, "history.button-undo"))), "");
  ASSERT_EQ(p.editor.settle(), "");
  EXPECT_NEAR(p.loop.hostParam(kWind1), wind, 1e-6);
  EXPECT_NEAR(p.loop.hostParam(kOut1), out, 1e-6);
}

// A press with Alt on a knob shows its multi-group display above it (higher while the
// value rings are on), one line per active channel group with the knob's value there; the
// release hides it again.
TEST(AUEditorPanel, AnAltPressShowsTheKnobsValueInEveryActiveGroup) {
  Panel p;
  ASSERT_TRUE(p.editor.opened) << p.editor.console.text;
  ASSERT_EQ(p.editor.settle(6), "");
  auto* knob = dynamic_cast<CKnob*>(p.editor.find("ui.main-window.knob-panel.row2.surgewind.knob-base"));
  auto* display = dynamic_cast<CMultiChangeDisplay*>(
      p.editor.find("ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display"));
  CObject* items = p.editor.find("ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display.items");
  ASSERT_TRUE(knob && display && items);
  EXPECT_FALSE(display->shown);

  const std::vector<std::pair<const char*, const char*>> at = {
      {"x", "24"}, {"y", "24"}, {"button", "76"}, {"is-button-l", "1"}, {"is-alt", "1"}};
  ASSERT_EQ(sendEvent(knob, "mouse-press", at), "");
  EXPECT_TRUE(display->shown);
  EXPECT_EQ(display->getAttrInt("offset-y"), -62);
  std::vector<std::string> lines;
  for (CObject* line : items->getChildren())
    if (!line->getAttrBool("is-hidden"))
      lines.push_back(test::str(line->getAttrString("group-name")) + "=" + test::str(line->getAttrString("value")));
  // One stereo group, named "1", its transient gain at the default 6 dB (the group list's
  // entries are whole, "1;1": the display takes the name before the last ";" itself).
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "1=6.0");
  EXPECT_EQ(entries(p.editor.find("ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display.active-audio-groups")),
            std::vector<std::string>{"1;1"});

  ASSERT_EQ(sendEvent(knob, "mouse-release", at), "");
  EXPECT_FALSE(display->shown);
}

// The host parameters of the first channel group and the instance's own ones.
std::vector<float> firstGroup(EditorLoop& l) {
  std::vector<float> out;
  for (AudioUnitParameterID id = 0; id <= 12; ++id) out.push_back(l.hostParam(id));
  return out;
}

// "Next preset." and "Previous preset." ask the audio side for the neighbouring program of
// the instance's bank; the name readout follows its answer, and the host parameters are
// those a host gets by choosing the same factory program on an instance of its own.
TEST(AUEditorPanel, ThePresetArrowsStepTheInstancesProgram) {
  Panel p;
  ASSERT_TRUE(p.editor.opened) << p.editor.console.text;
  ASSERT_EQ(p.editor.settle(6), "");
  CObject* next = p.editor.find(path(kHeader, "presets.next"));
  CObject* prev = p.editor.find(path(kHeader, "presets.prev"));
  CObject* readout = p.editor.find(path(kHeader, "presets.preset-name.readout"));
  ASSERT_TRUE(next && prev && readout);
  EXPECT_EQ(test::str(next->getAttrString("hint")), "Next preset.");
  EXPECT_EQ(test::str(prev->getAttrString("hint")), "Previous preset.");

  // The factory programs as the host chooses them.
  EditorLoop reference;
  ASSERT_EQ(reference.status, noErr);
  auto chosenByHost = [&](SInt32 number) {
    AUPreset preset{number, nullptr};
    EXPECT_EQ(AudioUnitSetProperty(reference.unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                   &preset, sizeof preset),
              noErr);
    return firstGroup(reference);
  };
  const std::vector<float> defaults = chosenByHost(0), punch = chosenByHost(1);
  ASSERT_NE(defaults, punch);

  struct Step {
    const char* arrow;
    const char* title;
    const std::vector<float>& params;
  };
  const Step steps[] = {{"next", "Drum Punch", punch}, {"prev", "Default", defaults}};
  EXPECT_EQ(test::str(readout->getAttrString("title")), "Default");
  EXPECT_EQ(firstGroup(p.loop), defaults);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.arrow);
    ASSERT_EQ(click(std::string(s.arrow) == "next" ? next : prev), "");
    ASSERT_EQ(p.editor.settle(), "");
    EXPECT_EQ(test::str(readout->getAttrString("title")), s.title);
    const std::vector<float> now = firstGroup(p.loop);
    ASSERT_EQ(now.size(), s.params.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_NEAR(now[i], s.params[i], 1e-6) << "host parameter " << i;
  }
}

// The oversampling and phase selectors show the stored settings and store a click; the
// knobs' value rings show the knob's range in seven steps while the setting allows them.
TEST(AUEditorPanel, SelectorsStoreTheirSettingsAndKnobsRingTheirRange) {
  Panel p;
  ASSERT_TRUE(p.editor.opened) << p.editor.console.text;
  ASSERT_EQ(p.editor.settle(4), "");

  struct Selector {
    const char* name;
    const char* store;
    int32_t shown;  // active button of the default setting
    int32_t pick;
    const char* stored;
  };
  const Selector selectors[] = {
      {"selector-oversampling", "ui.group-data.oversampling-level", 2, 0, "-1"},
      {"selector-shared-attr", "ui.local-data.lp-oversampling-enable", 0, 1, "1"},
  };
  for (const Selector& s : selectors) {
    SCOPED_TRACE(s.name);
    auto* selector = dynamic_cast<CSelector*>(p.editor.find(path(kSettings, s.name)));
    auto* store = dynamic_cast<CSharedAttribute*>(p.editor.find(s.store));
    ASSERT_TRUE(selector && store);
    ASSERT_EQ(selector->activeIndex(), s.shown);
    const std::string before = test::str(store->getAttrString(store->attributeName()));
    ASSERT_EQ(click(selector->button(s.pick)), "");
    EXPECT_EQ(selector->activeIndex(), s.pick);
    EXPECT_EQ(test::str(store->getAttrString(store->attributeName())), s.stored);
    // Back to the default, for whoever opens the stores next.
    ASSERT_EQ(click(selector->button(s.shown)), "");
    EXPECT_EQ(test::str(store->getAttrString(store->attributeName())), before);
  }

  auto* knob = dynamic_cast<CKnob*>(p.editor.find("ui.main-window.knob-panel.row2.surgewind.knob-base"));
  CObject* settings = p.editor.find("ui.global-settings");
  ASSERT_TRUE(knob && settings);
  struct Ring {
    const char* show;
    std::vector<std::string> titles;
  };
  // The transient gain spans -18 to 18 dB, in steps of 6 dB as its converter writes them
  // on a ring: whole decibels from 10 up, tenths below, a plain zero.
  const Ring rings[] = {{"true", {"-18", "-12", "-6.0", "0", "6.0", "12", "18"}}, {"false", {}}};
  for (const Ring& r : rings) {
    SCOPED_TRACE(r.show);
    ASSERT_EQ(test::takeMessage(settings->setAttr(CString("show-knob-labels"), CString(r.show), true)), "");
    ASSERT_EQ(sendEvent(knob, "readout-enter"), "");
    ASSERT_EQ(p.editor.settle(2), "");
    std::vector<std::string> titles;
    if (knob->labels)
      for (CCaption* c : knob->labels->labels) titles.push_back(c ? test::str(c->caption.text) : "-");
    EXPECT_EQ(titles, r.titles);
    ASSERT_EQ(sendEvent(knob, "readout-exit"), "");
  }
}

// The current channel group, as the group selector's drop-down sets it.
std::string selectGroup(Panel& p, int32_t index) {
  CObject* groups = p.editor.find("ui.groupsel");
  if (!groups) return "no group selector";
  std::string e = test::takeMessage(groups->setAttr(CString("group-index"), CString(std::to_string(index).c_str()), true));
  if (e.empty()) e = p.editor.settle(2);
  return e;
}

// A press on the Copy button opens its list; the list's text view, once it holds the four
// groups, else null.
CTextView* openCopyList(Panel& p, CView* copy) {
  EXPECT_EQ(sendEvent(copy, "mouse-press", {{"x", "4"}, {"y", "4"}, {"button", "76"}, {"is-button-l", "1"}}), "");
  EXPECT_EQ(p.editor.settle(2), "");
  CView* popup = test::popupOf(copy, "ui:window-app-popup-list");
  auto* list = popup ? dynamic_cast<CTextView*>(popup->findObject(CString(".list"))) : nullptr;
  return list && list->getWrapper() && list->getWrapper()->paragraphCount() == 4 ? list : nullptr;
}

// How far the pixels of one paragraph's band of a painted text view stray from the band's
// background (its median luminance, the text being sparse): the number of pixels more than
// 16 levels off, and the largest difference. The wrapper lays paragraphs out in pixels.
struct Ink {
  int pixels = 0;
  int most = 0;
};
Ink inkOf(const test::CPicture& p, const CTextView* view, int32_t paragraph) {
  const CViewRect& r = view->lastTotal;
  const CTextWrapper::CParagraph& para = view->getWrapper()->paragraph(paragraph);
  std::vector<int> levels;
  for (int64_t y = int64_t(r.y + para.top); y < int64_t(r.y + para.top + para.height); ++y)
    for (int64_t x = int64_t(r.x); x < int64_t(r.x + r.width); ++x)
      if (x >= 0 && y >= 0 && x < p.width && y < p.height) {
        const std::vector<int> c = test::rgbAt(p, x, y);
        levels.push_back((c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000);
      }
  Ink out;
  if (levels.empty()) return out;
  std::vector<int> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const int background = sorted[sorted.size() / 2];
  for (int l : levels) {
    out.most = std::max(out.most, std::abs(l - background));
    if (std::abs(l - background) > 16) ++out.pixels;
  }
  return out;
}

// The Copy list's unavailable row (the current group) is still drawn, dimmed: its text
// stands out from the list's background, less than an available row's, at scales 1 and 2.
TEST(AUEditorPanel, TheCopyListDrawsTheUnavailableGroupDimmed) {
  Panel p;
  ASSERT_EQ(p.ready(), "");
  auto* copy = dynamic_cast<CView*>(p.editor.find(path(kSettings, "group-row.copy")));
  ASSERT_NE(copy, nullptr);
  CTextView* list = openCopyList(p, copy);
  ASSERT_NE(list, nullptr);
  CView* popup = test::popupOf(copy, "ui:window-app-popup-list");
  ASSERT_TRUE(list->getWrapper()->paragraph(0).disabled);
  ASSERT_FALSE(list->getWrapper()->paragraph(1).disabled);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    test::layoutWindow(popup, scale);
    test::paintCells(popup, 0, 0);
    NSView* view = test::copyCells(popup, scale);
    const test::CPicture picture = test::pictureOf(view);
    objc_release(view);
    const Ink unavailable = inkOf(picture, list, 0), available = inkOf(picture, list, 1);
    EXPECT_GT(unavailable.pixels, 4 * scale * scale);
    EXPECT_GT(available.most, unavailable.most + 16);
  }
  ASSERT_EQ(sendEvent(popup->getWindow(), "close-window"), "");
  ASSERT_EQ(p.editor.settle(2), "");
}

// "Copy" lists the groups to copy from with the current one unavailable (the group
// selector's own list marks none): a click on that row copies nothing, a click on another
// group's row copies it. The mark follows the current group.
TEST(AUEditorPanel, TheCopyListShowsTheCurrentGroupUnavailable) {
  Panel p;
  ASSERT_EQ(p.ready(), "");
  // The default routing: channels 1 to 8 in four groups named by their numbers.
  EXPECT_EQ(entries(p.editor.find(path(kSettings, "group-row.copy.groups"))),
            (std::vector<std::string>{"[N/A]1;1", "2;2", "3;3", "4;4"}));
  EXPECT_EQ(entries(p.editor.find("ui.groupsel.active-groups-list")),
            (std::vector<std::string>{"1;1", "2;2", "3;3", "4;4"}));
  ASSERT_EQ(selectGroup(p, 1), "");
  EXPECT_EQ(entries(p.editor.find(path(kSettings, "group-row.copy.groups"))),
            (std::vector<std::string>{"1;1", "[N/A]2;2", "3;3", "4;4"}));
  ASSERT_EQ(selectGroup(p, 0), "");

  constexpr AudioUnitParameterID kWind2 = 15, kWind1 = 5;
  ASSERT_EQ(AudioUnitSetParameter(p.loop.unit, kWind2, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
  ASSERT_EQ(p.editor.settle(), "");
  const float wind = p.loop.hostParam(kWind1);
  ASSERT_NE(wind, 0.25f);
  auto* copy = dynamic_cast<CView*>(p.editor.find(path(kSettings, "group-row.copy")));
  ASSERT_NE(copy, nullptr);
  struct Pick {
    int32_t row;
    const char* title;  // of the button after the pick
    float wind;         // the first group's transient gain after it
  };
  for (const Pick& pick : {Pick{0, "Copy", wind}, Pick{1, "OK", 0.25f}}) {
    SCOPED_TRACE(pick.row);
    CTextView* list = openCopyList(p, copy);
    ASSERT_NE(list, nullptr);
    const std::string y = std::to_string(list->getWrapper()->paragraph(pick.row).top + 2);
    const std::vector<std::pair<const char*, const char*>> at = {{"x", "4"}, {"y", y.c_str()}, {"button", "76"}, {"is-button-l", "1"}};
    ASSERT_EQ(sendEvent(list, "mouse-press", at), "");
    ASSERT_EQ(sendEvent(list, "mouse-release", at), "");
    ASSERT_EQ(p.editor.settle(), "");
    EXPECT_EQ(test::str(copy->getAttrString("title")), pick.title);
    EXPECT_NEAR(p.loop.hostParam(kWind1), pick.wind, 1e-6);
    if (CView* still = test::popupOf(copy, "ui:window-app-popup-list")) {
      ASSERT_EQ(sendEvent(still->getWindow(), "close-window"), "");
    }
    ASSERT_EQ(p.editor.settle(2), "");
  }
}

// The show-all-channels switch of the settings window sets the instance's switch: the
// meters then show every group's channels (their channel-to-group lists name the other
// groups too), and a knob's value change reaches every active group.
TEST(AUEditorPanel, TheShowAllChannelsSwitchShowsEveryGroup) {
  Panel p;
  ASSERT_EQ(p.ready(), "");
  auto* opener = dynamic_cast<CView*>(p.editor.find(path(kHeader, "windows.settings")));
  ASSERT_NE(opener, nullptr);
  ASSERT_EQ(click(opener), "");
  ASSERT_EQ(p.editor.settle(2), "");
  CView* settings = test::popupOf(opener, "ui:win-global-settings");
  ASSERT_NE(settings, nullptr);
  auto* box = dynamic_cast<CButton*>(settings->findObject(CString(".switches.left.show-all-channels.button")));
  ASSERT_NE(box, nullptr);
  auto* meter = dynamic_cast<CLevelMeterBase*>(p.editor.find("ui.main-window.meter-panel.meters.out"));
  CObject* perChannel = p.editor.find("ui.main-window.meter-panel.meters.io.listener.group-per-channel-values");
  ASSERT_TRUE(meter && perChannel);
  // The second group current: its channels 3 and 4 have no input routed to them.
  ASSERT_EQ(selectGroup(p, 1), "");
  const std::vector<std::string> none(8, "-1");
  const std::vector<std::string> all = {"0", "0", "-1", "-1", "-1", "-1", "-1", "-1"};
  EXPECT_FALSE(box->isActive());
  EXPECT_FALSE(meter->isAlwaysShowAllChannels());
  EXPECT_EQ(entries(perChannel), none);

  // Output gain of the first and second group; the knob lowers the current group's by 3 dB.
  constexpr AudioUnitParameterID kOut1 = 7, kOut2 = 17;
  auto* knob = p.editor.find("ui.main-window.knob-panel.row2.outgain.knob-base");
  ASSERT_NE(knob, nullptr);
  struct Step {
    bool on;
    bool firstMoves;  // the first group's output gain moves with the second's
  };
  for (const Step& step : {Step{true, true}, Step{false, false}}) {
    SCOPED_TRACE(step.on);
    ASSERT_EQ(click(box), "");
    ASSERT_EQ(p.editor.settle(), "");
    EXPECT_EQ(box->isActive(), step.on);
    EXPECT_EQ(meter->isAlwaysShowAllChannels(), step.on);
    EXPECT_EQ(entries(perChannel), step.on ? all : none);
    const float out1 = p.loop.hostParam(kOut1), out2 = p.loop.hostParam(kOut2);
    ASSERT_EQ(sendEvent(knob, "adjust-value", {{"delta", "3"}}), "");
    ASSERT_EQ(p.editor.settle(), "");
    EXPECT_LT(p.loop.hostParam(kOut2), out2);
    EXPECT_EQ(p.loop.hostParam(kOut1) < out1, step.firstMoves);
  }
  ASSERT_EQ(sendEvent(settings->getWindow(), "close-window"), "");
}

// The host's offline render shows the mark beside the oversampling, and its end
// hides it again.
TEST(AUEditorPanel, AnOfflineRenderShowsItsMark) {
  Panel p;
  ASSERT_EQ(p.ready(), "");
  CObject* mark = p.editor.find(path(kSettings, "effect-oversampling-caption.frame"));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->getAttrBool("is-hidden"));
  for (UInt32 offline : {1u, 0u}) {
    SCOPED_TRACE(offline);
    ASSERT_EQ(AudioUnitSetProperty(p.loop.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0,
                                   &offline, sizeof offline),
              noErr);
    ASSERT_EQ(p.editor.settle(), "");
    EXPECT_EQ(mark->getAttrBool("is-hidden"), offline == 0);
    if (!offline) continue;
    // Shown, its word stays inside the chip at scales 1 and 2: every glyph 4 points or more
    // inside the chip's sides, clear of the frame's drawn edge and rounded corners.
    auto* chip = dynamic_cast<CView*>(mark);
    auto* word = dynamic_cast<CCaption*>(mark->findChild(CString("caption")));
    auto* main = dynamic_cast<CView*>(p.editor.find("ui.main-window"));
    ASSERT_TRUE(chip && word && main);
    for (int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale);
      test::layoutWindow(main, scale);
      test::paintCells(main, 0, 0);
      const CViewRect& r = chip->lastTotal;
      ASSERT_GT(word->caption.items.count(), 0);
      for (const auto& item : word->caption.items) {
        if (!item.drawItem) continue;
        const double left = item.x + item.drawItem->x, right = left + item.drawItem->width;
        EXPECT_GE(left, r.x + 4 * scale);
        EXPECT_LE(right, r.x + r.width - 4 * scale);
      }
    }
  }
}

// The host holds the main window: a drag on its root (a window-drag frame) leaves the
// window where it is.
TEST(AUEditorPanel, ADragOnTheMainWindowLeavesItInPlace) {
  Panel p;
  ASSERT_EQ(p.ready(), "");
  CObject* root = p.editor.find("ui.main-window");
  auto* renderer = dynamic_cast<CWindowRenderer*>(p.editor.find("ui.main-window.window"));
  ASSERT_TRUE(root && renderer);
  EXPECT_EQ(test::str(root->getTypeTag()), "ui:window-drag");
  const std::string x = test::str(renderer->getAttrString("x")), y = test::str(renderer->getAttrString("y"));
  ASSERT_EQ(sendEvent(root, "mouse-press", {{"x", "200"}, {"y", "2"}, {"button", "76"}, {"is-button-l", "1"}}), "");
  ASSERT_EQ(sendEvent(root, "mouse-move", {{"x", "260"}, {"y", "40"}}), "");
  ASSERT_EQ(sendEvent(root, "mouse-release", {{"x", "260"}, {"y", "40"}, {"button", "76"}}), "");
  ASSERT_EQ(p.editor.settle(2), "");
  EXPECT_EQ(test::str(renderer->getAttrString("x")), x);
  EXPECT_EQ(test::str(renderer->getAttrString("y")), y);
}

// A window's renderer follows its root's block (which the window list sets while a modal
// window is open above it).
TEST(AUEditorPanel, TheRendererFollowsItsRootsBlock) {
  Panel p;
  ASSERT_EQ(p.ready(), "");
  CObject* root = p.editor.find("ui.main-window");
  CObject* renderer = p.editor.find("ui.main-window.window");
  ASSERT_TRUE(root && renderer);
  EXPECT_FALSE(renderer->getAttrBool("is-blocked"));
  for (int32_t blocked : {1, 0}) {
    ASSERT_EQ(test::takeMessage(root->setAttrInt(CString("is-blocked"), blocked, true)), "");
    ASSERT_EQ(p.editor.settle(1), "");
    EXPECT_EQ(renderer->getAttrBool("is-blocked"), blocked == 1);
  }
}

// A view command made from the run-time template acts on its own view unless it names
// another target: one that only names the event to run runs it on its button.
TEST(AUEditorPanel, ATemplateCommandActsOnItsOwnView) {
  Panel p;
  ASSERT_EQ(p.ready(), "");
  auto* copy = dynamic_cast<CView*>(p.editor.find(path(kSettings, "group-row.copy")));
  ASSERT_NE(copy, nullptr);
  CAttrMap attrs;
  attrs.findOrInsert(CString("on-event"))->value.setFromString(CString("mouse-enter"));
  attrs.findOrInsert(CString("run-event"))->value.setFromString(CString("show-ok-title"));
  CObject* command = nullptr;
  ASSERT_EQ(test::takeMessage(copy->createChild<CObject>(&command, CString("ui:view-command"), CString("acknowledge"),
                                                         true, nullptr, &attrs)),
            "");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(test::str(command->getAttrString("run-event-target")), ".");
  EXPECT_EQ(test::str(copy->getAttrString("title")), "Copy");
  ASSERT_EQ(sendEvent(copy, "mouse-enter", {{"x", "4"}, {"y", "4"}}), "");
  EXPECT_EQ(test::str(copy->getAttrString("title")), "OK");
}

}  // namespace editor_panel_test
}  // namespace zun
