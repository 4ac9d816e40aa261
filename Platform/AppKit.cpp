#include "AppKit.h"

#include "CRunLoop.h"
#include "NSEvent.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* const NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace";
const char* const NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace";
const char* const NSFilenamesPboardType = "NSFilenamesPboardType";

namespace {
thread_local NSView* t_focus = nullptr;
}

NSObject* objc_retain(NSObject* object) {
  if (object) ++object->m_refs;
  return object;
}

void objc_release(NSObject* object) {
  if (object && --object->m_refs <= 0) delete object;
}

NSColorSpace* NSColorSpace::sRGBColorSpace() {
  static NSColorSpace* space = new NSColorSpace("sRGB");
  return space;
}

NSBitmapImageRep* NSBitmapImageRep::initWithBitmapDataPlanes(
    unsigned char** planes, int64_t pixelsWide, int64_t pixelsHigh, int64_t bitsPerSample,
    int64_t samplesPerPixel, BOOL hasAlpha, BOOL isPlanar, const char* colorSpaceName,
    int64_t bytesPerRow, int64_t bitsPerPixel) {
  // Only the layout the canvas asks for: 8-bit samples, interleaved, memory owned here.
  if (planes || bitsPerSample != 8 || isPlanar || pixelsWide <= 0 || pixelsHigh <= 0 ||
      samplesPerPixel < 3 + (hasAlpha ? 1 : 0) || bitsPerPixel < 8 * samplesPerPixel ||
      bytesPerRow < pixelsWide * bitsPerPixel / 8) {
    objc_release(this);
    return nullptr;
  }
  m_width = pixelsWide;
  m_height = pixelsHigh;
  m_bytesPerRow = bytesPerRow;
  m_bitsPerPixel = bitsPerPixel;
  m_samples = samplesPerPixel;
  m_colorSpace = colorSpaceName;
  m_data.assign(size_t(bytesPerRow * pixelsHigh), 0);
  return this;
}

NSBitmapImageRep* NSBitmapImageRep::bitmapImageRepByConvertingToColorSpace(NSColorSpace* space,
                                                                           NSColorRenderingIntent) {
  if (m_data.empty() || !space) return nullptr;
  NSBitmapImageRep* copy = new NSBitmapImageRep(*this);
  copy->m_colorSpace = space->name();
  // Not owned by the caller: the count drops to zero, the caller's retain takes it to 1.
  copy->m_refs = 0;
  return copy;
}

NSImage* NSImage::initWithSize(NSSize size) {
  m_size = size;
  return this;
}

NSImage::~NSImage() {
  for (NSBitmapImageRep* rep : m_reps) objc_release(rep);
}

void NSImage::addRepresentation(NSBitmapImageRep* rep) {
  if (!rep) return;
  objc_retain(rep);
  m_reps.push_back(rep);
}

void NSImage::drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation op,
                          CGFloat fraction) {
  draw(NSRect{point, fromRect.size}, fromRect, op, fraction, false);
}

void NSImage::drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation op,
                         CGFloat fraction) {
  draw(rect, fromRect, op, fraction, true);
}

void NSImage::draw(NSRect dest, NSRect source, NSCompositingOperation op, CGFloat fraction,
                   bool scaled) {
  NSView* view = NSView::focusView();
  if (!view) return;
  if (view->m_draws.size() < view->m_drawLimit)
    view->m_draws.push_back({scaled, dest, source, op, fraction});
  else if (view->m_drawLimit > 0)
    ++view->m_droppedDraws;
  if (m_reps.empty() || dest.size.width <= 0 || dest.size.height <= 0 || source.size.width <= 0 ||
      source.size.height <= 0)
    return;
  NSBitmapImageRep* rep = m_reps.front();
  const unsigned char* data = rep->bitmapData();
  if (!data) return;
  const int64_t bytesPerPixel = rep->bitsPerPixel() / 8;
  const double s = view->m_scale;
  // Device pixels of the destination, rows counted from the top of the view.
  const double viewH = view->m_bounds.size.height;
  const int64_t dx0 = std::llround(dest.origin.x * s);
  const int64_t dx1 = std::llround((dest.origin.x + dest.size.width) * s);
  const int64_t dy0 = std::llround((viewH - dest.origin.y - dest.size.height) * s);
  const int64_t dy1 = std::llround((viewH - dest.origin.y) * s);
  const double imageH = double(rep->pixelsHigh());
  for (int64_t y = std::max<int64_t>(dy0, 0); y < std::min(dy1, view->m_pixelsHigh); ++y) {
    const double v = (y + 0.5 - dy0) / double(dy1 - dy0);  // 0 at the top of the dest
    const int64_t sy = int64_t(
        std::floor(imageH - (source.origin.y + source.size.height) + v * source.size.height));
    if (sy < 0 || sy >= rep->pixelsHigh()) continue;
    for (int64_t x = std::max<int64_t>(dx0, 0); x < std::min(dx1, view->m_pixelsWide); ++x) {
      const double u = (x + 0.5 - dx0) / double(dx1 - dx0);
      const int64_t sx = int64_t(std::floor(source.origin.x + u * source.size.width));
      if (sx < 0 || sx >= rep->pixelsWide()) continue;
      const unsigned char* p = data + sy * rep->bytesPerRow() + sx * bytesPerPixel;
      std::memcpy(view->m_pixels.data() + (y * view->m_pixelsWide + x) * 3, p, 3);
    }
  }
}

NSRect NSUnionRect(NSRect a, NSRect b) {
  if (NSIsEmptyRect(a)) return b;
  if (NSIsEmptyRect(b)) return a;
  const CGFloat x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
  const CGFloat x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const CGFloat y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

bool NSPointInRect(NSPoint p, NSRect r) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
         p.y < r.origin.y + r.size.height;
}

NSView::~NSView() {
  for (NSView* child : m_subviews) {
    child->m_superview = nullptr;
    objc_release(child);
  }
}

NSView* NSView::initWithFrame(NSRect frame) {
  m_frame = frame;
  m_bounds = NSRect{{0, 0}, frame.size};
  resizeBacking();
  return this;
}

void NSView::setFrame(NSRect frame) {
  m_frame = frame;
  setFrameSize(frame.size);
}

void NSView::setFrameSize(NSSize size) {
  m_frame.size = size;
  if (m_bounds.size.width == size.width && m_bounds.size.height == size.height) return;
  m_bounds.size = size;
  m_dirty = NSRect{{0, 0}, {0, 0}};
  resizeBacking();
}

void NSView::setBackingScale(CGFloat scale) {
  const CGFloat next = scale > 0 ? scale : 1.0;
  for (NSView* child : m_subviews) child->setBackingScale(next);
  if (next == m_scale) return;
  m_scale = next;
  resizeBacking();
  viewDidChangeBackingProperties();
}

void NSView::setWindow(NSWindow* window) {
  if (m_window == window) return;
  m_window = window;
  for (NSView* child : m_subviews) child->setWindow(window);
  viewDidMoveToWindow();
}

void NSView::addSubview(NSView* view) {
  if (!view || view == this) return;
  objc_retain(view);
  view->removeFromSuperview();
  view->m_superview = this;
  m_subviews.push_back(view);
  view->setBackingScale(m_scale);
  view->setWindow(m_window);
}

void NSView::removeFromSuperview() {
  NSView* parent = m_superview;
  if (!parent) return;
  auto& list = parent->m_subviews;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  m_superview = nullptr;
  setWindow(nullptr);
  objc_release(this);
}

NSRect NSView::convertRectToView(NSRect rect, NSView* view) const {
  // Offsets of this view and of view from the window's content origin.
  auto offset = [](const NSView* v) {
    NSPoint p{0, 0};
    for (; v && v->m_superview; v = v->m_superview) {
      p.x += v->m_frame.origin.x;
      p.y += v->m_frame.origin.y;
    }
    return p;
  };
  const NSPoint from = offset(this), to = offset(view);
  return NSMakeRect(rect.origin.x + from.x - to.x, rect.origin.y + from.y - to.y, rect.size.width,
                    rect.size.height);
}

void NSView::setNeedsDisplayInRect(NSRect rect) {
  const CGFloat x0 = std::max<CGFloat>(rect.origin.x, 0);
  const CGFloat y0 = std::max<CGFloat>(rect.origin.y, 0);
  const CGFloat x1 = std::min(rect.origin.x + rect.size.width, m_bounds.size.width);
  const CGFloat y1 = std::min(rect.origin.y + rect.size.height, m_bounds.size.height);
  if (!(x1 > x0) || !(y1 > y0)) return;
  m_dirty = NSUnionRect(m_dirty, NSMakeRect(x0, y0, x1 - x0, y1 - y0));
}

void NSView::setNeedsDisplay(BOOL flag) {
  if (flag)
    setNeedsDisplayInRect(m_bounds);
  else
    m_dirty = NSRect{{0, 0}, {0, 0}};
}

bool NSView::displayIfNeeded() {
  bool drawn = false;
  if (needsDisplay()) {
    const NSRect rect = m_dirty;
    m_dirty = NSRect{{0, 0}, {0, 0}};
    NSView* previous = NSView::focusView();
    objc_retain(this);
    lockFocus();
    drawRect(rect);
    unlockFocus();
    if (previous) previous->lockFocus();
    objc_release(this);
    drawn = true;
  }
  // Copy: a draw may change the hierarchy.
  std::vector<NSView*> children = m_subviews;
  for (NSView* child : children) objc_retain(child);
  for (NSView* child : children) {
    drawn = child->displayIfNeeded() || drawn;
    objc_release(child);
  }
  return drawn;
}

std::vector<NSView::PassedKey>& NSView::passedKeys() {
  static std::vector<PassedKey> keys;
  return keys;
}

void NSView::keyDown(NSEvent* event) {
  if (m_superview) return m_superview->keyDown(event);
  passedKeys().push_back({true, event ? event->keyCode() : uint16_t(0)});
}

void NSView::keyUp(NSEvent* event) {
  if (m_superview) return m_superview->keyUp(event);
  passedKeys().push_back({false, event ? event->keyCode() : uint16_t(0)});
}

void NSView::recordDraws(size_t limit) {
  m_drawLimit = limit;
  if (m_draws.size() > limit) m_draws.resize(limit);
}

void NSView::resizeBacking() {
  m_pixelsWide = std::max<int64_t>(0, std::llround(m_bounds.size.width * m_scale));
  m_pixelsHigh = std::max<int64_t>(0, std::llround(m_bounds.size.height * m_scale));
  m_pixels.assign(size_t(m_pixelsWide * m_pixelsHigh * 3), 0);
}

void NSView::lockFocus() {
  t_focus = this;
}
void NSView::unlockFocus() {
  if (t_focus == this) t_focus = nullptr;
}
NSView* NSView::focusView() {
  return t_focus;
}

bool NSView::writePNG(const char* path) const {
  return writeRGBPNG(path, m_pixels.data(), m_pixelsWide, m_pixelsHigh);
}

bool NSView::writeRGBPNG(const char* path, const unsigned char* rgb, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return false;
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int64_t y = 0; y < height; ++y)
      png_write_row(png, const_cast<png_bytep>(rgb + y * width * 3));
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

namespace {
struct PerformRecord {
  NSObject* target;
  SEL selector;
  int32_t argument;
};
void runPerform(void* record, int32_t) {
  auto* r = static_cast<PerformRecord*>(record);
  r->selector(r->target, r->argument);
  objc_release(r->target);
  delete r;
}
}  // namespace

void NSObject::performSelectorAfterDelay(SEL selector, int32_t argument, double) {
  CRunLoop* loop = GetMainEventLoop();
  if (!loop) loop = CRunLoop::current();
  auto* record = new PerformRecord{this, selector, argument};
  objc_retain(this);
  if (!CRunLoop::performOnThread(loop->thread(), &runPerform, record, 0)) {
    objc_release(this);
    delete record;
  }
}

namespace {
std::atomic<int> g_cursorHides{0};
std::atomic<int> g_cursorUnhides{0};
}  // namespace

void NSCursor::hide() { ++g_cursorHides; }
void NSCursor::unhide() { ++g_cursorUnhides; }
int NSCursor::hideCalls() { return g_cursorHides.load(); }
int NSCursor::unhideCalls() { return g_cursorUnhides.load(); }
void NSCursor::resetCounts() {
  g_cursorHides = 0;
  g_cursorUnhides = 0;
}
