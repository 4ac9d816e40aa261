// Random level meters and random data through them: orientation, flat and zero-based
// lamps, inversion, half-lamp margin, minimal and density display, lamp sizes, view
// sizes and window scales, ranges (equal ends, inverted, huge), thresholds, channel
// levels and peaks (silence, NaN, infinities, huge values), density steps at any time
// stamp and decay time. After every preparation each draw item has a finite rectangle and
// an opacity in 0..1, every bar image stands at its bar, and every region an item uses
// lies inside the view's clip. The same levels, times and ranges go into a level-over-time
// graph (periods, shifts, fill modes, waveform mode, raw pairs, inactive listeners, paint
// times) and a grid over it (gain steps, hidden borders): no graph point is NaN, every grid
// line's region lies inside the grid's clip.
// Input: the configuration bytes, then operation bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CGraphLogLines.h"
#include "CLevelMeter.h"
#include "CLevelMeterGraph.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "CViewAreaScale.h"
#include "CWindowSharedData.h"
#include "EditorFuzzTree.h"
#include "FuzzBytes.h"

using namespace zun;
using fuzzeditor::child;

namespace {

const CCreatorEntry kMeterTypes[] = {{"fuzz:ruler", &CRuler::create, &CView::registerHandlers},
                                     {"", nullptr, nullptr}};

const double kValues[] = {0.0,   -300.0, -60.0, 6.0,      -12.5,   1e300, -1e300,
                          NAN,   INFINITY, -INFINITY, 0.25, 1e-300, 3.0, -0.0001};

double value(CFuzzBytes& in) {
  const uint8_t b = in.byte();
  if (b < 128) return kValues[b % (sizeof kValues / sizeof kValues[0])];
  return in.small() * 0.75;
}

std::string text(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

struct Editor {
  CObject* ui = nullptr;
  CView* main = nullptr;
  CMinMax* range = nullptr;
  CRuler* ruler = nullptr;
  CLevelMeter* meter = nullptr;
  CLevelMeterListener* listener = nullptr;
  CUIParam* threshold = nullptr;
  CLevelMeterGraph* graph = nullptr;
  CLevelMeterListener* graphListener = nullptr;
  CGraphLogLines* grid = nullptr;
  double scale = 1.0;

  Editor(CObject* under, CFuzzBytes& in) : ui(under) {
    main = dynamic_cast<CView*>(
        child(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "300"}, {"height", "300"}}));
    const uint8_t flags = in.byte(), more = in.byte();
    range = dynamic_cast<CMinMax*>(
        child(ui, "ui:min-max", "range", {{"min", text(value(in))}, {"max", text(value(in))}}));
    ruler = dynamic_cast<CRuler*>(child(main, "fuzz:ruler", "scale", {{"placement", "overlay"}, {"hairline-lengths", "0 0 0 0"}}));
    CObject* m = child(main, "ui:level-meter", "meter",
                       {{"placement", "overlay"},
                        {"width", text(in.byte() % 100)},
                        {"height", text(in.byte() % 100)},
                        {"lamp-size", text(in.byte() / 16.0)},
                        {"min-max", "ui.range"},
                        {"ruler-scale", "ui.main.scale"},
                        {"is-update-ruler-scale", "true"},
                        {"is-vertical", flags & 1 ? "true" : "false"},
                        {"is-flat", flags & 2 ? "true" : "false"},
                        {"is-zerobase", flags & 4 ? "true" : "false"},
                        {"is-inverted", flags & 8 ? "true" : "false"},
                        {"is-half-lamp-margin", flags & 16 ? "true" : "false"},
                        {"is-minimal", flags & 32 ? "true" : "false"},
                        {"is-density-mode", flags & 64 ? "true" : "false"},
                        {"is-peak-shown", flags & 128 ? "true" : "false"},
                        {"is-mirrored-zones", more & 1 ? "true" : "false"},
                        {"is-threshold-inverse", more & 2 ? "true" : "false"},
                        {"zone-red", text(value(in))},
                        {"zone-yellow", text(value(in))},
                        {"threshold-bridge", "ui.none"},
                        {"combo-mode", "max"},
                        {"combo-mode-peak", "max"}},
                       false);
    listener = dynamic_cast<CLevelMeterListener*>(
        child(m, "ui:level-meter-listener", "listener", {{"viz-name", "levels"}}));
    threshold = dynamic_cast<CUIParam*>(child(m, "ui:ui-param", "ui-param-threshold",
                                              {{"is-simple-attr", "true"},
                                               {"simple-min-value", "-60"},
                                               {"simple-max-value", "6"},
                                               {"shared-attribute-value", "-12"}}));
    if (CError* e = m->initChilds()) {
      CError::print(e);
      std::abort();
    }
    meter = dynamic_cast<CLevelMeter*>(m);
    child(main, "ui:value-list-manual", "timeline", {});
    CObject* g = child(main, "ui:level-meter-graph", "graph",
                       {{"placement", "overlay"},
                        {"ruler-timeline-values", "ui.main.timeline"},
                        {"width", text(in.byte() % 200)},
                        {"height", text(in.byte() % 200)},
                        {"min-max", "ui.range"},
                        {"graph-period", text(value(in))},
                        {"graph-period-shift", text(value(in))},
                        {"brush-size", text(in.byte() / 32.0)},
                        {"is-waveform", more & 32 ? "true" : "false"},
                        {"fill-mode", more & 64 ? "bottom" : more & 128 ? "top" : ""},
                        {"is-inverted", flags & 8 ? "true" : "false"},
                        {"combo-mode", "max"},
                        {"combo-mode-peak", "max"}},
                       false);
    graphListener = dynamic_cast<CLevelMeterListener*>(
        child(g, "ui:level-meter-listener", "listener", {{"viz-name", "levels"}}));
    if (CError* e = g->initChilds()) {
      CError::print(e);
      std::abort();
    }
    graph = dynamic_cast<CLevelMeterGraph*>(g);
    grid = dynamic_cast<CGraphLogLines*>(child(g, "ui:graph-log-lines", "grid",
                                               {{"placement", "overlay"},
                                                {"width", "full-simple"},
                                                {"height", "full-simple"},
                                                {"min-max-freq", "ui.range"},
                                                {"min-max-gain", "ui.range"},
                                                {"gain-step", text(value(in))},
                                                {"is-hide-borderlines", flags & 16 ? "true" : "false"}}));
    if (!meter || !listener || !ruler || !range || !threshold || !graph || !graphListener || !grid)
      std::abort();
    setChannels(more >> 2 & 7);
    layout(in.byte());
  }

  void setChannels(int32_t n) {
    listener->setChannelCount(n);
    listener->groupPerChannel.setCount(n);
    for (int32_t c = 0; c < n; ++c) listener->groupPerChannel[c] = c & 1;
    meter->layoutChanged = true;
    meter->onChannelGroupsChanged();
  }

  void layout(uint8_t b) {
    const double scales[] = {1.0, 2.0, 1.5, 0.5};
    scale = scales[b % 4];
    CViewArea* area = main->getArea();
    area->setScale(scale, scale);
    *area->scaleRecord = CViewAreaScale{scale, 1.0 / scale, scale, 1.0 / scale};
    ruler->scale.minValue = range->minimum();
    ruler->scale.maxValue = range->maximum();
    CError::free(main->ensureLayout());
  }

  void checkGraph() {
    graph->prepare();
    for (const CLevelMeterGraphHistory* h : graph->histories) {
      for (int32_t k = 0; k < 2; ++k) {
        for (const CGraphPoint& p : h->lines[k])
          if (std::isnan(p.x) || std::isnan(p.y)) std::abort();
        for (const CGraphPoint& p : h->fillEdges[k])
          if (std::isnan(p.x) || std::isnan(p.y)) std::abort();
      }
      if (h->itemCount < 0 || h->itemCount > 3) std::abort();
    }
    grid->prepare();
    const CRect32 clip = grid->getRegion(0)->clippedRect;
    for (int32_t region : grid->visibleRegions()) {
      const CRect32 r = grid->getRegion(region)->clippedRect;
      if (r.width < 0 || r.height < 0) std::abort();
      if (r.width == 0 || r.height == 0) continue;
      if (r.x < clip.x || r.y < clip.y || int64_t(r.x) + r.width > int64_t(clip.x) + clip.width ||
          int64_t(r.y) + r.height > int64_t(clip.y) + clip.height)
        std::abort();
    }
  }

  void check() {
    checkGraph();
    if (!meter->prepare()) return;
    const CViewRect v = meter->getArea()->totalRect;
    const CRect32 clip = meter->getRegion(0)->clippedRect;
    for (int32_t i = 0; i < meter->drawItems.count(); ++i) {
      const CLevelMeterDrawItem* item = meter->drawItems[i];
      for (double d : {item->x, item->y, item->width, item->height, item->opacity})
        if (!std::isfinite(d)) {
          std::fprintf(stderr, "item %d: %g %g %g %g opacity %g\n", int(i), item->x, item->y,
                       item->width, item->height, item->opacity);
          std::abort();
        }
      if (item->opacity < 0.0 || item->opacity > 1.0) std::abort();
      // A peak far below the range lies outside the view and is clipped away; a bar image
      // stands at its bar.
      if (!item->hasRegion) continue;
      if (item->image &&
          (std::fabs(double(item->imageX) - v.x) > 1e7 || std::fabs(double(item->imageY) - v.y) > 1e7))
        std::abort();
      const CRect32 r = meter->getRegion(meter->itemRegions[i])->clippedRect;
      if (r.width < 0 || r.height < 0) std::abort();
      if (r.width == 0 || r.height == 0) continue;
      if (r.x < clip.x || r.y < clip.y || int64_t(r.x) + r.width > int64_t(clip.x) + clip.width ||
          int64_t(r.y) + r.height > int64_t(clip.y) + clip.height)
        std::abort();
    }
  }

  void operate(CFuzzBytes& in) {
    const uint8_t op = in.byte();
    const int32_t c = in.byte() % 10;  // also channels the listener does not have
    switch (op % 13) {
      case 0:
        if (c < listener->channelCount()) {
          listener->channelLevel[c] = value(in);
          listener->channelPeak[c] = value(in);
          listener->channelHasData[c] = op & 16 ? 1 : 0;
        }
        break;
      case 1:
        meter->onChannelLevel(0, op & 16 ? -1 : c, value(in));
        break;
      case 2:
        meter->peakTime = value(in);
        break;
      case 3:
        CError::free(range->setAttr(CString("min"), CString(text(value(in)).c_str()), true));
        CError::free(range->setAttr(CString("max"), CString(text(value(in)).c_str()), true));
        layout(in.byte());
        break;
      case 4:
        CError::free(meter->setAttr(CString(op & 16 ? "width" : "height"),
                                    CString(text(in.byte() % 100).c_str()), true));
        layout(in.byte());
        break;
      case 5:
        CError::free(threshold->setAttrDouble(CString("shared-attribute-value"), value(in), true));
        break;
      case 6:
        CError::free(meter->setAttr(CString("is-flat"), CString(op & 16 ? "true" : "false"), true));
        break;
      case 7:
        meter->setDensityMode(op & 16);
        break;
      case 8:
        setChannels(in.byte() % 9);
        break;
      case 9:  // a raw pair, also for a listener the graph does not have
        graph->onChannelLevelPair(op & 32 ? 1 : 0, op & 16 ? -1 : c, value(in), value(in), value(in));
        break;
      case 10:
        graphListener->setChannelCount(c);
        if (c > 0) {
          graphListener->channelLevel[c - 1] = value(in);
          graphListener->channelPeak[c - 1] = value(in);
          graphListener->channelHasData[c - 1] = 1;
        }
        graph->onChannelLevel(0, op & 16 ? -1 : c, value(in));
        break;
      case 11:
        if (graph->sharedData) graph->sharedData->frameTime = value(in);
        graphListener->setFrozen(op & 16);
        break;
      case 12:
        CError::free(graph->setAttr(CString(op & 16 ? "graph-period" : "graph-period-shift"),
                                    CString(text(value(in)).c_str()), true));
        CError::free(grid->onLinesUpdate());
        layout(in.byte());
        break;
    }
    check();
  }

  ~Editor() {
    main->destroy();
    range->destroy();
  }
};

fuzzeditor::Tree& tree() {
  static fuzzeditor::Tree* t = [] {
    auto* made = new fuzzeditor::Tree;
    CError::free(CTypeRegistry::registerCreators(kMeterTypes));
    return made;
  }();
  return *t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  CFuzzBytes in{data, size};
  Editor editor(tree().ui, in);
  editor.check();
  // Each input builds a whole meter: a few operations on it are enough.
  for (int n = 0; n < 24 && in.size; ++n) editor.operate(in);
  return 0;
}
