#include "CWindowPlacement.h"

#include <algorithm>
#include <cmath>

#include "CAppData.h"
#include "CStringList.h"
#include "CUIScale.h"
#include "NSWindow.h"

namespace zun {

namespace {

bool contains(const NSRect& r, double x, double y) {
  return NSPointInRect(NSPoint{x, y}, r);
}

bool nearlyEqual(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

}  // namespace

double CWindowPlacement::mainDisplayHeight() {
  return CGDisplayBounds(CGMainDisplayID()).size.height;
}

CScreenRect CWindowPlacement::flip(const NSRect& r) {
  return CScreenRect{r.origin.x, mainDisplayHeight() - (r.origin.y + r.size.height), r.size.width,
                     r.size.height};
}

CScreenRect CWindowPlacement::getMainScreenVisibleFrame() {
  NSScreen* main = NSScreen::mainScreen();
  return main ? flip(main->visibleFrame()) : CScreenRect{};
}

bool CWindowPlacement::getScreenVisibleFrameAt(double x, double y, CScreenRect& out) {
  const double native = mainDisplayHeight() - y;
  for (NSScreen* screen : NSScreen::screens()) {
    if (!contains(screen->frame(), x, native)) continue;
    out = flip(screen->visibleFrame());
    return true;
  }
  return false;
}

bool CWindowPlacement::isValidAlignment(const CString& a) {
  for (const char* valid : {"bottom", "bottom-center", "bottom-local-center", "center",
                            "center-overlay", "left", "right", "cursor"})
    if (a == CString(valid)) return true;
  return false;
}

CWindowPlacement::Offsets CWindowPlacement::alignmentOffsets(const CString& a,
                                                             const CScreenRect& oa,
                                                             const CScreenRect& ora,
                                                             const CScreenRect& ra) {
  Offsets o;
  if (a == CString("bottom-center")) {
    o.dx = ora.width / 2 - oa.x;
    o.ox = -ra.width / 2;
  } else if (a == CString("bottom-local-center")) {
    o.dx = oa.width / 2;
    o.ox = -ra.width / 2;
  } else if (a == CString("center")) {
    o.dx = ora.width / 2 - oa.x;
    o.ox = -ra.width / 2;
    o.dy = ora.height / 2 - (oa.y + oa.height);
    o.oy = -ra.height / 2;
  } else if (a == CString("center-overlay")) {
    o.dx = oa.width / 2;
    o.ox = -ra.width / 2;
    o.dy = oa.height / 2;
    o.oy = -ra.height / 2;
  } else if (a == CString("left")) {
    o.dx = -oa.x;
    o.ox = -ra.width;
    o.dy = -(oa.y + oa.height);
  } else if (a == CString("right")) {
    o.dx = ora.width - oa.x;
    o.dy = -(oa.y + oa.height);
  }
  return o;
}

bool CWindowPlacement::popupAboveY(const PopupFlip& in, double& y) {
  const double limit = in.screen.y + in.screen.height - 50;
  double candidate = 0;
  if (in.manualCoords) {
    if (!(in.baseY + in.height > limit)) return false;
    candidate = in.baseY - in.height;
  } else {
    const double top = in.opener.y * in.k / in.openerScale;
    const bool lowerHalf = top + in.opener.height * in.k / 2 / in.openerScale >
                           in.openerRoot.height * in.k / 2 / in.openerScale;
    if (!(in.windowY + in.height > limit) && !lowerHalf) return false;
    candidate = in.openerWindow.y + top - in.height;
  }
  if (!(candidate >= in.screen.y + 50)) return false;
  y = candidate;
  return true;
}

CString CWindowPlacement::storedPositionName(bool hasOwner, const CString& ownerId,
                                             const CString& id) {
  CString name("winpos-");
  if (hasOwner) name = name + ownerId + "-";
  return name + id;
}

bool CWindowPlacement::parseStoredPosition(const CString& value, int32_t& x, int32_t& y) {
  CStringList pieces;
  value.split(pieces, ' ', true, true);
  if (pieces.count() != 2) return false;
  x = pieces.at(0).toInt(0);
  y = pieces.at(1).toInt(0);
  return true;
}

CString CWindowPlacement::formatStoredPosition(double x, double y) {
  // Positions far outside any screen are damaged: keep them inside the stored range.
  auto whole = [](double v) {
    if (!std::isfinite(v)) return int32_t(0);
    return int32_t(std::clamp(std::round(v), -1e9, 1e9));
  };
  return CString::fromInt(whole(x)) + " " + CString::fromInt(whole(y));
}

void CWindowPlacement::clampToFrame(double& x, double& y, double w, double h,
                                    const CScreenRect& v) {
  x = std::max(v.x, std::min(x, v.x + v.width - w));
  y = std::max(v.y, std::min(y, v.y + v.height - h));
}

bool CWindowPlacement::restoreTopWindow(const CString& value, double w, double h, double& x,
                                        double& y) {
  int32_t sx = 0, sy = 0;
  if (!parseStoredPosition(value, sx, sy)) return false;
  CScreenRect frame;
  if (!getScreenVisibleFrameAt(sx, sy, frame)) return false;
  x = sx;
  y = sy;
  clampToFrame(x, y, w, h, frame);
  return true;
}

bool CWindowPlacement::restoreOwnedWindow(const CString& value, double ownerX, double ownerY,
                                          double factor, double w, double h, double& x, double& y) {
  CScreenRect frame;
  if (!getScreenVisibleFrameAt(ownerX, ownerY, frame)) return false;
  int32_t sx = 0, sy = 0;
  if (!parseStoredPosition(value, sx, sy)) return false;
  x = ownerX + sx * factor;
  y = ownerY + sy * factor;
  clampToFrame(x, y, w, h, frame);
  return true;
}

bool CWindowPlacement::constrainToScreen(const CScreenRect& s, const CScreenRect& w, double& x,
                                         double& y) {
  if (!(0.8 * s.width >= w.width && 0.8 * s.height >= w.height && w.width >= 1 && w.height >= 1))
    return false;
  if (w.y >= s.y && (w.x + w.width) - (s.x + s.width) <= 2.0 / 3 * w.width &&
      (w.y + w.height) - (s.y + s.height) <= 2.0 / 3 * w.height && w.x - s.x >= -2.0 / 3 * w.width)
    return false;
  const double nx = std::max(std::min(w.x, s.x + s.width - w.width), s.x);
  const double ny = std::max(std::min(w.y, s.y + s.height - w.height), s.y);
  if (nearlyEqual(nx, w.x) && nearlyEqual(ny, w.y)) return false;
  x = nx;
  y = ny;
  return true;
}

bool CWindowPlacement::fitOnScreen(const CScreenRect& s, const CScreenRect& w, const CString& a,
                                   const CScreenRect& o, double& x, double& y) {
  if (w.width < 1 || w.height < 1 || s.width < 1 || s.height < 1) return false;
  x = w.x;
  y = w.y;
  const bool beside = o.width >= 1;
  if (beside && a == CString("right") && x + w.width > s.x + s.width)
    x = o.x - w.width + (o.x + o.width - w.x);
  else if (beside && a == CString("left") && x < s.x)
    x = o.x + o.width - (w.x + w.width - o.x);
  clampToFrame(x, y, w.width, w.height, s);
  return !(nearlyEqual(x, w.x) && nearlyEqual(y, w.y));
}

bool CWindowPlacement::wrapAroundCursor(double& x, double& y) {
  CScreenRect v;
  if (!getScreenVisibleFrameAt(x, y, v)) return false;
  bool moved = false;
  if (x > v.x + v.width - 70) {
    x -= v.width - 140;
    moved = true;
  }
  if (x < v.x + 70) {
    x += v.width - 140;
    moved = true;
  }
  if (y > v.y + v.height - 70) {
    y -= v.height - 140;
    moved = true;
    if (y < v.y + 70) y += v.height - 140;
  } else if (y < v.y + 70) {
    y += v.height - 140;
    moved = true;
  }
  return moved;
}

double CWindowPlacement::getUIScale() {
  return CUIScale::read();
}

double CWindowPlacement::visualScale(double rootVisualScale) {
  if (rootVisualScale == 0.0 || !std::isfinite(rootVisualScale)) return getUIScale();
  return rootVisualScale;
}

double CWindowPlacement::pixelRatio(double backingScaleFactor) {
  return backingScaleFactor > 0.01 ? backingScaleFactor : 1.0;
}

}  // namespace zun
