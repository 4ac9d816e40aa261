#include "CDragInfo.h"

#include <cmath>

#include "CGlobalSettings.h"
#include "CHIDInfo.h"
#include "CView.h"
#include "CViewArea.h"
#include "CViewAreaScale.h"
#include "CWindowRenderer.h"
#include "CZunMemAllocator.h"

namespace zun {

CDragInfo::CDragInfo() {
  resetItems();
}

CDragInfo::~CDragInfo() {
  stopDrag();
  m_globalSettings.unlistenAll();
}

void CDragInfo::resetItems() {
  m_items.setCapacity(0);
  m_items.add(poolNew<CDragItem>());
}

CDragItem* CDragInfo::addItem() {
  return *m_items.add(poolNew<CDragItem>());
}

bool CDragInfo::tabletMode() {
  CGlobalSettings* s = m_globalSettings.resolve();
  return s && s->isTabletMode;
}

void CDragInfo::getMousePos(double& x, double& y) {
  x = y = 0.0;
  CHIDInfo* hid = m_view ? m_view->getHIDInfo() : nullptr;
  if (!hid) return;
  double wx = 0.0, wy = 0.0;
  m_view->getWindowScreenPos(wx, wy);
  const CView* root = m_view->rootCView ? m_view->rootCView : m_view;
  const CViewArea* area = root->getArea();
  const double scale = area && area->scaleRecord ? area->scaleRecord->pixelRatio : 1.0;
  x = (hid->eventX - wx) * scale;
  y = (hid->eventY - wy) * scale;
}

double CDragInfo::getDistanceFromRestorePos() {
  double x = 0.0, y = 0.0;
  getMousePos(x, y);
  return std::hypot(x - m_restoreX, y - m_restoreY);
}

void CDragInfo::startDrag(CView* view, CDragInfo* linked, bool vertical, bool hideCursor,
                          bool restoreCursor) {
  for (int k = 0; k < 4; ++k) {
    m_limitSet[k] = false;
    m_limit[k] = 0.0;
  }
  m_view = view;
  m_vertical = vertical;
  m_linked = linked;
  m_hideCursor = hideCursor;
  m_restoreCursor = restoreCursor;
  m_elastic = false;
  resetItems();
  m_globalSettings.unlistenAll();
  m_globalSettings.init(view, CString("ui.global-settings"), CString(), nullptr, CString());
  m_globalSettings.reportMissing = true;
  if (linked) {
    m_restoreX = linked->m_restoreX;
    m_restoreY = linked->m_restoreY;
  } else {
    getMousePos(m_restoreX, m_restoreY);
  }
  if (CHIDInfo* hid = view ? view->getHIDInfo() : nullptr) hid->addHandler(this);
  m_lastX = m_restoreX;
  m_lastY = m_restoreY;
  m_running = true;
}

void CDragInfo::hideIfWanted() {
  if (!m_hideCursor || m_cursorHidden || !m_view) return;
  m_view->showCursor(false);
  m_cursorHidden = true;
}

void CDragInfo::updateDrag(bool fine, bool monitorScaled) {
  if (!m_running) return;
  if (m_linked) {
    CDragItem& mine = item();
    mine.deltaX = m_linked->item().deltaX;
    mine.deltaY = m_linked->item().deltaY;
    m_lastX = m_linked->m_lastX;
    m_lastY = m_linked->m_lastY;
  } else {
    double factor = 1.0;
    if (fine)
      if (CGlobalSettings* s = m_globalSettings.resolve()) factor = s->fineFactor;
    if (monitorScaled && m_view) factor *= m_view->getMonitorScale();
    double x = 0.0, y = 0.0;
    getMousePos(x, y);
    for (CDragItem* it : m_items) {
      it->deltaX = (x - m_lastX) * factor * it->factorX;
      it->deltaY = (y - m_lastY) * factor * it->factorY;
    }
    m_lastX = x;
    m_lastY = y;
  }
  for (CDragItem* it : m_items) applyLimits(*it);
  if (!tabletMode()) hideIfWanted();
}

void CDragInfo::applyLimits(CDragItem& it) {
  it.rawX += it.deltaX;
  it.rawY += it.deltaY;
  struct Axis {
    double& delta;
    double& pos;
    double raw;
    int min, max;
  } axes[2] = {{it.deltaX, it.posX, it.rawX, kMinX, kMaxX},
               {it.deltaY, it.posY, it.rawY, kMinY, kMaxY}};
  for (Axis& a : axes) {
    if (m_elastic) {
      if (m_limitSet[a.max] && a.raw > m_limit[a.max]) {
        a.delta = std::max(0.0, m_limit[a.max] - a.pos);
        a.pos = m_limit[a.max];
      } else if (m_limitSet[a.min] && a.raw < m_limit[a.min]) {
        a.delta = std::min(0.0, m_limit[a.min] - a.pos);
        a.pos = m_limit[a.min];
      } else {
        a.pos += a.delta;
      }
    } else {
      a.pos += a.delta;
      if (m_limitSet[a.max] && a.pos > m_limit[a.max]) a.pos = m_limit[a.max];
      if (m_limitSet[a.min] && a.pos < m_limit[a.min]) a.pos = m_limit[a.min];
    }
  }
}

void CDragInfo::setRange(double min, double max) {
  for (bool& set : m_limitSet) set = false;
  m_elastic = true;
  const int lo = m_vertical ? kMinY : kMinX, hi = m_vertical ? kMaxY : kMaxX;
  m_limitSet[lo] = m_limitSet[hi] = true;
  m_limit[lo] = min;
  m_limit[hi] = max;
}

void CDragInfo::setOneSidedLimit() {
  for (bool& set : m_limitSet) set = false;
  m_elastic = false;
  const double v = m_vertical ? item().posY : item().posX;
  const int k = v > 0.0 ? (m_vertical ? kMaxY : kMaxX) : (m_vertical ? kMinY : kMinX);
  m_limitSet[k] = true;
  m_limit[k] = v;
}

void CDragInfo::setBounds(const double b[4], const double i[4]) {
  m_elastic = false;
  for (bool& set : m_limitSet) set = true;
  m_limit[kMinX] = b[0] - i[0] - i[2];
  m_limit[kMinY] = b[1] - i[1] - i[3];
  m_limit[kMaxX] = b[0] + b[2] - i[0];
  m_limit[kMaxY] = b[1] + b[3] - i[1];
}

void CDragInfo::stopDrag() {
  if (!m_running) return;
  if (CHIDInfo* hid = m_view ? m_view->getHIDInfo() : nullptr) hid->removeHandler(this);
  m_linked = nullptr;
  resetItems();
  if (m_restoreCursor && !tabletMode() && m_view) {
    hideIfWanted();
    m_view->moveMouseCursor(m_restoreX, m_restoreY);
  }
  if (m_cursorHidden && m_view) {
    m_view->showCursor(true);
    m_cursorHidden = false;
  }
  m_running = false;
}

void CDragInfo::warpToRestorePos() {
  if (!m_running || tabletMode() || !m_view) return;
  hideIfWanted();
  m_view->moveMouseCursor(m_restoreX, m_restoreY);
}

void CDragInfo::moveCursorToCenter(const double r[4]) {
  if (!m_view || tabletMode()) return;
  m_view->moveMouseCursorLocal(r[0] + r[2] / 2.0, r[1] + r[3] / 2.0);
  getMousePos(m_restoreX, m_restoreY);
}

void CDragInfo::wrapAround() {
  if (!m_running || tabletMode() || !m_view) return;
  CWindowRenderer* window = m_view->getWindow();
  if (!window) return;
  if (CError* e = window->runEvent(CString("wrap-around-mouse-cursor"))) {
    CError::log(e);
    CError::free(e);
  }
  getMousePos(m_lastX, m_lastY);
}

void CDragInfo::onHIDUpdate() {
  getMousePos(m_lastX, m_lastY);
}

}  // namespace zun
