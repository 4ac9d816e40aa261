// Random parameter descriptions (element sizes, equal range ends, discrete converters,
// values in two groups) and random gestures through a drag controller: presses in every
// mode, pointer moves with fine, invert and the range cap, direct values, wheel notches
// of any delta, resets, "scale" events, multi-group edits and update-timer ticks; a slider's
// presses (on and off its thumb, alt, double clicks), moves, releases and wheel notches; and
// two linked knobs on the same parameter: presses (inner, ring, outside, double, ctrl, alt,
// right button, forwarded from a level meter), moves with any buttons and meter flags,
// releases, wheel notches, "adjust-value" texts, element changes, radial mode and zone
// ends. Every value written stays finite, within its range and in 0..1 normalised, and
// every gesture ends with no change left open. Input: the description bytes, then
// operation bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CGlobalSettings.h"
#include "CKnob.h"
#include "CParamBridge.h"
#include "CSimpleSlider.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"
#include "CWindowSharedData.h"
#include "EditorFuzzTree.h"
#include "FuzzBytes.h"

using namespace zun;
using fuzzeditor::child;

namespace {

struct Editor : fuzzeditor::Tree {
  CParamBridge* bridge = nullptr;
  CUIParam* param = nullptr;
  CUIParamController* controller = nullptr;
  CSimpleSlider* slider = nullptr;
  CWindowSharedData* window = nullptr;
  CGlobalSettings* settings = nullptr;
  CKnob* knobs[2] = {nullptr, nullptr};
  CAudioParamInfo info;
  int lastOp = -1;
  bool discrete = false;
  int32_t count = 0;

  Editor() {
    CError::free(CTypeRegistry::registerCreators(fuzzeditor::kOwnerTypes));
    CObject* cvt = CObject::sharedObject()->findObject(CString("audio.paramcvt"));
    if (!cvt) std::abort();
    child(cvt, "audio:cvt-enum", "discrete", {{"is-discrete", "true"}});
    window = dynamic_cast<CWindowSharedData*>(ui->findObject(CString("ui.window-shared-data")));
    settings = dynamic_cast<CGlobalSettings*>(
        child(ui, "ui:global-settings", "global-settings",
              {{"drag-precision", "0.5"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}}));
    auto* groups = dynamic_cast<CValueList*>(child(ui, "ui:value-list-manual", "active", {}));
    CStringList items;
    items.add(CString("1-2;1"));
    items.add(CString("3-4;2"));
    if (!groups || groups->setValues(items)) std::abort();
    bridge = dynamic_cast<CParamBridge*>(child(
        ui, "ui:param-bridge", "bridge", {{"interface-client", "ui.interface-client"}, {"param", "fuzzed"}}));
    CObject* owner = child(ui, "fuzz:owner", "owner", {});
    param = dynamic_cast<CUIParam*>(child(owner, "ui:ui-param", "p", {{"bridge", "ui.bridge"}}));
    CObject* main = child(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "100"}});
    controller = dynamic_cast<CUIParamController*>(
        child(main, "ui:ui-param-controller", "c",
              {{"ui-param", "ui.owner.p"}, {"interface-client", "ui.interface-client"},
               {"active-audio-groups", "ui.active"}, {"is-vertical", "true"}}));
    // A slider on the same parameter, with its own drag engine. Without art its thumb is
    // a point at the view's origin.
    slider = dynamic_cast<CSimpleSlider*>(child(main, "ui:simple-slider", "slider", {{"width", "100"}, {"height", "20"}}, false));
    if (!slider) std::abort();
    child(slider, "ui:ui-param", "ui-param", {{"bridge", "ui.bridge"}});
    child(slider, "ui:ui-param-controller", "ui-param-controller",
          {{"ui-param", "^ui-param"}, {"is-vertical", "false"}, {"is-param-min-max-enabled", "true"},
           {"interface-client", "ui.interface-client"}});
    if (CError* e = slider->initChilds()) {
      CError::print(e);
      std::abort();
    }
    // Knobs "ui.main.ka" and "ui.main.kb" on elements 0 and 1, each linked to the other; 100
    // pixels square, centre (50, 50), radii 20 and 40.
    for (int i = 0; i < 2; ++i) {
      CObject* holder = child(main, "ui:view", i ? "kb" : "ka", {});
      CObject* k = child(holder, "ui:knob", "knob-base",
                         {{"element", i ? "1" : "0"}, {"center-x", "0.5"}, {"center-y", "0.5"},
                          {"inner-radius", "0.2"}, {"outer-radius", "0.4"}, {"zone-start", "0.89"},
                          {"zone-end", "0.60"}, {"linked-knob", i ? "ui.main.ka" : "ui.main.kb"}},
                         false);
      const std::string full = CString::copyAsNarrow(k->getFullName()).narrowData();
      child(k, "ui:ui-param", "ui-param", {{"bridge", "ui.bridge"}, {"group-selector", "ui.groupsel"}});
      child(k, "ui:ui-param-controller", "ui-param-controller",
            {{"ui-param", full + ".ui-param"}, {"interface-client", "ui.interface-client"}, {"is-vertical", "true"}});
      if (CError* e = k->initChilds()) {
        CError::print(e);
        std::abort();
      }
      knobs[i] = dynamic_cast<CKnob*>(k);
      const CViewRect r{0, 0, 100, 100};
      if (!knobs[i] || knobs[i]->handleViewAreaUpdate(r, r)) std::abort();
    }
    if (!bridge || !param || !controller || !window || !settings || !slider->controller) std::abort();
  }

  // One mouse event to the slider.
  void toSlider(const char* event, std::initializer_list<std::pair<const char*, double>> data) {
    CAttrMap map;
    for (const auto& [key, value] : data) map.findOrInsert(CString(key))->value.setDouble(value);
    CError::free(slider->runEvent(CString(event), map));
  }
  void releaseSlider() {
    toSlider("mouse-release", {});
    if (slider->controller->isChangeOpen() || slider->controller->uiParam()->changeDepth() != 0) std::abort();
  }

  static CError* event(CKnob* k, const char* name, CAttrMap& data) {
    return k->runEvent(CString(name), data);
  }
  static void put(CAttrMap& m, const char* key, double v) { m.findOrInsert(CString(key))->value.setDouble(v); }
  static void put(CAttrMap& m, const char* key, const char* text) {
    m.findOrInsert(CString(key))->value.setFromString(CString(text));
  }

  // One knob gesture step; op picks the step, the next bytes its data.
  void operateKnob(uint8_t op, CFuzzBytes& in) {
    CKnob* k = knobs[in.byte() & 1];
    CAttrMap m;
    const double x = 50 + in.small() / 2.0, y = 50 + in.small() / 2.0;
    window->hid.eventX = window->hid.pointerX = x;
    window->hid.eventY = window->hid.pointerY = y;
    put(m, "x", x);
    put(m, "y", y);
    const uint8_t flags = in.byte();
    switch (op) {
      case 0:  // press
        put(m, "is-double-click", flags & 1 ? "1" : "0");
        put(m, "is-ctrl", flags & 2 ? "1" : "0");
        put(m, "is-alt", flags & 4 ? "1" : "0");
        put(m, "is-from-level-meter", flags & 8 ? "1" : "0");
        put(m, "is-level-meter-vertical", flags & 16 ? "1" : "0");
        CError::free(event(k, flags & 32 ? "mouse-press-r" : "mouse-press", m));
        break;
      case 1: {  // move
        const bool right = flags & 1;
        put(m, "button", right ? 82.0 : 76.0);
        put(m, "is-button-l", flags & 2 ? "1" : "0");
        put(m, "is-button-r", flags & 4 ? "1" : "0");
        put(m, "is-shift", flags & 8 ? "1" : "0");
        put(m, "is-ctrl", flags & 16 ? "1" : "0");
        put(m, "is-from-level-meter", flags & 32 ? "1" : "0");
        put(m, "is-level-meter-inverse", flags & 64 ? "1" : "0");
        put(m, "is-level-meter-vertical", flags & 128 ? "1" : "0");
        CError::free(event(k, "mouse-move", m));
        break;
      }
      case 2:  // release: nothing of either knob's gesture stays open
        CError::free(event(k, flags & 1 ? "mouse-release-r" : "mouse-release", m));
        if (k->dragMode != CKnob::kNoDrag || k->controller->isChangeOpen()) std::abort();
        break;
      case 3: {  // wheel
        const char* deltas[] = {"1", "-1", "0.01", "0", "1e308", "-1e308", "nan", "inf"};
        put(m, "delta", deltas[flags % 8]);
        put(m, "is-shift", flags & 8 ? "1" : "0");
        put(m, "is-ctrl", flags & 16 ? "1" : "0");
        CError::free(event(k, "mouse-wheel", m));
        break;
      }
      case 4: {  // adjust-value
        const char* deltas[] = {"3", "-1,5", "0", "abc", "1e308", "nan", "-inf", ""};
        CAttrMap d;
        put(d, "delta", deltas[flags % 8]);
        CError::free(event(k, "adjust-value", d));
        break;
      }
      case 5:  // the shown element, -1 disabling the knob
        CError::free(k->setAttrInt(CString("element"), int32_t(flags % 5) - 1, true));
        break;
      case 6:  // radial mode and zone ends, equal ones among them
        CError::free(settings->setAttr(CString("radial-knob-mode"), CString(flags & 1 ? "true" : "false"), true));
        k->zoneStart = (flags >> 1 & 7) / 7.0;
        k->zoneEnd = (flags >> 4 & 7) / 7.0;
        break;
      default: {  // hover changes
        const char* names[] = {"mouse-enter", "mouse-exit", "readout-enter", "readout-exit"};
        CError::free(k->runEvent(CString(names[flags % 4])));
        break;
      }
    }
  }

  void send(const char* name, const CAudioParamChange* change, bool withInfo) {
    CWriteSeqBuffer message;
    CError::free(message.writeString(CString(name)));
    const uint32_t id = bridge->listenId(), one = 1;
    CError::free(message.write(&id, 4));
    if (withInfo) {
      CError::free(message.write(&one, 4));
      CError::free(info.save(message));
      CError::free(message.write(&one, 4));
    }
    CError::free(CAudioParamStorage::writeChange(*change, message));
    CByteBuffer bytes;
    message.copyTo(bytes);
    CError::free(
        client->runMessage(*client, bytes.data(), int32_t(bytes.size()), 0, kParamAllClients));
  }

  // A description of 1..4 values per element and 1..6 elements, real or discrete, whose
  // range ends may be equal; then values for two groups.
  void describe(CFuzzBytes& in) {
    const int32_t size = in.byte() % 4 + 1;
    count = in.byte() % 6 + 1;
    discrete = in.byte() & 1;
    info.minima.clear();
    info.maxima.clear();
    info.converters.clear();
    info.name = CString("Fuzzed");
    info.visualName = info.name;
    info.elementCount = size;
    info.converterNames.clear();
    for (int32_t k = 0; k < size; ++k) {
      info.converterNames.add(CString(discrete ? "shared::audio.paramcvt.discrete" : "shared::audio.paramcvt.real"));
      const double lo = in.small() / 8.0;
      info.minima.add(lo);
      info.maxima.add(lo + (in.byte() % 4) * 1.5);  // 0 gives equal ends
    }
    CError::free(info.parseConverterNames(CString()));
    double defaults[24];
    for (int32_t i = 0; i < size * count; ++i) defaults[i] = in.small() / 4.0;
    CAudioParamChange all;
    all.group = kParamAllGroups;
    all.count = count;
    all.truncate = 1;
    all.setFormat(info.format());
    all.values = defaults;
    info.defaultValues.reset(info.format());
    info.defaultValues.applyChange(all);
    send(msg::kUpdateParamInfo, &all, true);
    for (uint32_t g = 0; g < 2; ++g) {
      // Values the audio side would send: within each value's range.
      double v[24];
      for (int32_t i = 0; i < size * count; ++i) {
        const int32_t k = i % size;
        v[i] = info.minima[k] + (info.maxima[k] - info.minima[k]) * (in.byte() / 255.0);
      }
      all.group = g;
      all.values = v;
      send(msg::kUpdateParam, &all, false);
    }
  }

  void operate(CFuzzBytes& in) {
    const uint8_t op = in.byte();
    lastOp = op % 23;
    if (op % 23 >= 15) {
      operateKnob(op % 23 - 15, in);
      check();
      return;
    }
    const int32_t a = in.small() % 8, b = in.small() % 8;
    switch (op % 23) {
      case 0:
        controller->beginDrag(op / 11 % 3, a, b);
        break;
      case 1:
        window->hid.eventX += in.small();
        window->hid.eventY += in.small();
        controller->drag(op & 16, op & 32, op & 64);
        break;
      case 2:
        controller->endDrag();
        if (controller->isChangeOpen() || param->changeDepth() != 0) std::abort();
        break;
      case 3:
        controller->setDirectValue(in.small() / 50.0);
        break;
      case 4: {
        const double deltas[] = {1.0, -1.0, 0.01, 0.0, 1e308, -1e308, NAN, INFINITY};
        controller->onWheel(a, b, op & 16, deltas[in.byte() % 8]);
        break;
      }
      case 5:
        controller->resetToDefault(a, b);
        break;
      case 6:
        controller->scaleValues(a, b, in.small() / 16.0);
        break;
      case 7:
        controller->setMultiGroupEdit(op & 16);
        break;
      case 8:
        CError::free(controller->setUpdateFps(op & 16 ? 0 : 20));
        break;
      case 9:
        CError::free(controller->onUpdateTimer());
        break;
      case 11:
        // On the thumb at (0, 0), or one pixel off it.
        toSlider("mouse-press", {{"x", a % 3 - 1}, {"y", b % 3 - 1}, {"is-alt", (op & 16) ? 1 : 0},
                                 {"is-double-click", (op & 32) ? 1 : 0}});
        break;
      case 12:
        window->hid.eventX += in.small();
        toSlider("mouse-move", {{"x", 0}, {"y", 0}, {"is-shift", (op & 16) ? 1 : 0}});
        break;
      case 13:
        releaseSlider();
        break;
      case 14: {
        const double deltas[] = {1.0, -1.0, 0.01, 0.0, 1e308, -1e308, NAN, INFINITY};
        toSlider("mouse-wheel", {{"delta", deltas[in.byte() % 8]}, {"is-shift", (op & 16) ? 1 : 0}});
        break;
      }
      default: {
        CAttrMap shift;
        shift.findOrInsert(CString("element"))->value.setInt(a);
        shift.findOrInsert(CString("element-count"))->value.setInt(b);
        CError::free(controller->runEvent(CString(op & 16 ? "start-shift" : "finish-shift"), shift));
        break;
      }
    }
    check();
  }

  void check() {
    for (int32_t g = 0; g < 2; ++g) {
      const int32_t n = bridge->getElementCount(g);
      for (int32_t e = 0; e < n; ++e) {
        // Every value held, real or discrete: finite, its plain form within the range of
        // the description (also where the ends are equal) and its normalised form in 0..1
        // (both to rounding: 1e-9 of the span, 1e-12).
        double v[8] = {}, x[8] = {};
        const int32_t k = bridge->getValues(g, e, v);
        bridge->getNormalizedValues(g, e, x);
        for (int32_t i = 0; i < k && i < 8 && i < info.elementCount; ++i) {
          const double lo = info.minima[i], hi = info.maxima[i], slack = 1e-9 * (1.0 + std::fabs(hi - lo));
          const bool outside = v[i] < lo - slack || v[i] > hi + slack || x[i] < -1e-12 || x[i] > 1.0 + 1e-12;
          if (!std::isfinite(v[i]) || !std::isfinite(x[i]) || outside) {
            std::fprintf(stderr, "group %d element %d value %d: %g (normalised %g) outside %g..%g (op %d)\n", g, e,
                         i, v[i], x[i], lo, hi, lastOp);
            std::abort();
          }
        }
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Editor editor;
  if (size > 1 << 16) return 0;
  CFuzzBytes in{data, size};
  CAttrMap none;
  auto releaseKnobs = [&none] {
    for (CKnob* k : editor.knobs) {
      CError::free(k->setAttrInt(CString("element"), k == editor.knobs[0] ? 0 : 1, true));
      CError::free(k->runEvent(CString("mouse-release"), none));
      if (k->dragMode != CKnob::kNoDrag || k->controller->isChangeOpen()) std::abort();
    }
  };
  editor.controller->endDrag();
  editor.releaseSlider();
  releaseKnobs();
  editor.describe(in);
  while (in.size) editor.operate(in);
  editor.controller->endDrag();
  editor.releaseSlider();
  releaseKnobs();
  if (editor.controller->isChangeOpen() || editor.param->changeDepth() != 0) std::abort();
  return 0;
}
