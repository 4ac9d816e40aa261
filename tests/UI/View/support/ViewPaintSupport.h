#pragma once

// Painting in the view tests: two small drawing views and a painter that prepares and
// draws every cell of a window's sector map the way the window paints (views in z order,
// each clipped to its region 0, prepared once per paint on the calling thread, cells
// drawn there and on extra threads), then copies the cells into a native view.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CImageDrawList.h"
#include "CView.h"
#include "ViewTestSupport.h"

namespace zun {
class CWindowRenderer;
class CWindowSharedData;
}  // namespace zun

namespace zun::test {

// "test:fill-view": fills region 1 with the top shade of colour slot 0; with a second
// slot, also region 2 (the total rectangle inset by "inset" pixels) with slot 1.
class CFillView : public CView {
public:
  static CObject* create();
  bool prepare() override;
  void draw(CRenderSector& sector) override;
  int prepareCalls = 0;
};

// "test:image-view": the image "image-index" of its image set (relative to its range) at
// the top left corner of region 1, tiled across and down with "is-tiled".
class CImageView : public CView {
public:
  static CObject* create();
  bool prepare() override;
  void draw(CRenderSector& sector) override;
  CImageDrawList list;
};

// "test:paint-window": a bare window that counts "content-ready".
class CPaintWindow;
int contentReadyCount(CObject* window);

void ensurePaintTypes();

// The embedded image set "../../../Gfx/Imagesets/painttest.is", written with the image
// fixtures: image 0 has four layers of 240 x 240 coverage pixels at scale 2 in colour
// slots 0..3 (disc, ring, square, stripes); image 1 is a 40 x 20 checker tile in slot 0.
// Raw layers, so every window scale makes resampling jobs. Indexed once per process.
void indexPaintImages();

// Makes "palette" under ui with the given colours, the colour scheme of a paint tree.
using CPaletteMaker = std::function<CObject*(CObject* ui, std::initializer_list<const char*> colors)>;

// An editor tree to paint: "ui" (an event bridge) with the shared data, a palette of the
// given colours (the stand-in unless a maker is given, such as the colour tests' dynamic
// palette) and a bare window "win"; the root view "main" (rootType) in that window.
class CPaintTree {
public:
  CPaintTree(std::initializer_list<const char*> colors, CAttrList rootAttrs,
             const char* rootType = "test:fill-view", const CPaletteMaker& makePalette = {});
  ~CPaintTree();
  CPaintTree(const CPaintTree&) = delete;
  CPaintTree& operator=(const CPaintTree&) = delete;

  // A fully initialised view under parent; its first error line goes to *error when
  // given, else an error fails the test.
  CView* add(CObject* parent, const char* type, const char* name, CAttrList attrs,
             std::string* error = nullptr);
  // Window scale = pixel ratio = scale: the scale record, the layout, the sector map.
  void layoutAt(double scale);

  CObject* shared = nullptr;
  CObject* root = nullptr;
  CObject* ui = nullptr;
  CWindowSharedData* data = nullptr;
  // The palette object, and the colour lookup it is.
  CObject* paletteObject = nullptr;
  CColorLookup* palette = nullptr;
  CWindowRenderer* window = nullptr;
  CView* main = nullptr;
};

// Paint.xml ("ui" with the shared data, a palette, the image set, the window and a
// "test:ready-recorder" that listens to the "view-ready" of every view from the start;
// the root view "ui.main" with twenty views) loaded into a fresh object root.
class CPaintScene {
public:
  // Full names of the description's views, in document order.
  static const std::vector<std::string>& viewPaths();

  CPaintScene();
  ~CPaintScene();
  CPaintScene(const CPaintScene&) = delete;
  CPaintScene& operator=(const CPaintScene&) = delete;

  CView* view(const std::string& path);

  std::string loadError;
  CObject* shared = nullptr;
  CObject* root = nullptr;
  CView* main = nullptr;
  CWindowSharedData* data = nullptr;
  CWindowRenderer* window = nullptr;
  // Indexes into viewPaths() in the order the views reported ready.
  std::vector<int> readyOrder;
};

// Window scale = pixel ratio = scale for root's tree: the scale record, the layout, the
// sector map.
void layoutWindow(CView* root, double scale);

// One paint of every cell of root's sector map: the prepare pass (once per view, image
// jobs on up to imageWorkers workers), then the cells drawn on this thread and
// cellThreads more. Every canvas is first primed with magenta (255, 0, 255), which no
// test colour uses, so a pixel nobody painted shows.
void paintCells(CView* root, int cellThreads, int imageWorkers);

// A native view of the window's size in points (pixels / scale) at backing scale scale,
// holding every cell of root's map. The caller releases it.
NSView* copyCells(CView* root, double scale);

// An 8-bit RGB picture, rows top to bottom.
struct CPicture {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> rgb;
};
// One pixel of a picture as {red, green, blue}.
inline std::vector<int> rgbAt(const CPicture& p, int64_t x, int64_t y) {
  const size_t i = size_t((y * p.width + x) * 3);
  return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}
// An 8-bit RGB PNG, as the native view writes them; empty when the file is not one.
CPicture readPNG(const std::string& path);
// The view's backing store as a picture.
CPicture pictureOf(const NSView* view);
// Writes picture as an 8-bit RGB PNG at path; false when it could not.
bool writePNG(const CPicture& picture, const std::string& path);
// "" when every channel of picture is within tolerance of the reference PNG at path;
// otherwise the first difference, with the view's picture (when a view is given) written
// to the test's temporary folder as errName. With the reference switch on
// (ReferenceSwitch.h) it writes picture over the reference instead.
std::string compareToReference(const CPicture& picture, const NSView* view, const std::string& path,
                               int tolerance, const std::string& errName);

}  // namespace zun::test
