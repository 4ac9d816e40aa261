#pragma once

// Fixtures of the window tests: "test:rec", a view that notes the view events it gets
// (with their parameters) and answers window closes as told, and an editor loaded from
// "Windows.xml" whose main window opens at once in a native stand-in window.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "NSWindow.h"
#include "ViewTestSupport.h"

namespace zun::test {

struct CNote {
  std::string view;  // the object name
  std::string event;
  std::map<std::string, std::string> params;
};

class CRecView : public CView {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* onMousePress(CAttrMap& data) override { return note("mouse-press", &data); }
  CError* onMousePressR(CAttrMap& data) override { return note("mouse-press-r", &data); }
  CError* onMouseRelease(CAttrMap& data) override { return note("mouse-release", &data); }
  CError* onMouseReleaseR(CAttrMap& data) override { return note("mouse-release-r", &data); }
  CError* onMouseCancel() override { return note("mouse-cancel", nullptr); }
  CError* onMouseCancelR() override { return note("mouse-cancel-r", nullptr); }
  CError* onMouseMove(CAttrMap& data) override { return note("mouse-move", &data); }
  CError* onMouseWheel(CAttrMap& data) override { return note("mouse-wheel", &data); }
  CError* onMouseXButtonPress(CAttrMap& data) override { return note("mouse-xbutton-press", &data); }
  CError* onMouseXButtonRelease(CAttrMap& data) override {
    return note("mouse-xbutton-release", &data);
  }
  CError* onKeyPress(CAttrMap& data) override { return note("key-press", &data); }
  CError* onDropFiles(CAttrMap& data) override { return note("drop-files", &data); }
  CError* onPopupClosed() override { return note("popup-closed", nullptr); }
  CError* onPopupCreated(CAttrMap& data) override;
  CError* onPreCloseWindow(CAttrMap& data) override;

  // How "pre-close-window" is answered.
  enum class Answer { kConfirm, kDeny, kLater, kFail };
  Answer answer = Answer::kConfirm;
  CAttrMap heldClose;  // the request answered later

  CError* note(const char* event, CAttrMap* data);
  CError* noteAutoClick(CAttrMap& data) { return note("auto-click", &data); }
  CError* noteTakeScreenshot(CAttrMap& data) { return note("take-screenshot", &data); }
};

// "test:text": a recording view the window takes for a text view (it auto-clicks only
// text views and keeps the key focus where it is on their right press).
class CRecTextView : public CRecView {
public:
  static CObject* create() { return poolNew<CRecTextView>(); }
  bool isTextView() const override { return true; }
};

// Every note since the last clear, in order.
std::vector<CNote>& notes();
// "view:event" of every note.
std::vector<std::string> noteNames();

void ensureWindowTypes();
// The system timers of an editor's update-timer groups fire `frames` times; each error
// a tick returns fails the test.
void tickTimerGroups(CWindowSharedData* data, int frames);

// Loads Windows.xml (or another description with "ui.window-shared-data" and the main
// window "ui.main.window") under a fresh root (with "VisualScale" 1 unless given) and
// shows the main window; stand-ins reset first.
class CEditor {
public:
  explicit CEditor(double visualScale = 1.0, const char* description = "Windows.xml");
  ~CEditor();
  CEditor(const CEditor&) = delete;
  CEditor& operator=(const CEditor&) = delete;

  // The object at a full name below the root ("ui.main.top"); fails the test when missing.
  template <typename T = CView>
  T* at(const char* path) {
    T* o = dynamic_cast<T*>(root->findObject(CString(path)));
    if (!o) ADD_FAILURE() << "no " << path;
    return o;
  }
  using Params = std::vector<std::pair<const char*, const char*>>;
  // Runs an event with text parameters on an object; the first error line or "".
  static std::string run(CObject* o, const char* event, const Params& params = {});

  CObject* previousShared = nullptr;
  CObject* shared = nullptr;
  CObject* root = nullptr;
  CWindowSharedData* data = nullptr;
  CView* main = nullptr;
  CWindowRenderer* window = nullptr;
};

// WindowPaint.xml (or another description) loaded with its renderer: own window, or
// (host true) joining a host window's content view as the plug-in's view does. paint()
// lets the platform draw. ownShared false keeps the shared object in place (the caller's,
// holding what the description refers to) instead of making and destroying a fresh one.
class CPaintEditor {
public:
  explicit CPaintEditor(bool host = false, double backingScale = 1.0,
                        const char* description = "WindowPaint.xml", bool ownShared = true);
  ~CPaintEditor();
  CPaintEditor(const CPaintEditor&) = delete;
  CPaintEditor& operator=(const CPaintEditor&) = delete;

  // The whole view redrawn by the platform (as after a resize).
  void paintAll();
  // One render tick and whatever it asked the platform to redraw.
  void tick();
  NSView* content() const;
  NSWindow* nativeWindow() const;
  // The framebuffer as RGB rows.
  std::vector<uint8_t> pixels() const;

  CObject* previousShared = nullptr;
  CObject* shared = nullptr;
  CObject* root = nullptr;
  CWindowSharedData* data = nullptr;
  CView* main = nullptr;
  CWindowRenderer* window = nullptr;
  NSWindow* hostWindow = nullptr;
  NSView* hostView = nullptr;
  bool ownsShared = true;
};

}  // namespace zun::test
