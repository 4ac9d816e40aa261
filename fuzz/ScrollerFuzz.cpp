// The scroller bar under random input: its attributes (axis, resizeable, snapshots, step,
// frame, rate, speed and hold, including 0, negative and not-a-number values), stored
// offset and ratio parameter values (out of range, "nan", "inf"), windows the scrolled
// view reports, presses, moves and releases of either button (pan, shift, double click),
// wheel notches and zoom deltas of any value, auto-scroll starts, stops and timer ticks,
// snapshot switches and bar sizes down to 0. After every step the bar's window stays
// inside the content (0 <= offset <= 1 - ratio, ratio <= 1, within 1e-9) and every number
// the bar, the view and the parameters hold is finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CScrollerBar.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "CViewAreaScale.h"
#include "CWindowSharedData.h"
#include "ClockNsec.h"
#include "EditorFuzzTree.h"
#include "FuzzBytes.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunUIEditorTemplates[];

namespace {

using namespace zun;
using fuzzeditor::child;

// A number for an attribute or a stored value: small steps around 0, or a special text.
std::string numberText(CFuzzBytes& in) {
  const uint8_t kind = in.byte();
  switch (kind % 8) {
    case 0: return "nan";
    case 1: return "inf";
    case 2: return "-inf";
    case 3: return "1e308";
    case 4: return "0";
    default: return std::to_string(in.small() / 50.0);
  }
}

double numberValue(CFuzzBytes& in) {
  const uint8_t kind = in.byte();
  switch (kind % 6) {
    case 0: return std::nan("");
    case 1: return INFINITY;
    case 2: return -INFINITY;
    default: return in.small() / 16.0;
  }
}

void check(bool ok) {
  if (!ok) std::abort();
}

void layOutMain(CView* main, double scale) {
  CViewArea* area = main->getArea();
  area->setScale(scale, scale);
  *area->scaleRecord = CViewAreaScale{scale, 1.0 / scale, scale, 1.0 / scale};
  CError::free(main->ensureLayout());
  CRunLoop::current()->runPending();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    CError::free(registerSystemTypes());
    CEmbeddedResources::index(g_zunUIEditorTemplates);
    SetMainEventLoop(CRunLoop::current());
    return true;
  }();
  (void)once;
  CFuzzBytes in{data, size};
  clock_nsec_override_begin(10000000000ull);

  CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(shared);
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  if (CError* e = root->loadXMLData(CString("EditorTemplates.xml"), true)) {
    CError::print(e);
    std::abort();
  }
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  CObject* o = nullptr;
  CError::free(ui->addChild(&o, CString("ui:window-shared-data"), CString("window-shared-data"), false));
  auto* sharedData = dynamic_cast<CWindowSharedData*>(o);
  fuzzeditor::addPalette(ui);
  const uint8_t flags = in.byte();
  const bool vertical = flags & 1;
  const double scale = (flags & 16) ? 2.0 : 1.0;
  auto* timer = dynamic_cast<CUpdateTimer*>(
      child(ui, "ui:update-timer", "scroll-timer", {{"interval", std::to_string(0.001 * (1 + in.byte()))}}));
  auto* main = dynamic_cast<CView*>(child(ui, "ui:view", "main",
                                          {{"is-root-view", "true"}, {"width", "200"}, {"height", "120"}}));
  auto* box = dynamic_cast<CView*>(child(
      main, "ui:view", "box",
      {{"placement", vertical ? "right" : "bottom"}, {"width", vertical ? "8" : "full-simple"},
       {"height", vertical ? "full-simple" : "8"}, {"scrolled-view", "ui.main.list"}}));
  auto* list = dynamic_cast<CView*>(child(main, "ui:view", "list",
                                          {{"placement", "left"}, {"width", "160"}, {"height", "full-simple"},
                                           {"is-scrollable", "true"}}));
  CError::free(box->addChild(&o, CString("ui:scroller-bar"), CString("bar"), false));
  auto* bar = dynamic_cast<CScrollerBar*>(o);
  if (!timer || !main || !box || !list || !bar) std::abort();
  const std::pair<const char*, std::string> attrs[] = {
      {"placement", "top"},
      {"width", "full-simple"},
      {"height", "full-simple"},
      {"scroll-timer", "ui.scroll-timer"},
      {"is-vertical", vertical ? "true" : "false"},
      {"is-resizeable", (flags & 2) ? "true" : "false"},
      {"is-snapshots-enabled", (flags & 4) ? "true" : "false"},
      {"is-show-real-range", (flags & 8) ? "true" : "false"},
      {"scroll-step-size", numberText(in)},
      {"scroll-frame-size", numberText(in)},
      {"scroll-fast-fps", numberText(in)},
      {"scroll-screens-per-second", numberText(in)},
      {"scroll-hold-time", numberText(in)},
  };
  for (const auto& [key, value] : attrs) CError::free(bar->setAttr(CString(key), CString(value.c_str()), false));
  CError::free(bar->init());
  CError::free(bar->initAttrs());
  CUIParam* params[2] = {nullptr, nullptr};
  if (flags & 32) {
    const char* names[2] = {"ui-param-offset", "ui-param-ratio"};
    for (int i = 0; i < 2; ++i)
      params[i] = dynamic_cast<CUIParam*>(child(bar, "ui:ui-param", names[i],
                                                {{"is-simple-attr", "true"},
                                                 {"simple-min-value", "0"},
                                                 {"simple-max-value", "1"},
                                                 {"shared-attribute-value", "0"}}));
  }
  CError::free(bar->initChilds());
  bar->setPhase(4);
  layOutMain(main, scale);

  auto event = [&](const char* name, CAttrMap& d) {
    CError::free(bar->runEvent(CString(name), d));
    CRunLoop::current()->runPending();
  };
  auto pointer = [&](CAttrMap& d) {
    const double x = in.small() * 2.0, y = in.small() * 2.0;
    const CViewRect& t = bar->lastTotal;
    sharedData->hid.eventX = sharedData->hid.pointerX = (t.x + x) / scale;
    sharedData->hid.eventY = sharedData->hid.pointerY = (t.y + y) / scale;
    d.findOrInsert(CString("x"))->value.setDouble(x);
    d.findOrInsert(CString("y"))->value.setDouble(y);
    const uint8_t f = in.byte();
    d.findOrInsert(CString("is-pan"))->value.setInt(f & 1);
    d.findOrInsert(CString("is-shift"))->value.setInt((f >> 1) & 1);
    d.findOrInsert(CString("is-double-click"))->value.setInt((f >> 2) & 1);
    d.findOrInsert(CString("button"))->value.setInt((f & 8) ? 'R' : 'L');
  };

  for (int step = 0; step < 200 && in.size > 0; ++step) {
    CAttrMap d;
    switch (in.byte() % 17) {
      case 0:
      case 1:
        if (params[step % 2])
          CError::free(params[step % 2]->setAttr(CString("shared-attribute-value"), CString(numberText(in).c_str()), true));
        break;
      case 2: pointer(d); event("mouse-press", d); break;
      case 3: pointer(d); event("mouse-press-r", d); break;
      case 4: pointer(d); event("mouse-move", d); break;
      case 5: event("mouse-release", d); break;
      case 6: event("mouse-release-r", d); break;
      case 7:
        pointer(d);
        d.findOrInsert(CString("delta"))->value.setDouble(numberValue(in));
        event("mouse-wheel", d);
        break;
      case 8:
        d.findOrInsert(CString("delta"))->value.setDouble(numberValue(in));
        event("change-ratio-by", d);
        break;
      case 9:
        d.findOrInsert(CString("delta"))->value.setDouble(numberValue(in));
        event("scroll-start", d);
        break;
      case 10: event("scroll-stop", d); break;
      case 11:
        clock_nsec_override_advance(0.001 * in.byte());
        sharedData->updateTime();
        CError::free(timer->fire());
        CRunLoop::current()->runPending();
        break;
      case 12: event("switch-snapshot", d); break;
      case 13: event("mouse-exit", d); break;
      case 14: {
        // The view reports a window of its own.
        const double r = numberValue(in), off = numberValue(in);
        CError::free(list->setAttrDouble(CString(vertical ? "ratio-y" : "ratio-x"), r, true));
        CError::free(list->setAttrDouble(CString(vertical ? "offset-y" : "offset-x"), off, true));
        layOutMain(main, scale);
        break;
      }
      case 15:
        CError::free(bar->setAttr(CString("scroll-step-size"), CString(numberText(in).c_str()), true));
        break;
      case 16:
        CError::free(box->setAttr(CString(vertical ? "height" : "width"), CString(std::to_string(in.byte() % 130).c_str()), true));
        layOutMain(main, scale);
        break;
    }
    const double offset = bar->offset(), ratio = bar->ratio();
    check(std::isfinite(offset) && std::isfinite(ratio));
    check(offset >= 0.0 && ratio <= 1.0 && offset <= 1.0 - ratio + 1e-9);
    check(std::isfinite(bar->thumbPos()) && std::isfinite(bar->thumbLen()));
    for (CUIParam* p : params)
      if (p) check(std::isfinite(p->getNormalizedValue(0, -1).v[0]));
  }
  bar = nullptr;
  root->destroy();
  CRunLoop::current()->runPending();
  shared->destroy();
  CObject::setSharedObject(nullptr);
  clock_nsec_override_end();
  return 0;
}
