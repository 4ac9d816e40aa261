// Native event sequences from untrusted bytes on an editor with two windows (the main
// window and a floating tool window) and a pop-up list a view opens and closes: presses,
// releases, moves, wheel turns, enters and exits, keys, drops, pop-up toggles, ticks and
// paints in any order. Nothing may crash, and once every button is let go the pressed
// button is '?' again. The editor is loaded once; each input ends by closing its pop-up
// and dropping focus, hover and capture, so the next starts from the same windows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CDynamicPalette.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "FuzzBytes.h"
#include "CRunLoop.h"
#include "CStreamFields.h"
#include "CUpdateTimerGroup.h"
#include "CView.h"
#include "CWindowCloser.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CWriteSeqBuffer.h"
#include "FuzzLibraryFolder.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunFuzzResources[];

namespace {

using namespace zun;

void setUp() {
  static const bool done = [] {
    (void)fuzzLibraryFolder();
    CError::free(registerSystemTypes());
    CEmbeddedResources::index(g_zunFuzzResources);
    SetMainEventLoop(CRunLoop::current());
    return true;
  }();
  (void)done;
}

using Reader = CFuzzBytes;

void free(CError* e) {
  CError::free(e);
}

struct Editor {
  CObject* root = nullptr;
  CWindowSharedData* data = nullptr;
  CWindowRenderer* main = nullptr;
  CWindowRenderer* tool = nullptr;
  CView* opener = nullptr;
  CWindowOpener* popups = nullptr;
};

Editor& editor() {
  static Editor e = [] {
    Editor made;
    CObject* shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
    CObject::setSharedObject(shared);
    made.root = poolNew<CObject>(poolNew<CNotifyServer>());
    free(made.root->setAttrDouble(CString("VisualScale"), 1.0, false));
    if (CError* err = made.root->loadXMLData(CString("NativeEvents.xml"), true)) {
      CError::print(err);
      CError::free(err);
      std::abort();
    }
    if (auto* palette = dynamic_cast<CDynamicPalette*>(made.root->findObject(CString("ui.palette")))) {
      CWriteSeqBuffer out;
      free(CStreamFields::writeU32(out, CDynamicPalette::kParamVersion));
      free(out.writeString(CString()));
      CByteBuffer bytes;
      out.copyTo(bytes);
      free(palette->applyParamData(bytes));
    }
    made.data = dynamic_cast<CWindowSharedData*>(made.root->findObject(CString("ui.window-shared-data")));
    made.main = dynamic_cast<CWindowRenderer*>(made.root->findObject(CString("ui.main.window")));
    made.tool = dynamic_cast<CWindowRenderer*>(made.root->findObject(CString("ui.tool.window")));
    made.opener = dynamic_cast<CView*>(made.root->findObject(CString("ui.main.opener")));
    made.popups = dynamic_cast<CWindowOpener*>(
        made.root->findObject(CString("ui.window-shared-data.window-opener")));
    if (!made.data || !made.main || !made.tool || !made.opener || !made.popups ||
        !made.main->nativeWindow() || !made.tool->nativeWindow())
      std::abort();
    return made;
  }();
  return e;
}

// Back to the windows as loaded: no pop-up (also none waiting), no focus, hover, hint
// or capture.
void reset(Editor& e) {
  for (int i = 0; i < 4; ++i) {
    if (CWindowRenderer* popup = e.data->getPopupWindow()) free(popup->runEvent(CString("close-window")));
    CRunLoop::current()->runPending();
    free(e.popups->onUpdateTimer());
  }
  for (auto* v : {e.opener}) {
    v->localPopupWindow = CString();
    v->isPopupOpen = false;
  }
  free(e.data->setKeyFocus(nullptr, false));
  free(e.data->updateTopHover(nullptr));
  free(e.data->setHintView(nullptr, nullptr));
  e.data->capturedViewPath = CString();
  e.data->pressedViewPath = CString();
  NSInputStandIn::reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  Editor& e = editor();
  Reader in{data, size};
  static const NSEventModifierFlags kModifiers[] = {0, NSEventModifierFlagControl,
                                                    NSEventModifierFlagCommand,
                                                    NSEventModifierFlagShift,
                                                    NSEventModifierFlagOption};
  for (int step = 0; step < 24 && in.size; ++step) {
    const uint8_t op = in.byte();
    // The window: main, tool, or the open pop-up (main when none is open).
    NSWindow* w = e.main->nativeWindow();
    const uint8_t which = in.byte() % 3;
    if (which == 1) w = e.tool->nativeWindow();
    if (which == 2) {
      CWindowRenderer* popup = e.data->getPopupWindow();
      if (popup && popup->nativeWindow()) w = popup->nativeWindow();
    }
    const double x = double(int8_t(in.byte())) * 3.0;
    const double y = double(int8_t(in.byte())) * 3.0;
    const int button = in.byte() % 5;
    const NSEventModifierFlags m = kModifiers[in.byte() % 5];
    switch (op % 12) {
      case 0: NSInputStandIn::press(w, x, y, button, m, 1 + in.byte() % 4); break;
      case 1: NSInputStandIn::release(w, x, y, button, m); break;
      case 2: NSInputStandIn::move(w, x, y, m); break;
      case 3: NSInputStandIn::wheel(w, x, y, double(int8_t(in.byte())) / 16.0, m); break;
      case 4: NSInputStandIn::enter(w); break;
      case 5: NSInputStandIn::exit(w); break;
      case 6: {
        const char16_t c = char16_t(in.byte());
        NSInputStandIn::key(w, true, uint16_t(in.byte() % 128), c ? std::u16string(1, c) : std::u16string(), m);
        break;
      }
      case 7: NSInputStandIn::dropFiles(w, x, y, {"/tmp/a b.wav", "/tmp/c.wav"}); break;
      case 8: {
        CAttrMap params;
        params.findOrInsert(CString("popup-tag"))->value.setFromString("fuzz:popup");
        if (in.byte() & 1) params.findOrInsert(CString("is-popup-toggle-always-create"))->value.setInt(1);
        free(e.opener->runEvent(CString("popup-toggle"), params));
        break;
      }
      case 9: CRunLoop::current()->runPending(); break;
      case 10:
        for (auto it = e.data->timerGroups.begin(); it != e.data->timerGroups.end(); ++it)
          free((*it).value->onSystemTimerTick());
        break;
      case 11:
        if (NSView* content = w->contentView()) {
          content->setNeedsDisplay(YES);
          content->displayIfNeeded();
        }
        break;
    }
  }
  // Every button let go, with and without the modifier that simulates a right click, in
  // the windows that remain.
  for (NSWindow* w : {e.main->nativeWindow(), e.tool->nativeWindow()}) {
    for (int button = 0; button < 5; ++button) {
      NSInputStandIn::release(w, 10, 10, button, 0);
      NSInputStandIn::release(w, 10, 10, button, NSEventModifierFlagControl);
    }
  }
  if (e.data->pressedButton != '?') std::abort();
  reset(e);
  return 0;
}
