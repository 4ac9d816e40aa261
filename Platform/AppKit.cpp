#include "AppKit.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* const NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace";
const char* const NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace";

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
  view->m_draws.push_back({scaled, dest, source, op, fraction});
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

NSView* NSView::initWithFrame(NSRect frame) {
  m_bounds = NSRect{{0, 0}, frame.size};
  resizeBacking();
  return this;
}

void NSView::setBackingScale(CGFloat scale) {
  m_scale = scale > 0 ? scale : 1.0;
  resizeBacking();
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
  if (m_pixelsWide <= 0 || m_pixelsHigh <= 0) return false;
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(m_pixelsWide), png_uint_32(m_pixelsHigh), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int64_t y = 0; y < m_pixelsHigh; ++y)
      png_write_row(png, const_cast<png_bytep>(m_pixels.data() + y * m_pixelsWide * 3));
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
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
