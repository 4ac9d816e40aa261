#include "CViewAreaUpdateHandler.h"

#include <cmath>
#include <cstdio>

#include "CLog.h"

namespace zun {

namespace {

bool sameRect(const CViewRect& a, const CViewRect& b) {
  return !CViewArea::changes(a.x, b.x) && !CViewArea::changes(a.y, b.y) &&
         !CViewArea::changes(a.width, b.width) &&
         !CViewArea::changes(a.height, b.height);
}

void appendFixed(CString& out, double v) {
  const double r = std::round(v * 100.0);  // halves away from zero
  CString number;
  CString::fromFixed(number, std::isfinite(r) && std::fabs(r) < 9e18 ? int64_t(r) : 0, 2);
  out.append(number);
}

}  // namespace

CString CViewAreaUpdateHandler::rectToString(const CViewRect& r) {
  CString out("(");
  appendFixed(out, r.x);
  out.append(CString(" "));
  appendFixed(out, r.y);
  out.append(CString("; "));
  appendFixed(out, r.width);
  out.append(CString(" x "));
  appendFixed(out, r.height);
  out.append(CString(")"));
  return out;
}

CError* CViewAreaUpdateHandler::handleViewAreaUpdate(const CViewRect& total,
                                                     const CViewRect& clip) {
  if (!debugFlag) return nullptr;
  const CString narrowName = CString::copyAsNarrow(name);
  const CString totalText = rectToString(total);
  const CString clipText = sameRect(total, clip) ? CString("no") : rectToString(clip);
  char line[CConsole::kLineBytes];
  std::snprintf(line, sizeof line, "handleViewAreaUpdate \"%s\" Total=%s Clip=%s",
                narrowName.narrowData(), totalText.narrowData(), clipText.narrowData());
  CConsole::print(line, true);
  return nullptr;
}

}  // namespace zun
