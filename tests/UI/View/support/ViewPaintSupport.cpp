#include "CClassRegistration.h"
#include "ViewPaintSupport.h"

#include <atomic>
#include <string>
#include <utility>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include <cmath>

#include "CResourceReader.h"
#include "support/ImageSetFixtures.h"
#include "CNotifyServer.h"
#include "CLinearBitmapDC.h"
#include "CSectorMap.h"
#include "CWindowRenderer.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "ReferenceSwitch.h"

extern const zun::CEmbeddedResource g_zunUIViewTestResources[];

namespace zun::test {

CObject* CFillView::create() {
  return poolNew<CFillView>();
}

bool CFillView::prepare() {
  ++prepareCalls;
  if (colorTable && colorTable->slotNames.count() > 1 && area) {
    if (regionCount() < 3) addRegion();
    const double inset = getAttrDouble("inset");
    setRegionRect(2, inset, inset, area->totalRect.width - 2 * inset,
                  area->totalRect.height - 2 * inset);
  }
  return true;
}

void CFillView::draw(CRenderSector& sector) {
  fillRegion(sector, 1, getRamp(sector, 0), 255);
  if (regionCount() > 2 && colorTable->slotNames.count() > 1)
    fillRegion(sector, 2, getRamp(sector, 1), 255);
}

CObject* CImageView::create() {
  return poolNew<CImageView>();
}

bool CImageView::prepare() {
  prepareImage(list, getAttrInt("image-index"), true, 0, nullptr, 1.0);
  return list.count > 0;
}

void CImageView::draw(CRenderSector& sector) {
  const bool tiled = getAttrBool("is-tiled");
  const CRect32& r = getRegion(1)->rect;
  drawImage(sector, list, r.x, r.y, 1, tiled, tiled);
}

class CPaintWindow : public CWindowRenderer {
public:
  static CObject* create() { return poolNew<CPaintWindow>(); }
  // A window object only: it stands beside the root view and opens no native window.
  CError* init() override { return CObject::init(); }
  CError* initAttrs() override { return CObject::initAttrs(); }
  CError* initChilds() override { return CObject::initChilds(); }
  void detach() override { CObject::detach(); }
  CError* onContentReady() override {
    ++contentReady;
    return nullptr;
  }
  int contentReady = 0;
};

int contentReadyCount(CObject* window) {
  auto* w = dynamic_cast<CPaintWindow*>(window);
  return w ? w->contentReady : -1;
}

void indexPaintImages() {
  static const bool done = [] {
    using namespace fixtures;
    auto coverage = [](int16_t w, int16_t h, int16_t slot, auto lit) {
      FixtureLayer layer;
      layer.colorSlot = slot;
      LayerRecord& r = layer.record;
      r.scale = 2.0;
      r.width = w;
      r.height = h;
      r.background = -1;
      r.bytesPerPixel = 1;
      r.pixels.resize(size_t(w) * size_t(h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.pixels[size_t(y * w + x)] = uint8_t(lit(x, y));
      return layer;
    };
    // Soft-edged shapes: one pixel of ramp at every edge, so resampling shows.
    auto edge = [](double d) { return int(std::lround(255.0 * std::clamp(d + 0.5, 0.0, 1.0))); };
    FixtureImage shapes;
    shapes.index = 0;
    shapes.layers = {
        coverage(240, 240, 0, [&](int x, int y) { return edge(70 - std::hypot(x - 90.0, y - 90.0)); }),
        coverage(240, 240, 1, [&](int x, int y) {
          return edge(12 - std::fabs(std::hypot(x - 150.0, y - 130.0) - 70));
        }),
        coverage(240, 240, 2, [&](int x, int y) {
          return x >= 130 && x < 220 && y >= 20 && y < 90 ? 255 : 0;
        }),
        coverage(240, 240, 3, [&](int x, int y) { return (x + y) / 12 % 2 && y > 170 ? 255 : 0; })};
    FixtureImage tile;
    tile.index = 1;
    tile.layers = {coverage(40, 20, 0, [](int x, int y) { return (x / 10 + y / 10) % 2 ? 255 : 0; })};
    FixtureSet set;
    set.images = {shapes, tile};
    static const std::vector<uint8_t> bytes = embeddedForm(set.bytes());
    static const CEmbeddedResource table[] = {
        {bytes.data(), "../../../Gfx/Imagesets/painttest.is"}, {nullptr, nullptr}};
    CEmbeddedResources::index(table);
    return true;
  }();
  (void)done;
}

namespace {

// "test:ready-recorder": handler "ready-N" notes N.
class CReadyRecorder : public CObject {
public:
  static constexpr int kHandlers = 32;
  static CObject* create() { return poolNew<CReadyRecorder>(); }
  template <int N>
  void ready() {
    order->push_back(N);
  }
  template <int... N>
  static void addAll(CClassInfo* info, std::integer_sequence<int, N...>) {
    CClassRegistration<CReadyRecorder, kUnlocatedPath, CRegErrors::kPassed> r(info);
    (r.handler<&CReadyRecorder::ready<N>>(("ready-" + std::to_string(N)).c_str()), ...);
  }
  static void registerHandlers(CClassInfo* info) {
    CObject::registerHandlers(info);
    addAll(info, std::make_integer_sequence<int, kHandlers>());
  }
  // Subscribes by name, before the views exist.
  CError* init() override {
    if (CError* e = CObject::init()) return e;
    order = loadingScene;
    const std::vector<std::string>& paths = CPaintScene::viewPaths();
    for (size_t i = 0; i < paths.size(); ++i)
      listenObject(CString(paths[i].c_str()), CString("view-ready"),
                   CString(("ready-" + std::to_string(i)).c_str()));
    return nullptr;
  }
  static std::vector<int>* loadingScene;
  std::vector<int>* order = nullptr;
};

std::vector<int>* CReadyRecorder::loadingScene = nullptr;

}  // namespace

const std::vector<std::string>& CPaintScene::viewPaths() {
  static const std::vector<std::string> paths = {
      "ui.main",         "ui.main.header",       "ui.main.header.title", "ui.main.footer",
      "ui.main.footer.strip", "ui.main.side",    "ui.main.side.list",    "ui.main.side.list.item1",
      "ui.main.side.list.item2", "ui.main.side.list.item3", "ui.main.side.list.item4",
      "ui.main.side.list.item5", "ui.main.row",  "ui.main.row.cell1",    "ui.main.row.cell2",
      "ui.main.row.cell3", "ui.main.row.cell4",  "ui.main.stage",        "ui.main.stage.picture",
      "ui.main.overlay"};
  return paths;
}

CPaintScene::CPaintScene() {
  ensureViewTypes();
  ensurePaintTypes();
  indexPaintImages();
  CEmbeddedResources::index(g_zunUIViewTestResources);
  shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CReadyRecorder::loadingScene = &readyOrder;
  loadError = takeMessage(root->loadXMLData(CString("Paint.xml"), true));
  CReadyRecorder::loadingScene = nullptr;
  main = dynamic_cast<CView*>(root->findObject(CString("ui.main")));
  data = dynamic_cast<CWindowSharedData*>(root->findObject(CString("ui.window-shared-data")));
  window = dynamic_cast<CWindowRenderer*>(root->findObject(CString("ui.win")));
}

CPaintScene::~CPaintScene() {
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(nullptr);
}

CView* CPaintScene::view(const std::string& path) {
  return dynamic_cast<CView*>(root->findObject(CString(path.c_str())));
}

void ensurePaintTypes() {
  static const bool done = [] {
    static const CCreatorEntry kTypes[] = {
        {"test:paint-window", &CPaintWindow::create, &CWindowRenderer::registerHandlers},
        {"test:ready-recorder", &CReadyRecorder::create, &CReadyRecorder::registerHandlers},
        {"test:fill-view", &CFillView::create, &CView::registerHandlers},
        {"test:image-view", &CImageView::create, &CView::registerHandlers},
        {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

CPaintTree::CPaintTree(std::initializer_list<const char*> colors, CAttrList rootAttrs,
                       const char* rootType, const CPaletteMaker& makePalette) {
  ensureViewTypes();
  ensurePaintTypes();
  shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  // Under an event bridge, so sent events reach their listeners.
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  CObject* o = nullptr;
  CError::free(
      ui->addChild(&o, CString("ui:window-shared-data"), CString("window-shared-data"), false));
  data = static_cast<CWindowSharedData*>(o);
  paletteObject = makePalette ? makePalette(ui, colors) : addTestPalette(ui, colors);
  palette = dynamic_cast<CColorLookup*>(paletteObject);
  CError::free(ui->addChild(&o, CString("ui:window-renderer"), CString("win"), false));
  window = static_cast<CWindowRenderer*>(o);
  CTreeAttrs attrs = {{"is-root-view", "true"}, {"window", "ui.win"}};
  attrs.insert(attrs.end(), rootAttrs.begin(), rootAttrs.end());
  main = dynamic_cast<CView*>(makeChild(ui, rootType, "main", attrs, nullptr, lenientWay()));
}

CPaintTree::~CPaintTree() {
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(nullptr);
}

CView* CPaintTree::add(CObject* parent, const char* type, const char* name, CAttrList attrs,
                       std::string* error) {
  return dynamic_cast<CView*>(addInitialised(parent, type, name, attrs, error));
}

void CPaintTree::layoutAt(double scale) {
  layoutWindow(main, scale);
}

void layoutWindow(CView* main, double scale) {
  CViewArea* area = main->getArea();
  area->setScale(scale, scale);
  *area->scaleRecord = CViewAreaScale{scale, 1.0 / scale, scale, 1.0 / scale};
  if (CError* e = main->ensureLayout()) ADD_FAILURE() << takeMessage(e);
  main->sectorMap->resize(main, area->totalRect.width, area->totalRect.height, scale);
}

namespace {

struct CCellJob {
  CRenderSector* sector;
  std::vector<std::pair<CView*, CRect32>> views;
};

void drawCell(CCellJob& job) {
  CRenderSector& k = *job.sector;
  CLinearBitmap& canvas = *k.canvas;
  for (int32_t y = 0; y < canvas.height; ++y)
    for (int32_t x = 0; x < canvas.width; ++x) canvas.at(x, y) = CPixel32{255, 0, 255, 255};
  k.currentTarget = k.canvas;
  for (auto& [view, clip] : job.views) {
    k.clipRect = clip;
    view->paint(k);
  }
}

}  // namespace

void paintCells(CView* root, int cellThreads, int imageWorkers) {
  CSectorMap* map = root->sectorMap;
  std::map<CView*, bool> prepared;
  std::vector<CCellJob> jobs;
  for (CRenderSector* sector : map->sectors) {
    CCellJob job{sector, {}};
    sector->clipRect = sector->localRect;
    for (auto& level : sector->levels) {
      for (CViewBasePlacement* placed : level.value) {
        auto* view = dynamic_cast<CView*>(placed);
        CViewArea* a = view ? view->getArea() : nullptr;
        if (!a || !a->isEffectivelyVisible || view->effectiveOpacity < 0.005 ||
            !(a->clipRect.width > 0.1 && a->clipRect.height > 0.1))
          continue;
        CRect32 clip;
        if (!CViewRegion::clipToSector(*view->getRegion(0), *sector, clip)) continue;
        auto found = prepared.find(view);
        if (found == prepared.end()) found = prepared.emplace(view, view->prepareForPaint()).first;
        if (found->second) job.views.emplace_back(view, clip);
      }
    }
    jobs.push_back(std::move(job));
  }
  root->sharedData->runPrepareJobs(imageWorkers);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) drawCell(jobs[i]);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < cellThreads; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

NSView* copyCells(CView* root, double scale) {
  CSectorMap* map = root->sectorMap;
  NSView* view = NSView::alloc()->initWithFrame(
      NSMakeRect(0, 0, map->extent.width / scale, map->extent.height / scale));
  view->setBackingScale(scale);
  view->lockFocus();
  for (CRenderSector* sector : map->sectors) sector->canvas->drawToView(view, map->extent);
  view->unlockFocus();
  return view;
}

CPicture readPNG(const std::string& path) {
  CPicture picture;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
      picture.width = png_get_image_width(png, info);
      picture.height = png_get_image_height(png, info);
      picture.rgb.resize(size_t(picture.width * picture.height * 3));
      for (int64_t y = 0; y < picture.height; ++y)
        png_read_row(png, picture.rgb.data() + y * picture.width * 3, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

CPicture pictureOf(const NSView* view) {
  CPicture picture;
  picture.width = view->pixelsWide();
  picture.height = view->pixelsHigh();
  if (picture.width > 0 && picture.height > 0)
    picture.rgb.assign(view->pixelAt(0, 0), view->pixelAt(0, 0) + picture.width * picture.height * 3);
  return picture;
}

bool writePNG(const CPicture& picture, const std::string& path) {
  if (picture.rgb.size() != size_t(picture.width * picture.height * 3)) return false;
  return NSView::writeRGBPNG(path.c_str(), picture.rgb.data(), picture.width, picture.height);
}

std::string compareToReference(const CPicture& picture, const NSView* view, const std::string& path,
                               int tolerance, const std::string& errName) {
  if (rewritingReferences()) return writePNG(picture, path) ? "" : "could not write " + path;
  const CPicture reference = readPNG(path);
  if (reference.width != picture.width || reference.height != picture.height)
    return "reference " + path + " is " + std::to_string(reference.width) + " x " +
           std::to_string(reference.height);
  for (size_t i = 0; i < picture.rgb.size(); ++i) {
    if (std::abs(int(picture.rgb[i]) - int(reference.rgb[i])) <= tolerance) continue;
    const size_t p = i / 3;
    const std::string err = (std::filesystem::path(testing::TempDir()) / errName).string();
    if (view) view->writePNG(err.c_str());
    return "first difference at (" + std::to_string(p % size_t(picture.width)) + ", " +
           std::to_string(p / size_t(picture.width)) + ") channel " + std::to_string(i % 3) + ": " +
           std::to_string(int(picture.rgb[i])) + ", reference " + std::to_string(int(reference.rgb[i])) +
           "; painted picture: " + err;
  }
  return "";
}

}  // namespace zun::test
