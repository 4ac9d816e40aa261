#pragma once

// A scrolled view with one scroller bar beside it, painted headless: the 200 x 120 root
// view "ui.main" (filled with the palette colour "Panel") holds the scrolled view "list" (scrollable, 160 units wide) and the bar's
// container "box" (8 units across, beside the list for a vertical bar, below it for a
// horizontal one, across the whole width), whose "scrolled-view" names the list; its view state "shown" fades its opacity from 0 to
// 1 in 0.25 s. The bar "ui.main.box.bar" draws
// the scroller image set the artwork build makes (range "Vertical" for a vertical bar) in
// the palette colours "Scroll", "ScrollEdge", "Scroll_Hilite" and "ScrollEdge_Hover";
// "ui.scroll-timer" (17 ms) drives its auto-scroll. The test clock runs from 100 s.
// Mouse helpers take pixels in the bar and move the window's pointer along, so the drag
// engine sees the same travel.

#include <string>
#include <utility>
#include <vector>

#include "CScrollerBar.h"
#include "support/ViewPaintSupport.h"

namespace zun {
class CUIParam;
class CUpdateTimer;
}  // namespace zun

namespace zun::test {

using CBarAttrs = std::vector<std::pair<std::string, std::string>>;

class CScrollerScene : public CPaintTree {
public:
  // extra: the bar's attributes; withParams: the bar gets its two simple UI parameters.
  CScrollerScene(bool vertical, const CBarAttrs& extra, double scale = 1.0, bool withParams = false);
  ~CScrollerScene();

  // A fully initialised object under parent; its first error line fails the test.
  static CObject* make(CObject* parent, const std::string& type, const std::string& name,
                       const CBarAttrs& attrs);
  // Layout at the scene's scale.
  void layout();
  // Sets the list's window along the bar's axis as the user of the list would, then lets
  // the list report it (the bar follows through "update-scroller").
  void showWindow(double offset, double ratio);
  double viewOffset() const;
  double viewRatio() const;
  // Runs an event on the bar with text data; the first error line or "".
  std::string run(const char* event, const CBarAttrs& data = {});
  // Mouse events at (x, y) pixels in the bar, the pointer moved there first.
  std::string press(double x, double y, const CBarAttrs& extra = {});
  std::string pressR(double x, double y, const CBarAttrs& extra = {});
  std::string move(double x, double y, const CBarAttrs& extra = {});
  std::string release(const CBarAttrs& extra = {});
  std::string releaseR(const CBarAttrs& extra = {});
  // The pointer at (x, y) pixels in the bar (window points for the HID record).
  void pointTo(double x, double y);
  // Advances the test clock (and the window's frame time) and fires the scroll timer once.
  void tick(double seconds);
  // Pixels along the bar: its length, and the given fraction of it.
  double length() const { return bar->length(); }
  // Along-axis pixel p as (x, y) in the bar: the middle across.
  std::pair<double, double> at(double along) const;

  double scale = 1.0;
  bool vertical = true;
  CView* list = nullptr;
  CView* box = nullptr;
  CScrollerBar* bar = nullptr;
  CUpdateTimer* timer = nullptr;
  CUIParam* offsetParam = nullptr;
  CUIParam* ratioParam = nullptr;
  CImageSet* images = nullptr;
};

// The scroller image set of the artwork build, read once per process.
CImageSet* scrollerImages();

}  // namespace zun::test
