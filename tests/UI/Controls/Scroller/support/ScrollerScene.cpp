#include "support/ScrollerScene.h"

#include <gtest/gtest.h>

#include "CDynamicPalette.h"
#include "CImageSet.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "TestTree.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "ClockNsec.h"
#include "EditorInput.h"
#include "palette/PaletteSupport.h"
#include "support/ParamsTestSupport.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun::test {

CImageSet* scrollerImages() {
  static CImageSet* set = [] {
    CEmbeddedResources::index(g_zunEmbeddedResources);
    auto* s = new CImageSet();
    CResourceReader reader;
    CError* e = reader.open(CString("../../../Gfx/Imagesets/scroller.is"), CResourceReader::EOpen::kResourceOnly);
    if (!e) e = s->read(reader);
    if (e) ADD_FAILURE() << "scroller.is: " << takeMessage(e);
    return s;
  }();
  return set;
}

CObject* CScrollerScene::make(CObject* parent, const std::string& type, const std::string& name,
                              const CBarAttrs& attrs) {
  CChildWay way = madeWay();
  way.ignoreRefusedAttrs = true;
  return makeChild(parent, type.c_str(), name.c_str(), attrs, nullptr, way);
}

CScrollerScene::CScrollerScene(bool vert, const CBarAttrs& extra, double s, bool withParams)
    : CPaintTree({"Panel", "Scroll", "ScrollEdge", "Scroll_Hilite", "ScrollEdge_Hover"},
                 {{"width", "200"}, {"height", "120"}, {"color", "Panel"}}, "test:fill-view", addPalette),
      scale(s),
      vertical(vert) {
  clock_nsec_override_begin(100000000000ull);
  data->updateTime();
  loadEditorTemplates(root);
  timer = dynamic_cast<CUpdateTimer*>(make(ui, "ui:update-timer", "scroll-timer", {{"interval", "0.017"}}));
  // The box first: docked at the bottom (horizontal) or the right (vertical) of the rest.
  box = dynamic_cast<CView*>(make(main, "ui:view", "box",
                                  vertical ? CBarAttrs{{"placement", "right"}, {"width", "8"}, {"height", "full-simple"},
                                                       {"opacity", "0"}, {"scrolled-view", "ui.main.list"}}
                                           : CBarAttrs{{"placement", "bottom"}, {"width", "full-simple"}, {"height", "8"},
                                                       {"opacity", "0"}, {"scrolled-view", "ui.main.list"}}));
  // Hidden until the bar shows it; fading in over a quarter of a second.
  make(box, "ui:view-state", "shown",
       {{"state-name", "shown"}, {"state-attrs", "opacity"}, {"opacity", "1"}, {"duration", "0.25"}});
  list = dynamic_cast<CView*>(make(main, "ui:view", "list",
                                   {{"placement", "left"}, {"width", "160"}, {"height", "full-simple"},
                                    {"alignment-v", "top"}, {"alignment-h", "left"}, {"is-scrollable", "true"},
                                    {"color", "Panel"}}));
  // Content four times as long as the list along either axis.
  make(list, "ui:view", "content", {{"placement", "top"}, {"width", "640"}, {"height", "480"}});
  CBarAttrs attrs = {{"placement", "top"}, {"width", "full-simple"}, {"height", "full-simple"},
                     {"color", "Scroll"}, {"scroll-timer", "ui.scroll-timer"}};
  if (vertical) {
    attrs.push_back({"is-vertical", "true"});
    attrs.push_back({"image-set-range", "Vertical"});
  }
  for (const auto& kv : extra) attrs.push_back(kv);
  // The parameters are children of the bar: they attach while its children initialise.
  CChildWay barWay = madeWay();
  barWay.ignoreRefusedAttrs = true;
  barWay.phaseOnSuccess = false;
  std::string paramError;
  barWay.beforeChilds = [&](CObject* o) {
    if (!withParams) return;
    CChildWay paramWay = barWay;
    paramWay.carryOn = true;
    paramWay.beforeChilds = {};
    for (const char* name : {"ui-param-offset", "ui-param-ratio"}) {
      std::string error;
      makeChild(o, "ui:ui-param", name,
                CBarAttrs{{"is-simple-attr", "true"}, {"simple-min-value", "0"},
                          {"simple-max-value", "1"}, {"shared-attribute-value", "0"}},
                &error, paramWay);
      if (paramError.empty()) paramError = error;
    }
    offsetParam = dynamic_cast<CUIParam*>(o->findChild(CString("ui-param-offset")));
    ratioParam = dynamic_cast<CUIParam*>(o->findChild(CString("ui-param-ratio")));
  };
  std::string first;
  bar = dynamic_cast<CScrollerBar*>(makeChild(box, "ui:scroller-bar", "bar", attrs, &first, barWay));
  if (first.empty()) first = paramError;
  if (!first.empty()) ADD_FAILURE() << "bar: " << first;
  images = scrollerImages();
  bar->imageSet = images;
  layout();
}

CScrollerScene::~CScrollerScene() {
  if (bar) bar->imageSet = nullptr;
  root->destroy();
  root = poolNew<CObject>(poolNew<CNotifyServer>());  // the base destroys it again
  CRunLoop::current()->runPending();
  SetMainEventLoop(nullptr);
  clock_nsec_override_end();
}

void CScrollerScene::layout() {
  layoutAt(scale);
  CRunLoop::current()->runPending();
}

void CScrollerScene::showWindow(double offset, double ratio) {
  const char* r = vertical ? "ratio-y" : "ratio-x";
  const char* o = vertical ? "offset-y" : "offset-x";
  if (CError* e = list->setAttrDouble(CString(r), ratio, true)) ADD_FAILURE() << takeMessage(e);
  if (CError* e = list->setAttrDouble(CString(o), offset, true)) ADD_FAILURE() << takeMessage(e);
  layout();
}

double CScrollerScene::viewOffset() const {
  return list->getArea()->var(vertical ? CViewArea::kOffsetY : CViewArea::kOffsetX);
}

double CScrollerScene::viewRatio() const {
  return list->getArea()->var(vertical ? CViewArea::kRatioY : CViewArea::kRatioX);
}

std::string CScrollerScene::run(const char* event, const CBarAttrs& d) {
  CAttrMap map;
  for (const auto& [key, value] : d) map.findOrInsert(CString(key.c_str()))->value.setFromString(CString(value.c_str()));
  std::string out = takeMessage(bar->runEvent(CString(event), map));
  CRunLoop::current()->runPending();
  return out;
}

void CScrollerScene::pointTo(double x, double y) {
  const CViewRect& t = bar->lastTotal;
  pointerAt(data->hid, (t.x + x) / scale, (t.y + y) / scale);
}

std::pair<double, double> CScrollerScene::at(double along) const {
  const double across = (vertical ? bar->lastTotal.width : bar->lastTotal.height) / 2.0;
  return vertical ? std::pair{across, along} : std::pair{along, across};
}

namespace {

CBarAttrs withPoint(double x, double y, const CBarAttrs& extra) {
  CBarAttrs d = {{"x", std::to_string(x)}, {"y", std::to_string(y)}};
  d.insert(d.end(), extra.begin(), extra.end());
  return d;
}

}  // namespace

std::string CScrollerScene::press(double x, double y, const CBarAttrs& extra) {
  pointTo(x, y);
  return run("mouse-press", withPoint(x, y, extra));
}

std::string CScrollerScene::pressR(double x, double y, const CBarAttrs& extra) {
  pointTo(x, y);
  return run("mouse-press-r", withPoint(x, y, extra));
}

std::string CScrollerScene::move(double x, double y, const CBarAttrs& extra) {
  pointTo(x, y);
  return run("mouse-move", withPoint(x, y, extra));
}

std::string CScrollerScene::release(const CBarAttrs& extra) {
  return run("mouse-release", extra);
}

std::string CScrollerScene::releaseR(const CBarAttrs& extra) {
  return run("mouse-release-r", extra);
}

void CScrollerScene::tick(double seconds) {
  clock_nsec_override_advance(seconds);
  data->updateTime();
  if (CError* e = timer->fire()) ADD_FAILURE() << takeMessage(e);
  CRunLoop::current()->runPending();
}

}  // namespace zun::test
