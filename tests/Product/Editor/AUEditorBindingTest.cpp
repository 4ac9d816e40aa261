// What the product's editor says about its controls, checked against the audio they reach:
// a parameter control is enabled exactly when moving it changes the rendered drum input (in
// each algorithm, and in each factory preset's); the algorithm list ends at its last named
// algorithm; the oversampling drop-down sets the host parameter and, with linear-phase
// filters, the latency the host reads; hints reach the status line, and a tour of the main
// window and its pop-up windows logs nothing; the readouts give the unit their parameter's
// converter names. The editor is the product's "UserInterface.xml" opened through the view
// factory on the real component.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CButton.h"
#include "CControlArray.h"
#include "CKnob.h"
#include "CLevelMeter.h"
#include "CParamBridge.h"
#include "CReadOut.h"
#include "CRunLoop.h"
#include "CSelector.h"
#include "CStatusLineController.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "support/AUEditorLoopSupport.h"
#include "support/ViewTestSupport.h"

namespace zun {
namespace editor_binding_test {

using test::EditorLoop;
using test::Pointer;
using test::ProductEditor;
using test::centre;
using test::sendEvent;

constexpr AudioUnitParameterID kOversamplingId = 1;
constexpr AudioUnitParameterID kAlgorithmId = 2;
constexpr AudioUnitParameterID kAutoId = 8;
const std::string kMain = "ui.main-window.";
const char* const kAlgorithms[] = {"Legacy", "Precise", "Precise U", "Precise B"};

std::string at(const char* rest) {
  return kMain + rest;
}

// The editor on a fresh instance fed with the drum input; no log line of a broken
// description may appear, whatever the test did.
struct Bench {
  // Offline, the graph of a new algorithm is built in the next render call rather than on
  // the builder thread whenever that gets to it.
  Bench() : editor(loop) {
    test::useInput(loop, test::drums);
    UInt32 offline = 1;
    EXPECT_EQ(AudioUnitSetProperty(loop.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                                   sizeof offline),
              noErr);
  }
  ~Bench() {
    EXPECT_EQ(test::brokenDescriptionLine(editor.console.text), "") << editor.console.text;
    EXPECT_EQ(editor.console.text.find("@zunstr_"), std::string::npos) << editor.console.text;
  }
  bool ready() const { return loop.ready && loop.status == noErr && editor.opened; }
  CObject* find(const std::string& path) const { return editor.find(path); }

  // The output of the drum input from a cleared state, once the settings have arrived: the
  // algorithm is built afresh (another one for a block, then the one set) and reset. The
  // input's noise floor runs on from the instance's start across resets, so the first blocks
  // still differ slightly from render to render (see maxDifference).
  std::vector<float> render(int blocks = 192) {
    EXPECT_EQ(editor.settle(4), "");
    const float algorithm = loop.hostParam(kAlgorithmId);
    for (float v : {algorithm < 0.5f ? 0.75f : 0.0f, algorithm}) {
      EXPECT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, v, 0), noErr);
      EXPECT_EQ(loop.cycle(editor.connector), "");
    }
    EXPECT_EQ(AudioUnitReset(loop.unit, kAudioUnitScope_Global, 0), noErr);
    loop.sampleTime = 0;
    std::vector<float> out;
    loop.captured = &out;
    for (int i = 0; i < blocks; ++i) EXPECT_EQ(loop.cycle(editor.connector), "");
    loop.captured = nullptr;
    CRunLoop::current()->runPending();
    return out;
  }

  EditorLoop loop;
  ProductEditor editor;
};

// One parameter control of the main window: the view that shows whether it is enabled and
// the UI parameter its gestures write through.
struct Control {
  const char* name;
  const char* view;
  const char* param;  // child of the view
};
const Control kControls[] = {
    {"Detect delay", "knob-panel.row1.detectdelay.knob-base", "ui-param"},
    {"Threshold", "knob-panel.row1.detectthresh.knob-base", "ui-param"},
    {"Attack", "knob-panel.row1.translen.knob-base", "ui-param"},
    {"Decay", "knob-panel.row1.transdecay.knob-base", "ui-param"},
    {"Transient gain", "knob-panel.row2.surgewind.knob-base", "ui-param"},
    {"Contour", "knob-panel.row2.contour.knob-base", "ui-param"},
    {"Sustain gain", "knob-panel.row2.susgain.knob-base", "ui-param"},
    {"Output gain", "knob-panel.row2.outgain.knob-base", "ui-param"},
    {"Mode", "settings.mode", "ui-param-values"},
    {"Auto", "settings.auto-row.auto", "ui-param-activity"},
};

// Writes a normalised value through a UI parameter as one gesture.
void write(CUIParam* p, double x) {
  CUIParam::CValueSet v;
  v.v[0] = x;
  p->beginChange(false, CUIParam::kNoMerge, nullptr, false);
  p->setNormalizedValue(0, -1, v);
  p->endChange(false);
}

// The largest difference over the second half of two renders. The start of a render varies
// by up to 3e-3: at an onset from silence the "Precise" followers' relative steps magnify the
// input's noise floor (2^-42), which differs from render to render. The rest repeats within
// the product's noise floor (below 1e-8).
double maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double worst = 0;
  for (size_t i = std::min(a.size(), b.size()) / 2; i < std::min(a.size(), b.size()); ++i)
    worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
  return worst;
}

// Every control of the table, moved through the editor to both ends of its range: its view
// is enabled exactly when the two renders differ.
void checkEveryControl(Bench& b, const std::string& where) {
  for (const Control& c : kControls) {
    SCOPED_TRACE(where + ", " + c.name);
    auto* view = dynamic_cast<CView*>(b.find(at(c.view)));
    auto* param = dynamic_cast<CUIParam*>(b.find(at(c.view) + "." + c.param));
    ASSERT_TRUE(view && param);
    const double before = param->getNormalizedValue(0, -1).v[0];
    write(param, 0.0);
    const std::vector<float> low = b.render();
    write(param, 1.0);
    const std::vector<float> high = b.render();
    write(param, before);
    ASSERT_EQ(b.editor.settle(4), "");
    ASSERT_FALSE(low.empty());
    const double difference = maxDifference(low, high);
    EXPECT_EQ(!view->isDisabled(), difference > 1e-6) << "max |difference| " << difference;
  }
}

// The algorithm picked in the editor's drop-down.
void pickAlgorithm(Bench& b, int index) {
  CObject* list = b.find(at("settings.algorithm.object0.list"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(sendEvent(list, "popup-result", {{"index", std::to_string(index).c_str()}}), "");
  ASSERT_EQ(b.editor.settle(4), "");
  ASSERT_NEAR(b.loop.hostParam(kAlgorithmId), index / 4.0, 1e-6);
  ASSERT_EQ(test::str(list->getAttrString("title")), kAlgorithms[index]);
}

TEST(AUEditorBinding, ControlsAreEnabledExactlyWhereTheyChangeTheOutput) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  for (int algorithm = 0; algorithm < 4; ++algorithm) {
    pickAlgorithm(b, algorithm);
    checkEveryControl(b, kAlgorithms[algorithm]);
  }
  // With auto on, "Legacy" takes its detector delay and contour from the gains.
  pickAlgorithm(b, 0);
  write(dynamic_cast<CUIParam*>(b.find(at("settings.auto-row.auto.ui-param-activity"))), 1.0);
  ASSERT_EQ(b.editor.settle(4), "");
  ASSERT_NEAR(b.loop.hostParam(kAutoId), 1.0, 1e-6);
  checkEveryControl(b, "Legacy with auto");
}

TEST(AUEditorBinding, ControlsAreEnabledExactlyWhereTheyChangeTheOutputInEveryFactoryPreset) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  CFArrayRef presets = nullptr;
  UInt32 size = sizeof presets;
  ASSERT_EQ(AudioUnitGetProperty(b.loop.unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                                 &presets, &size),
            noErr);
  const CFIndex count = CFArrayGetCount(presets);
  ASSERT_GT(count, 1);
  for (CFIndex i = 0; i < count; ++i) {
    AUPreset preset = *static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i));
    ASSERT_EQ(AudioUnitSetProperty(b.loop.unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                   &preset, sizeof preset),
              noErr);
    ASSERT_EQ(b.editor.settle(6), "");
    const int algorithm = int(std::lround(b.loop.hostParam(kAlgorithmId) * 4));
    ASSERT_LT(algorithm, 4);
    checkEveryControl(b, std::string("preset ") + std::to_string(i) + " (" + kAlgorithms[algorithm] + ")");
  }
  CFRelease(presets);
}

// The drop-down lists the four algorithms and nothing after them; the wheel, stepping past
// the last one, stays on it.
TEST(AUEditorBinding, TheAlgorithmListEndsAtItsLastAlgorithm) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  auto* values = dynamic_cast<CValueList*>(b.find("ui.mainalgo-values"));
  ASSERT_NE(values, nullptr);
  std::vector<std::string> titles;
  for (int32_t i = 0; i < values->titles().count(); ++i) titles.push_back(test::str(values->titles().at(i)));
  EXPECT_EQ(titles, (std::vector<std::string>{"Legacy", "Precise", "Precise U", "Precise B"}));

  CObject* wheelOnLists = b.find("ui.global-data.is-mouse-wheel-on-lists");
  ASSERT_NE(wheelOnLists, nullptr);
  ASSERT_EQ(test::takeMessage(wheelOnLists->setAttr(CString("is-mouse-wheel-on-lists"), CString("true"), true)), "");
  CObject* list = b.find(at("settings.algorithm.object0.list"));
  ASSERT_NE(list, nullptr);
  for (const char* delta : {"-1", "1"}) {
    SCOPED_TRACE(delta);
    for (int step = 0; step < 8; ++step) {
      ASSERT_EQ(sendEvent(list, "mouse-wheel", {{"x", "4"}, {"y", "4"}, {"delta", delta}}), "");
      ASSERT_EQ(b.editor.settle(2), "");
      EXPECT_LE(b.loop.hostParam(kAlgorithmId), 3.0f / 4.0f + 1e-6f);
      EXPECT_NE(test::str(list->getAttrString("title")), "Reserve");
    }
  }
  ASSERT_EQ(test::takeMessage(wheelOnLists->setAttr(CString("is-mouse-wheel-on-lists"), CString("false"), true)), "");
}

// The oversampling picked in the drop-down (0 Auto, 1 1X .. 4 8X) reaches the host parameter.
void pickOversampling(Bench& b, CObject* list, int index) {
  ASSERT_EQ(sendEvent(list, "popup-result", {{"index", std::to_string(index).c_str()}}), "");
  ASSERT_EQ(b.editor.settle(4), "");
  EXPECT_NEAR(b.loop.hostParam(kOversamplingId), index / 4.0, 1e-6);
}

// The oversampling drop-down of the main window sets the host parameter, and the instance
// renders the drum input differently at each setting (at 1X as it did before).
TEST(AUEditorBinding, TheOversamplingDropDownSetsTheHostParameter) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  CObject* list = b.find(at("settings.oversampling.object0.list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(test::str(list->getAttrString("title")), "1X");
  const std::vector<float> direct = b.render();
  struct Pick {
    int index;
    const char* title;
  };
  std::vector<float> previous = direct;
  for (const Pick& p : {Pick{3, "4X"}, Pick{4, "8X"}, Pick{1, "1X"}}) {
    SCOPED_TRACE(p.title);
    pickOversampling(b, list, p.index);
    EXPECT_EQ(test::str(list->getAttrString("title")), p.title);
    const std::vector<float> now = b.render();
    EXPECT_GT(maxDifference(now, previous), 1e-6);
    if (p.index == 1) {
      EXPECT_LT(maxDifference(now, direct), 1e-8);
    }
    previous = now;
  }
}

// The latency the host reads, in samples.
double latencySamples(Bench& b) {
  Float64 seconds = -1;
  UInt32 size = sizeof seconds;
  EXPECT_EQ(AudioUnitGetProperty(b.loop.unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size),
            noErr);
  return seconds * test::kRate;
}

// The phase picked in the editor: its button writes the local store, which the audio side
// shares (handed over here, where the component keeps a store of its own).
void pickPhase(Bench& b, int button) {
  auto* phase = dynamic_cast<CSelector*>(b.find(at("settings.selector-shared-attr")));
  ASSERT_NE(phase, nullptr);
  const std::vector<std::pair<const char*, const char*>> where = {
      {"x", "4"}, {"y", "4"}, {"button", "76"}, {"is-button-l", "1"}};
  ASSERT_EQ(sendEvent(phase->button(button), "mouse-press", where), "");
  ASSERT_EQ(sendEvent(phase->button(button), "mouse-release", where), "");
  ASSERT_EQ(phase->activeIndex(), button);
  ASSERT_TRUE(test::shareLocalItem("lp-oversampling-enable"));
  ASSERT_EQ(b.editor.settle(4), "");
}

// The latency the host reads after the next render follows the editor's oversampling: the
// minimum-phase filters' whole-sample delay (6, 8 and 9 samples at 2X, 4X and 8X), the
// linear-phase filters' delay, growing with the factor, with those.
TEST(AUEditorBinding, TheReportedLatencyFollowsTheOversamplingDropDown) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  CObject* list = b.find(at("settings.oversampling.object0.list"));
  ASSERT_NE(list, nullptr);
  for (int button : {1, 0}) {
    SCOPED_TRACE(button ? "Lin-Phase" : "Min-Phase");
    pickPhase(b, button);
    std::vector<double> seen;
    for (int index : {1, 2, 3, 4}) {
      pickOversampling(b, list, index);
      b.render(8);
      seen.push_back(latencySamples(b));
    }
    if (button == 0) {
      EXPECT_EQ(seen, (std::vector<double>{0.0, 6.0, 8.0, 9.0}));
    } else {
      // 1X has no filters; each doubling adds a stage, whose delay counts at the base rate.
      EXPECT_EQ(seen[0], 0.0);
      EXPECT_GT(seen[1], 0.0);
      EXPECT_GT(seen[2], seen[1]);
      EXPECT_GT(seen[3], seen[2]);
      // Whole samples: the host compensates by whole samples.
      for (double s : seen) EXPECT_NEAR(s, std::round(s), 1e-6);
    }
  }
}

// The views of a tree that the pointer can reach and that say what they are.
void hinted(CObject* o, std::vector<CView*>& out) {
  auto* v = dynamic_cast<CView*>(o);
  if (v && (v->getAttrBool("is-hidden") || !v->getArea() || !v->getArea()->isEffectivelyVisible)) return;
  if (v && !v->getAttrString("hint").isEmpty()) out.push_back(v);
  for (CObject* c : o->getChildren()) hinted(c, out);
}

// None of the lines a control logs when its description names something missing.
void expectNoLineOfAMissingPart(const Bench& b) {
  for (const char* line : {"Unable to find window status object.", "Target object not found",
                           "NULL pointer usage detected!", "WRONG COLOR INDEX", "Color not found", "does not exist"})
    EXPECT_EQ(b.editor.console.text.find(line), std::string::npos) << line << " in\n" << b.editor.console.text;
}

// Closes whatever pop-up is open; false when one stays open.
bool closePopups(Bench& b, CWindowSharedData* sd) {
  for (int i = 0; i < 4 && sd->getPopupRootView(); ++i) {
    EXPECT_EQ(sendEvent(sd->getPopupRootView(), "close-window"), "");
    b.editor.settle(2);
  }
  return !sd->getPopupRootView();
}

// Hovering each control of a window that has a hint shows the hint in the window's status
// line (the control's own, or that of a hinted child under the pointer), and the line's label
// shows the same text. A window with hinted controls names its status line.
void expectHintsShown(CWindowSharedData* sd, CView* root) {
  std::vector<CView*> views;
  hinted(root, views);
  if (views.empty()) return;
  auto* window = dynamic_cast<CWindowRenderer*>(root->getWindow());
  ASSERT_NE(window, nullptr);
  const std::string statusPath = test::str(root->getAttrString("window-status-path"));
  ASSERT_FALSE(statusPath.empty()) << "hinted controls and no status line";
  CObject* status = root->findObject(CString(("." + statusPath).c_str()));
  CObject* label = status ? status->findObject(CString(".frame.label")) : nullptr;
  ASSERT_TRUE(status && label);
  Pointer pointer{window};
  for (CView* v : views) {
    SCOPED_TRACE(test::str(v->getFullName()));
    const auto [x, y] = centre(v);
    // The pointer comes to rest on the control: on its way it may meet the status line,
    // which then jumps off.
    ASSERT_EQ(pointer.move(x, y), "");
    ASSERT_EQ(pointer.move(x, y), "");
    const std::string hint = test::str(v->getAttrString("hint"));
    const std::string shown = test::str(status->getAttrString("title"));
    if (shown != hint) {
      CView* under = sd->findViewAt(window, 1, false);
      ASSERT_NE(under, nullptr);
      bool inside = false;
      for (CViewBasePlacement* p = under; p; p = p->parentView) inside = inside || p == v;
      EXPECT_TRUE(inside && !shown.empty()) << "shown: " << shown;
    }
    EXPECT_EQ(test::str(label->getAttrString("title")), shown);
  }
}

// Hovering each control with a hint shows the hint in the status line; every control then
// takes a press, a drag, the wheel, a double click and a right press, and every pop-up a
// press opens is closed again; nothing logs an error or a line of a broken description.
// The windows the header's buttons open show their hints in their own status lines.
TEST(AUEditorBinding, ATourOfTheMainWindowShowsEveryHintAndLogsNothing) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  auto* sd = dynamic_cast<CWindowSharedData*>(b.find("ui.window-shared-data"));
  auto* window = dynamic_cast<CWindowRenderer*>(b.find(at("window")));
  auto* main = dynamic_cast<CView*>(b.find(kMain.substr(0, kMain.size() - 1)));
  ASSERT_TRUE(sd && window && main);
  Pointer pointer{window};
  ASSERT_EQ(pointer.move(1, 1), "");
  std::vector<CView*> views;
  hinted(main, views);
  ASSERT_GE(views.size(), 20u);
  expectHintsShown(sd, main);
  for (CView* v : views) {
    const std::string name = test::str(v->getFullName());
    SCOPED_TRACE(name);
    const auto [x, y] = centre(v);
    EXPECT_EQ(pointer.move(x, y), "");
    EXPECT_EQ(pointer.send("mouse-wheel", x, y, {{"delta", 1.0}}), "");
    EXPECT_EQ(pointer.send("mouse-wheel", x, y, {{"delta", -1.0}}), "");
    EXPECT_EQ(pointer.button(x, y, 'R', true), "");
    EXPECT_EQ(pointer.button(x, y, 'R', false), "");
    EXPECT_TRUE(closePopups(b, sd));
    EXPECT_EQ(pointer.button(x, y, 'L', true), "");
    EXPECT_EQ(pointer.move(x, y + 6), "");
    EXPECT_EQ(pointer.button(x, y + 6, 'L', false), "");
    EXPECT_TRUE(closePopups(b, sd));
    EXPECT_EQ(pointer.button(x, y, 'L', true), "");
    EXPECT_EQ(pointer.button(x, y, 'L', false), "");
    EXPECT_EQ(pointer.button(x, y, 'L', true, true), "");
    EXPECT_EQ(pointer.button(x, y, 'L', false), "");
    EXPECT_TRUE(closePopups(b, sd));
    EXPECT_EQ(b.editor.settle(2), "");
  }
  // The windows the header's buttons open: the pointer crosses every view of each.
  for (const char* opener : {"header.windows.settings", "header.windows.presets"}) {
    SCOPED_TRACE(opener);
    auto* button = dynamic_cast<CView*>(b.find(at(opener)));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(closePopups(b, sd));
    const char* tag = std::string(opener).find("settings") != std::string::npos ? "ui:win-global-settings"
                                                                                 : "ui:win-preset-manager";
    auto opened = [&]() -> CView* {
      CStringMap::CNode* entry = button->getTopRootView()->popupWindows.find(CString(tag));
      CObject* w = entry ? button->findObject(entry->value) : nullptr;
      return w ? dynamic_cast<CView*>(w->getParent()) : nullptr;
    };
    // The tour above may have left it open; a click toggles it.
    const auto [x, y] = centre(button);
    for (int i = 0; i < 2 && !opened(); ++i) {
      ASSERT_EQ(pointer.button(x, y, 'L', true), "");
      ASSERT_EQ(pointer.button(x, y, 'L', false), "");
      ASSERT_EQ(b.editor.settle(4), "");
    }
    CView* root = opened();
    ASSERT_NE(root, nullptr);
    auto* popup = dynamic_cast<CWindowRenderer*>(root->findChild(CString("window")));
    ASSERT_NE(popup, nullptr);
    expectHintsShown(sd, root);
    Pointer inside{popup};
    std::vector<CView*> all;
    std::function<void(CObject*)> collect = [&](CObject* o) {
      if (auto* v = dynamic_cast<CView*>(o); v && v->getArea() && v->getArea()->isEffectivelyVisible) all.push_back(v);
      for (CObject* c : o->getChildren()) collect(c);
    };
    collect(root);
    for (CView* v : all) {
      const auto [vx, vy] = centre(v);
      EXPECT_EQ(inside.move(vx, vy), "") << test::str(v->getFullName());
    }
    EXPECT_EQ(sendEvent(popup, "close-window"), "");
    ASSERT_EQ(b.editor.settle(4), "");
  }
  expectNoLineOfAMissingPart(b);
}

// The root of the window its template made for the opener, or null.
CView* openedBy(CView* opener, const char* tag) {
  CObject* w = opener->localPopupWindow.isEmpty() ? nullptr : opener->findObject(opener->localPopupWindow);
  if (!w)
    if (CStringMap::CNode* entry = opener->getTopRootView()->popupWindows.find(CString(tag)))
      w = opener->findObject(entry->value);
  return w ? dynamic_cast<CView*>(w->getParent()) : nullptr;
}

// The window its opener made from the template, opened now when it is not open.
CView* openPopUp(Bench& b, CView* opener, const char* tag) {
  if (CView* root = openedBy(opener, tag)) return root;
  EXPECT_EQ(sendEvent(opener, "popup-toggle",
                      {{"popup-tag", tag}, {"is-popup-toggle-always-create", "1"},
                       {"popup-text-source", "ui.palette.color-list"}}),
            "");
  EXPECT_EQ(b.editor.settle(4), "");
  return openedBy(opener, tag);
}

// Closes the windows a control opened over the one on test (lists, questions).
void closeWindowsOver(Bench& b, CWindowSharedData* sd, CView* keep) {
  while (CView* over = sd->getPopupRootView()) {
    if (over == keep) break;
    EXPECT_EQ(sendEvent(over, "close-window"), "");
    EXPECT_EQ(b.editor.settle(2), "");
    if (sd->getPopupRootView() == over) break;
  }
}

// A pop-up window its opener makes from the template: every view in it hovered, pressed,
// dragged, wheeled, double-clicked and right-pressed (a window its own button closed is
// opened again for the next view), then the window closed.
void tourPopUp(Bench& b, CWindowSharedData* sd, CView* opener, const char* tag) {
  SCOPED_TRACE(tag);
  auto open = [&] { return openPopUp(b, opener, tag); };
  CView* root = open();
  ASSERT_NE(root, nullptr);
  const std::string rootName = test::str(root->getFullName());
  // The views by their paths below the root: a window opened again has new ones.
  std::vector<std::string> paths;
  std::function<void(CObject*)> collect = [&](CObject* o) {
    if (auto* v = dynamic_cast<CView*>(o); v && v != root && v->getArea() && v->getArea()->isEffectivelyVisible)
      paths.push_back(test::str(v->getFullName()).substr(rootName.size()));
    for (CObject* c : o->getChildren()) collect(c);
  };
  collect(root);
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    for (int gesture = 0; gesture < 4; ++gesture) {
      root = open();
      ASSERT_NE(root, nullptr);
      auto* v = dynamic_cast<CView*>(root->findObject(CString(path.c_str())));
      auto* window = dynamic_cast<CWindowRenderer*>(root->getWindow());
      if (!v || !window || !v->getArea() || !v->getArea()->isEffectivelyVisible) break;
      Pointer pointer{window};
      const auto [x, y] = centre(v);
      EXPECT_EQ(pointer.move(x, y), "");
      switch (gesture) {
        case 0:
          EXPECT_EQ(pointer.send("mouse-wheel", x, y, {{"delta", 1.0}}), "");
          EXPECT_EQ(pointer.send("mouse-wheel", x, y, {{"delta", -1.0}}), "");
          EXPECT_EQ(pointer.button(x, y, 'R', true), "");
          EXPECT_EQ(pointer.button(x, y, 'R', false), "");
          break;
        case 1:
          EXPECT_EQ(pointer.button(x, y, 'L', true), "");
          EXPECT_EQ(pointer.move(x, y + 6), "");
          EXPECT_EQ(pointer.button(x, y + 6, 'L', false), "");
          break;
        case 2:
          EXPECT_EQ(pointer.button(x, y, 'L', true), "");
          EXPECT_EQ(pointer.button(x, y, 'L', false), "");
          break;
        default:
          EXPECT_EQ(pointer.button(x, y, 'L', true, true), "");
          EXPECT_EQ(pointer.button(x, y, 'L', false), "");
          break;
      }
      EXPECT_EQ(b.editor.settle(2), "");
      // Lists and questions a control opened over the window go again.
      closeWindowsOver(b, sd, openedBy(opener, tag));
    }
  }
  if (CView* still = openedBy(opener, tag)) {
    EXPECT_EQ(sendEvent(still->getWindow(), "close-window"), "");
    EXPECT_EQ(b.editor.settle(4), "");
  }
  EXPECT_EQ(openedBy(opener, tag), nullptr) << "still open";
}

// The pop-up windows of the main window: the colour editor, the message, confirmation and
// error windows opened by the header's opener, and the two virtual keyboards by a text view
// (the message's), whose keys type into it; nothing logs an error or a line of a broken
// description.
TEST(AUEditorBinding, ATourOfEveryPopUpWindowLogsNothing) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  auto* sd = dynamic_cast<CWindowSharedData*>(b.find("ui.window-shared-data"));
  auto* opener = dynamic_cast<CView*>(b.find(at("header.windows.presets")));
  ASSERT_TRUE(sd && opener);
  for (const char* tag : {"ui:uicolor-editor", "ui:win-message", "ui:win-confirmation", "ui:win-error-message"})
    tourPopUp(b, sd, opener, tag);
  ASSERT_EQ(sendEvent(opener, "popup-toggle", {{"popup-tag", "ui:win-message"}, {"is-popup-toggle-always-create", "1"}}),
            "");
  ASSERT_EQ(b.editor.settle(4), "");
  CView* message = openedBy(opener, "ui:win-message");
  ASSERT_NE(message, nullptr);
  auto* text = dynamic_cast<CView*>(message->findObject(CString(".frame.message")));
  ASSERT_NE(text, nullptr);
  for (const char* tag : {"ui:virtual-keyboard", "ui:virtual-keyboard-digital"}) tourPopUp(b, sd, text, tag);
  ASSERT_EQ(sendEvent(message->getWindow(), "close-window"), "");
  ASSERT_EQ(b.editor.settle(4), "");
  expectNoLineOfAMissingPart(b);
}

// The views of a window the pointer may press: shown with an area, taking the pointer
// (neither click-through nor decorative), and more than a container or a label.
bool isControl(CView* v) {
  static const char* const kNotControls[] = {"ui:view",         "ui:frame-base", "ui:caption",
                                             "ui:color-fill",   "ui:gradient-base", "ui:shadow",
                                             "ui:ruler-area",   "ui:status-line-controller"};
  const CViewArea* area = v->getArea();
  if (!area || !area->isEffectivelyVisible || v->effectiveOpacity == 0.0) return false;
  if (area->clipRect.width < 1 || area->clipRect.height < 1) return false;
  if (v->decorative || v->getAttrBool("is-click-through")) return false;
  const std::string type = test::str(v->getTypeTag());
  return std::find(std::begin(kNotControls), std::end(kNotControls), type) == std::end(kNotControls);
}

// Every view's place in a window, by name; the status line, which jumps away from the
// pointer, and what it holds left out.
std::map<std::string, std::vector<double>> placesOf(CView* root) {
  std::map<std::string, std::vector<double>> out;
  std::function<void(CObject*)> walk = [&](CObject* o) {
    if (dynamic_cast<CStatusLineController*>(o)) return;
    if (auto* v = dynamic_cast<CView*>(o); v && v->getArea()) {
      const CViewRect& r = v->getArea()->totalRect;
      out[test::str(v->getFullName())] = {r.x, r.y, r.width, r.height, v->getArea()->isEffectivelyVisible ? 1.0 : 0.0};
    }
    for (CObject* c : o->getChildren()) walk(c);
  };
  walk(root);
  return out;
}

// The names of the views of both whose places differ (views made or removed meanwhile, such
// as a knob's value labels, are not moves).
std::string moved(const std::map<std::string, std::vector<double>>& a, const std::map<std::string, std::vector<double>>& b) {
  std::string out;
  for (const auto& [name, place] : a) {
    auto it = b.find(name);
    if (it != b.end() && it->second != place) out += name + " ";
  }
  return out;
}

// A window's controls, one after another: the pointer moves to the middle of the control's
// visible part, time passes, and the left button goes down there. No view moves between the
// pointer's arrival and the press, and the press reaches the control or one of its children.
// The button then goes up away from every view, so nothing a click would do happens (a
// window a control still closed or opened is opened or closed again).
void pressEveryControl(Bench& b, CWindowSharedData* sd, const std::function<CView*()>& open) {
  CView* root = open();
  ASSERT_NE(root, nullptr);
  const std::string rootName = test::str(root->getFullName());
  std::vector<std::string> paths;
  std::function<void(CObject*)> collect = [&](CObject* o) {
    if (auto* v = dynamic_cast<CView*>(o); v && v != root && isControl(v))
      paths.push_back(test::str(v->getFullName()).substr(rootName.size()));
    for (CObject* c : o->getChildren()) collect(c);
  };
  collect(root);
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(rootName + path);
    root = open();
    ASSERT_NE(root, nullptr);
    auto* v = dynamic_cast<CView*>(root->findObject(CString(path.c_str())));
    auto* window = dynamic_cast<CWindowRenderer*>(root->getWindow());
    if (!v || !window || !isControl(v)) continue;
    const CViewArea* area = v->getArea();
    const double p = area->scaleRecord ? area->scaleRecord->pixelRatio : 1.0;
    const CViewRect& r = area->clipRect;
    const double x = (r.x + r.width / 2) / p, y = (r.y + r.height / 2) / p;
    Pointer pointer{window};
    ASSERT_EQ(test::takeMessage(root->ensureLayout()), "");
    const auto before = placesOf(root);
    ASSERT_EQ(pointer.move(x, y), "");
    // Time passes and the window lays out what changed, as its next frame does.
    ASSERT_EQ(b.editor.settle(2), "");
    ASSERT_EQ(test::takeMessage(root->ensureLayout()), "");
    EXPECT_EQ(moved(before, placesOf(root)), "");
    ASSERT_EQ(pointer.button(x, y, 'L', true), "");
    CView* hit = sd->resolveView(sd->pressedViewPath);
    EXPECT_TRUE(hit && hit->isSelfOrDescendantOf(v->getFullName()))
        << "the press reached " << (hit ? test::str(hit->getFullName()) : std::string("nothing"));
    ASSERT_EQ(pointer.button(-40, -40, 'L', false), "");
    ASSERT_EQ(b.editor.settle(2), "");
    closeWindowsOver(b, sd, open());
  }
}

// Every control of the main window and of its pop-up windows takes a press at its middle:
// the status lines lie over the other views and jump away from the pointer without moving
// any of them.
TEST(AUEditorBinding, EveryControlOfEveryWindowTakesAPressAtItsMiddle) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  auto* sd = dynamic_cast<CWindowSharedData*>(b.find("ui.window-shared-data"));
  auto* main = dynamic_cast<CView*>(b.find(kMain.substr(0, kMain.size() - 1)));
  auto* presets = dynamic_cast<CView*>(b.find(at("header.windows.presets")));
  auto* settings = dynamic_cast<CView*>(b.find(at("header.windows.settings")));
  ASSERT_TRUE(sd && main && presets && settings);
  {
    SCOPED_TRACE("main window");
    pressEveryControl(b, sd, [&] { return main; });
  }
  {
    // The pointer comes to the status line at the bottom: it jumps to the top, and nothing
    // else moves. One move then takes the pointer straight to the top edge, over the
    // "Presets" button that the line now covers: the line jumps back, the button takes the
    // press and its hint shows.
    SCOPED_TRACE("the status line's jumps");
    auto* window = dynamic_cast<CWindowRenderer*>(b.find(at("window")));
    auto* line = dynamic_cast<CView*>(b.find(at("window-status.frame")));
    auto* status = b.find(at("window-status"));
    ASSERT_TRUE(window && line && status);
    Pointer pointer{window};
    ASSERT_EQ(test::str(line->getAttrString("placement")), "bottom");
    ASSERT_EQ(test::takeMessage(main->ensureLayout()), "");
    const auto before = placesOf(main);
    const auto [lx, ly] = centre(line);
    ASSERT_EQ(pointer.move(lx, ly), "");
    ASSERT_EQ(test::takeMessage(main->ensureLayout()), "");
    EXPECT_EQ(test::str(line->getAttrString("placement")), "top");
    EXPECT_EQ(moved(before, placesOf(main)), "");
    const double px = centre(presets).first;
    const double top = line->getArea()->totalRect.y / line->getArea()->scaleRecord->pixelRatio;
    ASSERT_EQ(pointer.move(px, top + 4), "");
    ASSERT_EQ(test::takeMessage(main->ensureLayout()), "");
    EXPECT_EQ(test::str(line->getAttrString("placement")), "bottom");
    ASSERT_EQ(pointer.move(px, top + 4), "");
    EXPECT_EQ(test::str(status->getAttrString("title")), "Opens the preset manager.");
    ASSERT_EQ(pointer.button(px, top + 4, 'L', true), "");
    CView* hit = sd->resolveView(sd->pressedViewPath);
    EXPECT_TRUE(hit && hit->isSelfOrDescendantOf(presets->getFullName()));
    ASSERT_EQ(pointer.button(-40, -40, 'L', false), "");
  }
  const struct {
    CView* opener;
    const char* tag;
  } windows[] = {{settings, "ui:win-global-settings"}, {presets, "ui:win-preset-manager"},
                 {presets, "ui:uicolor-editor"},       {presets, "ui:win-message"},
                 {presets, "ui:win-error-message"}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.tag);
    pressEveryControl(b, sd, [&] { return openPopUp(b, w.opener, w.tag); });
    if (CView* still = openedBy(w.opener, w.tag)) {
      EXPECT_EQ(sendEvent(still->getWindow(), "close-window"), "");
      EXPECT_EQ(b.editor.settle(4), "");
    }
  }
  expectNoLineOfAMissingPart(b);
}

// The in/out meter offers the detector threshold only in the algorithms that use it: in
// "Legacy" its threshold table, from which it draws its marks and takes the knob a drag goes
// to, is empty, a drag on it changes nothing and its hint offers no drag; in the Precise ones
// the table holds the threshold of each channel and a drag moves the threshold.
TEST(AUEditorBinding, TheInOutMeterOffersTheThresholdOnlyWhereItWorks) {
  // The first channel group's detector threshold, as the host numbers it.
  constexpr AudioUnitParameterID kThresholdId = 10;
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  auto* sd = dynamic_cast<CWindowSharedData*>(b.find("ui.window-shared-data"));
  auto* meter = dynamic_cast<CLevelMeter*>(b.find(at("meter-panel.meters.io")));
  ASSERT_TRUE(sd && meter && meter->getArea());
  const struct {
    int algorithm;
    bool offered;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kAlgorithms[c.algorithm]);
    pickAlgorithm(b, c.algorithm);
    ASSERT_EQ(b.editor.settle(4), "");
    // Both channels of the meter belong to the first group.
    EXPECT_EQ(meter->thresholds().count(), c.offered ? 2 : 0);
    EXPECT_EQ(meter->getTargetKnob() != nullptr, c.offered);
    const std::string hint = test::str(meter->getAttrString("hint"));
    EXPECT_EQ(hint.find("Drag to move the detector threshold") != std::string::npos, c.offered) << hint;
    // A drag of 8 points upwards from the middle of the meter (short enough that the three
    // Precise algorithms' drags in turn stay below the threshold's top).
    const float before = b.loop.hostParam(kThresholdId);
    const auto [x, y] = centre(meter);
    const CViewRect& r = meter->getArea()->totalRect;
    const double ex = r.width / 2, ey = r.height / 2;
    ASSERT_EQ(test::pointerEvent(sd, meter, "mouse-press", x, y, ex, ey), "");
    for (int step = 1; step <= 8; ++step)
      ASSERT_EQ(test::pointerEvent(sd, meter, "mouse-move", x, y - step, ex, ey - step), "");
    ASSERT_EQ(test::pointerEvent(sd, meter, "mouse-release", x, y - 8, ex, ey - 8), "");
    ASSERT_EQ(b.editor.settle(4), "");
    EXPECT_EQ(b.loop.hostParam(kThresholdId) != before, c.offered)
        << "threshold " << before << " -> " << b.loop.hostParam(kThresholdId);
  }
  expectNoLineOfAMissingPart(b);
}

// Readouts end with the unit their converter names; a value without a unit has none, and a
// typed value with its unit is taken.
TEST(AUEditorBinding, ReadoutsShowTheirParametersUnit) {
  Bench b;
  ASSERT_TRUE(b.ready()) << b.editor.console.text;
  ASSERT_EQ(b.editor.settle(6), "");
  struct Case {
    const char* readout;
    const char* text;
  };
  const Case cases[] = {
      {"knob-panel.row1.detectdelay.readout", "125 ms"},
      {"knob-panel.row1.detectthresh.readout", "11.0"},
      {"knob-panel.row2.surgewind.readout", "6.0 dB"},
      {"knob-panel.row2.susgain.readout", "0.0 dB"},
      {"meter-panel.times.rmstime.readout", "2.00 ms"},
      {"meter-panel.times.releasetime.readout", "750 ms"},
      {"meter-panel.times.peaktime.readout", "1000 ms"},
  };
  for (const Case& c : cases) {
    auto* readout = dynamic_cast<CReadOut*>(b.find(at(c.readout)));
    ASSERT_NE(readout, nullptr) << c.readout;
    EXPECT_EQ(test::str(readout->valueText()), c.text) << c.readout;
  }
  auto* gain = dynamic_cast<CReadOut*>(b.find(at("knob-panel.row2.surgewind.readout")));
  gain->valueParam()->beginChange(false, CUIParam::kNoMerge, nullptr, false);
  gain->valueParam()->setValueText(0, CString("9.5 dB"), 0);
  gain->valueParam()->endChange(false);
  ASSERT_EQ(b.editor.settle(4), "");
  EXPECT_EQ(test::str(gain->valueText()), "9.5 dB");
}

}  // namespace editor_binding_test
}  // namespace zun
