// View states, commands and colour-slot texts from the input, then state changes, frame
// steps and paints: no crash, and every transition, morph and written value stays finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CError.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CStringList.h"
#include "CDynamicPalette.h"
#include "CLinearBitmapDC.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

void checkFinite(double v) {
  if (!std::isfinite(v)) std::abort();
}

void check(CView* view) {
  CViewStateData* d = view->getStateData();
  if (d) {
    checkFinite(d->morphProgress);
    checkFinite(d->morphStart);
    checkFinite(d->morphEnd);
    for (const CViewStateTransition& t : d->transitions) {
      checkFinite(t.value);
      checkFinite(t.from);
      checkFinite(t.to);
    }
  }
  checkFinite(view->opacity);
  checkFinite(view->effectiveOpacity);
  if (view->colorTable) checkFinite(view->colorTable->gradientPhase);
}

CObject* child(CObject* parent, const char* type, const char* name,
               std::initializer_list<std::pair<const char*, CString>> attrs) {
  CObject* o = nullptr;
  CError::free(parent->addChild(&o, CString(type), CString(name), false));
  if (!o) return nullptr;
  for (const auto& [key, value] : attrs) CError::free(o->setAttr(CString(key), value, false));
  CError::free(o->init());
  CError::free(o->initAttrs());
  CError::free(o->initChilds());
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    CError::free(registerSystemTypes());
    return true;
  }();
  (void)registered;
  // Lines: seven texts that define the view, then operations.
  std::vector<CString> lines;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    CString text;
    text.setUTF8(data + start, static_cast<int32_t>(i - start));
    lines.push_back(text);
    start = i + 1;
  }
  if (lines.size() < 7) return 0;

  CObject* shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("core:object"), CString("ui"), false));
  auto* windowData = static_cast<CWindowSharedData*>(
      child(ui, "ui:window-shared-data", "window-shared-data", {}));
  CObject* palette = nullptr;
  CError::free(ui->addChild(&palette, CString("ui:dynamic-palette"), CString("palette"), false));
  CError::free(palette->setAttr(CString("color-list"), CString("ui.palette.list"), false));
  CError::free(palette->init());
  CError::free(palette->initAttrs());
  child(palette, "ui:value-list-manual", "list", {});
  child(palette, "ui:dynamic-color", "Panel", {{"palette", CString("ui.palette")}});
  CError::free(palette->initChilds());
  auto* main = static_cast<CView*>(child(root, "ui:view", "main",
                                         {{"is-root-view", CString("true")},
                                          {"width", CString("300")},
                                          {"height", CString("200")}}));
  CObject* made = nullptr;
  CError::free(main->addChild(&made, CString("ui:view"), CString("v"), false));
  auto* view = static_cast<CView*>(made);
  CError::free(view->setAttr(CString("placement"), CString("top"), false));
  CError::free(view->setAttr(CString("height"), CString("40"), false));
  CError::free(view->setAttr(CString("color-state"), CString("n"), false));
  CError::free(view->setAttr(CString("color-slots"), lines[6], false));
  CError::free(view->init());
  CError::free(view->initAttrs());
  for (int s = 0; s < 2; ++s) {
    CObject* state = nullptr;
    CError::free(view->addChild(&state, CString("ui:view-state"), CString("s"), false));
    CError::free(state->setAttr(CString("state-name"), CString(s == 0 ? "a" : "b"), false));
    CError::free(state->setAttr(CString("state-attrs"), lines[size_t(s) * 2], false));
    CError::free(state->setAttr(CString("duration"), CString("0.5"), false));
    CError::free(state->setAttr(CString("morph-duration"), CString("0.3"), false));
    // Every attribute the state names takes the next line as its value.
    CStringList names;
    lines[size_t(s) * 2].split(names, ' ', true, true);
    for (int32_t i = 0; i < names.count() && i < 16; ++i)
      CError::free(state->setAttrLiteral(*names[i], lines[size_t(s) * 2 + 1], false));
    CError::free(state->init());
    CError::free(state->initAttrs());
    CError::free(state->initChilds());
  }
  // A slot child naming slot lines[5] (a number, or text that reads as 0).
  child(view, "ui:view-color-slot", "slot",
        {{"slot-index", lines[5]}, {"color", lines[6]}, {"is-color-abs-path", lines[4]}});
  child(view, "ui:view-command", "c",
        {{"on-event", CString("go")}, {"set-state", lines[4]}, {"state-target", CString(".")}});
  child(view, "ui:view-command", "d",
        {{"on-event", CString("go")}, {"toggle-attr", lines[5]}, {"condition-state-set", CString("a")}});
  CError::free(view->initChilds());
  if (windowData) windowData->frameTime = 0.0;

  for (size_t i = 7; i < lines.size(); ++i) {
    const CString& line = lines[i];
    if (line.isEmpty()) continue;
    const CString text = line.substring(1, -1);
    switch (line.at(0) % 7) {
      case 0: CError::free(view->setState(text, false)); break;
      case 1: CError::free(view->unsetState(text, false)); break;
      case 2: CError::free(view->toggleState(text, line.at(0) & 8)); break;
      case 3:
        if (windowData) windowData->frameTime += double(line.at(0) % 64) / 50.0;
        CError::free(view->onTimer());
        break;
      case 4: CError::free(view->runCommand(CString("go"), nullptr)); break;
      case 5: {
        // The prepare pass, then the view painted into the first cell.
        CSectorMap* map = main->sectorMap;
        if (!map->sectors.count()) map->resize(main, 300, 200, 1.0);
        view->prepareForPaint();
        CRenderSector& cell = *map->sectors[0];
        cell.currentTarget = cell.canvas;
        cell.clipRect = cell.localRect;
        view->paint(cell);
        break;
      }
      default: CError::free(view->setAttr(CString("is-gradient-animated"), text, true)); break;
    }
    check(view);
  }
  check(view);
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(nullptr);
  return 0;
}
