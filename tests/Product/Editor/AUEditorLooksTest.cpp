// The editor's looks and its answers to the pointer, on the product's own description opened
// as a host opens it. Every switch and choice of the settings window, used by clicks, acts:
// on the main window's picture or on a behaviour named in its row. The pointer coming over a
// button (main window, settings, preset manager) or over a row of a drop-down or preset list
// lights it, and leaving puts the look back. A drop-down showing a value its list does not
// hold takes its error colour.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CAppData.h"
#include "CButton.h"
#include "CGlobalSettings.h"
#include "CPresetManager.h"
#include "CRunLoop.h"
#include "CSharedAttribute.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "CViewStateData.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "support/AUEditorLoopSupport.h"
#include "support/ViewPaintSupport.h"
#include "support/ViewTestSupport.h"

namespace zun {
namespace editor_looks_test {

using namespace test;

constexpr AudioUnitParameterID kAlgorithmId = 2;

std::string text(const CString& s) {
  return str(s);
}

// A window's root painted at scale (no paint workers).
CPicture pictureAt(CView* root, int scale) {
  layoutWindow(root, scale);
  paintCells(root, 0, 0);
  NSView* view = copyCells(root, scale);
  CPicture p = pictureOf(view);
  objc_release(view);
  return p;
}
CPicture picture(CView* root) {
  return pictureAt(root, 1);
}

// Whether a pixel differs between two pictures by more than 1 in a channel: a window painted
// again after its images were prepared anew may round a resampled pixel the other way.
bool differs(const CPicture& a, const CPicture& b, int64_t x, int64_t y) {
  const std::vector<int> p = rgbAt(a, x, y), q = rgbAt(b, x, y);
  for (int c = 0; c < 3; ++c)
    if (std::abs(p[c] - q[c]) > 1) return true;
  return false;
}

// Pixels that differ between two pictures of one window inside a rectangle (window pixels).
int64_t changedIn(const CPicture& a, const CPicture& b, const CViewRect& r) {
  if (a.width != b.width || a.height != b.height) return -1;
  int64_t n = 0;
  for (int64_t y = std::max<int64_t>(0, int64_t(r.y)); y < std::min<int64_t>(a.height, int64_t(r.y + r.height)); ++y)
    for (int64_t x = std::max<int64_t>(0, int64_t(r.x)); x < std::min<int64_t>(a.width, int64_t(r.x + r.width)); ++x)
      n += differs(a, b, x, y);
  return n;
}
int64_t changedIn(const CPicture& a, const CPicture& b, const CView* v) {
  return changedIn(a, b, v->lastTotal);
}

bool hasState(CView* v, const char* name) {
  return v->getStateData() && v->getStateData()->activeStates.find(CString(name));
}

// Every button of a window that the pointer can reach: shown and enabled, with its parents,
// and in that window (the pop-ups a view opens are its children).
void reachableButtons(CObject* o, CWindowRenderer* window, std::vector<CButton*>& out) {
  auto* v = dynamic_cast<CView*>(o);
  if (v && (v->getWindow() != window || !v->getArea() || !v->getArea()->isEffectivelyVisible || v->disabled)) return;
  if (auto* b = dynamic_cast<CButton*>(o)) out.push_back(b);
  for (CObject* c : o->getChildren()) reachableButtons(c, window, out);
}

// The product's editor on a fresh instance; the stored settings a test changes go back, and
// no log line of a broken description may appear.
class AUEditorLooks : public testing::Test {
public:
  AUEditorLooks() : editor(loop) {}
  void SetUp() override {
    ASSERT_TRUE(loop.ready && loop.status == noErr && editor.opened) << editor.console.text;
    ASSERT_EQ(editor.settle(4), "");
    main = dynamic_cast<CView*>(editor.find("ui.main-window"));
    shared = dynamic_cast<CWindowSharedData*>(editor.find("ui.window-shared-data"));
    ASSERT_TRUE(main && shared);
  }
  void TearDown() override {
    for (const auto& [path, value] : changed)
      if (auto* s = dynamic_cast<CSharedAttribute*>(editor.find(path))) CError::free(s->setValue(CString(value.c_str())));
    editor.settle(2);
    EXPECT_EQ(brokenDescriptionLine(editor.console.text), "") << editor.console.text;
    EXPECT_EQ(editor.console.text.find("@zunstr_"), std::string::npos) << editor.console.text;
  }
  void willChange(const std::string& path) {
    auto* s = dynamic_cast<CSharedAttribute*>(editor.find(path));
    ASSERT_NE(s, nullptr) << path;
    changed.emplace_back(path, text(s->getAttrString(s->attributeName())));
  }
  // A left click through the window at the centre of a view.
  std::string click(CView* v) {
    Pointer pointer{v->getWindow()};
    const auto [x, y] = centre(v);
    std::string e = pointer.move(x, y);
    if (e.empty()) e = pointer.button(x, y, 'L', true);
    if (e.empty()) e = pointer.button(x, y, 'L', false);
    if (e.empty()) e = editor.settle(2);
    return e;
  }
  // A window the header's button opens by a click.
  CView* openFromHeader(const char* button, const char* tag) {
    auto* opener = dynamic_cast<CView*>(editor.find(std::string("ui.main-window.header.windows.") + button));
    if (!opener || click(opener) != "") return nullptr;
    return popupOf(opener, tag);
  }

  EditorLoop loop;
  ProductEditor editor;
  CView* main = nullptr;
  CWindowSharedData* shared = nullptr;
  std::vector<std::pair<std::string, std::string>> changed;
};

// One switch or choice of the settings window: what a use of it does, as a text that must
// differ before and after (a picture of the main window when no behaviour is named).
struct SettingRow {
  const char* name;
  const char* control;  // below the settings window's root
  const char* setting;  // the stored setting it writes
  std::function<std::string(AUEditorLooks&)> behaviour;
};

std::string flag(AUEditorLooks& t, bool CGlobalSettings::*field) {
  auto* settings = dynamic_cast<CGlobalSettings*>(t.editor.find("ui.global-settings"));
  return settings ? std::to_string(settings->*field) : "none";
}

// The algorithm after the wheel turned once over its drop-down: it moves only while lists
// take the wheel. The algorithm is put back.
std::string wheelOnAlgorithm(AUEditorLooks& t) {
  auto* list = dynamic_cast<CView*>(t.editor.find("ui.main-window.settings.algorithm.object0.list"));
  if (!list) return "no list";
  const float before = t.loop.hostParam(kAlgorithmId);
  const std::string e = sendEvent(list, "mouse-wheel", {{"delta", "-1"}});
  t.editor.settle(4);
  const float after = t.loop.hostParam(kAlgorithmId);
  AudioUnitSetParameter(t.loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, before, 0);
  t.editor.settle(4);
  return e + std::to_string(after != before);
}

const SettingRow kSettings[] = {
    {"Show knob labels", ".switches.left.show-knob-labels.button", "show-knob-labels",
     [](AUEditorLooks& t) { return flag(t, &CGlobalSettings::isShowKnobLabels); }},
    {"Radial knob drag", ".switches.left.radial-knob-mode.button", "radial-knob-mode",
     [](AUEditorLooks& t) { return flag(t, &CGlobalSettings::isRadialKnobMode); }},
    {"Mouse wheel on lists", ".switches.left.is-mouse-wheel-on-lists.button", "is-mouse-wheel-on-lists",
     wheelOnAlgorithm},
    // The fields that open the virtual keyboard read this flag.
    {"Virtual keyboard", ".switches.left.show-virtual-keyboard.button", "show-virtual-keyboard",
     [](AUEditorLooks& t) { return flag(t, &CGlobalSettings::isShowVirtualKeyboard); }},
    {"Tablet mode", ".switches.right.tablet-mode.button", "tablet-mode",
     [](AUEditorLooks& t) { return flag(t, &CGlobalSettings::isTabletMode); }},
    {"Shadows", ".switches.right.ui-shadows.button", "ui-shadows", {}},
    {"Spotlight", ".switches.right.ui-spotlight.button", "ui-spotlight", {}},
    {"Textures", ".switches.right.ui-textures.button", "ui-textures", {}},
    {"Preset selector", ".switches.right.show-preset-selector.button", "show-preset-selector", {}},
};

// Each switch of the settings window, clicked, changes the main window's picture or its
// behaviour; clicked again, it puts them back. The frame rate and the size choices reach the
// main window's renderer and the size the next editor opens at.
TEST_F(AUEditorLooks, EverySettingActsOnTheMainWindowOrABehaviour) {
  CView* settings = openFromHeader("settings", "ui:win-global-settings");
  ASSERT_NE(settings, nullptr);
  for (const SettingRow& row : kSettings) {
    SCOPED_TRACE(row.name);
    const std::string path = std::string("ui.global-data.") + row.setting;
    willChange(path);
    auto* box = dynamic_cast<CButton*>(settings->findObject(CString(row.control)));
    ASSERT_NE(box, nullptr);
    // What the row names, or the main window's pixels that moved.
    auto observe = [&]() -> std::string { return row.behaviour ? row.behaviour(*this) : ""; };
    const std::string before = observe();
    const CPicture beforePicture = picture(main);
    auto moved = [&] {
      const CPicture now = picture(main);
      return changedIn(beforePicture, now, CViewRect{0, 0, double(now.width), double(now.height)});
    };
    const bool was = box->isActive();
    ASSERT_EQ(click(box), "");
    EXPECT_NE(box->isActive(), was);
    if (row.behaviour) {
      EXPECT_NE(observe(), before) << "the switch is inert";
    } else {
      EXPECT_GT(moved(), 0) << "the switch is inert";
    }
    ASSERT_EQ(click(box), "");
    EXPECT_EQ(box->isActive(), was);
    EXPECT_EQ(observe(), before) << "the switch does not put things back";
    if (!row.behaviour) {
      EXPECT_EQ(moved(), 0) << "the switch does not put things back";
    }
  }

  // The frame rate: the main window's renderer follows the chosen button.
  willChange("ui.global-data.frames-per-second");
  CObject* rate = settings->findObject(CString(".frame-rate.selector"));
  CObject* renderer = editor.find("ui.main-window.window");
  ASSERT_TRUE(rate && renderer);
  for (const char* fps : {"20", "72"}) {
    CButton* button = nullptr;
    for (CObject* c : rate->getChildren())
      if (auto* b = dynamic_cast<CButton*>(c); b && text(b->getAttrString("title")) == fps) button = b;
    ASSERT_NE(button, nullptr) << fps;
    ASSERT_EQ(click(button), "");
    EXPECT_EQ(renderer->getAttrInt("fps"), std::stoi(fps));
  }

  // The size: a row of its list sets what the next editor opens at.
  willChange("ui.local-data.ui-scale");
  auto* size = dynamic_cast<CView*>(settings->findObject(CString(".ui-scale.selector.button")));
  ASSERT_NE(size, nullptr);
  for (const auto& [row, stored] : {std::pair{5, "1.5000"}, std::pair{2, "1.0000"}}) {
    ASSERT_EQ(click(size), "");
    CView* popup = shared->getPopupRootView();
    ASSERT_NE(popup, nullptr);
    auto* list = dynamic_cast<CTextView*>(popup->findObject(CString(".list")));
    ASSERT_TRUE(list && list->getWrapper() && list->getWrapper()->paragraphCount() > row);
    ASSERT_EQ(sendEvent(list, "mouse-press", {{"x", "4"}, {"y", std::to_string(list->getWrapper()->paragraph(row).top + 2).c_str()},
                                              {"button", "76"}, {"is-button-l", "1"}}),
              "");
    ASSERT_EQ(sendEvent(list, "mouse-release", {{"x", "4"}, {"y", std::to_string(list->getWrapper()->paragraph(row).top + 2).c_str()},
                                                {"button", "76"}}),
              "");
    ASSERT_EQ(editor.settle(2), "");
    EXPECT_EQ(text(CAppData::readString(CAppData::local(), CString("ui-scale"), CString("?"))), stored);
  }
  EXPECT_EQ(sendEvent(settings->getWindow(), "close-window"), "");
}

// Every window renderer below o.
void renderersBelow(CObject* o, std::vector<CWindowRenderer*>& out) {
  if (auto* r = dynamic_cast<CWindowRenderer*>(o)) out.push_back(r);
  for (CObject* c : o->getChildren()) renderersBelow(c, out);
}

// A frame rate chosen in the settings window reaches the render and auto-click timers of
// every open window (main, settings, preset manager, a drop-down's list) and of a window
// opened afterwards: both (and a pop-up list's deactivation timer) tick at the renderer's
// rate, 1000 / fps ms apart.
TEST_F(AUEditorLooks, TheChosenFrameRateReachesEveryWindowsTimers) {
  CView* presets = openFromHeader("presets", "ui:win-preset-manager");
  CView* settings = openFromHeader("settings", "ui:win-global-settings");
  ASSERT_TRUE(presets && settings);
  willChange("ui.global-data.frames-per-second");
  CObject* rate = settings->findObject(CString(".frame-rate.selector"));
  ASSERT_NE(rate, nullptr);
  auto checkEveryWindow = [&](int fps, size_t windows) {
    std::vector<CWindowRenderer*> renderers;
    renderersBelow(editor.find("ui"), renderers);
    EXPECT_EQ(renderers.size(), windows);
    for (CWindowRenderer* r : renderers) {
      SCOPED_TRACE(text(r->getFullName()));
      EXPECT_EQ(r->getAttrInt("fps"), fps);
      for (const char* name : {"render-timer", "auto-click-timer"}) {
        auto* timer = dynamic_cast<CUpdateTimer*>(r->findChild(CString(name)));
        ASSERT_NE(timer, nullptr) << name;
        EXPECT_EQ(timer->getAttrInt("fps"), fps) << name;
        EXPECT_EQ(timer->interval, int32_t(std::lround(1000.0 / fps))) << name;
      }
      // A pop-up list's deactivation check runs at the renderer's rate too.
      if (auto* timer = dynamic_cast<CUpdateTimer*>(r->findChild(CString("deactivate-timer")))) {
        EXPECT_EQ(timer->interval, int32_t(std::lround(1000.0 / fps))) << "deactivate-timer";
      }
    }
  };
  for (const char* fps : {"72", "20"}) {
    SCOPED_TRACE(fps);
    CButton* button = nullptr;
    for (CObject* c : rate->getChildren())
      if (auto* b = dynamic_cast<CButton*>(c); b && text(b->getAttrString("title")) == fps) button = b;
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(click(button), "");
    checkEveryWindow(std::stoi(fps), 3);
  }
  // A drop-down's list opened now starts at the chosen rate.
  auto* algorithm = dynamic_cast<CView*>(editor.find("ui.main-window.settings.algorithm.object0.list"));
  ASSERT_NE(algorithm, nullptr);
  ASSERT_EQ(click(algorithm), "");
  CView* popup = shared->getPopupRootView();
  ASSERT_NE(popup, nullptr);
  checkEveryWindow(20, 4);
  EXPECT_EQ(sendEvent(popup, "close-window"), "");
}

// The pointer over each button the main window, the settings window and the preset manager
// show lights the button, and leaving it puts its look back.
TEST_F(AUEditorLooks, ThePointerLightsEveryButton) {
  auto buttonsLight = [&](CView* root) {
    ASSERT_NE(root, nullptr);
    SCOPED_TRACE(text(root->getFullName()));
    std::vector<CButton*> buttons;
    reachableButtons(root, root->getWindow(), buttons);
    EXPECT_GE(buttons.size(), 8u);
    Pointer pointer{root->getWindow()};
    for (CButton* button : buttons) {
      SCOPED_TRACE(text(button->getFullName()));
      // The A/B switch draws its two pictures and no hover look.
      if (text(button->getName()) == "ab") continue;
      ASSERT_EQ(pointer.move(-50, -50), "");
      const CPicture away = picture(root);
      const auto [x, y] = centre(button);
      ASSERT_EQ(pointer.move(x, y), "");
      ASSERT_EQ(editor.settle(1), "");
      const CPicture over = picture(root);
      EXPECT_GT(changedIn(away, over, button), 0) << "no look under the pointer";
      ASSERT_EQ(pointer.move(-50, -50), "");
      ASSERT_EQ(editor.settle(1), "");
      EXPECT_EQ(changedIn(away, picture(root), button), 0) << "the hover look stays";
    }
  };
  buttonsLight(main);
  for (const auto& [button, tag] : {std::pair{"settings", "ui:win-global-settings"}, std::pair{"presets", "ui:win-preset-manager"}}) {
    CView* window = openFromHeader(button, tag);
    buttonsLight(window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(sendEvent(window->getWindow(), "close-window"), "");
    ASSERT_EQ(editor.settle(2), "");
  }
}

// The pointer over each row of the drop-downs' lists and the preset manager's lists lights
// the row (the chosen row keeps its selection colour).
TEST_F(AUEditorLooks, ThePointerLightsEveryListRow) {
  // Every row in view, from the first: the band of the row under the pointer changes.
  auto rowsLight = [&](CView* root, CTextView* list) {
    ASSERT_TRUE(root && list && list->getWrapper());
    Pointer pointer{root->getWindow()};
    const CPicture none = picture(root);
    const CViewRect& area = list->getArea()->totalRect;
    const double x = centre(list).first;
    int32_t lit = 0;
    for (int32_t i = 0; i < list->getWrapper()->paragraphCount(); ++i) {
      SCOPED_TRACE(testing::Message() << "row " << i);
      const CTextWrapper::CParagraph& p = list->getWrapper()->paragraph(i);
      if (p.top + p.height > area.height - 4) break;
      ASSERT_EQ(pointer.move(x, area.y + p.top + p.height / 2), "");
      const CPicture over = picture(root);
      const int64_t changed = changedIn(none, over, CViewRect{area.x, area.y + p.top, area.width, p.height});
      // The chosen row keeps its selection colour under the pointer.
      if (i != list->getWrapper()->selectedParagraph) {
        EXPECT_GT(changed, 0);
      }
      EXPECT_EQ(list->getWrapper()->hoveredParagraph, i);
      ++lit;
    }
    EXPECT_GE(lit, 2);
  };
  // The algorithm's drop-down, opened by a press on it.
  auto* algorithm = dynamic_cast<CView*>(editor.find("ui.main-window.settings.algorithm.object0.list"));
  ASSERT_NE(algorithm, nullptr);
  Pointer pointer{main->getWindow()};
  const auto [ax, ay] = centre(algorithm);
  ASSERT_EQ(pointer.move(ax, ay), "");
  ASSERT_EQ(pointer.button(ax, ay, 'L', true), "");
  ASSERT_EQ(pointer.button(ax, ay, 'L', false), "");
  ASSERT_EQ(editor.settle(2), "");
  CView* popup = shared->getPopupRootView();
  ASSERT_NE(popup, nullptr);
  rowsLight(popup, dynamic_cast<CTextView*>(popup->findObject(CString(".list"))));
  EXPECT_EQ(sendEvent(popup, "close-window"), "");
  ASSERT_EQ(editor.settle(2), "");

  // The preset manager's banks and presets.
  CView* presets = openFromHeader("presets", "ui:win-preset-manager");
  auto* manager = dynamic_cast<CPresetManager*>(presets);
  ASSERT_NE(manager, nullptr);
  rowsLight(manager, manager->bankList());
  rowsLight(manager, manager->presetList());
}

// The style as shipped: flat panels on, the larger panel border and the meter's inner border
// off; with the three switches on, the panels take their texture at 0.75 and no shading.
TEST_F(AUEditorLooks, TheStyleReadsTheShippedFeatureColours) {
  CObject* style = editor.find("ui.style");
  ASSERT_NE(style, nullptr);
  for (const char* look : {"ui-shadows", "ui-spotlight", "ui-textures"}) {
    const std::string path = std::string("ui.global-data.") + look;
    willChange(path);
    auto* s = dynamic_cast<CSharedAttribute*>(editor.find(path));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(takeMessage(s->setValue(CString("true"))), "");
  }
  ASSERT_EQ(editor.settle(2), "");
  EXPECT_EQ(style->getAttrDouble("overlay-gradient-opacity"), 0.0);
  EXPECT_EQ(style->getAttrDouble("overlay-texture-opacity"), 0.75);
  EXPECT_EQ(style->getAttrDouble("overlay-texture-opacity-bg"), 1.0);
  EXPECT_EQ(text(style->getAttrString("panel-color")), "Panel");
  EXPECT_EQ(text(style->getAttrString("title-frame-spread")), "1");
  EXPECT_EQ(text(style->getAttrString("meter-inner-border")), "0");
  EXPECT_EQ(style->getAttrInt("is-shadow-hidden"), 0);
  EXPECT_EQ(style->getAttrInt("is-global-light-hidden"), 0);
  // The views read it: a panel's texture and spotlight, a button's shadows.
  for (const auto& [path, attr, value] :
       {std::tuple{"ui.main-window.knob-panel.overlay-texture", "draw-opacity", "0.7500"},
        std::tuple{"ui.main-window.knob-panel.overlay-gradient", "draw-opacity", "0.0000"},
        std::tuple{"ui.main-window.knob-panel.overlay-global-light", "is-hidden", "0"},
        std::tuple{"ui.main-window.header.windows.presets", "ui-style-shadow-hidden", "0"},
        std::tuple{"ui.main-window.header.windows.presets.shadow-light", "is-hidden", "0"},
        std::tuple{"ui.main-window.header.ab-copy", "ui-style-shadow-hidden", "0"}}) {
    CObject* o = editor.find(path);
    ASSERT_NE(o, nullptr) << path;
    EXPECT_EQ(str(o->getAttrString(CString(attr))), value) << path << " " << attr;
  }
}

// The share of a rectangle's pixels (window pixels, clipped to the picture) whose luminance,
// 0..255, differs by at least `levels` between two pictures of one window.
double shareChanged(const CPicture& a, const CPicture& b, const CViewRect& r, double levels) {
  auto lum = [](const CPicture& p, int64_t x, int64_t y) {
    const std::vector<int> c = rgbAt(p, x, y);
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  int64_t n = 0, changed = 0;
  for (int64_t y = std::max<int64_t>(0, std::llround(r.y)); y < std::min<int64_t>(a.height, std::llround(r.y + r.height)); ++y)
    for (int64_t x = std::max<int64_t>(0, std::llround(r.x)); x < std::min<int64_t>(a.width, std::llround(r.x + r.width)); ++x) {
      ++n;
      changed += std::abs(lum(a, x, y) - lum(b, x, y)) >= levels;
    }
  return n ? double(changed) / double(n) : 0.0;
}

// The Shadows and Textures switches show at scales 1 and 2. Shadows: under every framed
// button of the main window (its 2-point band below) and under each of its four panels,
// three quarters of the pixels darken by 8 levels of 255 or more with the switch on.
// Textures: a tenth of each panel's inner face (between its controls) moves by 4 levels or
// more. The shares are printed.
TEST_F(AUEditorLooks, ShadowsAndTexturesShowOnFramedButtonsAndPanels) {
  for (const char* look : {"ui-shadows", "ui-spotlight", "ui-textures"}) willChange(std::string("ui.global-data.") + look);
  auto set = [&](const char* look, bool on) {
    auto* s = dynamic_cast<CSharedAttribute*>(editor.find(std::string("ui.global-data.") + look));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(takeMessage(s->setValue(CString(on ? "true" : "false"))), "");
    ASSERT_EQ(editor.settle(2), "");
  };
  for (const char* look : {"ui-shadows", "ui-spotlight", "ui-textures"}) set(look, true);
  std::vector<CButton*> buttons;
  reachableButtons(main, main->getWindow(), buttons);
  std::vector<CButton*> framed;
  for (CButton* b : buttons)
    if (b->findChild(CString("shadow-light"))) framed.push_back(b);
  EXPECT_GE(framed.size(), 15u);
  std::vector<CView*> panels;
  for (const char* name : {"settings", "meter-panel", "graph-panel", "knob-panel"})
    panels.push_back(dynamic_cast<CView*>(main->findObject(CString(".") + name)));
  for (CView* panel : panels) ASSERT_NE(panel, nullptr);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const CPicture on = pictureAt(main, scale);
    ASSERT_NO_FATAL_FAILURE(set("ui-shadows", false));
    const CPicture noShadows = pictureAt(main, scale);
    ASSERT_NO_FATAL_FAILURE(set("ui-shadows", true));
    ASSERT_NO_FATAL_FAILURE(set("ui-textures", false));
    const CPicture noTextures = pictureAt(main, scale);
    ASSERT_NO_FATAL_FAILURE(set("ui-textures", true));
    const double band = 2.0 * scale;
    auto below = [&](CView* v) {
      const CViewRect& r = v->lastTotal;
      return CViewRect{r.x + band, r.y + r.height, r.width - 2 * band, band};
    };
    for (CButton* b : framed) {
      const double share = shareChanged(on, noShadows, below(b), 8.0);
      std::printf("shadow x%d %-56s %4.2f\n", scale, text(b->getFullName()).c_str(), share);
      EXPECT_GE(share, 0.75) << text(b->getFullName());
    }
    for (CView* panel : panels) {
      const CViewRect& r = panel->lastTotal;
      const double shadow = shareChanged(on, noShadows, below(panel), 8.0);
      const double inset = 8.0 * scale;
      const double texture = shareChanged(on, noTextures, CViewRect{r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset}, 4.0);
      std::printf("panel x%d %-24s shadow %4.2f texture %4.2f\n", scale, text(panel->getName()).c_str(), shadow, texture);
      EXPECT_GE(shadow, 0.75) << text(panel->getName());
      EXPECT_GE(texture, 0.1) << text(panel->getName());
    }
  }
}

// A drop-down showing a value its list does not hold (the algorithm's reserved slot, which the
// list leaves out) takes its error colour; a listed value takes it off again.
TEST_F(AUEditorLooks, ADropDownShowingAnUnlistedValueTakesItsErrorLook) {
  auto* list = dynamic_cast<CView*>(editor.find("ui.main-window.settings.algorithm.object0.list"));
  ASSERT_NE(list, nullptr);
  const CPicture listed = picture(main);
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
  ASSERT_EQ(editor.settle(4), "");
  EXPECT_TRUE(hasState(list, "error"));
  EXPECT_GT(changedIn(listed, picture(main), list), 0);
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);
  ASSERT_EQ(editor.settle(4), "");
  EXPECT_FALSE(hasState(list, "error"));
  EXPECT_EQ(changedIn(listed, picture(main), list), 0);
}

}  // namespace editor_looks_test
}  // namespace zun
