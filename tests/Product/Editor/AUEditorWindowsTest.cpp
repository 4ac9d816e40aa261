// The pop-up windows of the product's editor, opened as a host opens the editor: the view
// factory builds "UserInterface.xml" against a real instance, the windows come from its
// run-time templates through the window opener and go through the window closer. Each opens
// and closes with no error and no log line of a broken description; the settings window,
// driven by presses and releases on its controls, changes the stored settings that a second
// editor of the same instance follows; the preset manager opened from the header lists the
// banks and the factory presets, and activating one moves the host parameters.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CAppData.h"
#include "CApplication.h"
#include "CAudioWrapperAUView.h"
#include "CButton.h"
#include "CClipboard.h"
#include "CPicture.h"
#include "ClockNsec.h"
#include "CColorPicker.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CGlobalSettings.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CKnob.h"
#include "CSharedAttribute.h"
#include "CPresetManager.h"
#include "CParamBridge.h"
#include "CReadOut.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CAudioInterfaceClient.h"
#include "CQuickPresetSelector.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CScrollerBar.h"
#include "CSelector.h"
#include "CSimpleSlider.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CURLOpener.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "EditorInput.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "CWindowSharedData.h"
#include "ScratchFolder.h"
#include "support/AUEditorLoopSupport.h"
#include "support/AUTransportSupport.h"
#include "support/EditorLoop.h"
#include "support/ViewTestSupport.h"
#include "support/ViewPaintSupport.h"
#include "support/WindowTestSupport.h"
#include "../../support/PaletteCacheBytes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun {
// The helpers keep a namespace of their own: in a unity build they meet the other tests here.
namespace auwindows {

using namespace test;

const char* const kForbidden[] = {"Target object not found", "NULL pointer usage detected!", "Range not found",
                                  "Color not found", "WRONG COLOR INDEX", "does not exist"};
constexpr const char* kHeaderButtons = "ui.main-window.header.windows.";
// The transient gain of the first channel group.
constexpr AudioUnitParameterID kWindHostId = 5;
// The detector threshold, which the in/out meter drags.
constexpr AudioUnitParameterID kDetectThresholdHostId = 10;

std::string text(const CString& s) {
  return test::str(s);
}

// The log lines of a broken description, and of error records (their message ids), in what
// the console took.
std::string brokenLines(const std::string& log) {
  std::string found;
  for (const char* line : kForbidden)
    if (log.find(line) != std::string::npos) found += std::string(line) + "; ";
  if (log.find("@zunstr_") != std::string::npos) found += "an error record; ";
  return found.empty() ? found : found + "in\n" + log;
}

// The product's editor on the loop's instance, as the view factory makes it.
struct ProductEditor {
  explicit ProductEditor(EditorLoop& loop) {
    view = CAudioWrapperAUView_k4tzrw0e::alloc();
    opened = view->initZunAU(loop.unit) == YES;
    root = view->UIRoot;
  }
  ~ProductEditor() {
    objc_release(view);
    CRunLoop::current()->runPending();
  }
  template <typename T = CObject>
  T* at(const std::string& path) {
    return root ? dynamic_cast<T*>(root->findObject(CString(path.c_str()))) : nullptr;
  }
  // One turn of the editor's side: its connector's poll, then what was posted.
  void turn() {
    if (auto* connector = at<CAudioInterfaceClientConnectorAU>("ui.client-connector"))
      CError::free(connector->onTimer());
    CRunLoop::current()->runPending();
  }

  CAudioWrapperAUView_k4tzrw0e* view = nullptr;
  CObject* root = nullptr;
  bool opened = false;
};

// The process's application object for the editors of one test.
struct ApplicationScope {
  ApplicationScope() {
    CEmbeddedResources::index(g_zunEmbeddedResources);
    CFRunLoopGetMain();
    previous = CApplication::instance();
    CApplication::setInstance(poolNew<CApplication>());
  }
  ~ApplicationScope() {
    CRunLoop::current()->runPending();
    poolDelete(CApplication::instance());
    CApplication::setInstance(previous);
  }
  CApplication* previous = nullptr;
};

std::string run(CObject* o, const char* event, std::vector<std::pair<const char*, std::string>> data = {}) {
  if (!o) return "no object";
  CAttrMap map;
  for (const auto& [k, v] : data) map.findOrInsert(CString(k))->value.setFromString(CString(v.c_str()));
  CError* e = o->runEvent(CString(event), map);
  std::string out = e ? text(*e->lines()[0]) : std::string();
  CError::free(e);
  return out;
}

// A left click as the window hands it to a view: press, then release, at (x, y).
std::string click(CObject* view, double x = 2, double y = 2) {
  const std::vector<std::pair<const char*, std::string>> at = {
      {"x", std::to_string(x)}, {"y", std::to_string(y)}, {"button", "76"}, {"is-button-l", "1"}};
  std::string e = run(view, "mouse-press", at);
  if (e.empty()) e = run(view, "mouse-release", at);
  return e;
}

std::vector<std::string> rows(CTextView* list) {
  std::vector<std::string> out;
  if (!list || list->isNoItems || !list->getWrapper()) return out;
  for (int32_t i = 0; i < list->getWrapper()->paragraphCount(); ++i)
    out.push_back(text(list->getWrapper()->paragraph(i).text));
  return out;
}

class Pointer;

// An open instance, the process's application object and the product's editors on the
// instance, with the console's lines.
class AUEditorWindows : public testing::Test {
protected:
  // The colour editor opened as a hand opens it: the header's settings button, then the
  // settings' colour editor button; null when a window did not open. settings gets the
  // settings window.
  CView* openColourEditorByClicks(ProductEditor& editor, Pointer& pointer, CView*& settings);
  // The settings window, opened by a click of the pointer on its header button; null when
  // it does not open.
  CView* openSettingsByClick(ProductEditor& editor, Pointer& pointer);
  void SetUp() override {
    ASSERT_NE(registered(), nullptr);
    ASSERT_TRUE(loop.ready);
    ASSERT_EQ(loop.status, noErr);
  }
  // The stores outlive the test: what it changed goes back, for the tests after it.
  void TearDown() override {
    if (editors.empty()) return;
    for (const auto& [path, value] : changed)
      if (auto* shared = editors.front()->at<CSharedAttribute>(path)) CError::free(shared->setValue(CString(value.c_str())));
    turns();
  }
  // Keeps the stored setting's value (the default when none is stored) to put it back.
  void willChange(const std::string& path) {
    auto* shared = editors.empty() ? nullptr : editors.front()->at<CSharedAttribute>(path);
    ASSERT_NE(shared, nullptr) << path;
    changed.emplace_back(path, text(shared->getAttrString(shared->attributeName())));
  }
  // The window a header button of the editor opens with a click, or null.
  CView* openFromHeader(ProductEditor& editor, const char* button, const char* tag) {
    auto* opener = editor.at<CView>(std::string(kHeaderButtons) + button);
    if (!opener || !click(opener).empty()) return nullptr;
    turns();
    return popupOf(opener, tag);
  }
  // An editor with the shipped looks, for pictures: the palette's colours as shipped (the
  // editors of other tests in this process may have left their own palettes' colours in
  // the shared palette cache), no version check made yet (the settings window shows no
  // date) and the stored settings back at their defaults, whatever ran before.
  ProductEditor& openAsShipped() {
    CAppData* local = CAppData::local();
    EXPECT_NE(local, nullptr);
    if (local) {
      EXPECT_TRUE(local->moveAside(CString(CDynamicPalette::kCacheItem)));
      EXPECT_TRUE(CAppData::writeString(local, CString("last-check-date"), CString(), nullptr));
      CByteBuffer shipped;
      local->read(CString(CDynamicPalette::kCacheItem), shipped, kAppDataRaw, true);
      EXPECT_GT(shipped.size(), 0u);
    }
    ProductEditor& editor = openEditor();
    for (const char* holder : {"ui.global-data", "ui.group-data", "ui.local-data"}) {
      CObject* settings = editor.at(holder);
      EXPECT_NE(settings, nullptr) << holder;
      if (settings)
        for (CObject* child : settings->getChildren())
          if (auto* shared = dynamic_cast<CSharedAttribute*>(child))
            CError::free(shared->setValue(shared->getAttrString("def-value")));
    }
    turns();
    return editor;
  }
  // One more editor on the instance, as a host's second view gets it from the factory.
  ProductEditor& openEditor() {
    editors.push_back(std::make_unique<ProductEditor>(loop));
    EXPECT_TRUE(editors.back()->opened) << console.text;
    return *editors.back();
  }
  // Render blocks between the editors' polls, so the audio side answers and every editor
  // hears of every change.
  void turns() {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(loop.cycle(), "");
      for (auto& e : editors) e->turn();
    }
  }
  // The system paints every window, the clock moves on, and the windows' frames follow
  // (their interval timers tick).
  void frames(double seconds) {
    paintAndTick(nullptr, seconds);
    for (auto& e : editors)
      if (auto* shared = e->at<CWindowSharedData>("ui.window-shared-data")) test::tickTimerGroups(shared, 2);
    turns();
  }

  EditorLoop loop;
  ApplicationScope app;
  test::CapturedLog console;
  std::vector<std::unique_ptr<ProductEditor>> editors;
  std::vector<std::pair<std::string, std::string>> changed;
};

// Every window template of the description: made from its template under the header's
// "Presets" button through "popup-toggle" and the window opener, with the root type, title
// and parts the template gives; then closed through its window and the window closer.
TEST_F(AUEditorWindows, EveryWindowOpensAndClosesWithoutErrors) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_NE(opener, nullptr);

  struct Row {
    const char* tag;
    const char* type;        // of the window's root
    const char* attribute;   // of the root, with its value
    const char* value;
    const char* part;        // a part the window must have
  };
  const Row windows[] = {
      {"ui:window-app-popup-list", "ui:window-drag", "is-popup-window", "true", "list"},
      {"ui:win-preset-manager", "ui:preset-manager", "title", "Preset Manager", "c.banks.frame.list"},
      {"ui:win-preset-manager-routing", "ui:preset-manager", "param-registry", "plugin.param-registry-routing",
       "c.presets.frame.list"},
      {"ui:presets", "ui:preset-manager", "title", "UI Color Presets", "c.presets.buttons.activate"},
      {"ui:win-confirmation", "ui:window-drag", "title-close", "Cancel", "buttons.confirm"},
      {"ui:win-message", "ui:window-drag", "title", "Message", "buttons.ok"},
      {"ui:win-error-message", "ui:win-error-message", "title", "Error occurred", "frame.message"},
      {"ui:virtual-keyboard", "ui:window-drag", "is-helper-window", "true", "main.alpha.row4.space"},
      {"ui:virtual-keyboard-digital", "ui:window-drag", "is-local-popup", "true", "main.digits.row4.k0"},
      {"ui:uicolor-editor", "ui:window-drag", "title", "UI Color Editor", "picker.color-selector.list"},
      {"ui:win-global-settings", "ui:window-drag", "title", "Settings", "frame-rate.selector"},
  };
  for (const Row& w : windows) {
    SCOPED_TRACE(w.tag);
    console.clear();
    ASSERT_TRUE(editor.root->hasRunTimeTemplate(CString(w.tag)));
    ASSERT_EQ(run(opener, "popup-toggle",
                  {{"popup-tag", w.tag}, {"is-popup-toggle-always-create", "1"}, {"popup-text-source", "ui.palette.color-list"}}),
              "");
    turns();
    CView* root = popupOf(opener, w.tag);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(text(root->getTypeTag()), w.type);
    if (std::string(w.value) == "true")
      {
      CAttrMap::CNode* flag = root->attributes().find(CString(w.attribute));
      EXPECT_TRUE(flag && flag->value.getBool()) << w.attribute;
    }
    else
      EXPECT_EQ(text(root->getAttrString(w.attribute)), w.value);
    EXPECT_NE(root->findObject(CString(".") + CString(w.part)), nullptr) << w.part;
    auto* window = dynamic_cast<CWindowRenderer*>(root->getWindow());
    ASSERT_NE(window, nullptr);
    const std::string path = text(root->getFullName());
    if (std::string(w.tag) == "ui:virtual-keyboard") {
      // The keys type into the keyboard's field and name its CAPS key, lit at the start.
      EXPECT_EQ(text(root->getAttrString("virtual-keyboard-full-name")), path);
      CObject* key = root->findObject(CString(".main.alpha.row1.Q.key.caps"));
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(text(key->getAttrString("value")), path + ".main.alpha.row4.caps");
      EXPECT_NE(root->findObject(CString(text(key->getAttrString("value")).c_str())), nullptr);
      CObject* press = root->findObject(CString(".main.alpha.row1.Q.press"));
      ASSERT_NE(press, nullptr);
      EXPECT_EQ(text(press->getAttrString("run-event")), "virtual-keyboard-press");
      auto* caps = dynamic_cast<CButton*>(root->findObject(CString(".main.alpha.row4.caps")));
      ASSERT_NE(caps, nullptr);
      EXPECT_TRUE(caps->isActive());
    }
    EXPECT_EQ(run(window, "close-window"), "");
    turns();
    EXPECT_EQ(editor.root->findObject(CString(path.c_str())), nullptr) << "still open";
    EXPECT_EQ(brokenLines(console.text), "");
  }
  // The list shows the colours it was given, at most sixteen at a time.
  ASSERT_EQ(run(opener, "popup-toggle",
                {{"popup-tag", "ui:window-app-popup-list"}, {"is-popup-toggle-always-create", "1"},
                 {"popup-text-source", "ui.palette.color-list"}}),
            "");
  turns();
  CView* list = popupOf(opener, "ui:window-app-popup-list");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(rows(list->findObject(CString(".list")) ? dynamic_cast<CTextView*>(list->findObject(CString(".list")))
                                                      : nullptr)
                   .empty());
  EXPECT_EQ(run(list->getWindow(), "close-window"), "");
  turns();
}


// The browser's command lines, as the URL opener would have run them.
std::vector<std::vector<std::string>>& browserCalls() {
  static std::vector<std::vector<std::string>> calls;
  return calls;
}

// What a shared setting holds: its store's item and the attribute each editor shows.
struct Setting {
  std::string stored;
  std::string first;
  std::string second;
  bool operator==(const Setting&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Setting& s) {
  return out << "stored " << s.stored << ", first " << s.first << ", second " << s.second;
}
Setting settingOf(ProductEditor& first, ProductEditor& second, const std::string& path, CAppData* store) {
  auto* a = first.at<CSharedAttribute>(path);
  auto* b = second.at<CSharedAttribute>(path);
  if (!a || !b) return {"missing", "", ""};
  EXPECT_EQ(a->store(), store) << path;
  return {text(CAppData::readString(a->store(), a->dataName(), CString("?"))), text(a->getAttrString(a->attributeName())),
          text(b->getAttrString(b->attributeName()))};
}

// The settings window opened from the header's "Settings" button, driven by clicks: a frame
// rate button, a row of the size list and the knob-label switch. Each choice reaches its
// store (frame rate and switch the global one, the size the product's local one) and both
// editors' shared attributes; the settings of both editors follow the switch.
TEST_F(AUEditorWindows, TheSettingsWindowChangesTheStoresAndASecondEditorFollows) {
  ProductEditor& first = openEditor();
  ProductEditor& second = openEditor();
  ASSERT_TRUE(first.opened && second.opened);
  for (const char* path : {"ui.global-data.frames-per-second", "ui.local-data.ui-scale", "ui.global-data.show-knob-labels"})
    willChange(path);
  CView* settings = openFromHeader(first, "settings", "ui:win-global-settings");
  ASSERT_NE(settings, nullptr);

  // The precision knobs are knob views by the name linked knobs look for: a right press
  // (which looks its linked knobs up) finds what it names.
  for (const char* precision : {".drag-precision", ".mouse-wheel-precision", ".shift-key-precision"}) {
    SCOPED_TRACE(precision);
    auto* knob = dynamic_cast<CKnob*>(settings->findObject(CString((std::string(precision) + ".knob-base").c_str())));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(run(knob, "mouse-press-r", {{"x", "24"}, {"y", "24"}, {"button", "82"}, {"is-button-r", "1"}}), "");
    EXPECT_EQ(run(knob, "mouse-release-r", {{"x", "24"}, {"y", "24"}, {"button", "82"}}), "");
  }
  EXPECT_EQ(brokenLines(console.text), "");

  // The version check: the button names the product, the page is the vendor's with the
  // version, the date shows in its own words.
  CObject* check = settings->findObject(CString(".update-check.check"));
  CObject* date = settings->findObject(CString(".update-check.last-check-date"));
  CObject* page = settings->findObject(CString(".update-check.last-check-date.url-opener"));
  ASSERT_TRUE(check && date && page);
  EXPECT_EQ(text(check->getAttrString("title")), "Check for Tembrik Surgewinder update");
  EXPECT_EQ(text(date->getTypeTag()), "ui:last-check-date");
  EXPECT_EQ(text(page->getAttrString("url")), "https://vendor.invalid/productversioncheck/surgewinder/?version=1.15&eref=Surgewinder");
  void (*spawn)(const std::vector<std::string>&) = CURLOpener::s_spawn;
  CURLOpener::s_spawn = [](const std::vector<std::string>& argv) { browserCalls().push_back(argv); };
  browserCalls().clear();
  ASSERT_EQ(click(check), "");
  turns();
  CURLOpener::s_spawn = spawn;
  ASSERT_EQ(browserCalls().size(), 1u);
  EXPECT_EQ(browserCalls()[0].back(), "https://vendor.invalid/productversioncheck/surgewinder/?version=1.15&eref=Surgewinder");
  const std::string shown = text(date->getAttrString("title"));
  EXPECT_EQ(shown.rfind("(last checked on ", 0), 0u) << shown;
  EXPECT_EQ(shown.back(), ')') << shown;

  // The frame rate: the six choices, the stored one active; another one chosen.
  auto* rate = dynamic_cast<CSelector*>(settings->findObject(CString(".frame-rate.selector")));
  ASSERT_NE(rate, nullptr);
  ASSERT_EQ(rate->buttonCount(), 6);
  std::vector<std::string> titles;
  for (int32_t i = 0; i < 6; ++i) titles.push_back(text(rate->button(i)->getAttrString("title")));
  EXPECT_EQ(titles, (std::vector<std::string>{"20", "30", "40", "50", "60", "72"}));
  const std::string fps = "ui.global-data.frames-per-second";
  const Setting rateBefore = settingOf(first, second, fps, CAppData::global());
  EXPECT_EQ(text(rate->button(rate->activeIndex())->getAttrString("title")), rateBefore.first);
  const int32_t pick = rateBefore.first == "72" ? 1 : 5;
  ASSERT_EQ(click(rate->button(pick)), "");
  turns();
  EXPECT_EQ(settingOf(first, second, fps, CAppData::global()), (Setting{titles[pick], titles[pick], titles[pick]}));
  EXPECT_EQ(rate->activeIndex(), pick);

  // The size: the list opened by the size button, its "125%" row clicked.
  auto* sizeButton = dynamic_cast<CView*>(settings->findObject(CString(".ui-scale.selector.button")));
  ASSERT_NE(sizeButton, nullptr);
  const std::string scale = "ui.local-data.ui-scale";
  const Setting scaleBefore = settingOf(first, second, scale, CAppData::local());
  const std::string target = scaleBefore.first == "1.2500" ? "1.5000" : "1.2500";
  const int32_t row = target == "1.2500" ? 4 : 5;
  ASSERT_EQ(run(sizeButton, "mouse-press", {{"x", "2"}, {"y", "2"}, {"button", "76"}, {"is-button-l", "1"}}), "");
  turns();
  CView* popup = popupOf(sizeButton, "ui:window-app-popup-list");
  ASSERT_NE(popup, nullptr);
  auto* list = dynamic_cast<CTextView*>(popup->findObject(CString(".list")));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(rows(list), (std::vector<std::string>{"80%", "90%", "100%", "110%", "125%", "150%", "175%"}));
  ASSERT_EQ(run(sizeButton, "mouse-release", {{"x", "2"}, {"y", "2"}, {"button", "76"}, {"is-button-l", "1"}}), "");
  const double y = list->getWrapper()->paragraph(row).top + 2;
  ASSERT_EQ(click(list, 4, y), "");
  turns();
  EXPECT_EQ(settingOf(first, second, scale, CAppData::local()), (Setting{target, target, target}));

  // The knob labels: the switch turns them off (or on), in both editors' settings too.
  auto* labels = dynamic_cast<CView*>(settings->findObject(CString(".switches.left.show-knob-labels.button")));
  ASSERT_NE(labels, nullptr);
  const std::string show = "ui.global-data.show-knob-labels";
  const Setting labelsBefore = settingOf(first, second, show, CAppData::global());
  const bool wasOn = labelsBefore.first == "true";
  ASSERT_EQ(click(labels), "");
  turns();
  const std::string now = wasOn ? "false" : "true";
  EXPECT_EQ(settingOf(first, second, show, CAppData::global()), (Setting{now, now, now}));
  auto* firstSettings = first.at<CGlobalSettings>("ui.global-settings");
  auto* secondSettings = second.at<CGlobalSettings>("ui.global-settings");
  ASSERT_TRUE(firstSettings && secondSettings);
  EXPECT_EQ(firstSettings->isShowKnobLabels, !wasOn);
  EXPECT_EQ(secondSettings->isShowKnobLabels, !wasOn);
  EXPECT_EQ(labels->attributes().find(CString("is-active"))->value.getBool(), !wasOn);

  EXPECT_EQ(run(settings->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// Settings stored before (each under its own item name, as every version stores them) are
// what an editor opened afterwards shows and uses: its frame rate drives the main window,
// its drag precision the knobs' drag, and the settings window shows both.
TEST_F(AUEditorWindows, StoredSettingsReachANewEditor) {
  ProductEditor& first = openEditor();
  ASSERT_TRUE(first.opened);
  const char* const paths[] = {"ui.global-data.frames-per-second", "ui.global-data.drag-precision"};
  for (const char* path : paths) willChange(path);
  struct Stored {
    const char* item;
    const char* fps;
    const char* precision;
  };
  for (const Stored& stored : {Stored{"a", "60", "0.45"}, Stored{"b", "20", "1"}}) {
    SCOPED_TRACE(stored.item);
    ASSERT_TRUE(CAppData::writeString(CAppData::global(), CString("frames-per-second"), CString(stored.fps), nullptr));
    ASSERT_TRUE(CAppData::writeString(CAppData::global(), CString("drag-precision"), CString(stored.precision), nullptr));
    ProductEditor& next = openEditor();
    ASSERT_TRUE(next.opened);
    turns();
    for (const auto& [path, value] : {std::pair{paths[0], stored.fps}, std::pair{paths[1], stored.precision}}) {
      auto* shared = next.at<CSharedAttribute>(path);
      ASSERT_NE(shared, nullptr) << path;
      EXPECT_EQ(text(shared->attributeName()), std::string(path).substr(std::string(path).rfind('.') + 1));
      EXPECT_EQ(text(shared->getAttrString(shared->attributeName())), value) << path;
    }
    auto* renderer = next.at<CWindowRenderer>("ui.main-window.window");
    auto* settings = next.at<CGlobalSettings>("ui.global-settings");
    ASSERT_TRUE(renderer && settings);
    EXPECT_EQ(renderer->getAttrInt("fps"), std::stoi(stored.fps));
    EXPECT_EQ(settings->framesPerSecond, std::stoi(stored.fps));
    // The drag factor the precision gives: 0.05 at 0, times 0.02 per unit of precision.
    EXPECT_NEAR(settings->dragFactor, 0.05 * std::pow(0.02, std::stod(stored.precision)), 1e-9);
    // The settings window shows them: the rate's button lit, the precision knob's readout.
    CView* window = openFromHeader(next, "settings", "ui:win-global-settings");
    ASSERT_NE(window, nullptr);
    auto* rate = dynamic_cast<CSelector*>(window->findObject(CString(".frame-rate.selector")));
    ASSERT_TRUE(rate && rate->activeIndex() >= 0);
    EXPECT_EQ(text(rate->button(rate->activeIndex())->getAttrString("title")), stored.fps);
    EXPECT_EQ(run(window->getWindow(), "close-window"), "");
    turns();
  }
  EXPECT_EQ(brokenLines(console.text), "");
}

// Clicks row i of a list, as the user picks it.
std::string pickRow(CTextView* list, int32_t i) {
  if (!list || !list->getWrapper() || i >= list->getWrapper()->paragraphCount()) return "no row";
  return click(list, 4, list->getWrapper()->paragraph(i).top + 2);
}

// The preset manager opened from the header's "Presets" button: the registry rows and the
// fourteen factory presets; activating one moves the host parameters its values name, and
// activating "Default" brings them back.
TEST_F(AUEditorWindows, ThePresetManagerListsTheFactoryPresetsAndActivatesThem) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_NE(opener, nullptr);
  ASSERT_EQ(click(opener), "");
  turns();
  auto* manager = dynamic_cast<CPresetManager*>(popupOf(opener, "ui:win-preset-manager"));
  ASSERT_NE(manager, nullptr);
  CTextView* banks = manager->bankList();
  CTextView* presets = manager->presetList();
  ASSERT_TRUE(banks && presets);
  EXPECT_EQ(rows(banks), (std::vector<std::string>{"Session Bank", "Factory ROM"}));

  ASSERT_EQ(pickRow(banks, 1), "");
  turns();
  const std::vector<std::string> factory = {
      "Default",         "Drum Punch",     "Two-Band Punch",  "Accent Punch",   "Softer Attack",
      "Pick Tamer",      "Longer Sustain", "Tighter Sustain", "Room Reducer",   "Bass Definition",
      "Soft Vocal Entry", "Piano Presence", "Mix Bus Punch",   "Legacy Drums"};
  EXPECT_EQ(rows(presets), factory);

  // "Drum Punch": transient gain 3.5 dB (below the default 6 dB) and output gain -2 dB, away
  // from the defaults.
  const float gain = loop.hostParam(kGainHostId);
  const float wind = loop.hostParam(kWindHostId);
  auto* activate = dynamic_cast<CView*>(manager->findObject(CString(".c.presets.buttons.activate")));
  ASSERT_NE(activate, nullptr);
  ASSERT_EQ(pickRow(presets, 1), "");
  turns();
  ASSERT_EQ(click(activate), "");
  turns();
  EXPECT_LT(loop.hostParam(kGainHostId), gain - 1e-3f);
  EXPECT_LT(loop.hostParam(kWindHostId), wind - 1e-3f);

  ASSERT_EQ(pickRow(presets, 0), "");
  turns();
  ASSERT_EQ(click(activate), "");
  turns();
  EXPECT_NEAR(loop.hostParam(kGainHostId), gain, 1e-6);
  EXPECT_NEAR(loop.hostParam(kWindHostId), wind, 1e-6);

  // User banks added with "Add" (a left and a right click) and deleted through the
  // confirmation window.
  auto* add = dynamic_cast<CView*>(manager->findObject(CString(".c.banks.buttons.add")));
  auto* remove = dynamic_cast<CView*>(manager->findObject(CString(".c.banks.buttons.delete")));
  ASSERT_TRUE(add && remove);
  ASSERT_EQ(click(add), "");
  turns();
  EXPECT_EQ(rows(banks), (std::vector<std::string>{"Session Bank", "Factory ROM", "Bank"}));
  const std::vector<std::pair<const char*, std::string>> right = {{"x", "2"}, {"y", "2"}, {"button", "77"}};
  ASSERT_EQ(run(add, "mouse-press-r", right), "");
  ASSERT_EQ(run(add, "mouse-release-r", right), "");
  turns();
  EXPECT_EQ(rows(banks), (std::vector<std::string>{"Session Bank", "Factory ROM", "Bank", "Bank"}));
  for (size_t left = 2; left > 0; --left) {
    SCOPED_TRACE(testing::Message() << left << " user banks");
    ASSERT_EQ(pickRow(banks, 2), "");
    turns();
    ASSERT_EQ(click(remove), "");
    turns();
    CView* question = popupOf(remove, "ui:win-confirmation");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(text(question->getAttrString("title")), "Delete bank?");
    EXPECT_EQ(text(question->getAttrString("title-message")), "Are you sure you want to delete selected bank?");
    auto* confirm = dynamic_cast<CView*>(question->findObject(CString(".buttons.confirm")));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(text(confirm->getAttrString("title")), "Delete");
    const std::string questionPath = text(question->getFullName());
    ASSERT_EQ(click(confirm), "");
    turns();
    EXPECT_EQ(editor.root->findObject(CString(questionPath.c_str())), nullptr);
    EXPECT_EQ(rows(banks).size(), left + 1);
  }
  EXPECT_EQ(rows(banks), (std::vector<std::string>{"Session Bank", "Factory ROM"}));

  // A bank file that is none: the chosen file's load fails and shows its message window.
  const CScratchFolder folder("zunwindows");
  const std::string file = "zunwindows.cbf";
  {
    std::ofstream out(folder.file(file), std::ios::binary);
    out << "not a bank";
  }
  const std::string result = run(manager, "perform-bank-load", {{"filename", file}, {"path", folder.slashed()}});
  ASSERT_EQ(result, "");
  turns();
  CView* message = popupOf(manager, "ui:win-message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(text(message->getAttrString("title")), "Bank file load");
  // The window's own message, then the file and why on a line of their own, wrapped to the
  // window's width so the reason is in view.
  EXPECT_TRUE(message->getAttrBool("is-text-wrapped"));
  EXPECT_EQ(text(message->getAttrString("title-message")),
            "Unsupported file or file read error.\nThe bank file '" + folder.file(file) +
                "' cannot be loaded: it is not a bank file (it begins with \"not\").");
  EXPECT_EQ(run(message->getWindow(), "close-window"), "");
  turns();

  EXPECT_EQ(run(manager->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// Whether a message window's text reads whole at the scale: every line of its text view
// within the view's width, and (unless scrolled) all lines within its height. "" when it
// does, else what runs out.
std::string messageReadsWhole(CView* message, int scale, bool scrolled) {
  test::layoutWindow(message, scale);
  auto* view = dynamic_cast<CTextView*>(message->findObject(CString(".frame.message")));
  if (!view || !view->getWrapper()) return "no text view";
  CTextWrapper* w = view->getWrapper();
  std::string out;
  for (int32_t i = 0; i < w->paragraphCount(); ++i)
    for (const CTextWrapper::CLine* line : w->paragraph(i).lines)
      if (line->x + line->width > w->width + 1.0)
        out += "a line of paragraph " + std::to_string(i) + " runs to " + std::to_string(line->x + line->width) +
               " past " + std::to_string(w->width) + "; ";
  double width = 0.0, height = 0.0;
  w->getTextSize(width, height);
  const double shown = view->lastClip.height;
  if (!scrolled && height > shown + 1.0)
    out += "the text is " + std::to_string(height) + " high in " + std::to_string(shown) + "; ";
  if (scrolled) {
    auto* bar = dynamic_cast<CScrollerBar*>(view->getScrollerBar());
    if (!bar || !(bar->ratio() < 1.0)) out += "the text does not scroll; ";
  }
  return out;
}

// A bank file that is none, in a folder tree whose names hold no space, so that the file's
// path is 200 characters: its load fails, and the Presets window's message names the path
// and the reason, read whole in the message window at scales 1 and 2 (its lines wrapped,
// the path split where a line ends, all in view). The longest path a file system takes
// (4095 characters) is read whole by scrolling. The picture of such a message is
// message-window-long-path- (SettingsAndPresetWindowsAtScalesOneAndTwo).
TEST_F(AUEditorWindows, ThePresetsWindowsFailureMessageShowsALongPathWhole) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  CView* manager = openFromHeader(editor, "presets", "ui:win-preset-manager");
  ASSERT_NE(manager, nullptr);
  const CScratchFolder folder("zunmessage");
  ASSERT_TRUE(folder.made());
  const std::string word = "a-folder-named-as-a-musician-names-it";
  std::string dir = folder.path();
  while (200 - dir.size() > word.size() + 1 + 20) dir += "/" + word;
  const std::string file = std::string(200 - dir.size() - 1 - 4, 'b') + ".cbf";
  ASSERT_EQ((dir + "/" + file).size(), 200u);
  std::error_code made;
  ASSERT_TRUE(std::filesystem::create_directories(dir, made)) << made.message();
  {
    std::ofstream out(dir + "/" + file, std::ios::binary);
    out << "not a bank";
  }
  ASSERT_EQ(run(manager, "perform-bank-load", {{"filename", file}, {"path", dir + "/"}}), "");
  turns();
  CView* message = popupOf(manager, "ui:win-message");
  ASSERT_NE(message, nullptr);
  const std::string shown = text(message->getAttrString("title-message"));
  EXPECT_EQ(shown.rfind("Unsupported file or file read error.\nThe bank file '" + dir + "/" + file + "' cannot be loaded: ", 0), 0u)
      << shown;
  for (int scale : {1, 2}) EXPECT_EQ(messageReadsWhole(message, scale, false), "") << "scale " << scale;
  EXPECT_EQ(run(message->getWindow(), "close-window"), "");
  turns();

  // The longest path: the same message, scrolled.
  std::string longest = "/";
  while (longest.size() + word.size() + 1 < 4095 - 9) longest += word + "/";
  longest += std::string(4095 - longest.size() - 4, 'b') + ".cbf";
  ASSERT_EQ(longest.size(), 4095u);
  const std::string reason = "Unsupported file or file read error.\nThe bank file '" + longest +
                             "' cannot be loaded: it is not a bank file (it begins with \"not\").";
  ASSERT_EQ(run(manager, "popup-toggle", {{"popup-tag", "ui:win-message"}, {"is-popup-toggle-always-create", "1"},
                                          {"title", "Bank file load"}, {"title-message", reason},
                                          {"is-text-wrapped", "true"}, {"text-alignment", "left"}}),
            "");
  turns();
  message = popupOf(manager, "ui:win-message");
  ASSERT_NE(message, nullptr);
  for (int scale : {1, 2}) EXPECT_EQ(messageReadsWhole(message, scale, true), "") << "scale " << scale;
  EXPECT_EQ(run(message->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(run(manager->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The pointer on the editor as a host shows it: the main window in the host's window, each
// pop-up in its own native window. Before the pointer comes to a view, its window is laid
// out as the window's next frame would lay it out.
class Pointer {
public:
  explicit Pointer(ProductEditor& editor) {
    host = NSWindow::alloc()->initWithContentRect(NSMakeRect(100, 300, 530, 358), 0, 2, NO);
    host->setAcceptsMouseMovedEvents(YES);
    host->setContentView(editor.view);
    NSInputStandIn::enter(host);
  }
  ~Pointer() {
    NSInputStandIn::reset();
    host->setContentView(nullptr);
    host->close();
  }
  NSWindow* windowOf(CView* v) const {
    auto* w = v ? dynamic_cast<CWindowRenderer*>(v->getWindow()) : nullptr;
    return w && w->nativeWindow() ? w->nativeWindow() : host;
  }
  // The view's place in its window (window points at scale 1), laid out.
  CViewRect place(CView* v) {
    test::layoutWindow(v->rootCView ? v->rootCView : v, 1);
    return v->lastTotal;
  }
  // The pointer comes to (x, y) in the view (its middle when not given) and clicks.
  void click(CView* v, double x = -1, double y = -1) {
    if (!v) {
      ADD_FAILURE() << "no view to click";
      return;
    }
    const CViewRect r = place(v);
    NSWindow* w = windowOf(v);
    NSInputStandIn::enter(w);
    test::clickAt(w, r.x + (x < 0 ? r.width / 2 : x), r.y + (y < 0 ? r.height / 2 : y));
  }
  // A double click in the view's middle.
  void doubleClick(CView* v) {
    const CViewRect r = place(v);
    NSWindow* w = windowOf(v);
    NSInputStandIn::enter(w);
    test::clickAt(w, r.x + r.width / 2, r.y + r.height / 2, 1);
    NSInputStandIn::press(w, r.x + r.width / 2, r.y + r.height / 2, 0, 0, 2);
    NSInputStandIn::release(w, r.x + r.width / 2, r.y + r.height / 2, 0, 0);
  }
  // The pointer comes to the view's middle, or leaves it for the window's corner.
  void hover(CView* v, bool over) {
    const CViewRect r = place(v);
    NSWindow* w = windowOf(v);
    NSInputStandIn::enter(w);
    if (over)
      NSInputStandIn::move(w, r.x + r.width / 2, r.y + r.height / 2, 0);
    else
      NSInputStandIn::move(w, 1, 1, 0);
  }
  // A press at the view's middle, one-point moves upwards, the release where they end (or,
  // with outLeft, after moves of five points to the left that leave the window).
  void dragUp(CView* v, int points, NSEventModifierFlags modifiers = 0, bool outLeft = false) {
    drag(v, points, -1, modifiers, outLeft);
  }
  void dragDown(CView* v, int points) { drag(v, points, 1, 0, false); }
  // The same with moves of dy (-1 up, 1 down); afterEach (when given) runs after every move,
  // the release still to come.
  void drag(CView* v, int points, int dy, NSEventModifierFlags modifiers, bool outLeft,
            const std::function<void()>& afterEach = {}) {
    const CViewRect r = place(v);
    std::vector<Leg> legs = {{0, double(dy * points), 1}};
    if (outLeft) legs.push_back({-5 * std::ceil((r.width / 2 + r.x + 20) / 5), 0, 5});
    drag(v, r.width / 2, r.height / 2, legs, modifiers, afterEach);
  }
  // A stretch of a drag: dx, dy in moves of at most step points each.
  struct Leg {
    double dx, dy, step;
  };
  // Where the window's content starts on the screen (top-left coordinates).
  static CGPoint contentOrigin(NSWindow* w) {
    const NSRect f = w->frame();
    return CGPointMake(f.origin.x, CGDisplayBounds(CGMainDisplayID()).size.height - (f.origin.y + f.size.height));
  }
  // A press at (x, y) in the view, the moves of the legs, the release where they end. The
  // hand moves the mouse over the screen, not the pointer: where a drag puts the hidden
  // pointer back (near the screen's edge), the next move goes on from there; where the
  // window moves under the hand (a drag of the window), the next point is taken in its
  // new place.
  void drag(CView* v, double x, double y, const std::vector<Leg>& legs, NSEventModifierFlags modifiers = 0,
            const std::function<void()>& afterEach = {}) {
    const CViewRect r = place(v);
    NSWindow* w = windowOf(v);
    const CGPoint origin = contentOrigin(w);
    CGPoint hand = CGPointMake(origin.x + r.x + x, origin.y + r.y + y);
    auto local = [&](double& lx, double& ly) {
      const CGPoint o = contentOrigin(w);
      lx = hand.x - o.x;
      ly = hand.y - o.y;
    };
    double lx = 0, ly = 0;
    local(lx, ly);
    NSInputStandIn::enter(w);
    NSInputStandIn::move(w, lx, ly, modifiers);
    NSInputStandIn::press(w, lx, ly, 0, modifiers, 1);
    for (const Leg& leg : legs) {
      const int steps = int(std::ceil(std::max(std::fabs(leg.dx), std::fabs(leg.dy)) / leg.step - 1e-9));
      for (int i = 0; i < steps; ++i) {
        const size_t warps = CGStandInWarps().size();
        hand.x += leg.dx / steps;
        hand.y += leg.dy / steps;
        local(lx, ly);
        NSInputStandIn::move(w, lx, ly, modifiers);
        if (CGStandInWarps().size() > warps) hand = CGStandInWarps().back();
        if (afterEach) afterEach();
      }
    }
    local(lx, ly);
    NSInputStandIn::release(w, lx, ly, 0, modifiers);
  }
  // A click on row i of a list.
  void clickRow(CTextView* list, int32_t i) {
    if (!list || !list->getWrapper() || i < 0 || i >= list->getWrapper()->paragraphCount()) {
      ADD_FAILURE() << "no row " << i;
      return;
    }
    place(list);
    const CTextWrapper* rows = list->getWrapper();
    click(list, 8, rows->paragraph(i).top + rows->paragraph(i).height / 2);
  }
  // A click on a button that asks first, then on the question's confirm button; settle
  // lets the editor answer after each.
  template <typename Settle>
  void clickConfirmed(CView* button, Settle settle) {
    if (!button) {
      ADD_FAILURE() << "no button";
      return;
    }
    click(button);
    settle();
    CView* question = popupOf(button, "ui:win-confirmation");
    if (!question) {
      ADD_FAILURE() << "no question";
      return;
    }
    click(dynamic_cast<CView*>(question->findObject(CString(".buttons.confirm"))));
    settle();
  }
  // Typed into the window that holds the key focus, then Return.
  void type(CView* in, const std::u16string& typed) {
    NSWindow* w = windowOf(in);
    for (char16_t c : typed) test::typeKey(w, 0, std::u16string(1, c));
    test::typeKey(w, 36, u"\r");
  }

  NSWindow* host = nullptr;
};

CView* AUEditorWindows::openSettingsByClick(ProductEditor& editor, Pointer& pointer) {
  auto* settingsButton = editor.at<CView>(std::string(kHeaderButtons) + "settings");
  if (!settingsButton) return nullptr;
  pointer.click(settingsButton);
  turns();
  return popupOf(settingsButton, "ui:win-global-settings");
}

CView* AUEditorWindows::openColourEditorByClicks(ProductEditor& editor, Pointer& pointer, CView*& settings) {
  settings = openSettingsByClick(editor, pointer);
  auto* editorButton = settings ? dynamic_cast<CView*>(settings->findObject(CString(".windows.color-editor"))) : nullptr;
  if (!editorButton) return nullptr;
  pointer.click(editorButton);
  turns();
  return popupOf(editorButton, "ui:uicolor-editor");
}

// The test's clock for the interval timers (the edit delay, the colour editor's writes),
// which the frames move, while the test runs.
struct TestClock {
  TestClock() : own(!clock_nsec_override_active()) {
    if (own) clock_nsec_override_begin(clock_gettime_nsec_np(CLOCK_UPTIME_RAW));
  }
  ~TestClock() {
    if (own) clock_nsec_override_end();
  }
  bool own;
};

// The row of a list that reads text (after a leading picture), or -1.
int32_t rowOf(CTextView* list, const std::string& wanted) {
  const std::vector<std::string> r = rows(list);
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i] == wanted || (r[i].size() > wanted.size() + 2 && r[i].compare(r[i].size() - wanted.size() - 2, std::string::npos, "] " + wanted) == 0))
      return int32_t(i);
  return -1;
}

// The list of the pop-up a view opened last.
CTextView* popupList(CView* opener) {
  CView* root = popupOf(opener, "ui:window-app-popup-list");
  return root ? dynamic_cast<CTextView*>(root->findObject(CString(".list"))) : nullptr;
}

// The path to every window from the main window by clicks alone: the settings, and from
// them the colour editor (a colour changed by a click in its square) with its colour
// presets, where the changed scheme is added, renamed by typing and then chosen again from
// the quick colour selector; the routing presets; the quick preset pop-up (a factory preset
// activated from its bank) and the quick routing pop-up; a check box toggled by a click on
// its caption; A copied into B.
TEST_F(AUEditorWindows, ThePointerReachesEveryWindowAndActsInIt) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  for (const char* path : {"ui.global-data.show-knob-labels", "ui.global-data.show-virtual-keyboard"}) willChange(path);
  turns();
  TestClock clock;
  Pointer pointer(editor);

  // The settings, and a check box toggled by a click on its caption.
  auto* settingsButton = editor.at<CView>(std::string(kHeaderButtons) + "settings");
  ASSERT_NE(settingsButton, nullptr);
  pointer.click(settingsButton);
  turns();
  CView* settings = popupOf(settingsButton, "ui:win-global-settings");
  ASSERT_NE(settings, nullptr);
  auto* labelsBox = dynamic_cast<CButton*>(settings->findObject(CString(".switches.left.show-knob-labels.button")));
  auto* labelsCaption = dynamic_cast<CView*>(settings->findObject(CString(".switches.left.show-knob-labels.caption")));
  ASSERT_TRUE(labelsBox && labelsCaption);
  const bool wasOn = labelsBox->isActive();
  pointer.click(labelsCaption);
  turns();
  EXPECT_EQ(labelsBox->isActive(), !wasOn);
  EXPECT_EQ(editor.at<CGlobalSettings>("ui.global-settings")->isShowKnobLabels, !wasOn);
  pointer.click(labelsCaption);
  turns();
  EXPECT_EQ(labelsBox->isActive(), wasOn);

  // The routing presets, from the settings.
  auto* routingButton = dynamic_cast<CView*>(settings->findObject(CString(".windows.routing-presets")));
  ASSERT_NE(routingButton, nullptr);
  pointer.click(routingButton);
  turns();
  auto* routing = dynamic_cast<CPresetManager*>(popupOf(routingButton, "ui:win-preset-manager-routing"));
  ASSERT_NE(routing, nullptr);
  EXPECT_EQ(text(routing->getAttrString("title")), "Routing Presets");
  EXPECT_EQ(routing->bankList(), nullptr);
  pointer.click(dynamic_cast<CView*>(routing->findObject(CString(".title-bar.close"))));
  turns();
  EXPECT_EQ(popupOf(routingButton, "ui:win-preset-manager-routing"), nullptr);

  // The colour editor: a colour whose tone can be edited, chosen in the list, takes the
  // tone under a click in the square.
  auto* editorButton = dynamic_cast<CView*>(settings->findObject(CString(".windows.color-editor")));
  ASSERT_NE(editorButton, nullptr);
  pointer.click(editorButton);
  turns();
  CView* colors = popupOf(editorButton, "ui:uicolor-editor");
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(text(colors->getAttrString("title")), "UI Color Editor");
  auto* picker = dynamic_cast<CColorPicker*>(colors->findObject(CString(".picker")));
  auto* colorList = dynamic_cast<CTextView*>(colors->findObject(CString(".picker.color-selector.list")));
  auto* square = dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.grad-frame.grad")));
  ASSERT_TRUE(picker && colorList && square);
  const int32_t colorRow = rowOf(colorList, "Selection");
  ASSERT_GE(colorRow, 0) << ::testing::PrintToString(rows(colorList));
  pointer.clickRow(colorList, colorRow);
  turns();
  CDynamicColor* color = picker->selectedColor.resolve();
  ASSERT_NE(color, nullptr);
  const std::string toneBefore = text(color->getAttrString("tone"));
  // The square's top right corner: the hue at full saturation and value.
  pointer.click(square, 250, 6);
  frames(0.1);
  const std::string changed = text(color->getAttrString("tone"));
  EXPECT_NE(changed, toneBefore);

  // The colour presets: the scheme added, renamed by typing and stored.
  auto* presetsButton = dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.presets-row.presets")));
  ASSERT_NE(presetsButton, nullptr);
  pointer.click(presetsButton);
  turns();
  auto* schemes = dynamic_cast<CPresetManager*>(popupOf(presetsButton, "ui:presets"));
  ASSERT_NE(schemes, nullptr);
  EXPECT_EQ(text(schemes->getAttrString("title")), "UI Color Presets");
  CTextView* schemeList = schemes->presetList();
  ASSERT_NE(schemeList, nullptr);
  const size_t before = rows(schemeList).size();
  pointer.click(dynamic_cast<CView*>(schemes->findObject(CString(".c.presets.buttons.add"))));
  turns();
  pointer.place(schemeList);
  ASSERT_EQ(rows(schemeList).size(), before + 1);
  auto* box = dynamic_cast<CTextView*>(schemeList->findObject(CString(".temp-editbox.readout")));
  ASSERT_NE(box, nullptr) << "no name editor after Add";
  pointer.type(box, u"Mine");
  turns();
  EXPECT_EQ(rowOf(schemeList, "Mine"), int32_t(before));
  ASSERT_FALSE(schemes->userBanks().isEmpty());
  const CAudioPresetBank* userSchemes = schemes->userBanks()[0];
  ASSERT_EQ(userSchemes->count(), int32_t(before + 1));
  const std::string stored = text(userSchemes->at(int32_t(before))->name);
  EXPECT_EQ(stored.substr(stored.find(':') + 1), "Mine");

  // Another scheme, then the stored one chosen again from the quick colour selector.
  auto* selector = editor.at<CQuickPresetSelector>("ui.main-window.settings.looks-row.colors");
  ASSERT_NE(selector, nullptr);
  auto choose = [&](const std::string& name) {
    pointer.click(selector);
    turns();
    CTextView* list = popupList(selector);
    ASSERT_NE(list, nullptr);
    const int32_t row = rowOf(list, name);
    ASSERT_GE(row, 0) << name << " in " << ::testing::PrintToString(rows(list));
    pointer.clickRow(list, row);
    turns();
  };
  choose("Night");
  EXPECT_EQ(text(selector->getAttrString("title")), "Night");
  EXPECT_NE(text(color->getAttrString("tone")), changed);
  choose("Mine");
  EXPECT_EQ(text(color->getAttrString("tone")), changed);
  choose("Gray");
  // The scheme goes again, by the manager's delete.
  pointer.clickRow(schemeList, rowOf(schemeList, "Mine"));
  turns();
  pointer.clickConfirmed(dynamic_cast<CView*>(schemes->findObject(CString(".c.presets.buttons.delete"))),
                         [&] { turns(); });
  EXPECT_EQ(rowOf(schemeList, "Mine"), -1);
  pointer.click(dynamic_cast<CView*>(settings->findObject(CString(".title-bar.close"))));
  turns();
  EXPECT_EQ(popupOf(settingsButton, "ui:win-global-settings"), nullptr);

  // The quick preset pop-up: its banks; "Factory ROM" opens the factory presets beside it,
  // and a click on one activates it.
  auto* quick = editor.at<CView>(std::string(kHeaderButtons) + "quick-presets");
  ASSERT_NE(quick, nullptr);
  const float gain = loop.hostParam(kGainHostId);
  pointer.click(quick);
  turns();
  CTextView* banks = popupList(quick);
  ASSERT_NE(banks, nullptr);
  ASSERT_GE(rows(banks).size(), 2u);
  EXPECT_EQ(rows(banks)[0], "Session Bank");
  EXPECT_EQ(rows(banks)[1], "Factory ROM");
  pointer.clickRow(banks, 1);
  turns();
  CTextView* factory = nullptr;
  for (CObject* c : banks->getChildren())
    if (text(c->getName()).rfind("popup-", 0) == 0) factory = dynamic_cast<CTextView*>(c->findObject(CString(".list")));
  ASSERT_NE(factory, nullptr);
  const int32_t punch = rowOf(factory, "Drum Punch");
  ASSERT_GE(punch, 0) << ::testing::PrintToString(rows(factory));
  pointer.clickRow(factory, punch);
  turns();
  EXPECT_LT(loop.hostParam(kGainHostId), gain - 1e-3f);

  // The quick routing pop-up: the routing presets of the system.
  auto* quickRouting = editor.at<CView>("ui.main-window.settings.group-row.quick-routing");
  ASSERT_NE(quickRouting, nullptr);
  pointer.click(quickRouting);
  turns();
  CTextView* routings = popupList(quickRouting);
  ASSERT_NE(routings, nullptr);
  EXPECT_FALSE(rows(routings).empty());
  pointer.click(quickRouting);
  turns();

  // A copied into B: B then holds A's values, so switching to B changes nothing.
  auto* ab = editor.at<CView>("ui.main-window.header.ab");
  auto* copy = editor.at<CView>("ui.main-window.header.ab-copy");
  ASSERT_TRUE(ab && copy);
  CObject* from = copy->findObject(CString(".from"));
  CObject* to = copy->findObject(CString(".to"));
  ASSERT_TRUE(from && to);
  EXPECT_EQ(text(from->getAttrString("title")), "A");
  EXPECT_EQ(text(to->getAttrString("title")), "B");
  const float wind = loop.hostParam(kWindHostId);
  pointer.click(copy);
  turns();
  pointer.click(ab);
  turns();
  EXPECT_NEAR(loop.hostParam(kWindHostId), wind, 1e-6);
  EXPECT_EQ(text(from->getAttrString("title")), "B");
  pointer.click(ab);
  turns();
  EXPECT_EQ(text(from->getAttrString("title")), "A");
  EXPECT_EQ(brokenLines(console.text), "");
}

// The Presets window by the pointer: a new bank and a new preset in it, each renamed by
// typing into the name editor that opens after "Add"; the names are stored and the window,
// closed and opened again, shows them. Then both go again.
TEST_F(AUEditorWindows, ThePresetsWindowRenamesANewBankAndPresetByTyping) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_NE(opener, nullptr);
  auto open = [&] {
    pointer.click(opener);
    turns();
    return dynamic_cast<CPresetManager*>(popupOf(opener, "ui:win-preset-manager"));
  };
  CPresetManager* manager = open();
  ASSERT_NE(manager, nullptr);
  CTextView* banks = manager->bankList();
  CTextView* presets = manager->presetList();
  ASSERT_TRUE(banks && presets);
  const size_t bankRows = rows(banks).size();

  // A name editor opens on the new row; what is typed replaces its name.
  auto renameAfterAdd = [&](CTextView* list, const char* add, const std::u16string& typed) {
    pointer.click(dynamic_cast<CView*>(manager->findObject(CString(add))));
    turns();
    pointer.place(list);
    turns();
    auto* box = dynamic_cast<CTextView*>(list->findObject(CString(".temp-editbox.readout")));
    ASSERT_NE(box, nullptr) << "no name editor after " << add;
    pointer.type(box, typed);
    turns();
  };
  renameAfterAdd(banks, ".c.banks.buttons.add", u"Drums");
  ASSERT_EQ(rows(banks).size(), bankRows + 1);
  EXPECT_EQ(rows(banks).back(), "Drums");
  ASSERT_FALSE(manager->userBanks().isEmpty());
  EXPECT_EQ(text(manager->userBanks()[manager->userBanks().count() - 1]->name), "Drums");
  // The new bank is selected: its first preset.
  renameAfterAdd(presets, ".c.presets.buttons.add", u"Big Kick");
  EXPECT_EQ(rows(presets), (std::vector<std::string>{"Big Kick"}));
  const CAudioPresetBank* bank = manager->userBanks()[manager->userBanks().count() - 1];
  ASSERT_EQ(bank->count(), 1);
  const std::string name = text(bank->at(0)->name);
  EXPECT_EQ(name.substr(name.find(':') + 1), "Big Kick");

  // Closed and opened again: the stored names.
  pointer.click(dynamic_cast<CView*>(manager->findObject(CString(".title-bar.close"))));
  turns();
  ASSERT_EQ(popupOf(opener, "ui:win-preset-manager"), nullptr);
  manager = open();
  ASSERT_NE(manager, nullptr);
  banks = manager->bankList();
  presets = manager->presetList();
  const int32_t drums = rowOf(banks, "Drums");
  ASSERT_GE(drums, 2) << ::testing::PrintToString(rows(banks));
  pointer.clickRow(banks, drums);
  turns();
  EXPECT_EQ(rows(presets), (std::vector<std::string>{"Big Kick"}));

  // A click on the selected bank, and the pause, open its name editor too.
  frames(0.6);
  pointer.clickRow(banks, drums);
  frames(0.6);
  pointer.place(banks);
  auto* box = dynamic_cast<CTextView*>(banks->findObject(CString(".temp-editbox.readout")));
  ASSERT_NE(box, nullptr) << "no name editor after a click on the selected bank";
  pointer.type(box, u"Loops");
  turns();
  EXPECT_EQ(rowOf(banks, "Loops"), drums);

  // The bank goes again.
  pointer.clickConfirmed(dynamic_cast<CView*>(manager->findObject(CString(".c.banks.buttons.delete"))),
                         [&] { turns(); });
  EXPECT_EQ(rows(banks).size(), bankRows);
  pointer.click(dynamic_cast<CView*>(manager->findObject(CString(".title-bar.close"))));
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The settings' "Virtual keyboard": off, a name editor opens no keyboard; on, the keyboard
// opens under it, and its keys type into the name.
TEST_F(AUEditorWindows, TheVirtualKeyboardSettingOpensTheKeyboardFromAnEditableField) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  willChange("ui.global-data.show-virtual-keyboard");
  auto* setting = editor.at<CSharedAttribute>("ui.global-data.show-virtual-keyboard");
  ASSERT_NE(setting, nullptr);
  turns();
  Pointer pointer(editor);
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_NE(opener, nullptr);
  pointer.click(opener);
  turns();
  auto* manager = dynamic_cast<CPresetManager*>(popupOf(opener, "ui:win-preset-manager"));
  ASSERT_NE(manager, nullptr);
  CTextView* banks = manager->bankList();
  ASSERT_NE(banks, nullptr);
  auto* add = dynamic_cast<CView*>(manager->findObject(CString(".c.banks.buttons.add")));
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    ASSERT_EQ(test::takeMessage(setting->setValue(CString(on ? "true" : "false"))), "");
    turns();
    pointer.click(add);
    turns();
    pointer.place(banks);
    turns();
    auto* box = dynamic_cast<CTextView*>(banks->findObject(CString(".temp-editbox.readout")));
    ASSERT_NE(box, nullptr);
    pointer.place(box);
    turns();
    CView* keyboard = popupOf(box, "ui:virtual-keyboard");
    if (!on) {
      EXPECT_EQ(keyboard, nullptr);
      pointer.type(box, u"Off");
      turns();
      continue;
    }
    ASSERT_NE(keyboard, nullptr);
    for (const char* key : {".main.alpha.row1.Q", ".main.alpha.row1.E", ".main.special.row3.ok"})
      pointer.click(dynamic_cast<CView*>(keyboard->findObject(CString(key))));
    turns();
    EXPECT_EQ(rows(banks).back(), "QE");
  }
  // Both banks go again.
  for (const char* name : {"Off", "QE"}) {
    pointer.clickRow(banks, rowOf(banks, name));
    turns();
    pointer.clickConfirmed(dynamic_cast<CView*>(manager->findObject(CString(".c.banks.buttons.delete"))),
                           [&] { turns(); });
  }
  EXPECT_EQ(rowOf(banks, "QE"), -1);
  EXPECT_EQ(run(manager->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The knob's parts: its end labels, its readout's notifier, the in/out meter's reading
// that moves the output gain, and the connector's poll at the stored frame rate.
TEST_F(AUEditorWindows, KnobLabelsReadoutNotifierMeterReadingAndPollRate) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  willChange("ui.global-data.frames-per-second");
  turns();
  Pointer pointer(editor);
  // The end labels: the output gain's range, below its knob's ends.
  auto* low = editor.at<CView>("ui.main-window.knob-panel.row2.outgain.labels.label-min");
  auto* high = editor.at<CView>("ui.main-window.knob-panel.row2.outgain.labels.label-max");
  ASSERT_TRUE(low && high);
  EXPECT_FALSE(text(low->getAttrString("title")).empty());
  EXPECT_FALSE(text(high->getAttrString("title")).empty());
  EXPECT_NE(text(low->getAttrString("title")), text(high->getAttrString("title")));
  // The readout's notifier tells the knob the pointer is over its readout.
  auto* knob = editor.at<CKnob>("ui.main-window.knob-panel.row2.outgain.knob-base");
  auto* readout = editor.at<CView>("ui.main-window.knob-panel.row2.outgain.readout");
  ASSERT_TRUE(knob && readout);
  pointer.hover(readout, true);
  frames(0.02);
  EXPECT_TRUE(knob->readoutHover);
  pointer.hover(readout, false);
  frames(0.02);
  EXPECT_FALSE(knob->readoutHover);
  // The in/out reading: a click lowers the output gain by it.
  auto* meter = editor.at<CView>("ui.main-window.meter-panel.meters.io");
  auto* reading = editor.at<CView>("ui.main-window.meter-panel.readings.io");
  ASSERT_TRUE(meter && reading);
  ASSERT_EQ(test::takeMessage(meter->setAttr(CString("sum-value"), CString("3.0"), true)), "");
  EXPECT_EQ(text(reading->getAttrString("title")), "3.0");
  const float gain = loop.hostParam(kGainHostId);
  pointer.click(reading);
  turns();
  ASSERT_EQ(test::takeMessage(meter->setAttr(CString("sum-value"), CString("-3.0"), true)), "");
  pointer.click(reading);
  turns();
  EXPECT_NEAR(loop.hostParam(kGainHostId), gain, 1e-4);
  // The poll follows the frame-rate setting.
  auto* connector = editor.at<CAudioInterfaceClientConnectorAU>("ui.client-connector");
  auto* rate = editor.at<CSharedAttribute>("ui.global-data.frames-per-second");
  ASSERT_TRUE(connector && rate);
  CObject* timer = connector->findChild(CString("timer"));
  ASSERT_NE(timer, nullptr);
  for (const char* fps : {"60", "20"}) {
    ASSERT_EQ(test::takeMessage(rate->setValue(CString(fps))), "");
    turns();
    EXPECT_EQ(std::to_string(timer->getAttrInt("fps")), fps);
  }
  EXPECT_EQ(brokenLines(console.text), "");
}

// A window's root painted at a scale (0 and 3 paint workers must agree), as a picture and
// the native view that holds it (released by the caller).
struct Painted {
  test::CPicture picture;
  NSView* view = nullptr;
  bool sameWithWorkers = false;
};
Painted paint(CView* root, double scale) {
  Painted out;
  // A first frame: what its paint preparation found (new meter channels) reaches the
  // layout in the next one, as in a window.
  test::layoutWindow(root, scale);
  test::paintCells(root, 0, 0);
  test::layoutWindow(root, scale);
  test::paintCells(root, 3, 3);
  NSView* threaded = test::copyCells(root, scale);
  const test::CPicture withWorkers = test::pictureOf(threaded);
  objc_release(threaded);
  test::paintCells(root, 0, 0);
  out.view = test::copyCells(root, scale);
  out.picture = test::pictureOf(out.view);
  out.sameWithWorkers = withWorkers.rgb == out.picture.rgb;
  return out;
}

// A window painted at scales 1 and 2 against its references in data/ (NAME-scale1.png,
// NAME-scale2.png) within 1 per channel (g++ and clang may round resampled pixels apart).
void shoot(CView* root, const std::string& name) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(testing::Message() << name << " at scale " << scale);
    Painted p = paint(root, scale);
    ASSERT_NE(p.view, nullptr);
    EXPECT_TRUE(p.sameWithWorkers);
    EXPECT_EQ(p.picture.width % scale, 0);
    const std::string stem = name + "-scale" + std::to_string(scale);
    const std::filesystem::path reference = std::filesystem::path(ZUN_EDITOR_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(p.picture, p.view, reference.string(), 1, stem + "_err.png"), "");
    objc_release(p.view);
  }
}

// A bank file's failed load as the Presets window reports it, its path 200 characters
// with no space.
const char kLongPathMessage[] =
    "Unsupported file or file read error.\nThe bank file "
    "'/home/someone/Music/a-folder-named-as-a-musician-names-it/another-folder-named-as-a-"
    "musician-names-it/yet-another-folder-named-as-a-musician-names-it/Surgewinder_Bank_"
    "kept-for-long-winter-sessions.cbf' cannot be loaded: it is not a bank file (it begins "
    "with \"not\").";

// The settings window, the preset manager (with "Factory ROM" and its second preset
// selected, and again scrolled to its last preset), the colour editor, a message, the same
// with a long path in it (the Presets window's failure message, wrapped) and the
// error window, the routing presets, the colour presets and the quick preset pop-up painted
// at scales 1 and 2, from the stored settings' defaults, against the reference PNGs in data/
// (settings-window-scale1.png, preset-window-scale1.png, preset-window-end-, color-editor-,
// message-window-, message-window-long-path-, error-window-, routing-presets-window-,
// color-presets-window-, quick-presets-popup-, and the -scale2 ones)
// within 1 per channel (g++ and clang may round resampled pixels apart); then the main window
// with a hint in its status line at the bottom and at the top (main-window-hint-,
// main-window-hint-top-), with the hint line switched off in each algorithm
// (main-window-no-hints-legacy-, -precise-, -precise-u-, -precise-b-), and with the program
// selector shown (main-window-program-), with the host rendering offline
// (main-window-offline-); the algorithm's drop-down open with a row under the
// pointer (drop-down-); with Shadows alone and Textures alone off, the main window
// (main-window-no-shadows-, main-window-no-textures-); and with Shadows, Spotlight and
// Textures off, the main window in each
// algorithm (main-window-plain-legacy-, ...), the settings and the preset manager
// (settings-window-plain-, preset-window-plain-) and the drop-down (drop-down-plain-).
TEST_F(AUEditorWindows, SettingsAndPresetWindowsAtScalesOneAndTwo) {
  ProductEditor* opened = nullptr;
  ASSERT_NO_FATAL_FAILURE(opened = &openAsShipped());
  ProductEditor& editor = *opened;

  auto shoot = [&](CView* root, const std::string& name) { auwindows::shoot(root, name); };
  // Each window opened from a header button, by a click or by "popup-toggle" with its
  // template and parameters.
  struct Shot {
    const char* stem;  // of the picture's name
    const char* button;
    const char* tag;
    bool byClick;
    std::vector<std::pair<const char*, std::string>> params;
  };
  const Shot shots[] = {
      {"settings-window", "settings", "ui:win-global-settings", true, {}},
      {"preset-window", "presets", "ui:win-preset-manager", true, {}},
      {"preset-window-end", "presets", "ui:win-preset-manager", true, {}},
      {"color-editor", "presets", "ui:uicolor-editor", false, {{"popup-text-source", "ui.palette.color-list"}}},
      {"message-window", "presets", "ui:win-message", false,
       {{"title", "Bank file load"}, {"title-message", "Unsupported file or file read error."}}},
      {"message-window-long-path", "presets", "ui:win-message", false,
       {{"title", "Bank file load"},
        {"title-message", kLongPathMessage},
        {"is-text-wrapped", "true"},
        {"text-alignment", "left"}}},
      {"error-window", "presets", "ui:win-error-message", false, {}},
      {"routing-presets-window", "presets", "ui:win-preset-manager-routing", false, {}},
      {"color-presets-window", "presets", "ui:presets", false, {}},
      {"quick-presets-popup", "quick-presets", "ui:window-app-popup-list", true, {}},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.stem);
    auto* opener = editor.at<CView>(std::string(kHeaderButtons) + shot.button);
    ASSERT_NE(opener, nullptr);
    if (shot.byClick) {
      ASSERT_EQ(click(opener), "");
    } else {
      std::vector<std::pair<const char*, std::string>> data = {{"popup-tag", shot.tag},
                                                               {"is-popup-toggle-always-create", "1"}};
      data.insert(data.end(), shot.params.begin(), shot.params.end());
      ASSERT_EQ(run(opener, "popup-toggle", data), "");
    }
    turns();
    CView* root = popupOf(opener, shot.tag);
    ASSERT_NE(root, nullptr);
    auto* manager = dynamic_cast<CPresetManager*>(root);
    if (manager && manager->bankList()) {
      ASSERT_EQ(pickRow(manager->bankList(), 1), "");
      turns();
      CTextView* list = manager->presetList();
      const bool toEnd = std::string(shot.stem) == "preset-window-end";
      ASSERT_EQ(pickRow(list, toEnd ? list->getWrapper()->paragraphCount() - 1 : 1), "");
      turns();
      if (toEnd) {
        // The list's scroller bar at its end: the last preset is in view, whole.
        test::layoutWindow(root, 1);
        auto* bar = dynamic_cast<CScrollerBar*>(list->getScrollerBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(test::takeMessage(bar->setOffset(1.0 - bar->ratio(), true, true)), "");
        turns();
      }
    }
    shoot(root, shot.stem);
    EXPECT_EQ(run(root->getWindow(), "close-window"), "");
    turns();
  }
  // The main window with a hint in its status line, at the bottom and, once the pointer
  // came to it, at the top; then, with the hint line switched off, in each algorithm.
  auto* main = editor.at<CView>("ui.main-window");
  auto* shared = editor.at<CWindowSharedData>("ui.window-shared-data");
  auto* knob = editor.at<CView>("ui.main-window.knob-panel.row2.outgain");
  auto* line = editor.at<CView>("ui.main-window.window-status.frame");
  auto* hints = editor.at<CButton>("ui.main-window.settings.looks-row.hints");
  ASSERT_TRUE(main && shared && knob && line && hints);
  ASSERT_EQ(test::takeMessage(shared->setHintView(knob, nullptr)), "");
  turns();
  shoot(main, "main-window-hint");
  ASSERT_EQ(run(line, "mouse-enter"), "");
  turns();
  EXPECT_EQ(text(line->getAttrString("placement")), "top");
  shoot(main, "main-window-hint-top");
  ASSERT_EQ(run(line, "mouse-enter"), "");
  ASSERT_EQ(test::takeMessage(shared->setHintView(nullptr, nullptr)), "");
  ASSERT_TRUE(hints->isActive());
  ASSERT_EQ(click(hints), "");
  turns();
  EXPECT_FALSE(hints->isActive());
  EXPECT_FALSE(main->getAttrBool("is-show-hints"));
  constexpr AudioUnitParameterID kAlgorithmId = 2;
  const char* const algorithms[] = {"legacy", "precise", "precise-u", "precise-b"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, float(i) / 4.0f, 0), noErr);
    turns();
    shoot(main, std::string("main-window-no-hints-") + algorithms[i]);
  }
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);
  ASSERT_EQ(click(hints), "");
  turns();
  EXPECT_TRUE(main->getAttrBool("is-show-hints"));
  // The main window with the program selector shown: the program's name in the middle of
  // its field.
  willChange("ui.global-data.show-preset-selector");
  auto* shown = editor.at<CSharedAttribute>("ui.global-data.show-preset-selector");
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(test::takeMessage(shown->setValue(CString("true"))), "");
  turns();
  shoot(main, "main-window-program");
  ASSERT_EQ(test::takeMessage(shown->setValue(CString("false"))), "");
  turns();
  // The host rendering offline: the mark beside the oversampling, its word inside its chip.
  for (UInt32 offline : {1u, 0u}) {
    ASSERT_EQ(AudioUnitSetProperty(loop.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                                   sizeof offline),
              noErr);
    turns();
    if (offline) shoot(main, "main-window-offline");
  }

  // The algorithm's drop-down open, its second row under the pointer.
  auto* cell = editor.at<CView>("ui.main-window.settings.algorithm.object0.list");
  ASSERT_NE(cell, nullptr);
  auto dropDown = [&](const std::string& stem) {
    ASSERT_EQ(run(cell, "mouse-press", {{"x", "2"}, {"y", "2"}, {"button", "76"}, {"is-button-l", "1"}}), "");
    ASSERT_EQ(run(cell, "mouse-release", {{"x", "2"}, {"y", "2"}, {"button", "76"}}), "");
    turns();
    CView* popup = popupOf(cell, "ui:window-app-popup-list");
    ASSERT_NE(popup, nullptr);
    auto* list = dynamic_cast<CTextView*>(popup->findObject(CString(".list")));
    ASSERT_TRUE(list && list->getWrapper() && list->getWrapper()->paragraphCount() > 1);
    test::layoutWindow(popup, 1);
    ASSERT_EQ(run(list, "mouse-move", {{"x", "8"}, {"y", std::to_string(list->getWrapper()->paragraph(1).top + 3)}}), "");
    ASSERT_EQ(list->getWrapper()->hoveredParagraph, 1);
    shoot(popup, stem);
    EXPECT_EQ(run(popup->getWindow(), "close-window"), "");
    turns();
  };
  dropDown("drop-down");

  // Shadows alone off, then Textures alone off: the main window.
  for (const char* name : {"ui-shadows", "ui-spotlight", "ui-textures"}) willChange(std::string("ui.global-data.") + name);
  auto look = [&](const char* name, bool on) {
    const std::string path = std::string("ui.global-data.") + name;
    auto* setting = editor.at<CSharedAttribute>(path);
    ASSERT_NE(setting, nullptr);
    ASSERT_EQ(test::takeMessage(setting->setValue(CString(on ? "true" : "false"))), "");
    turns();
  };
  for (const auto& [name, stem] : {std::pair{"ui-shadows", "main-window-no-shadows"},
                                   std::pair{"ui-textures", "main-window-no-textures"}}) {
    look(name, false);
    shoot(main, stem);
    look(name, true);
  }

  // Shadows, Spotlight and Textures off: the main window in each algorithm, the settings,
  // the preset manager and the drop-down.
  for (const char* name : {"ui-shadows", "ui-spotlight", "ui-textures"}) look(name, false);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, float(i) / 4.0f, 0), noErr);
    turns();
    shoot(main, std::string("main-window-plain-") + algorithms[i]);
  }
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, 0.0f, 0), noErr);
  turns();
  for (const Shot& shot : {shots[0], shots[1]}) {
    auto* opener = editor.at<CView>(std::string(kHeaderButtons) + shot.button);
    ASSERT_EQ(click(opener), "");
    turns();
    CView* root = popupOf(opener, shot.tag);
    ASSERT_NE(root, nullptr);
    shoot(root, std::string(shot.stem) + "-plain");
    EXPECT_EQ(run(root->getWindow(), "close-window"), "");
    turns();
  }
  dropDown("drop-down-plain");
  EXPECT_EQ(brokenLines(console.text), "");
}


// The lists of the preset manager (banks and presets, the factory bank chosen), the
// routing presets and the colour editor at scales 1 and 2: each shows a whole number of
// its rows (lines are whole pixels at every scale, the windows are sized in units), and
// wastes less than a row of its frame.
TEST_F(AUEditorWindows, ListsShowWholeRowsAtScalesOneAndTwo) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_NE(opener, nullptr);
  struct Window {
    const char* tag;
    std::vector<const char*> lists;
  };
  const Window windows[] = {
      {"ui:win-preset-manager", {".c.banks.frame.list", ".c.presets.frame.list"}},
      {"ui:win-preset-manager-routing", {".c.presets.frame.list"}},
      {"ui:uicolor-editor", {".picker.color-selector.list"}},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.tag);
    ASSERT_EQ(run(opener, "popup-toggle", {{"popup-tag", w.tag}, {"is-popup-toggle-always-create", "1"},
                                           {"popup-text-source", "ui.palette.color-list"}}),
              "");
    turns();
    CView* root = popupOf(opener, w.tag);
    ASSERT_NE(root, nullptr);
    if (auto* manager = dynamic_cast<CPresetManager*>(root); manager && manager->bankList()) {
      ASSERT_EQ(pickRow(manager->bankList(), 1), "");
      turns();
    }
    for (int scale : {1, 2}) {
      test::layoutWindow(root, scale);
      for (const char* path : w.lists) {
        SCOPED_TRACE(testing::Message() << path << " at scale " << scale);
        auto* list = dynamic_cast<CTextView*>(root->findObject(CString(path)));
        ASSERT_TRUE(list && list->getWrapper() && list->getWrapper()->paragraphCount() > 0);
        auto* frame = dynamic_cast<CView*>(list->getParent());
        ASSERT_NE(frame, nullptr);
        const double row = list->getWrapper()->paragraph(0).height;
        ASSERT_GE(row, 10.0 * scale);
        const double shown = list->lastClip.height, room = frame->lastTotal.height - 2 * 3 * scale;
        EXPECT_NEAR(shown / row, std::round(shown / row), 1e-9) << shown << " pixels, rows of " << row;
        EXPECT_LE(shown, room);
        EXPECT_GT(shown, room - row);
      }
    }
    EXPECT_EQ(run(root->getWindow(), "close-window"), "");
    turns();
  }
  EXPECT_EQ(brokenLines(console.text), "");
}

// A stored palette cache that is well formed but whose shades are not those its settings
// make (random ramp bytes behind valid zlib and checksum) is dropped and rebuilt: an editor
// opened on it paints the main window exactly as one opened on the shipped cache.
TEST_F(AUEditorWindows, ADamagedPaletteCacheIsRebuiltAndPaintsAsTheShippedOne) {
  CAppData* local = CAppData::local();
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(local->moveAside(CString(CDynamicPalette::kCacheItem)));
  CByteBuffer shipped;
  local->read(CString(CDynamicPalette::kCacheItem), shipped, kAppDataRaw, true);
  ASSERT_GT(shipped.size(), 2000u);
  auto mainWindowAt = [&](ProductEditor& editor, int scale) {
    auto* main = editor.at<CView>("ui.main-window");
    EXPECT_NE(main, nullptr);
    if (!main) return test::CPicture();
    Painted p = paint(main, scale);
    EXPECT_TRUE(p.sameWithWorkers);
    objc_release(p.view);
    return p.picture;
  };
  ProductEditor& fresh = openEditor();
  ASSERT_TRUE(fresh.opened);
  turns();
  const test::CPicture expected[2] = {mainWindowAt(fresh, 1), mainWindowAt(fresh, 2)};
  ASSERT_FALSE(expected[0].rgb.empty());

  size_t end = 0;
  const std::vector<uint8_t> damaged =
      palette_cache::randomRamps(std::vector<uint8_t>(shipped.data(), shipped.data() + shipped.size()), &end);
  ASSERT_EQ(end, damaged.size());
  CByteBuffer bytes;
  bytes.resize(uint32_t(damaged.size()));
  std::memcpy(bytes.data(), damaged.data(), damaged.size());
  ASSERT_TRUE(local->write(CString(CDynamicPalette::kCacheItem), bytes, nullptr, kAppDataRaw));
  const size_t logged = console.text.size();
  ProductEditor& rebuilt = openEditor();
  ASSERT_TRUE(rebuilt.opened);
  turns();
  EXPECT_NE(console.text.find("Palette cache damaged and dropped: ", logged), std::string::npos) << console.text;
  for (int scale : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const test::CPicture got = mainWindowAt(rebuilt, scale);
    EXPECT_EQ(got.width, expected[scale - 1].width);
    EXPECT_EQ(got.height, expected[scale - 1].height);
    EXPECT_TRUE(got.rgb == expected[scale - 1].rgb);
  }
  EXPECT_EQ(brokenLines(console.text), "");
}

// WCAG relative luminance of an sRGB pixel, and the contrast ratio of two luminances.
double luminance(const uint8_t* p) {
  double y = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    const double v = p[c] / 255.0;
    y += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return y;
}
double contrastRatio(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
// The luminances of a view's pixels in a window's picture, its outer 2 points left out (the
// frame's edge and shadow), sorted.
std::vector<double> luminances(const test::CPicture& p, const CView* view, double scale) {
  const CViewRect& r = view->lastTotal;
  const double inset = 2 * scale;
  std::vector<double> out;
  for (int64_t y = int64_t(r.y + inset); y < int64_t(r.y + r.height - inset); ++y)
    for (int64_t x = int64_t(r.x + inset); x < int64_t(r.x + r.width - inset); ++x)
      if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        out.push_back(luminance(&p.rgb[size_t((y * p.width + x) * 3)]));
  std::sort(out.begin(), out.end());
  return out;
}
// What a control's state shows as: the median of its pixels (its fill or well, whatever text
// or mark lies on it) and its brightest tenth (a light mark on a dark fill).
double fillOf(const std::vector<double>& l) {
  return l.empty() ? -1.0 : l[l.size() / 2];
}
double markOf(const std::vector<double>& l) {
  return l.empty() ? -1.0 : l[l.size() * 9 / 10];
}

// Chooses the colour scheme at index of the quick preset selector's list, as its pop-up does.
std::string chooseScheme(CQuickPresetSelector* schemes, int index) {
  CAttrMap choice;
  choice.findOrInsert(CString("selected-list"))->value.setFromString(CString("preset-list"));
  choice.findOrInsert(CString("selected-index"))->value.setInt(index);
  return test::takeMessage(schemes->runEvent(CString("popup-result"), choice));
}

// Every two-state control of the main window and of the settings window, painted off and on
// at scales 1 and 2 in each of the three colour schemes: the two looks stand 3:1 or more
// apart in their fill or in their mark (a checkbox's tick), and a lit check box's tick stands
// 3:1 or more from its fill, under the pointer too. The A/B switch's unlit letter
// stands 3:1 or more from the frame around it in both states. The ratios are printed.
TEST_F(AUEditorWindows, EveryTwoStateControlShowsItsStateAtThreeToOne) {
  CAppData* local = CAppData::local();
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(local->moveAside(CString(CDynamicPalette::kCacheItem)));
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  // The settings window's switches, its left column first.
  const char* const switches[] = {"show-knob-labels", "radial-knob-mode", "is-mouse-wheel-on-lists",
                                  "show-virtual-keyboard", "tablet-mode", "ui-shadows", "ui-spotlight",
                                  "ui-textures"};
  for (const char* name : switches) willChange(std::string("ui.global-data.") + name);
  auto* main = editor.at<CView>("ui.main-window");
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "settings");
  auto* schemes = editor.at<CQuickPresetSelector>("ui.main-window.settings.looks-row.colors");
  ASSERT_TRUE(main && opener && schemes);
  ASSERT_EQ(click(opener), "");
  turns();
  CView* settings = popupOf(opener, "ui:win-global-settings");
  ASSERT_NE(settings, nullptr);

  // The controls by window: named ones and every button a selector made.
  struct Control {
    std::string name;
    CButton* button;
  };
  auto collect = [](CView* root, const std::vector<std::string>& names, const std::vector<std::string>& selectors) {
    std::vector<Control> out;
    for (const std::string& n : names)
      out.push_back({n, dynamic_cast<CButton*>(root->findObject(CString(("." + n).c_str())))});
    for (const std::string& n : selectors)
      if (CObject* selector = root->findObject(CString(("." + n).c_str())))
        for (CObject* child : selector->getChildren())
          if (auto* b = dynamic_cast<CButton*>(child))
            out.push_back({n + "." + text(b->getAttrString("title")), b});
    return out;
  };
  std::vector<std::string> boxes;
  for (size_t i = 0; i < std::size(switches); ++i)
    boxes.push_back(std::string(i < 4 ? "switches.left." : "switches.right.") + switches[i] + ".button");
  const std::vector<Control> mainControls =
      collect(main, {"settings.auto-row.auto", "header.windows.presets", "header.windows.settings"},
              {"settings.selector-oversampling", "settings.selector-shared-attr"});
  const std::vector<Control> settingsControls = collect(settings, boxes, {"frame-rate.selector"});
  for (const auto* list : {&mainControls, &settingsControls})
    for (const Control& c : *list) ASSERT_NE(c.button, nullptr) << c.name;
  EXPECT_EQ(mainControls.size(), 3u + 4u + 2u);
  EXPECT_EQ(settingsControls.size(), 8u + 6u);
  auto* ab = editor.at<CView>("ui.main-window.header.ab");
  auto* letterA = editor.at<CView>("ui.main-window.header.ab.labels.a");
  auto* letterB = editor.at<CView>("ui.main-window.header.ab.labels.b");
  ASSERT_TRUE(ab && letterA && letterB);

  const char* const schemeNames[] = {"Gray", "Graphite", "Night"};
  for (int scheme = 0; scheme < 3; ++scheme) {
    ASSERT_EQ(chooseScheme(schemes, scheme), "");
    turns();
    ASSERT_EQ(text(schemes->getAttrString("title")), schemeNames[scheme]);
    for (int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << schemeNames[scheme] << " at scale " << scale);
      auto picture = [&](CView* root) {
        test::layoutWindow(root, scale);
        test::paintCells(root, 0, 0);
        NSView* view = test::copyCells(root, scale);
        test::CPicture p = test::pictureOf(view);
        objc_release(view);
        return p;
      };
      for (auto [root, controls] : {std::pair{main, &mainControls}, std::pair{settings, &settingsControls}}) {
        std::vector<bool> was;
        for (const Control& c : *controls) was.push_back(c.button->isActive());
        test::CPicture looks[2];
        for (int on = 0; on < 2; ++on) {
          for (const Control& c : *controls)
            ASSERT_EQ(test::takeMessage(c.button->setAttr(CString("is-active"), CString(on ? "true" : "false"), true)), "");
          looks[on] = picture(root);
          // A check box's tick is the picture "Tick" of its image set, shown while it is on.
          for (const Control& c : *controls)
            if (c.button->getAttrBool("is-checkbox") && c.name.rfind("switches.", 0) == 0) {
              auto* tick = dynamic_cast<zun::CPicture*>(c.button->findChild(CString("tick")));
              ASSERT_NE(tick, nullptr) << c.name;
              EXPECT_EQ(text(tick->getAttrString("image-set-range")), "Tick") << c.name;
              EXPECT_EQ(tick->getAttrBool("is-hidden"), on == 0) << c.name;
            }
        }
        for (size_t i = 0; i < controls->size(); ++i) {
          const Control& c = (*controls)[i];
          const std::vector<double> off = luminances(looks[0], c.button, scale), lit = luminances(looks[1], c.button, scale);
          ASSERT_FALSE(off.empty() || lit.empty()) << c.name;
          const double fill = contrastRatio(fillOf(off), fillOf(lit)), mark = contrastRatio(markOf(off), markOf(lit));
          std::printf("contrast %-8s x%d %-48s fill %5.2f mark %5.2f\n", schemeNames[scheme], scale, c.name.c_str(), fill,
                      mark);
          EXPECT_GE(std::max(fill, mark), 3.0) << c.name;
          ASSERT_EQ(test::takeMessage(c.button->setAttr(CString("is-active"), CString(was[i] ? "true" : "false"), true)), "");
        }
        // A lit check box's tick (its darkest twentieth) against its fill, plain and under
        // the pointer.
        for (int hovered = 0; hovered < 2; ++hovered) {
          for (const Control& c : *controls) {
            ASSERT_EQ(test::takeMessage(c.button->setAttr(CString("is-active"), CString("true"), true)), "");
            if (hovered) {
              ASSERT_EQ(test::takeMessage(c.button->setState(CString("hover"), true)), "");
            }
          }
          const test::CPicture lit = picture(root);
          for (size_t i = 0; i < controls->size(); ++i) {
            const Control& c = (*controls)[i];
            if (c.button->getAttrBool("is-checkbox") && c.name.rfind("switches.", 0) == 0) {
              const std::vector<double> l = luminances(lit, c.button, scale);
              const double tick = contrastRatio(fillOf(l), l[l.size() / 20]);
              std::printf("contrast %-8s x%d %-48s tick %5.2f%s\n", schemeNames[scheme], scale, c.name.c_str(), tick,
                          hovered ? " hovered" : "");
              EXPECT_GE(tick, 3.0) << c.name << (hovered ? " hovered" : "");
            }
            if (hovered) {
              ASSERT_EQ(test::takeMessage(c.button->unsetState(CString("hover"), true)), "");
            }
            ASSERT_EQ(test::takeMessage(c.button->setAttr(CString("is-active"), CString(was[i] ? "true" : "false"), true)), "");
          }
        }
      }
      // A/B: the unlit letter against the dark frame around it, in A and in B.
      for (int state = 0; state < 2; ++state) {
        const test::CPicture p = picture(main);
        const std::vector<double> letter = luminances(p, state == 0 ? letterB : letterA, scale);
        ASSERT_FALSE(letter.empty());
        const double ratio = contrastRatio(letter.back(), fillOf(letter));
        std::printf("contrast %-8s x%d A/B unlit %s %29s %5.2f\n", schemeNames[scheme], scale, state == 0 ? "B" : "A", "",
                    ratio);
        EXPECT_GE(ratio, 3.0) << "unlit letter in state " << state;
        ASSERT_EQ(click(ab), "");
        turns();
      }
    }
  }
  EXPECT_EQ(chooseScheme(schemes, 0), "");
  turns();
  EXPECT_EQ(run(settings->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The main window's numbers as a user changes them: each readout under a knob and beside
// the meter, with the host parameter it shows (none for the meter's own settings, read
// through the readout's parameter), the algorithm under which it is enabled, a number typed
// into it with the plain value the converter gives (times in seconds, shown in ms), and a
// number outside the range with where the converter puts it.
struct NumberCase {
  const char* readout;  // below "ui.main-window."
  int hostId;           // -1: no host parameter
  float algorithm;
  bool decibels;        // the plain value is the gain the decibels give
  const char* typed;
  double value;
  const char* outside;  // "": not tried
  double clamped;
};

const NumberCase kNumbers[] = {
    {"knob-panel.row1.detectdelay.readout", 3, 0, false, "250", 0.25, "5000", 1.0},
    {"knob-panel.row1.detectthresh.readout", 10, 1, false, "7.5", 7.5, "-1", 3.0},
    {"knob-panel.row1.translen.readout", 11, 1, false, "80", 0.08, "1", 0.01},
    {"knob-panel.row1.transdecay.readout", 12, 1, false, "300", 0.3, "9999", 1.0},
    {"knob-panel.row2.surgewind.readout", 5, 0, true, "-4,5", -4.5, "40", 18.0},
    {"knob-panel.row2.contour.readout", 4, 0, false, "400", 0.4, "0", 0.04},
    {"knob-panel.row2.susgain.readout", 6, 0, true, "2.5", 2.5, "-99", -18.0},
    {"knob-panel.row2.outgain.readout", 7, 0, true, "-3", -3.0, "-100", -12.0},
    {"meter-panel.times.rmstime.readout", -1, 0, false, "20", 0.02, "", 0.0},
    {"meter-panel.times.releasetime.readout", -1, 0, false, "500", 0.5, "", 0.0},
    {"meter-panel.times.peaktime.readout", -1, 0, false, "1500", 1.5, "", 0.0},
};

// The dash-like signs a number field reads as the minus, typed or pasted: the hyphens, the
// figure, en, em, horizontal-bar and two- and three-em dashes, the swung, wave and wavy
// dashes, the dashes of other scripts, the minus signs (mathematical, superscript,
// subscript, modifier-letter, heavy) and the small and full-width hyphen-minus.
const uint32_t kDashes[] = {0x02D7, 0x058A, 0x05BE, 0x1400, 0x1806, 0x2010, 0x2011, 0x2012,
                            0x2013, 0x2014, 0x2015, 0x2053, 0x207B, 0x208B, 0x2212, 0x2796,
                            0x2E17, 0x2E1A, 0x2E3A, 0x2E3B, 0x2E40, 0x2E5D, 0x301C, 0x3030,
                            0x30A0, 0xFE31, 0xFE32, 0xFE58, 0xFE63, 0xFF0D};

// Every number of the main window takes a value typed after a double click (Return sets
// it through the parameter's converter, a number out of range lands where the converter
// puts it, Escape and unreadable text leave the value, so does a pasted text with
// characters the field does not take or more than it holds, keeping the field's selection,
// and every dash-like sign, typed or pasted, is the minus), a vertical drag
// (one undo entry) and the wheel, each with shift for fine steps, by the steps of the
// stored settings.
TEST_F(AUEditorWindows, EveryNumberTakesTypingDraggingAndTheWheel) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  auto* settings = editor.at<CGlobalSettings>("ui.global-settings");
  auto* client = editor.at<CAudioInterfaceClient>("ui.interface-client");
  auto* sd = editor.at<CWindowSharedData>("ui.window-shared-data");
  ASSERT_TRUE(settings && client && sd);
  // Normalised steps: a point of drag, a wheel notch, and the factor shift puts on both.
  const double drag = 0.05 * std::pow(0.02, settings->getAttrDouble("drag-precision"));
  const double wheel = 0.2 * std::pow(0.025, settings->getAttrDouble("mouse-wheel-precision"));
  const double fine = 1.0 / (1.5 * std::pow(20.0 / 3.0, settings->getAttrDouble("shift-key-precision")));
  const float algorithmWas = loop.hostParam(2);

  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(c.readout);
    ASSERT_EQ(AudioUnitSetParameter(loop.unit, 2, kAudioUnitScope_Global, 0, c.algorithm, 0), noErr);
    turns();
    auto* readout = editor.at<CReadOut>(std::string("ui.main-window.") + c.readout);
    ASSERT_NE(readout, nullptr);
    ASSERT_TRUE(readout->valueParam() && readout->controller());
    ASSERT_FALSE(readout->isDisabled());
    // The value as the editor reads it, and the host's (normalised) value against the
    // converter's normalised form of the expected one.
    auto plain = [&] { return readout->valueParam()->getValue(0, -1).v[0]; };
    auto expectValue = [&](double shown) {
      const double expected = c.decibels ? std::pow(10.0, shown / 20.0) : shown;
      EXPECT_NEAR(plain(), expected, 1e-4 * std::max(1.0, std::fabs(expected)));
      if (c.hostId >= 0) {
        EXPECT_NEAR(loop.hostParam(AudioUnitParameterID(c.hostId)),
                    readout->valueParam()->bridge()->valueToNormalized(0, expected), 1e-5);
      }
    };
    auto normalised = [&] { return readout->controller()->getNormalizedValue(0); };
    NSWindow* w = pointer.windowOf(readout);
    // A double click opens the field over the readout with the key focus; what is typed
    // then goes there, and Return (or Escape) closes it.
    auto typeIn = [&](const std::string& typed, bool escape) {
      pointer.doubleClick(readout);
      turns();
      auto* field = dynamic_cast<CTextView*>(readout->findObject(CString(".temp-editbox.readout")));
      ASSERT_NE(field, nullptr) << "no field";
      EXPECT_EQ(text(sd->keyFocusViewPath), text(field->getFullName()));
      EXPECT_EQ(text(field->getWrapper()->paragraph(0).text), text(readout->valueText()));
      CString keys;
      keys.setUTF8(typed.c_str());
      for (int32_t k = 0; k < keys.length(); ++k) test::typeKey(w, 0, std::u16string(1, char16_t(keys.at(k))));
      if (escape)
        test::typeKey(w, 53, u"\x1b");
      else
        test::typeKey(w, 36, u"\r");
      turns();
      EXPECT_EQ(readout->findObject(CString(".temp-editbox")), nullptr) << "field left open";
    };
    // One step back in the history takes the value to where it was before the change, and
    // one step forward brings the change again.
    auto expectOneUndoStep = [&](double before) {
      if (c.hostId < 0) return;
      const double after = normalised();
      const uint32_t position = client->undoPosition();
      client->setUndoHistoryPos(position - 1);
      turns();
      EXPECT_NEAR(normalised(), before, 1e-6) << "undone";
      client->setUndoHistoryPos(position);
      turns();
      EXPECT_NEAR(normalised(), after, 1e-6) << "redone";
    };

    // Typed: the value, then Escape and unreadable text leaving it.
    const double start = normalised();
    typeIn(c.typed, false);
    expectValue(c.value);
    expectOneUndoStep(start);
    const std::string shown = text(readout->valueText());
    typeIn("12", true);
    expectValue(c.value);
    EXPECT_EQ(text(readout->valueText()), shown);
    for (const char* unreadable : {"-", ".", "-.,", "--1"}) {
      typeIn(unreadable, false);
      SCOPED_TRACE(unreadable);
      expectValue(c.value);
      EXPECT_EQ(text(readout->valueText()), shown);
    }
    // Pasted over the field's text (Cmd-V), then Return: a text with characters the field
    // does not take is refused whole, as unreadable text is, rather than read as another
    // number.
    auto pasteIn = [&](const char* pasted) {
      pointer.doubleClick(readout);
      turns();
      ASSERT_NE(readout->findObject(CString(".temp-editbox.readout")), nullptr) << "no field";
      CString clip;
      clip.setUTF8(pasted);
      CClipboard::setText(clip);
      test::typeKey(w, 9, u"v", NSEventModifierFlagCommand);
      test::typeKey(w, 36, u"\r");
      turns();
      EXPECT_EQ(readout->findObject(CString(".temp-editbox")), nullptr) << "field left open";
    };
    // Seventeen digits are more than the field holds: refused whole, not cut to twelve.
    for (const char* refused : {"1e5", "1 000", "0x10", "12345678901234567"}) {
      pasteIn(refused);
      SCOPED_TRACE(refused);
      expectValue(c.value);
      EXPECT_EQ(text(readout->valueText()), shown);
    }
    // The Unicode minus, typed or pasted, sets what the minus sets.
    typeIn("-2", false);
    const double minusTwo = plain();
    if (c.decibels) expectValue(-2.0);
    for (bool pasted : {false, true}) {
      SCOPED_TRACE(pasted ? "pasted \u2212" "2" : "typed \u2212" "2");
      typeIn(c.typed, false);
      if (pasted)
        pasteIn("\xE2\x88\x92" "2");
      else
        typeIn("\xE2\x88\x92" "2", false);
      EXPECT_NEAR(plain(), minusTwo, 1e-6 * std::max(1.0, std::fabs(minusTwo)));
    }
    // Every dash-like sign before 250, typed or pasted, sets what "-250" sets, which is not
    // what "250" sets (a sign dropped would show): the whole class on the first number, the
    // signs seen dropped (em dash, horizontal bar, modifier-letter, superscript and heavy
    // minus) typed on every one.
    typeIn("250", false);
    const double plus250 = plain();
    typeIn("-250", false);
    const double minus250 = plain();
    ASSERT_GT(std::fabs(plus250 - minus250), 1e-6 * std::max(1.0, std::fabs(minus250)));
    const bool everyDash = &c == &kNumbers[0];
    for (uint32_t dash : kDashes) {
      const bool seenDropped = dash == 0x2014 || dash == 0x2015 || dash == 0x02D7 || dash == 0x207B || dash == 0x2796;
      for (bool pasted : {false, true}) {
        if (!everyDash && (pasted || !seenDropped)) continue;
        SCOPED_TRACE(testing::Message() << (pasted ? "pasted U+" : "typed U+") << std::hex << dash);
        const uint32_t units[2] = {dash, 0};
        const std::string typed = text(CString(units)) + "250";
        typeIn("250", false);
        if (pasted)
          pasteIn(typed.c_str());
        else
          typeIn(typed, false);
        EXPECT_NEAR(plain(), minus250, 1e-6 * std::max(1.0, std::fabs(minus250)));
      }
    }
    // A refused paste keeps the field's selection (all of its text, from the double click):
    // what is typed next takes its place.
    {
      typeIn(c.typed, false);
      pointer.doubleClick(readout);
      turns();
      CString clip;
      clip.setUTF8("12345678901234567");
      CClipboard::setText(clip);
      test::typeKey(w, 9, u"v", NSEventModifierFlagCommand);
      for (char k : std::string("-250")) test::typeKey(w, 0, std::u16string(1, char16_t(k)));
      test::typeKey(w, 36, u"\r");
      turns();
      EXPECT_NEAR(plain(), minus250, 1e-6 * std::max(1.0, std::fabs(minus250))) << "typed after a refused paste";
    }
    typeIn(c.typed, false);
    if (*c.outside) {
      typeIn(c.outside, false);
      expectValue(c.clamped);
      typeIn(c.typed, false);
    }

    // A drag of 40 points upwards, then with shift; one undo entry each.
    for (bool shift : {false, true}) {
      const double before = normalised();
      pointer.dragUp(readout, 40, shift ? NSEventModifierFlags(NSEventModifierFlagShift) : 0);
      turns();
      EXPECT_NEAR(normalised() - before, 40 * drag * (shift ? fine : 1.0), 1e-6) << "shift " << shift;
      expectOneUndoStep(before);
    }
    // A wheel notch down, then up with shift.
    for (bool shift : {false, true}) {
      const double before = normalised();
      const CViewRect r = pointer.place(readout);
      const double sign = shift ? 1.0 : -1.0;
      const NSEventModifierFlags mods = shift ? NSEventModifierFlags(NSEventModifierFlagShift) : 0;
      NSInputStandIn::enter(w);
      NSInputStandIn::wheel(w, r.x + r.width / 2, r.y + r.height / 2, sign, mods);
      turns();
      EXPECT_NEAR(normalised() - before, sign * wheel * (shift ? fine : 1.0), 1e-6) << "shift " << shift;
    }
    // Back to where it started, for the next test.
    readout->controller()->resetToDefault(0, 1);
    turns();
  }
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, 2, kAudioUnitScope_Global, 0, algorithmWas, 0), noErr);
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// Every knob of the main window (the eight parameter knobs and the three meter times, found
// beside the readouts of kNumbers) and of the settings window (the three precisions), dragged
// as a hand does: a press at its centre, 100 one-point moves upwards (off the knob), moves
// to the left out of the window (across the drag's vertical axis), the release there. The
// value moves as the same drag on the knob's readout moves it (100 drag steps of the stored
// precision, short of the top), the release ends the drag wherever it lands, the parameter
// knobs leave one undo entry (the meter times and the precisions are stored settings,
// outside the history), and the pointer passing over the knob afterwards with no button
// moves nothing. A knob that does not hold the pointer (its capture taken away) still ends
// its drag on the release elsewhere, by the cancel the window sends it.
TEST_F(AUEditorWindows, EveryKnobFollowsADragThroughTheWindowUntilTheRelease) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  const char* const precisions[] = {"drag-precision", "mouse-wheel-precision", "shift-key-precision"};
  for (const char* p : precisions) willChange(std::string("ui.global-data.") + p);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  auto* settings = editor.at<CGlobalSettings>("ui.global-settings");
  auto* client = editor.at<CAudioInterfaceClient>("ui.interface-client");
  ASSERT_TRUE(settings && client);
  CView* settingsWindow = openSettingsByClick(editor, pointer);
  ASSERT_NE(settingsWindow, nullptr);
  const float algorithmWas = loop.hostParam(2);

  struct KnobCase {
    std::string knob;     // full name
    std::string readout;  // full name, "" for none
    int hostId;           // -1: no host parameter
    float algorithm;
    std::string setting;  // the stored setting the knob sets, "" for none
  };
  std::vector<KnobCase> cases;
  for (const NumberCase& c : kNumbers) {
    std::string knob = std::string("ui.main-window.") + c.readout;
    knob.replace(knob.rfind(".readout"), std::string::npos, ".knob-base");
    cases.push_back({knob, std::string("ui.main-window.") + c.readout, c.hostId, c.algorithm, ""});
  }
  for (const char* p : precisions) {
    auto* knob = dynamic_cast<CView*>(settingsWindow->findObject(CString((std::string(".") + p + ".knob-base").c_str())));
    ASSERT_NE(knob, nullptr) << p;
    cases.push_back({text(knob->getFullName()), "", -1, 0, std::string("ui.global-data.") + p});
  }
  ASSERT_EQ(cases.size(), 14u);

  // 100 points upwards from the view's middle, then out of the window to the left; the
  // normalised change.
  auto dragUp = [&](CView* v, std::function<double()> normalised) {
    const double before = normalised();
    pointer.dragUp(v, 100, 0, true);
    turns();
    return normalised() - before;
  };
  // The pointer, no button held, across the knob from above to below and from left to right.
  auto passOver = [&](CKnob* k) {
    const CViewRect r = pointer.place(k);
    NSWindow* w = pointer.windowOf(k);
    for (int step = -60; step <= 60; step += 2) NSInputStandIn::move(w, r.x + r.width / 2, r.y + r.height / 2 + step, 0);
    for (int step = -60; step <= 60; step += 2) NSInputStandIn::move(w, r.x + r.width / 2 + step, r.y + r.height / 2, 0);
    turns();
  };

  for (const KnobCase& c : cases) {
    for (bool capture : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.knob << (capture ? "" : ", without its capture"));
      if (loop.hostParam(2) != c.algorithm) {
        ASSERT_EQ(AudioUnitSetParameter(loop.unit, 2, kAudioUnitScope_Global, 0, c.algorithm, 0), noErr);
        turns();
      }
      auto* knob = editor.at<CKnob>(c.knob);
      ASSERT_NE(knob, nullptr);
      ASSERT_TRUE(knob->controller && knob->uiParam);
      ASSERT_FALSE(knob->isDisabled());
      auto normalised = [&] { return knob->controller->getNormalizedValue(0); };
      // Back to where the case started, for each drag: a parameter through the history
      // (so the history stays short of its limit), a meter time at its default, a
      // precision at the stored setting the test found.
      const uint32_t caseStart = client->undoPosition();
      auto putBack = [&] {
        if (c.hostId >= 0) {
          client->setUndoHistoryPos(caseStart);
        } else if (c.setting.empty()) {
          knob->controller->resetToDefault(0, 1);
        } else {
          auto* shared = editor.at<CSharedAttribute>(c.setting);
          ASSERT_NE(shared, nullptr);
          for (const auto& [path, value] : changed)
            if (path == c.setting) {
              ASSERT_EQ(test::takeMessage(shared->setValue(CString(value.c_str()))), "");
            }
        }
        turns();
      };
      putBack();
      // A point of drag, in normalised steps, as the engine takes it at the press.
      const double step = 0.05 * std::pow(0.02, settings->getAttrDouble("drag-precision"));
      const double start = normalised();
      const double expected = std::min(100 * step, 1.0 - start);
      ASSERT_GT(expected, 20 * step) << "no room above " << start;
      // A stored setting keeps four decimals of its value (a drag precision's 0.6 of range
      // makes that 1.7e-4 of the travel); a drag that reaches the top stays there.
      const double tolerance = c.setting.empty() ? 1e-6 : 2e-4;

      // The same drag on the readout, where the knob has one.
      if (capture && !c.readout.empty()) {
        auto* readout = editor.at<CReadOut>(c.readout);
        ASSERT_NE(readout, nullptr);
        EXPECT_NEAR(dragUp(readout, normalised), expected, tolerance) << "on the readout";
        putBack();
      }

      const bool described = knob->intercepting;
      if (!capture) knob->intercepting = false;
      const uint32_t position = client->undoPosition();
      const double moved = dragUp(knob, normalised);
      knob->intercepting = described;
      if (capture) {
        EXPECT_NEAR(moved, expected, tolerance);
      }
      EXPECT_EQ(knob->dragMode, CKnob::kNoDrag);
      EXPECT_FALSE(knob->controller->isDragging());
      EXPECT_GT(moved, 0.0);
      const double after = normalised();
      if (c.hostId >= 0) {
        EXPECT_NEAR(loop.hostParam(AudioUnitParameterID(c.hostId)), after, 1e-6);
        EXPECT_EQ(client->undoPosition(), position + 1) << "one undo entry";
        if (capture && client->undoPosition() == position + 1) {
          client->setUndoHistoryPos(position);
          turns();
          EXPECT_NEAR(normalised(), start, 1e-6) << "undone";
          client->setUndoHistoryPos(position + 1);
          turns();
          EXPECT_NEAR(normalised(), after, 1e-6) << "redone";
        }
      } else {
        EXPECT_EQ(client->undoPosition(), position) << "a stored setting enters no undo entry";
      }

      passOver(knob);
      EXPECT_NEAR(normalised(), after, 1e-9) << "moved with no button held";
      EXPECT_EQ(client->undoPosition(), c.hostId >= 0 ? position + 1 : position);
      putBack();
    }
  }
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, 2, kAudioUnitScope_Global, 0, algorithmWas, 0), noErr);
  turns();
  EXPECT_EQ(run(settingsWindow->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// A value as the drag table compares it: rounded to six decimals.
std::string sixDecimals(double v) {
  return testing::PrintToString(std::round(v * 1e6) / 1e6);
}

// Every other control of the editor's windows that takes a drag (the knobs have the test
// above), dragged as a hand does, through the window's routing: a press on it, moves along
// it, moves that leave it, more moves along its axis made off it, moves that leave the
// window, the release there. Each row's value after that gesture is the value the same
// moves along the axis give when they stay on the control (a drag that follows the whole
// gesture); each gesture leaves the row's undo entries (one for the meter's parameter, none
// for the looks and the lists); the press holds nothing after the release; the pointer then
// passing over the control with no button held moves nothing. The rows: the colour
// editor's contrast, opacity and brightness sliders; its colour square and hue strip (they
// take the pointer's place, held to their edges); the scroll bars of its colour list, of
// the Preset Manager's lists and of the UI Color Presets' list, those that scroll (the
// colour list and the factory presets must); the main window's in/out meter, which drags
// the detector threshold; a row of the colour list and the main window's algorithm
// drop-down (a release off them chooses nothing). The pop-ups' drag frames have the test
// after the next.
TEST_F(AUEditorWindows, EveryDraggableControlBesideTheKnobsFollowsADragUntilTheRelease) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  auto* client = editor.at<CAudioInterfaceClient>("ui.interface-client");
  ASSERT_NE(client, nullptr);
  CView* settings = nullptr;
  CView* colors = openColourEditorByClicks(editor, pointer, settings);
  ASSERT_NE(colors, nullptr);
  auto* picker = dynamic_cast<CColorPicker*>(colors->findObject(CString(".picker")));
  auto* colorList = dynamic_cast<CTextView*>(colors->findObject(CString(".picker.color-selector.list")));
  ASSERT_TRUE(picker && colorList);
  // A colour whose tone (the square's and the strip's) and brightness can be edited.
  const int32_t colorRow = rowOf(colorList, "Selection");
  ASSERT_GE(colorRow, 0) << ::testing::PrintToString(rows(colorList));
  pointer.clickRow(colorList, colorRow);
  frames(0.1);
  CDynamicColor* color = picker->selectedColor.resolve();
  ASSERT_NE(color, nullptr);
  const std::string toneWas = text(color->getAttrString("tone"));
  // The Preset Manager with the factory bank, and the colour presets.
  auto* presetsButton = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_NE(presetsButton, nullptr);
  pointer.click(presetsButton);
  turns();
  auto* manager = dynamic_cast<CPresetManager*>(popupOf(presetsButton, "ui:win-preset-manager"));
  ASSERT_NE(manager, nullptr);
  pointer.clickRow(manager->bankList(), 1);
  turns();
  pointer.click(dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.presets-row.presets"))));
  turns();
  auto* schemes = dynamic_cast<CPresetManager*>(
      popupOf(dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.presets-row.presets"))), "ui:presets"));
  ASSERT_NE(schemes, nullptr);

  using Leg = Pointer::Leg;
  struct Row {
    std::string name;
    CView* control;
    std::function<CGPoint()> at;      // the press, in the control, after the reset
    std::vector<Leg> off;             // along, off it, along off it, out of the window
    std::vector<Leg> on;              // the same moves along its axis, on it; none: the
                                      // value stays where it was
    std::function<std::string()> value;
    std::function<void()> reset;      // back to the row's start
    std::function<bool()> held;       // the control still holds a press
    uint32_t entries = 0;             // undo entries of one gesture
  };
  std::vector<Row> table;
  // Moves that leave the window from (x, y) in the control: down, or to the left.
  auto downOut = [&](CView* v, double y) {
    const CViewRect r = pointer.place(v), w = pointer.place(v->rootCView);
    return Leg{0, w.height - (r.y + y) + 20, 5};
  };
  auto leftOut = [&](CView* v, double x) {
    const CViewRect r = pointer.place(v);
    return Leg{-(r.x + x + 20), 0, 5};
  };

  // Each slider on a colour that lets it change: the panel's contrast, the separator's
  // opacity, the selection's brightness; each colour's value is put back at the end.
  struct Was {
    int32_t row;
    CSimpleSlider* slider;
    double value;
  };
  std::vector<Was> slidersWere;
  auto choose = [&](int32_t row) {
    ASSERT_EQ(test::takeMessage(colorList->getScrollerBar() ? dynamic_cast<CScrollerBar*>(colorList->getScrollerBar())->setOffset(0.0, true, true) : nullptr), "");
    turns();
    pointer.clickRow(colorList, row);
    frames(0.1);
  };
  const std::pair<const char*, const char*> sliders[] = {{"contrast", "Dark panel"}, {"opacity", "Separator"}, {"brightness", "Selection"}};
  for (const auto& [name, colour] : sliders) {
    auto* slider = dynamic_cast<CSimpleSlider*>(
        colors->findObject(CString((std::string(".picker.color-editor.color-frame.") + name + "-slider.slider").c_str())));
    ASSERT_NE(slider, nullptr) << name;
    ASSERT_NE(slider->controller, nullptr);
    const int32_t row = rowOf(colorList, colour);
    ASSERT_GE(row, 0) << colour;
    choose(row);
    slidersWere.push_back({row, slider, slider->controller->getNormalizedValue(0)});
    // The slider is left in the middle, so 25 points either way stay inside its range.
    auto reset = [&, slider, row] {
      choose(row);
      CUIParam::CValueSet half;
      half.v[0] = 0.5;
      slider->controller->uiParam()->setNormalizedValue(0, -1, half);
      frames(0.1);
    };
    // The thumb's middle, where the last frame drew it.
    auto thumb = [&, slider] {
      turns();
      frames(0.02);
      pointer.place(slider);
      return CGPointMake(slider->thumbX(), slider->thumbY());
    };
    // To the right: 25 points along, 10 of them made 30 points below the slider.
    table.push_back({std::string(name) + " slider", slider, thumb,
                     {{15, 0, 1}, {0, 30, 1}, {10, 0, 1}, downOut(slider, slider->thumbY() + 30)},
                     {{25, 0, 1}},
                     [slider] { return sixDecimals(slider->controller->getNormalizedValue(0)); },
                     reset,
                     [slider] { return slider->controller->isDragging(); }});
  }
  choose(colorRow);

  // The square and the strip take the pointer's place, held to their edges.
  auto* square = dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.grad-frame.grad")));
  auto* strip = dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.spec-frame.bed.spec")));
  ASSERT_TRUE(square && strip);
  auto tone = [&, color] {
    frames(0.1);
    return text(color->getAttrString("tone"));
  };
  auto held = [picker] { return picker->isDraggingGrad || picker->isDraggingSpec; };
  table.push_back({"colour square", square, [] { return CGPointMake(100, 128); },
                   // Right, up off the square's top edge, right off it, out of the window.
                   {{30, 0, 1}, {0, -140, 2}, {30, 0, 1}, {0, -pointer.place(square).y - 40, 5}},
                   {{60, 0, 1}, {0, -128, 2}},
                   tone, [&] { choose(colorRow); }, held});
  table.push_back({"hue strip", strip, [] { return CGPointMake(8, 100); },
                   // Down, to the left off the strip, down off it, out of the window.
                   {{0, 20, 1}, {-30, 0, 1}, {0, 15, 1}, leftOut(strip, -22)},
                   {{0, 35, 1}},
                   tone, [&] { choose(colorRow); }, held});

  // The scroll bars: their thumb dragged down, sideways off the bar over the list, down
  // again, out of the window to the left.
  auto addBar = [&](const std::string& name, CTextView* list, bool required) {
    ASSERT_TRUE(list || !required) << name;
    if (!list) return;
    auto* bar = dynamic_cast<CScrollerBar*>(list->getScrollerBar());
    ASSERT_NE(bar, nullptr) << name;
    pointer.place(bar);
    ASSERT_EQ(test::takeMessage(bar->setOffset(0.0, true, true)), "");
    turns();
    pointer.place(bar);
    if (bar->ratio() > 0.999) {
      EXPECT_FALSE(required) << name << " does not scroll";
      return;
    }
    // The thumb's middle, across in the part of the bar the list shows.
    const CScrollerBar::CPartRect thumb = bar->partRect(CScrollerBar::kThumb);
    const double x = bar->lastClip.x - bar->lastTotal.x + bar->lastClip.width / 2, y = thumb.y + thumb.h / 2;
    // As far as the window can go, less a margin: a drag past the end is held there.
    const double room = (1.0 - bar->ratio()) * bar->length() - 4;
    const double along = std::min(35.0, room), first = std::floor(along * 0.6);
    ASSERT_GT(along, 6.0) << name;
    table.push_back({name + " scroll bar", bar, [x, y] { return CGPointMake(x, y); },
                     {{0, first, 1}, {-40, 0, 1}, {0, along - first, 1}, leftOut(bar, x - 40)},
                     {{0, along, 1}},
                     [bar] { return sixDecimals(bar->offset()); },
                     [&, bar] {
                       ASSERT_EQ(test::takeMessage(bar->setOffset(0.0, true, true)), "");
                       turns();
                     },
                     [bar] { return bar->pressedPart() != CScrollerBar::kNoPart || bar->dragInfo().isRunning(); }});
  };
  addBar("colour list", colorList, true);
  addBar("Preset Manager presets", manager->presetList(), true);
  addBar("Preset Manager banks", manager->bankList(), false);
  addBar("UI Color Presets presets", schemes->presetList(), false);
  addBar("UI Color Presets banks", schemes->bankList(), false);
  ASSERT_FALSE(HasFatalFailure());

  // The main window's in/out meter, which drags the detector threshold through its knob
  // (under the algorithm that uses the threshold): up, to the left off the meter, up again,
  // out of the window to the left; one undo entry.
  const float algorithmWas = loop.hostParam(2);
  {
    auto* meter = editor.at<CView>("ui.main-window.meter-panel.meters.io");
    auto* knob = editor.at<CKnob>("ui.main-window.knob-panel.row1.detectthresh.knob-base");
    ASSERT_TRUE(meter && knob && knob->controller);
    const uint32_t start = client->undoPosition();
    const CViewRect r = pointer.place(meter);
    table.push_back({"in/out meter", meter, [r] { return CGPointMake(r.width / 2, r.height / 2); },
                     {{0, -15, 1}, {-30, 0, 1}, {0, -10, 1}, leftOut(meter, r.width / 2 - 30)},
                     {{0, -25, 1}},
                     [&] { return sixDecimals(loop.hostParam(kDetectThresholdHostId)); },
                     [&, start] {
                       ASSERT_EQ(AudioUnitSetParameter(loop.unit, 2, kAudioUnitScope_Global, 0, 1, 0), noErr);
                       turns();
                       client->setUndoHistoryPos(start);
                       turns();
                     },
                     [knob] { return knob->dragMode != CKnob::kNoDrag || knob->controller->isDragging(); },
                     1});
  }

  // A row of the colour list: pressed, dragged down the list, off it and out of the
  // window; the release there chooses nothing.
  {
    const int32_t row = colorRow >= 2 ? colorRow - 2 : colorRow + 2;
    pointer.place(colorList);
    const CTextWrapper* w = colorList->getWrapper();
    const double y = w->paragraph(row).top + w->paragraph(row).height / 2;
    table.push_back({"colour list row", colorList, [y] { return CGPointMake(20, y); },
                     {{0, 10, 1}, {-40, 0, 1}, {0, 10, 1}, leftOut(colorList, -20)},
                     {},
                     [colorList] { return std::to_string(colorList->getWrapper()->selectedParagraph); },
                     [] {},
                     [colorList] { return colorList->isButtonDown; }});
  }

  // The main window's algorithm drop-down: pressed, dragged down, off it to the left and out
  // of the window; the release there chooses nothing.
  auto* dropDown = editor.at<CView>("ui.main-window.settings.algorithm.object0.list");
  auto* shared = editor.at<CWindowSharedData>("ui.window-shared-data");
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(dropDown, nullptr);
  {
    const CViewRect r = pointer.place(dropDown);
    table.push_back({"algorithm drop-down", dropDown, [r] { return CGPointMake(r.width / 2, r.height / 2); },
                     {{0, 10, 1}, {-60, 0, 1}, leftOut(dropDown, r.width / 2 - 60)},
                     {},
                     [&] { return sixDecimals(loop.hostParam(2)); },
                     [] {},
                     [shared] { return !shared->pressedViewPath.isEmpty() || !shared->capturedViewPath.isEmpty(); }});
  }

  for (Row& row : table) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.control, nullptr);
    ASSERT_FALSE(row.control->isDisabled());
    row.reset();
    const std::string start = row.value();
    const uint32_t before = client->undoPosition();
    const CGPoint at = row.at();
    pointer.drag(row.control, at.x, at.y, row.off);
    turns();
    const std::string off = row.value();
    const uint32_t offEntries = client->undoPosition() - before;
    EXPECT_EQ(offEntries, row.entries) << "undo entries";
    EXPECT_FALSE(row.held()) << "the press still holds after the release";
    // The pointer passing over the control with no button: across it and along it.
    const CViewRect r = pointer.place(row.control);
    NSWindow* w = pointer.windowOf(row.control);
    for (double d = -40; d <= 40; d += 2) NSInputStandIn::move(w, r.x + at.x + d, r.y + at.y, 0);
    for (double d = -40; d <= 40; d += 2) NSInputStandIn::move(w, r.x + at.x, r.y + at.y + d, 0);
    turns();
    EXPECT_EQ(row.value(), off) << "moved with no button held";
    EXPECT_EQ(client->undoPosition() - before, offEntries);

    if (row.on.empty()) {
      EXPECT_EQ(off, start) << "a release off the control chose";
      continue;
    }
    // The same moves along the axis, on the control.
    row.reset();
    const uint32_t onBefore = client->undoPosition();
    const CGPoint again = row.at();
    pointer.drag(row.control, again.x, again.y, row.on);
    turns();
    EXPECT_EQ(off, row.value()) << "from " << start;
    EXPECT_EQ(offEntries, client->undoPosition() - onBefore) << "undo entries";
    EXPECT_FALSE(row.held());
    EXPECT_NE(off, start) << "the drag moved nothing";
    row.reset();
  }
  for (const Was& was : slidersWere) {
    choose(was.row);
    CUIParam::CValueSet set;
    set.v[0] = was.value;
    was.slider->controller->uiParam()->setNormalizedValue(0, -1, set);
    frames(0.1);
  }
  if (CView* list = popupOf(dropDown, "ui:window-app-popup-list")) {
    EXPECT_EQ(run(list->getWindow(), "close-window"), "");
  }
  turns();
  choose(colorRow);
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, 2, kAudioUnitScope_Global, 0, algorithmWas, 0), noErr);
  CError::free(color->setAttrLiteral(CString("tone"), CString(toneWas.c_str()), true));
  frames(0.1);
  for (CView* root : {static_cast<CView*>(schemes), static_cast<CView*>(manager), colors, settings})
    EXPECT_EQ(run(root->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// A click on a scroll bar's track pages: below the thumb the colour list moves on by nine
// tenths of what it shows (the last page held at the end), above it back again; holding the
// button on the track goes on paging, at most eight pages a second after a fifth of a second,
// until the list shows the pointer's place, and stops at the release.
TEST_F(AUEditorWindows, AClickOnAScrollBarsTrackPagesTheList) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  CView* settings = nullptr;
  CView* colors = openColourEditorByClicks(editor, pointer, settings);
  ASSERT_NE(colors, nullptr);
  auto* list = dynamic_cast<CTextView*>(colors->findObject(CString(".picker.color-selector.list")));
  ASSERT_NE(list, nullptr);
  auto* bar = dynamic_cast<CScrollerBar*>(list->getScrollerBar());
  ASSERT_NE(bar, nullptr);
  frames(0.1);
  pointer.place(bar);
  ASSERT_LT(bar->ratio(), 0.5);
  const double ratio = bar->ratio();
  const double x = bar->lastClip.x - bar->lastTotal.x + bar->lastClip.width / 2;
  auto below = [&] {
    const CScrollerBar::CPartRect t = bar->partRect(CScrollerBar::kThumb);
    return t.y + t.h + 4;
  };
  pointer.click(bar, x, below());
  frames(0.05);
  // Whole rows: the list takes the nearest row's start.
  const double row = 0.05 * ratio;
  EXPECT_NEAR(bar->offset(), 0.9 * ratio, row);
  EXPECT_FALSE(bar->isScrollActive());
  pointer.click(bar, x, bar->partRect(CScrollerBar::kThumb).y - 4);
  frames(0.05);
  EXPECT_NEAR(bar->offset(), 0.0, row);
  // Held at the bar's end: a page at once, more while the button stays down, the window at
  // the end of the list by the release; nothing after it.
  const CViewRect r = pointer.place(bar);
  NSWindow* w = pointer.windowOf(bar);
  NSInputStandIn::enter(w);
  NSInputStandIn::move(w, r.x + x, r.y + r.height - 2, 0);
  NSInputStandIn::press(w, r.x + x, r.y + r.height - 2, 0, 0, 1);
  EXPECT_NEAR(bar->offset(), 0.9 * ratio, row);
  EXPECT_TRUE(bar->isScrollActive());
  for (int i = 0; i < 20; ++i) frames(0.1);
  EXPECT_NEAR(bar->offset(), 1.0 - ratio, row);
  NSInputStandIn::release(w, r.x + x, r.y + r.height - 2, 0, 0);
  EXPECT_FALSE(bar->isScrollActive());
  EXPECT_EQ(run(colors->getWindow(), "close-window"), "");
  EXPECT_EQ(run(settings->getWindow(), "close-window"), "");
  turns();
}

// The pop-up windows with a title bar (Preset Manager, Settings, UI Color Editor), each
// dragged 40 points right and 30 down in one-point moves by its title's text and by the
// bar's empty end, on screens of backing scale 1 and 2: the
// window moves by the drag, and the pointer then passing along the bar with no button held
// moves nothing. Dragged by its title to the screen's bottom left corner, the window comes
// back on the release, whole inside the screen's visible frame, its title bar within reach.
TEST_F(AUEditorWindows, EachPopUpWindowMovesByItsTitleBar) {
  TestClock clock;
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "backing scale " << scale);
    const NSRect visible = NSMakeRect(0, 25, 1440, 875);
    NSScreen::standInSetScreens({{NSMakeRect(0, 0, 1440, 900), visible, scale}});
    ProductEditor& editor = openEditor();
    ASSERT_TRUE(editor.opened);
    turns();
    {
      Pointer pointer(editor);
      CView* settings = nullptr;
      CView* colors = openColourEditorByClicks(editor, pointer, settings);
      auto* presetsButton = editor.at<CView>(std::string(kHeaderButtons) + "presets");
      ASSERT_TRUE(colors && settings && presetsButton);
      pointer.click(presetsButton);
      turns();
      CView* manager = popupOf(presetsButton, "ui:win-preset-manager");
      ASSERT_NE(manager, nullptr);
      for (CView* root : {manager, settings, colors}) {
        SCOPED_TRACE(text(root->getAttrString("title")));
        NSWindow* w = pointer.windowOf(root);
        ASSERT_NE(w, pointer.host);
        EXPECT_EQ(w->backingScaleFactor(), scale);
        auto* bar = dynamic_cast<CView*>(root->findObject(CString(".title-bar")));
        auto* title = dynamic_cast<CView*>(root->findObject(CString(".title-bar.title")));
        ASSERT_TRUE(bar && title);
        const CViewRect b = pointer.place(bar), t = pointer.place(title), r = pointer.place(root);
        struct Grip {
          const char* what;
          CView* view;
          double x, y;
        };
        const Grip grips[] = {{"the title's text", title, 12, t.height / 2},
                              {"the bar's empty end", bar, b.width - 8, b.height / 2}};
        for (const Grip& g : grips) {
          SCOPED_TRACE(g.what);
          const CGPoint before = Pointer::contentOrigin(w);
          pointer.drag(g.view, g.x, g.y, {{40, 30, 1}});
          turns();
          const CGPoint after = Pointer::contentOrigin(w);
          EXPECT_NEAR(after.x - before.x, 40, 0.5);
          EXPECT_NEAR(after.y - before.y, 30, 0.5);
          for (double x = 0; x < r.width; x += 4) NSInputStandIn::move(w, x, b.y + b.height / 2, 0);
          turns();
          const CGPoint passed = Pointer::contentOrigin(w);
          EXPECT_EQ(passed.x, after.x);
          EXPECT_EQ(passed.y, after.y);
        }
        // To the screen's bottom left corner (a pointer goes no further): most of the
        // window below and left of the screen.
        const CGPoint from = Pointer::contentOrigin(w);
        const double gripX = from.x + t.x + 12, gripY = from.y + t.y + t.height / 2;
        pointer.drag(title, 12, t.height / 2, {{1 - gripX, 899 - gripY, 20}});
        turns();
        const CGPoint o = Pointer::contentOrigin(w);
        EXPECT_GE(o.x, visible.origin.x);
        EXPECT_LE(o.x + r.width, visible.origin.x + visible.size.width);
        EXPECT_GE(o.y, visible.origin.y);
        EXPECT_LE(o.y + b.y + b.height, visible.origin.y + visible.size.height);
      }
      for (CView* root : {manager, colors, settings}) EXPECT_EQ(run(root->getWindow(), "close-window"), "");
      turns();
    }
    NSScreen::standInReset();
  }
  EXPECT_EQ(brokenLines(console.text), "");
}

// A press on the "Transient gain" knob, then one-point moves up across "Detect delay" (the
// knob above it) and out of the window to the left, and the release there: while the drag
// holds the pointer (hidden), the status line shows the dragged knob's hint wherever the
// pointer passes; after the release the pointer's place gives the hint again.
TEST_F(AUEditorWindows, AKnobDragKeepsItsHintOverOtherControls) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  auto* sd = editor.at<CWindowSharedData>("ui.window-shared-data");
  auto* status = editor.at<CView>("ui.main-window.window-status");
  auto* gain = editor.at<CView>("ui.main-window.knob-panel.row2.surgewind.knob-base");
  auto* delay = editor.at<CView>("ui.main-window.knob-panel.row1.detectdelay");
  ASSERT_TRUE(sd && status && gain && delay);
  const std::string gainHint = "Gain of the transients.", delayHint = "Detector delay time.";
  ASSERT_EQ(text(delay->getAttrString("hint")), delayHint);
  auto shown = [&] { return text(status->getAttrString("title")); };
  // The hinted view under the pointer (the window's own hint test), as its hint.
  auto under = [&]() -> std::string {
    CView* v = sd->findViewAt(dynamic_cast<CWindowRenderer*>(gain->getWindow()), 1, false);
    return v ? text(v->getAttrString("hint")) : std::string();
  };

  const CViewRect g = pointer.place(gain), d = pointer.place(delay);
  NSWindow* w = pointer.windowOf(gain);
  NSInputStandIn::enter(w);
  NSInputStandIn::move(w, g.x + g.width / 2, g.y + g.height / 2, 0);
  turns();
  EXPECT_EQ(shown(), gainHint);
  int overDelay = 0;
  pointer.drag(gain, int((g.y + g.height / 2) - (d.y + d.height / 2)), -1, 0, true, [&] {
    EXPECT_TRUE(sd->cursorHidden) << "the drag hides the pointer";
    if (under() == delayHint) ++overDelay;
    EXPECT_EQ(shown(), gainHint);
  });
  EXPECT_GT(overDelay, 10) << "the pointer never passed over Detect delay";
  turns();
  EXPECT_FALSE(sd->cursorHidden);
  // Back on the window after the release, the pointer shows what it is over.
  NSInputStandIn::enter(w);
  NSInputStandIn::move(w, d.x + d.width / 2, d.y + d.height / 2, 0);
  turns();
  EXPECT_EQ(shown(), delayHint);
  EXPECT_EQ(brokenLines(console.text), "");
}

// The three precision knobs of the settings window hold their settings to the ranges they
// span (drag 0.4 to 1, wheel and shift key 0 to 1) whatever the gesture: dragged far past
// the top and far past the bottom (out of the window), turned by the wheel past either
// end, a value set beyond the range, and a stored value out of range or no number read
// back (it reads as its bound, or the default). Each time the stored setting, the caption
// beside the knob, the knob's travel and the factor the controls read stay in range.
TEST_F(AUEditorWindows, ThePrecisionKnobsHoldTheirSettingsToTheirRanges) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  const char* const precisions[] = {"mouse-wheel-precision", "shift-key-precision", "drag-precision"};
  for (const char* p : precisions) willChange(std::string("ui.global-data.") + p);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  auto* settings = editor.at<CGlobalSettings>("ui.global-settings");
  ASSERT_NE(settings, nullptr);
  CView* settingsWindow = openSettingsByClick(editor, pointer);
  ASSERT_NE(settingsWindow, nullptr);

  for (const char* p : precisions) {
    SCOPED_TRACE(p);
    const std::string name = p;
    const double lo = name == "drag-precision" ? 0.4 : 0.0, hi = 1.0;
    auto* shared = editor.at<CSharedAttribute>("ui.global-data." + name);
    auto* knob = dynamic_cast<CKnob*>(settingsWindow->findObject(CString(("." + name + ".knob-base").c_str())));
    auto* caption = dynamic_cast<CView*>(settingsWindow->findObject(CString(("." + name + ".value").c_str())));
    ASSERT_TRUE(shared && knob && knob->controller && caption);
    auto number = [](const std::string& t) { return std::strtod(t.c_str(), nullptr); };
    auto stored = [&] { return number(text(shared->getAttrString(CString(p)))); };
    // The setting as the settings hold it, the caption's number, the knob's travel, and
    // the factor the controls read, all at the value v.
    auto expectAt = [&](double v, const char* how) {
      SCOPED_TRACE(how);
      EXPECT_NEAR(stored(), v, 1e-9);
      EXPECT_NEAR(number(text(caption->getAttrString("title"))), v, 1e-9) << text(caption->getAttrString("title"));
      EXPECT_NEAR(knob->controller->getNormalizedValue(0), (v - lo) / (hi - lo), 1e-9);
      const double factor = name == "drag-precision"          ? 0.05 * std::pow(0.02, v)
                            : name == "mouse-wheel-precision" ? 0.2 * std::pow(0.025, v)
                                                              : (2.0 / 3.0) * std::pow(0.15, v);
      const double held = name == "drag-precision"          ? settings->dragFactor
                          : name == "mouse-wheel-precision" ? settings->wheelFactor
                                                            : settings->fineFactor;
      EXPECT_NEAR(held, factor, 1e-12);
    };
    // Far past each end: 350 one-point moves (the whole travel takes under 460 at the
    // default drag precision, and each drag starts from the default), up and out of the
    // window to the left, then down.
    pointer.dragUp(knob, 350, 0, true);
    turns();
    expectAt(hi, "dragged past the top");
    // From the stored setting again (the drag precision at its top would make a point of
    // drag too fine to cross the travel).
    ASSERT_EQ(test::takeMessage(shared->setValue(shared->getAttrString("def-value"))), "");
    turns();
    pointer.dragDown(knob, 350);
    turns();
    expectAt(lo, "dragged past the bottom");
    // The wheel past either end: three notches down from the bottom, three up from a
    // notch short of the top.
    const CViewRect r = pointer.place(knob);
    NSWindow* w = pointer.windowOf(knob);
    for (double sign : {-1.0, 1.0}) {
      if (sign > 0) {
        ASSERT_EQ(test::takeMessage(shared->setValue(CString("0.99"))), "");
        turns();
      }
      for (int notch = 0; notch < 3; ++notch) {
        NSInputStandIn::enter(w);
        NSInputStandIn::wheel(w, r.x + r.width / 2, r.y + r.height / 2, sign, 0);
        // The store tells the setting (and so the knob) of each notch before the next.
        editor.turn();
      }
      turns();
      expectAt(sign > 0 ? hi : lo, sign > 0 ? "wheel up" : "wheel down");
    }
    // Set beyond the range: held at the bound; a text that is no number: the default.
    ASSERT_EQ(test::takeMessage(shared->setValue(CString("1.5"))), "");
    turns();
    expectAt(hi, "set to 1.5");
    ASSERT_EQ(test::takeMessage(shared->setValue(CString("-0.25"))), "");
    turns();
    expectAt(lo, "set to -0.25");
    // Stored out of range by another writer (an older build, a hand): read back held.
    CAppData* store = shared->store();
    ASSERT_NE(store, nullptr);
    for (const auto& [written, held] : std::vector<std::pair<const char*, double>>{
             {"1.0008", hi}, {"-0.0007", lo}, {"0.0041", std::max(lo, 0.0041)}, {"fast", number(text(shared->getAttrString("def-value")))}}) {
      ASSERT_TRUE(CAppData::writeString(store, CString(p), CString(written), nullptr));
      turns();
      expectAt(held, written);
    }
  }
  EXPECT_EQ(run(settingsWindow->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The colour editor's tone field takes six hexadecimal digits after a click (other
// characters are refused, Return sets the selected colour's tone, Escape leaves it); with
// the virtual keyboard switched on, a click opens the full keyboard (the tone needs its
// letters), whose keys type into the field, and a number's field opens the digital one.
TEST_F(AUEditorWindows, TheToneFieldTakesTypingAndOpensTheVirtualKeyboard) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  willChange("ui.global-data.show-virtual-keyboard");
  turns();
  TestClock clock;
  Pointer pointer(editor);
  auto* sd = editor.at<CWindowSharedData>("ui.window-shared-data");
  auto* keyboardSetting = editor.at<CSharedAttribute>("ui.global-data.show-virtual-keyboard");
  ASSERT_TRUE(sd && keyboardSetting);
  ASSERT_EQ(test::takeMessage(keyboardSetting->setValue(CString("false"))), "");
  CView* settings = nullptr;
  CView* colors = openColourEditorByClicks(editor, pointer, settings);
  ASSERT_TRUE(settings && colors);
  auto* picker = dynamic_cast<CColorPicker*>(colors->findObject(CString(".picker")));
  auto* colorList = dynamic_cast<CTextView*>(colors->findObject(CString(".picker.color-selector.list")));
  auto* field = dynamic_cast<CTextView*>(colors->findObject(CString(".picker.color-editor.color-frame.tone-editor.editbox.readout")));
  ASSERT_TRUE(picker && colorList && field);
  const int32_t colorRow = rowOf(colorList, "Selection");
  ASSERT_GE(colorRow, 0);
  pointer.clickRow(colorList, colorRow);
  turns();
  CDynamicColor* color = picker->selectedColor.resolve();
  ASSERT_NE(color, nullptr);
  const std::string toneWas = text(color->getAttrString("tone"));
  NSWindow* w = pointer.windowOf(field);
  auto title = [&] { return text(field->getAttrString("title")); };

  struct Typing {
    const char* typed;
    bool escape;
    const char* tone;  // "": the tone before
  };
  const Typing typings[] = {
      {"ff0000", false, "ff0000"},
      // Letters past F and the rest past six digits are refused; the colour keeps its tone
      // in lower case.
      {"0g0Ax8Fz80", false, "00a8f8"},
      {"123456", true, ""},
  };
  for (const Typing& t : typings) {
    SCOPED_TRACE(t.typed);
    const std::string before = text(color->getAttrString("tone"));
    pointer.click(field);
    turns();
    EXPECT_EQ(text(sd->keyFocusViewPath), text(field->getFullName()));
    for (const char* ch = t.typed; *ch; ++ch) test::typeKey(w, 0, std::u16string(1, char16_t(*ch)));
    if (t.escape)
      test::typeKey(w, 53, u"\x1b");
    else
      test::typeKey(w, 36, u"\r");
    frames(0.1);
    EXPECT_TRUE(sd->keyFocusViewPath.isEmpty()) << text(sd->keyFocusViewPath);
    const std::string expected = *t.tone ? t.tone : before;
    EXPECT_EQ(text(color->getAttrString("tone")), expected);
    EXPECT_EQ(title(), expected);
  }

  // The keyboard: a click opens it, its keys type, OK sets the tone.
  ASSERT_EQ(test::takeMessage(keyboardSetting->setValue(CString("true"))), "");
  turns();
  EXPECT_EQ(popupOf(field, "ui:virtual-keyboard"), nullptr);
  pointer.click(field);
  turns();
  // The keyboard opens as the window lays out next.
  pointer.place(field);
  turns();
  CView* keyboard = popupOf(field, "ui:virtual-keyboard");
  ASSERT_NE(keyboard, nullptr);
  // The full keyboard, with the letters A to F.
  EXPECT_NE(keyboard->findObject(CString(".main.alpha.row2.A")), nullptr);
  for (const char* key : {".main.digits.row3.k1", ".main.digits.row3.k2", ".main.digits.row3.k3",
                          ".main.digits.row2.k4", ".main.digits.row2.k5", ".main.digits.row2.k6",
                          ".main.special.row3.ok"}) {
    pointer.click(dynamic_cast<CView*>(keyboard->findObject(CString(key))));
    turns();
  }
  frames(0.1);
  EXPECT_EQ(text(color->getAttrString("tone")), "123456");
  EXPECT_EQ(popupOf(field, "ui:virtual-keyboard"), nullptr) << "keyboard left open";
  EXPECT_EQ(run(colors->getWindow(), "close-window"), "");
  EXPECT_EQ(run(settings->getWindow(), "close-window"), "");
  turns();

  // A number's field opens the digital keyboard.
  auto* gain = editor.at<CReadOut>("ui.main-window.knob-panel.row2.outgain.readout");
  ASSERT_NE(gain, nullptr);
  pointer.doubleClick(gain);
  turns();
  auto* number = dynamic_cast<CView*>(gain->findObject(CString(".temp-editbox.readout")));
  ASSERT_NE(number, nullptr);
  pointer.place(number);
  turns();
  CView* digital = popupOf(number, "ui:virtual-keyboard-digital");
  ASSERT_NE(digital, nullptr);
  EXPECT_EQ(digital->findObject(CString(".main.alpha")), nullptr);
  EXPECT_NE(digital->findObject(CString(".main.digits.row4.minus")), nullptr);
  test::typeKey(pointer.windowOf(gain), 53, u"\x1b");
  turns();
  EXPECT_EQ(gain->findObject(CString(".temp-editbox")), nullptr);
  // The colour goes back for the tests after this one.
  ASSERT_EQ(test::takeMessage(color->setAttr(CString("tone"), CString(toneWas.c_str()), true)), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The number field a double click opens over the output gain's readout with "-3" typed
// (number-field-scale1.png, -scale2), and the colour editor with its tone field holding the
// key focus and "ff" typed over its selected text (tone-field-), painted at scales 1 and 2
// against the references in data/ within 1 per channel.
TEST_F(AUEditorWindows, TheNumberAndToneFieldsAtScalesOneAndTwo) {
  ProductEditor* opened = nullptr;
  ASSERT_NO_FATAL_FAILURE(opened = &openAsShipped());
  ProductEditor& editor = *opened;
  ASSERT_TRUE(editor.opened);
  TestClock clock;
  Pointer pointer(editor);
  auto* main = editor.at<CView>("ui.main-window");
  auto* gain = editor.at<CReadOut>("ui.main-window.knob-panel.row2.outgain.readout");
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_TRUE(main && gain && opener);
  auto typeInto = [&](CView* v, const char16_t* typed) {
    for (const char16_t* c = typed; *c; ++c) test::typeKey(pointer.windowOf(v), 0, std::u16string(1, *c));
    turns();
  };

  pointer.doubleClick(gain);
  turns();
  ASSERT_NE(gain->findObject(CString(".temp-editbox.readout")), nullptr);
  typeInto(gain, u"-3");
  shoot(main, "number-field");
  test::typeKey(pointer.windowOf(gain), 53, u"\x1b");
  turns();

  ASSERT_EQ(run(opener, "popup-toggle",
                {{"popup-tag", "ui:uicolor-editor"},
                 {"is-popup-toggle-always-create", "1"},
                 {"popup-text-source", "ui.palette.color-list"}}),
            "");
  turns();
  CView* colors = popupOf(opener, "ui:uicolor-editor");
  ASSERT_NE(colors, nullptr);
  auto* field = dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.color-frame.tone-editor.editbox.readout")));
  ASSERT_NE(field, nullptr);
  pointer.click(field);
  turns();
  typeInto(field, u"ff");
  shoot(colors, "tone-field");
  test::typeKey(pointer.windowOf(field), 53, u"\x1b");
  turns();
  EXPECT_EQ(run(colors->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The colour editor's sliders at both ends of their travel, at scales 1 and 2: the thumb
// stays on its track (inside the slider), and the track ends inside the window's frame (its
// 6-point inner border), no further right than the colour square below it.
TEST_F(AUEditorWindows, TheColourEditorsThumbsStayOnTheirTracksInsideTheWindow) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  auto* opener = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_NE(opener, nullptr);
  ASSERT_EQ(run(opener, "popup-toggle", {{"popup-tag", "ui:uicolor-editor"}, {"is-popup-toggle-always-create", "1"},
                                         {"popup-text-source", "ui.palette.color-list"}}),
            "");
  turns();
  CView* root = popupOf(opener, "ui:uicolor-editor");
  ASSERT_NE(root, nullptr);
  auto* square = dynamic_cast<CView*>(root->findObject(CString(".picker.color-editor.grad-frame")));
  ASSERT_NE(square, nullptr);
  for (int scale : {1, 2}) {
    for (const char* name : {"contrast", "opacity", "brightness"}) {
      auto* slider = dynamic_cast<CSimpleSlider*>(
          root->findObject(CString((std::string(".picker.color-editor.color-frame.") + name + "-slider.slider").c_str())));
      ASSERT_NE(slider, nullptr) << name;
      for (double value : {0.0, 1.0}) {
        SCOPED_TRACE(testing::Message() << name << " at " << value << ", scale " << scale);
        slider->value = value;
        test::layoutWindow(root, scale);
        const CViewRect& track = slider->lastTotal;
        const CViewRect& window = root->lastTotal;
        const double half = slider->thumbSize[0] / 2, centre = track.x + slider->thumbX();
        EXPECT_GE(centre - half, track.x - 0.5);
        EXPECT_LE(centre + half, track.x + track.width + 0.5);
        EXPECT_LE(track.x + track.width, window.x + window.width - 6 * scale);
        EXPECT_LE(track.x + track.width, square->lastTotal.x + square->lastTotal.width);
      }
    }
  }
  EXPECT_EQ(run(root->getWindow(), "close-window"), "");
  turns();
}

// The hue (0..1) of a tone given as six hexadecimal digits, and the colour of a hue at full
// saturation and brightness as bytes, by the hexagon's closed formulas.
double hueOfTone(const std::string& tone) {
  const long v = std::strtol(tone.c_str(), nullptr, 16);
  const double r = ((v >> 16) & 0xFF) / 255.0, g = ((v >> 8) & 0xFF) / 255.0, b = (v & 0xFF) / 255.0;
  const double hi = std::max({r, g, b}), d = hi - std::min({r, g, b});
  if (d <= 0.0) return 0.0;
  double h = hi == r ? (g - b) / d : hi == g ? 2.0 + (b - r) / d : 4.0 + (r - g) / d;
  if (h < 0.0) h += 6.0;
  return h / 6.0;
}
std::vector<int> bytesOfHue(double hue) {
  auto channel = [&](double c) { return int(std::lround(255.0 * std::clamp(c, 0.0, 1.0))); };
  const double h6 = 6.0 * (hue >= 1.0 ? 0.0 : hue);
  return {channel(std::fabs(h6 - 3.0) - 1.0), channel(2.0 - std::fabs(h6 - 2.0)), channel(2.0 - std::fabs(h6 - 4.0))};
}

// What the colour editor paints of its tone field: the pixel in the square's top right
// corner, and the strip's marker (its light arrows, found in a band around the strip: the
// strip's hues always have one dark channel, the frame is dark): its middle row (-1 with no
// marker painted), its rows, the width of each arrow, and the rows of the marker where the
// strip's middle column shows no hue (frame or panel there: the marker off the strip).
struct ToneFieldLooks {
  std::vector<int> corner;
  double markerRow = -1.0;
  int64_t top = -1, bottom = -1;
  int64_t leftWidth = 0, rightWidth = 0;
  int offStrip = 0;
};
ToneFieldLooks toneFieldLooks(const test::CPicture& p, const CView* square, const CView* strip, int scale) {
  ToneFieldLooks out;
  const CViewRect& q = square->lastTotal;
  out.corner = test::rgbAt(p, int64_t(q.x + q.width) - 1 - scale, int64_t(q.y) + scale);
  const CViewRect& s = strip->lastTotal;
  const int64_t middle = int64_t(s.x + s.width / 2);
  double rows = 0.0, count = 0.0;
  int64_t left[2] = {INT64_MAX, INT64_MIN}, right[2] = {INT64_MAX, INT64_MIN};
  for (int64_t y = std::max<int64_t>(0, int64_t(s.y) - 8 * scale); y < std::min<int64_t>(p.height, int64_t(s.y + s.height) + 8 * scale); ++y)
    for (int64_t x = std::max<int64_t>(0, int64_t(s.x) - 4 * scale); x < std::min<int64_t>(p.width, int64_t(s.x + s.width) + 4 * scale); ++x) {
      const std::vector<int> c = test::rgbAt(p, x, y);
      if (std::min({c[0], c[1], c[2]}) > 200) {
        rows += double(y);
        count += 1.0;
        out.top = out.top < 0 ? y : std::min(out.top, y);
        out.bottom = std::max(out.bottom, y);
        int64_t* side = x < middle ? left : right;
        side[0] = std::min(side[0], x);
        side[1] = std::max(side[1], x);
      }
    }
  if (count > 0.0) out.markerRow = rows / count;
  out.leftWidth = left[1] >= left[0] ? left[1] - left[0] + 1 : 0;
  out.rightWidth = right[1] >= right[0] ? right[1] - right[0] + 1 : 0;
  for (int64_t y = out.top; y >= 0 && y <= out.bottom; ++y) {
    const std::vector<int> c = test::rgbAt(p, middle, y);
    if (!(std::max({c[0], c[1], c[2]}) > 200 && std::min({c[0], c[1], c[2]}) < 80)) ++out.offStrip;
  }
  return out;
}

// The colour editor's tone field as a hand uses it, through the window: a colour chosen in
// the list fills the square with its hue (top right corner: the hue at full saturation and
// brightness) and puts the strip's marker at its hue; a second colour of another hue does
// the same; a click on the strip's green, then a drag up the strip, fill the square with
// the hue under the pointer and bring the marker along, as do drags past the strip's top
// (hue 1) and bottom (hue 0). Painted at scales 1 and 2: the corner within 6 per channel of
// the hue's colour, the marker's middle within 1.5 units of the hue's row (hue 1 at the
// strip's top, 0 at its bottom), inside the strip, its arrows' light cores 4 units or more
// wide and high, and the strip's colour under the marker over all its height.
TEST_F(AUEditorWindows, TheColourEditorsSquareAndStripShowTheHue) {
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  TestClock clock;
  Pointer pointer(editor);
  CView* settings = nullptr;
  CView* colors = openColourEditorByClicks(editor, pointer, settings);
  ASSERT_TRUE(settings && colors);
  auto* picker = dynamic_cast<CColorPicker*>(colors->findObject(CString(".picker")));
  auto* colorList = dynamic_cast<CTextView*>(colors->findObject(CString(".picker.color-selector.list")));
  auto* square = dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.grad-frame.grad")));
  auto* strip = dynamic_cast<CView*>(colors->findObject(CString(".picker.color-editor.spec-frame.bed.spec")));
  ASSERT_TRUE(picker && colorList && square && strip);

  auto expectLooks = [&](double hue, const std::string& what) {
    for (int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << what << " (hue " << hue << ") at scale " << scale);
      Painted p = paint(colors, scale);
      ASSERT_NE(p.view, nullptr);
      EXPECT_TRUE(p.sameWithWorkers);
      const ToneFieldLooks looks = toneFieldLooks(p.picture, square, strip, scale);
      const std::vector<int> want = bytesOfHue(hue);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(looks.corner[c], want[c], 6) << "channel " << c;
      const CViewRect& s = strip->lastTotal;
      EXPECT_NEAR(looks.markerRow, s.y + (1.0 - hue) * 256.0 * scale, 1.5 * scale);
      // Its middle on the strip's rows (half a pixel: an even marker's middle at the end
      // row lies between two rows).
      EXPECT_GE(looks.markerRow, s.y - 0.5);
      EXPECT_LE(looks.markerRow, s.y + s.height + 0.5);
      // Arrows a hand sees (their light cores 4 units or more each way, inside the outline),
      // on the strip over all their height.
      EXPECT_GE(looks.leftWidth, 4 * scale);
      EXPECT_GE(looks.rightWidth, 4 * scale);
      EXPECT_GE(looks.bottom - looks.top + 1, 4 * scale);
      EXPECT_EQ(looks.offStrip, 0) << "rows " << looks.top << " to " << looks.bottom;
      objc_release(p.view);
    }
  };

  // Two colours of different hues, chosen in the list.
  std::vector<std::pair<CDynamicColor*, std::string>> tones;
  for (const char* name : {"Selection", "Link"}) {
    SCOPED_TRACE(name);
    const int32_t row = rowOf(colorList, name);
    ASSERT_GE(row, 0) << ::testing::PrintToString(rows(colorList));
    // The wheel brings the row into view first, as a hand would.
    const CViewRect list = pointer.place(colorList);
    NSInputStandIn::wheel(pointer.windowOf(colorList), list.x + 8, colorList->lastClip.y + 8, -3.0, 0);
    turns();
    pointer.clickRow(colorList, row);
    frames(0.1);
    ASSERT_EQ(colorList->getWrapper()->selectedParagraph, row);
    CDynamicColor* color = picker->selectedColor.resolve();
    ASSERT_NE(color, nullptr);
    ASSERT_TRUE(color->isToneEditable);
    const std::string tone = text(color->getAttrString("tone"));
    tones.emplace_back(color, tone);
    expectLooks(hueOfTone(tone), name);
  }
  EXPECT_GT(std::fabs(hueOfTone(tones[0].second) - hueOfTone(tones[1].second)), 0.2);

  // A click on the strip's green, then a drag from there up to hue 0.75, one point at a
  // time, released there.
  const CViewRect at = pointer.place(strip);
  NSWindow* w = pointer.windowOf(strip);
  const double x = at.x + at.width / 2, green = at.y + 256.0 * (1.0 - 1.0 / 3.0);
  test::clickAt(w, x, green);
  frames(0.1);
  expectLooks(1.0 / 3.0, "clicked");
  pointer.place(strip);
  NSInputStandIn::move(w, x, green, 0);
  NSInputStandIn::press(w, x, green, 0, 0);
  const double blue = at.y + 256.0 * 0.25;
  for (double y = green - 1.0; y > blue; y -= 1.0) NSInputStandIn::move(w, x, y, 0);
  NSInputStandIn::move(w, x, blue, 0);
  NSInputStandIn::release(w, x, blue, 0, 0);
  frames(0.1);
  expectLooks(0.75, "dragged");
  // Dragged past the strip's top, then past its bottom: hue 1, then hue 0, the marker at
  // either end of the strip.
  for (const auto& [past, hue] : std::vector<std::pair<double, double>>{{at.y - 20.0, 1.0}, {at.y + 276.0, 0.0}}) {
    const double from = at.y + 128.0;
    pointer.place(strip);
    NSInputStandIn::move(w, x, from, 0);
    NSInputStandIn::press(w, x, from, 0, 0);
    const double step = past < from ? -1.0 : 1.0;
    for (double y = from + step; (y - past) * step < 0; y += step) NSInputStandIn::move(w, x, y, 0);
    NSInputStandIn::release(w, x, past, 0, 0);
    frames(0.1);
    expectLooks(hue, hue > 0.5 ? "dragged past the top" : "dragged past the bottom");
  }

  // The colours go back for the tests after this one.
  for (const auto& [color, tone] : tones)
    ASSERT_EQ(test::takeMessage(color->setAttr(CString("tone"), CString(tone.c_str()), true)), "");
  EXPECT_EQ(run(colors->getWindow(), "close-window"), "");
  EXPECT_EQ(run(settings->getWindow(), "close-window"), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

// The luminance of a selected row's text and of its band: the band is the median of the
// row's pixels, the text the 1 % tail farthest from it (the glyphs' cores).
std::pair<double, double> selectedRowLooks(const test::CPicture& p, CTextView* list, double scale) {
  const CTextWrapper* wrapper = list->getWrapper();
  const int32_t row = wrapper ? wrapper->selectedParagraph : -1;
  if (row < 0) return {-1.0, -1.0};
  const CTextWrapper::CParagraph& paragraph = wrapper->paragraph(row);
  const CViewRect& r = list->lastTotal;
  std::vector<double> l;
  for (int64_t y = std::llround(r.y + paragraph.top); y < std::llround(r.y + paragraph.top + paragraph.height); ++y)
    for (int64_t x = std::llround(r.x + 2 * scale); x < std::llround(r.x + r.width - 10 * scale); ++x)
      if (x >= 0 && y >= 0 && x < p.width && y < p.height) l.push_back(luminance(&p.rgb[size_t((y * p.width + x) * 3)]));
  if (l.size() < 100) return {-1.0, -1.0};
  std::sort(l.begin(), l.end());
  const double band = l[l.size() / 2], dark = l[l.size() / 100], light = l[l.size() - 1 - l.size() / 100];
  return {std::abs(dark - band) > std::abs(light - band) ? dark : light, band};
}

// A list's selected row draws its text in the selection-text colour: against the selection
// band it stands 4.5:1 or more in each of the three colour schemes, at scales 1 and 2, in the
// preset manager's lists and the colour editor's list. The ratios are printed.
TEST_F(AUEditorWindows, SelectedRowsReadAtFourAndAHalfToOne) {
  CAppData* local = CAppData::local();
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(local->moveAside(CString(CDynamicPalette::kCacheItem)));
  ProductEditor& editor = openEditor();
  ASSERT_TRUE(editor.opened);
  turns();
  auto* schemes = editor.at<CQuickPresetSelector>("ui.main-window.settings.looks-row.colors");
  auto* presets = editor.at<CView>(std::string(kHeaderButtons) + "presets");
  ASSERT_TRUE(schemes && presets);
  const char* const schemeNames[] = {"Gray", "Graphite", "Night"};
  for (int scheme = 0; scheme < 3; ++scheme) {
    ASSERT_EQ(chooseScheme(schemes, scheme), "");
    turns();
    ASSERT_EQ(text(schemes->getAttrString("title")), schemeNames[scheme]);
    // Each list in its window, with a row selected.
    struct Shown {
      const char* name;
      CView* root;
      CTextView* list;
    };
    std::vector<Shown> shown;
    for (const auto& [name, tag, params] :
         {std::tuple{"preset manager", "ui:win-preset-manager", std::vector<std::pair<const char*, std::string>>{}},
          std::tuple{"colour editor", "ui:uicolor-editor",
                     std::vector<std::pair<const char*, std::string>>{{"popup-text-source", "ui.palette.color-list"}}}}) {
      std::vector<std::pair<const char*, std::string>> data = {{"popup-tag", tag}, {"is-popup-toggle-always-create", "1"}};
      data.insert(data.end(), params.begin(), params.end());
      ASSERT_EQ(run(presets, "popup-toggle", data), "");
      turns();
      CView* root = popupOf(presets, tag);
      ASSERT_NE(root, nullptr) << name;
      if (auto* manager = dynamic_cast<CPresetManager*>(root)) {
        test::layoutWindow(root, 1);
        ASSERT_EQ(pickRow(manager->bankList(), 1), "");
        turns();
        ASSERT_EQ(pickRow(manager->presetList(), 1), "");
        turns();
        shown.push_back({"banks", root, manager->bankList()});
        shown.push_back({"presets", root, manager->presetList()});
      } else {
        auto* list = dynamic_cast<CTextView*>(root->findObject(CString(".picker.color-selector.list")));
        test::layoutWindow(root, 1);
        ASSERT_EQ(pickRow(list, 2), "");
        turns();
        shown.push_back({"colours", root, list});
      }
    }
    for (int scale : {1, 2}) {
      for (const Shown& s : shown) {
        ASSERT_NE(s.list, nullptr) << s.name;
        Painted p = paint(s.root, scale);
        objc_release(p.view);
        const auto [textLuminance, band] = selectedRowLooks(p.picture, s.list, scale);
        ASSERT_GE(band, 0.0) << s.name;
        const double ratio = contrastRatio(textLuminance, band);
        std::printf("contrast %-8s x%d selected row of the %-16s %5.2f\n", schemeNames[scheme], scale, s.name, ratio);
        EXPECT_GE(ratio, 4.5) << schemeNames[scheme] << " x" << scale << " " << s.name;
      }
    }
    for (const Shown& s : shown)
      if (s.root->getWindow()) run(s.root->getWindow(), "close-window");
    turns();
  }
  EXPECT_EQ(chooseScheme(schemes, 0), "");
  turns();
  EXPECT_EQ(brokenLines(console.text), "");
}

}  // namespace auwindows
}  // namespace zun
