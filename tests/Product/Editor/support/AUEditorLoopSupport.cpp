#include "AUEditorLoopSupport.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "CAppData.h"
#include "CApplication.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "EditorInput.h"
#include "NSWindow.h"
#include "support/WindowTestSupport.h"
#include "support/ViewPaintSupport.h"
#include "support/ViewTestSupport.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun::test {

ProductEditor::ProductEditor(EditorLoop& l) : loop(l) {
  // The product's own description, whatever another test embedded under its name.
  CEmbeddedResources::index(g_zunEmbeddedResources);
  CFRunLoopGetMain();
  previous = CApplication::instance();
  CApplication::setInstance(poolNew<CApplication>());
  view = CAudioWrapperAUView_k4tzrw0e::alloc();
  opened = view->initZunAU(loop.unit) == YES;
  root = view->UIRoot;
  connector = dynamic_cast<CAudioInterfaceClientConnectorAU*>(find("ui.client-connector"));
}

ProductEditor::~ProductEditor() {
  objc_release(view);
  CRunLoop::current()->runPending();
  poolDelete(CApplication::instance());
  CApplication::setInstance(previous);
}

CObject* ProductEditor::find(const std::string& path) const {
  return root ? root->findObject(CString(path.c_str())) : nullptr;
}

std::string ProductEditor::settle(int cycles) {
  std::string errors;
  for (int i = 0; i < cycles; ++i) {
    errors += loop.cycle(connector);
    CRunLoop::current()->runPending();
  }
  return errors;
}

std::string brokenDescriptionLine(const std::string& log) {
  for (const char* line : {"Target object not found", "NULL pointer usage detected!", "Range not found",
                           "Color not found", "WRONG COLOR INDEX", "does not exist"})
    if (log.find(line) != std::string::npos) return line;
  return "";
}

std::string sendEvent(CObject* o, const char* event, std::vector<std::pair<const char*, const char*>> data) {
  if (!o) return "no object";
  CAttrMap map;
  for (const auto& [k, v] : data) map.findOrInsert(CString(k))->value.setFromString(CString(v));
  std::string text = takeMessage(o->runEvent(CString(event), map));
  CRunLoop::current()->runPending();
  return text;
}

std::string pointerEvent(CWindowSharedData* data, CObject* target, const char* event, double x,
                         double y, double ex, double ey) {
  pointerAt(data->hid, x, y);
  CAttrMap m = pointerData(ex, ey, {{"button", "76"}, {"is-button-l", "1"}});
  std::string text = takeMessage(target->runEvent(CString(event), m));
  CRunLoop::current()->runPending();
  return text;
}

std::string Pointer::send(const char* event, double x, double y, std::vector<std::pair<const char*, double>> more) {
  CAttrMap m;
  m.findOrInsert(CString("x"))->value.setDouble(window->screenX + x);
  m.findOrInsert(CString("y"))->value.setDouble(window->screenY + y);
  for (const auto& [k, v] : more) m.findOrInsert(CString(k))->value.setDouble(v);
  std::string text = takeMessage(window->runEvent(CString(event), m));
  CRunLoop::current()->runPending();
  return text;
}

std::string Pointer::button(double x, double y, char which, bool down, bool dbl) {
  return send("mouse-button", x, y,
              {{"button", double(which)}, {"is-button-down", down ? 1.0 : 0.0}, {"is-double-click", dbl ? 1.0 : 0.0},
               {which == 'L' ? "is-button-l" : "is-button-r", down ? 1.0 : 0.0}});
}

void paintAndTick(CWindowSharedData* shared, double seconds) {
  for (NSWindow* w : std::vector<NSWindow*>(NSWindow::standInWindows()))
    if (NSView* content = w->contentView()) {
      content->setNeedsDisplay(YES);
      content->displayIfNeeded();
    }
  CRunLoop::current()->advanceClock(seconds);
  if (shared) tickTimerGroups(shared, 2);
}

std::pair<double, double> centre(CView* v) {
  const CViewArea* area = v->getArea();
  const double p = area && area->scaleRecord ? area->scaleRecord->pixelRatio : 1.0;
  const CViewRect& r = area->totalRect;
  return {(r.x + r.width / 2) / p, (r.y + r.height / 2) / p};
}

CView* popupOf(CView* opener, const char* tag) {
  CObject* window = nullptr;
  if (!opener->localPopupWindow.isEmpty()) window = opener->findObject(opener->localPopupWindow);
  if (!window)
    if (CView* top = opener->getTopRootView())
      if (CStringMap::CNode* entry = top->popupWindows.find(CString(tag))) window = opener->findObject(entry->value);
  return window ? dynamic_cast<CView*>(window->getParent()) : nullptr;
}

}  // namespace zun::test
