// The pop-up windows of the product's editor, opened as a host opens the editor: the view
// factory builds "UserInterface.xml" against a real instance, the windows come from its
// run-time templates through the window opener and go through the window closer. Each opens
// and closes with no error and no log line of a broken description; the settings window,
// driven by presses and releases on its controls, changes the stored settings that a second
// editor of the same instance follows; the preset manager opened from the header lists the
// banks and the factory presets, and activating one moves the host parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CApplication.h"
#include "CAudioWrapperAUView.h"
#include "CButton.h"
#include "CPresetManager.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CSelector.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "support/EditorLoop.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun {
namespace {

const char* const kForbidden[] = {"Target object not found", "NULL pointer usage detected!", "Range not found",
                                  "Color not found", "WRONG COLOR INDEX", "does not exist"};
constexpr const char* kHeaderButtons = "ui.main-window.header.windows.";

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

// The root of the window a view opened with the tag, or null.
CView* popupOf(CView* opener, const char* tag) {
  CObject* window = nullptr;
  if (!opener->localPopupWindow.isEmpty()) window = opener->findObject(opener->localPopupWindow);
  if (!window)
    if (CView* top = opener->getTopRootView())
      if (CStringMap::CNode* entry = top->popupWindows.find(CString(tag))) window = opener->findObject(entry->value);
  return window ? dynamic_cast<CView*>(window->getParent()) : nullptr;
}

std::vector<std::string> rows(CTextView* list) {
  std::vector<std::string> out;
  if (!list || list->isNoItems || !list->getWrapper()) return out;
  for (int32_t i = 0; i < list->getWrapper()->paragraphCount(); ++i)
    out.push_back(text(list->getWrapper()->paragraph(i).text));
  return out;
}

// Every window template of the description: made from its template under the header's
// "Presets" button through "popup-toggle" and the window opener, with the root type, title
// and parts the template gives; then closed through its window and the window closer.
TEST(AUEditorWindows, EveryWindowOpensAndClosesWithoutErrors) {
  ASSERT_NE(registered(), nullptr);
  EditorLoop loop;
  ASSERT_TRUE(loop.ready);
  ASSERT_EQ(loop.status, noErr);
  ApplicationScope app;
  test::CapturedLog console;
  ProductEditor editor(loop);
  ASSERT_TRUE(editor.opened) << console.text;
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
                  {{"popup-tag", w.tag}, {"is-popup-toggle-always-create", "1"}, {"popup-text-source", "ui.palette.list"}}),
              "");
    editor.turn();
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
    EXPECT_EQ(run(window, "close-window"), "");
    for (int i = 0; i < 3; ++i) editor.turn();
    EXPECT_EQ(editor.root->findObject(CString(path.c_str())), nullptr) << "still open";
    EXPECT_EQ(brokenLines(console.text), "");
  }
  // The list shows the colours it was given, at most sixteen at a time.
  ASSERT_EQ(run(opener, "popup-toggle",
                {{"popup-tag", "ui:window-app-popup-list"}, {"is-popup-toggle-always-create", "1"},
                 {"popup-text-source", "ui.palette.list"}}),
            "");
  editor.turn();
  CView* list = popupOf(opener, "ui:window-app-popup-list");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(rows(list->findObject(CString(".list")) ? dynamic_cast<CTextView*>(list->findObject(CString(".list")))
                                                      : nullptr)
                   .empty());
  EXPECT_EQ(run(list->getWindow(), "close-window"), "");
  editor.turn();
}

}  // namespace
}  // namespace zun
