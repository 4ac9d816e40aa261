#include "CKnobLabels.h"

#include <cmath>

#include "CCaption.h"
#include "CClassRegistration.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CKnobLabels";
constexpr double kPi = 3.14159265358979323846;

// Positions are first brought to 1/128 pixel, so that a value a hair under .5 from the
// trigonometry rounds the same way on every machine.
double snap(double v) {
  return std::round(v * 128.0) / 128.0;
}

}  // namespace

CKnobLabels::~CKnobLabels() = default;

CObject* CKnobLabels::create() {
  return poolNew<CKnobLabels>();
}

void CKnobLabels::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CKnobLabels, kPath> r(info);
  r.handler<&CKnobLabels::onScaleValuesChange>("scale-values-change");
}

CError* CKnobLabels::init() {
  if (CError* e = CPicture::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (parentView) {
    centerX = parentView->getAttrDouble("center-x");
    centerY = parentView->getAttrDouble("center-y");
  }
  labelRadius = getAttrDouble("label-radius");
  useSmallCircles = getAttrBool("use-small-circles");
  return nullptr;
}

CError* CKnobLabels::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  scaleList.init(this, CString(".scale"), CString(), nullptr, CString());
  scaleList.reportMissing = true;
  scaleList.listen(CString("values-changed"), CString("scale-values-change"));
  if (CError* e = onScaleValuesChange()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnobLabels::onScaleValuesChange() {
  needsRebuild = true;
  if (CError* e = rebuildLabels()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CKnobLabels::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CPicture::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = rebuildLabels()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CKnobLabels::draw(CRenderSector& sector) {
  if (!useSmallCircles) CPicture::draw(sector);
}

double CKnobLabels::labelAngle(int32_t i, int32_t n) {
  const double t = n == 1 ? 0.5 : double(i) / double(n - 1);
  return 2.0 * kPi * (0.15 + 0.7 * t) - kPi / 2.0;
}

CError* CKnobLabels::rebuildLabels() {
  CValueList* list = scaleList.resolve();
  CView* parent = dynamic_cast<CView*>(parentView);
  if (!list || !parent) return nullptr;
  const int32_t n = list->items().count();
  if (needsRebuild) {
    needsRebuild = false;
    // Surplus captions go through the event bridge: a caption may be the sender of the
    // event being handled.
    for (int32_t i = labels.count() - 1; i >= n; --i) {
      if (labels[i]) labels[i]->releaseBridged();
      labels.removeAt(i);
    }
    const CString tag = getAttrString("label-tag");
    for (int32_t i = labels.count(); i < n; ++i) {
      if (useSmallCircles && i % 3 != 0) {
        labels.add(nullptr);
        continue;
      }
      CCaption* caption = nullptr;
      if (CError* e = createChild(&caption, tag, CString("label"), true, nullptr, nullptr))
        return ZUN_LOCATION(kPath, e, getFullName());
      labels.add(caption);
    }
    for (int32_t i = 0; i < n; ++i) {
      if (!labels[i]) continue;
      if (CError* e = labels[i]->setAttrLiteral(CString("title"), list->items().at(i), true))
        return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  const double s = windowScale();
  const double r = labelRadius * s;
  const double cx = std::round(snap(parent->lastTotal.x - lastTotal.x + parent->lastTotal.width * centerX));
  const double cy = std::round(snap(parent->lastTotal.y - lastTotal.y + parent->lastTotal.height * centerY));
  const int32_t count = labels.count();
  for (int32_t i = 0; i < count; ++i) {
    CCaption* caption = labels[i];
    if (!caption || !caption->area) continue;
    const double a = labelAngle(i, n == 1 ? 1 : count);
    double w = 0.0, h = 0.0;
    caption->measure(w, h, true);
    const double x = std::round(snap(std::cos(a) * r + w / 2.0));
    const double y = std::round(snap(std::sin(a) * r + h / 2.0));
    caption->area->setOuterBorderLeft(cx - x);
    caption->area->setOuterBorderTop(cy - y);
  }
  return nullptr;
}

}  // namespace zun
