// The native content view and window: what the platform's callbacks become on the
// window renderer (names and parameter maps), keys by key focus, drops, the paint
// rectangle, and the close when the host lets the view go.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CKeyFocusHolder.h"
#include "CNotifyServer.h"
#include "CWindowCocoaContent.h"
#include "CWindowRenderer.h"
#include "CZunMemAllocator.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"

namespace zun {
namespace native_content_test {

using Params = std::map<std::string, std::string>;

constexpr const char* kEvents[] = {
    "paint",      "mouse-button", "mouse-move", "mouse-wheel",       "mouse-xbutton",
    "mouse-exit", "key-press",    "drop-files", "update-pixel-size", "close-window"};

// Records every event the native side runs on it.
class Recorder : public CWindowRenderer {
public:
  static CObject* create() { return poolNew<Recorder>(); }
  template <size_t I>
  void record(CAttrMap& data) {
    Params copy;
    for (auto it = data.begin(); it != data.end(); ++it)
      copy[test::str((*it).key)] = test::str((*it).value.getString());
    events.push_back({kEvents[I], copy});
  }
  template <size_t... I>
  static void addAll(CClassInfo* info, std::index_sequence<I...>) {
    CClassRegistration<Recorder, kUnlocatedPath, CRegErrors::kPassed> r(info);
    (r.dataHandler<&Recorder::record<I>>(kEvents[I]), ...);
  }
  static void registerHandlers(CClassInfo* info) {
    CWindowRenderer::registerHandlers(info);
    addAll(info, std::make_index_sequence<std::size(kEvents)>());
  }
  std::vector<std::pair<std::string, Params>> events;
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.first);
    return out;
  }
};

const CCreatorEntry kTypes[] = {
    {"wtest:recorder", &Recorder::create, &Recorder::registerHandlers},
    {nullptr, nullptr, nullptr},
};

// A 300 x 200 window whose content's top left is at (100, 80) on the screen.
struct Native {
  CObject* root = nullptr;
  Recorder* renderer = nullptr;
  CWindowCocoa_k4tzrw0e* window = nullptr;
  explicit Native(bool dropFiles = false, bool popup = false) {
    static const bool done = [] {
      test::ensureLoopEnvironment();
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)done;
    NSScreen::standInReset();
    NSInputStandIn::reset();
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* o = nullptr;
    CError::free(root->addChild(&o, CString("wtest:recorder"), CString("window"), false));
    renderer = static_cast<Recorder*>(o);
    if (dropFiles)
      CError::free(renderer->setAttr(CString("is-drop-files-enabled"), CString("true"), true));
    window = CWindowCocoa_k4tzrw0e::alloc();
    window->initWithContentRect(NSMakeRect(100, 900 - 280, 300, 200), 0, 2, NO);
    window->initZunWindow(renderer, popup, !popup);
    objc_retain(window);  // kept past a close
  }
  ~Native() {
    CKeyFocusHolder::instance().clearFocus(renderer);
    content()->setDontNeedDestroyZunWindow();
    window->close();
    objc_release(window);
    NSInputStandIn::reset();
    root->destroy();
  }
  CWindowCocoaContent_k4tzrw0e* content() {
    return static_cast<CWindowCocoaContent_k4tzrw0e*>(window->contentView());
  }
  const Params& last() { return renderer->events.back().second; }
};

TEST(NativeContent, MouseButtonsBecomeRendererEvents) {
  Native n;
  EXPECT_EQ(n.window->firstResponder(), n.content());
  EXPECT_TRUE(n.content()->hasTrackingArea());
  // Control with the left button: a simulated right press; its release stays left.
  NSInputStandIn::press(n.window, 10, 20, 0, NSEventModifierFlagControl);
  ASSERT_EQ(n.renderer->names(), (std::vector<std::string>{"mouse-button"}));
  EXPECT_EQ(n.last().at("button"), "82");
  EXPECT_EQ(n.last().at("is-right-click-simulated"), "1");
  EXPECT_EQ(n.last().at("is-button-down"), "1");
  EXPECT_EQ(n.last().at("is-button-l"), "1");
  EXPECT_EQ(n.last().at("x"), "110.0000");  // global points, top-left origin
  EXPECT_EQ(n.last().at("y"), "100.0000");
  NSInputStandIn::move(n.window, 12, 20, NSEventModifierFlagControl);
  EXPECT_EQ(n.renderer->names().back(), "mouse-move");
  EXPECT_EQ(n.last().count("button"), 0u);
  NSInputStandIn::release(n.window, 12, 20, 0, NSEventModifierFlagControl);
  EXPECT_EQ(n.last().at("button"), "76");
  EXPECT_EQ(n.last().count("is-right-click-simulated"), 0u);
  EXPECT_EQ(n.last().at("is-button-down"), "0");

  const struct {
    int button;
    int64_t clicks;
    const char* event;
    const char* key;
    const char* value;
    const char* doubleClick;
  } cases[] = {
      {1, 1, "mouse-button", "button", "82", "0"},  {2, 1, "mouse-button", "button", "2", "0"},
      {3, 1, "mouse-xbutton", "xbutton", "2", "0"}, {4, 1, "mouse-xbutton", "xbutton", "1", "0"},
      {0, 2, "mouse-button", "button", "76", "1"},  {0, 3, "mouse-button", "button", "76", "0"},
      {0, 4, "mouse-button", "button", "76", "1"},
  };
  for (const auto& c : cases) {
    n.renderer->events.clear();
    NSInputStandIn::press(n.window, 5, 5, c.button, NSEventModifierFlagCommand, c.clicks);
    ASSERT_EQ(n.renderer->names(), (std::vector<std::string>{c.event})) << c.button;
    EXPECT_EQ(n.last().at(c.key), c.value) << c.button;
    EXPECT_EQ(n.last().at("is-double-click"), c.doubleClick) << c.button << " " << c.clicks;
    EXPECT_EQ(n.last().at("is-ctrl"), "1");
    EXPECT_EQ(n.last().at("is-alt"), "0");
    NSInputStandIn::release(n.window, 5, 5, c.button, 0);
  }
}

TEST(NativeContent, WheelEntryExitBackingAndPaint) {
  Native n;
  NSInputStandIn::wheel(n.window, 5, 5, 0.005, 0);
  EXPECT_TRUE(n.renderer->events.empty());
  NSInputStandIn::wheel(n.window, 5, 5, -0.5, NSEventModifierFlagShift);
  ASSERT_EQ(n.renderer->names(), (std::vector<std::string>{"mouse-wheel"}));
  EXPECT_EQ(n.last().at("delta"), "-1");
  EXPECT_EQ(n.last().at("is-shift"), "1");
  NSInputStandIn::wheel(n.window, 5, 5, 3, 0);
  EXPECT_EQ(n.last().at("delta"), "1");

  NSInputStandIn::enter(n.window);
  EXPECT_TRUE(n.window->acceptsMouseMovedEvents());
  NSInputStandIn::move(n.window, 7, 8, 0);
  EXPECT_EQ(n.renderer->names().back(), "mouse-move");
  NSInputStandIn::exit(n.window);
  EXPECT_EQ(n.renderer->names().back(), "mouse-exit");
  EXPECT_FALSE(n.window->acceptsMouseMovedEvents());

  n.window->standInSetBackingScaleFactor(2);
  EXPECT_EQ(n.renderer->names().back(), "update-pixel-size");

  // The dirty rectangle flipped to a top-left origin.
  n.content()->setNeedsDisplayInRect(NSMakeRect(10, 10, 20, 30));
  n.window->displayIfNeeded();
  EXPECT_EQ(n.renderer->names().back(), "paint");
  EXPECT_EQ(
      n.last(),
      (Params{{"x", "10.0000"}, {"y", "160.0000"}, {"width", "20.0000"}, {"height", "30.0000"}}));
}

TEST(NativeContent, KeysFollowTheKeyFocus) {
  Native n, other;
  NSView::passedKeys().clear();
  // Nobody holds the focus: the host gets the key.
  NSInputStandIn::key(n.window, true, 0, u"a", 0);
  EXPECT_TRUE(n.renderer->events.empty());
  EXPECT_EQ(NSView::passedKeys().size(), 1u);

  CKeyFocusHolder::instance().setFocus(n.renderer);
  const struct {
    uint16_t keyCode;
    const char16_t* characters;
    int32_t code;
  } cases[] = {{0, u"a", 97},         {53, u"\x1b", 0xE001}, {36, u"\r", 0xE006},
               {76, u"\x03", 0xE006}, {51, u"\x7f", 0xE004}, {125, u"\xF701", 0xE00E}};
  for (const auto& c : cases) {
    n.renderer->events.clear();
    NSInputStandIn::key(n.window, true, c.keyCode, c.characters, NSEventModifierFlagCommand);
    ASSERT_EQ(n.renderer->names(), (std::vector<std::string>{"key-press"})) << c.keyCode;
    EXPECT_EQ(n.last().at("keycode"), std::to_string(c.code)) << c.keyCode;
    EXPECT_EQ(n.last().at("is-ctrl"), "1");
  }
  EXPECT_GE(n.window->flushCount(), 1);
  // A dead key (no characters) sends nothing; key releases never do.
  n.renderer->events.clear();
  NSInputStandIn::key(n.window, true, 0, u"", 0);
  NSInputStandIn::key(n.window, false, 0, u"a", 0);
  EXPECT_TRUE(n.renderer->events.empty());
  EXPECT_EQ(NSView::passedKeys().size(), 1u);
  // Typed into another window while this one holds the focus: it goes to this one.
  NSInputStandIn::key(other.window, true, 0, u"b", 0);
  EXPECT_TRUE(other.renderer->events.empty());
  ASSERT_EQ(n.renderer->names(), (std::vector<std::string>{"key-press"}));
  EXPECT_EQ(n.last().at("keycode"), "98");
}

TEST(NativeContent, DroppedFilesOnlyOnDropWindows) {
  const std::vector<std::string> paths = {"/a/one.cpf", "/b/t\xF0\x9F\x8E\xB8o {x}.cpf"};
  Native plain;
  EXPECT_EQ(NSInputStandIn::dropFiles(plain.window, 5, 5, paths), NO);
  EXPECT_TRUE(plain.renderer->events.empty());

  Native n(true);
  EXPECT_EQ(NSInputStandIn::dropFiles(n.window, 5, 5, paths, false), NO);
  EXPECT_TRUE(n.renderer->events.empty());
  EXPECT_EQ(NSInputStandIn::dropFiles(n.window, 30, 40, paths), YES);
  ASSERT_EQ(n.renderer->names(), (std::vector<std::string>{"drop-files"}));
  EXPECT_EQ(
      n.last(),
      (Params{
          {"0", paths[0]}, {"1", paths[1]}, {"count", "2"}, {"x", "130.0000"}, {"y", "120.0000"}}));
}

TEST(NativeContent, ReleasingTheViewClosesTheRendererUnlessTheRendererClosedIt) {
  Native n;
  auto* hosted = CWindowCocoaContent_k4tzrw0e::alloc();
  hosted->initWithFrame(NSMakeRect(0, 0, 50, 50));
  hosted->initZunWindow(n.renderer);
  objc_release(hosted);
  EXPECT_EQ(n.renderer->names(), (std::vector<std::string>{"close-window"}));
  n.renderer->events.clear();
  hosted = CWindowCocoaContent_k4tzrw0e::alloc();
  hosted->initWithFrame(NSMakeRect(0, 0, 50, 50));
  hosted->initZunWindow(n.renderer);
  hosted->setDontNeedDestroyZunWindow();
  objc_release(hosted);
  EXPECT_TRUE(n.renderer->events.empty());
  // The window's own view is still the one keys are forwarded to.
  EXPECT_EQ(CWindowCocoaContent_k4tzrw0e::contentViewOf(n.renderer), n.content());
}

TEST(NativeContent, PopupWindowsNeverBecomeKey) {
  Native popup(false, true);
  popup.window->makeKeyAndOrderFront(nullptr);
  EXPECT_FALSE(popup.window->isKeyWindow());
  EXPECT_TRUE(popup.window->isPopupWindow());
  EXPECT_TRUE(popup.window->hasShadow());
  Native main;
  main.window->makeKeyAndOrderFront(nullptr);
  EXPECT_TRUE(main.window->isKeyWindow());
}

}  // namespace native_content_test
}  // namespace zun
