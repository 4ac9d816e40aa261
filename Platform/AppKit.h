#pragma once

// Stand-in for the few AppKit pieces the native-backed canvas calls: an image with one
// bitmap representation, the sRGB colour space, and a view that keeps what is drawn into
// it as device pixels (and a record of every draw) so the geometry can be checked and
// the view written out as a PNG. Objects are reference counted through objc_retain and
// objc_release; alloc hands out one reference.

#include <cstdint>
#include <vector>

typedef double CGFloat;
typedef signed char BOOL;
#ifndef YES
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#endif

struct NSPoint {
  CGFloat x;
  CGFloat y;
};
struct NSSize {
  CGFloat width;
  CGFloat height;
};
struct NSRect {
  NSPoint origin;
  NSSize size;
};

inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  return NSRect{{x, y}, {w, h}};
}

typedef int NSImageCacheMode;
enum : NSImageCacheMode { NSImageCacheDefault = 0, NSImageCacheNever = 3 };
typedef int NSCompositingOperation;
enum : NSCompositingOperation { NSCompositingOperationCopy = 1 };
typedef int NSColorRenderingIntent;
enum : NSColorRenderingIntent { NSColorRenderingIntentDefault = 0 };

extern const char* const NSCalibratedRGBColorSpace;
extern const char* const NSDeviceRGBColorSpace;

class NSObject {
public:
  virtual ~NSObject() = default;
  int32_t retainCount() const { return m_refs; }

protected:
  friend NSObject* objc_retain(NSObject*);
  friend void objc_release(NSObject*);
  int32_t m_refs = 1;
};

NSObject* objc_retain(NSObject* object);
void objc_release(NSObject* object);

class NSColorSpace : public NSObject {
public:
  // The shared sRGB space; not owned by the caller.
  static NSColorSpace* sRGBColorSpace();
  const char* name() const { return m_name; }

private:
  explicit NSColorSpace(const char* name) : m_name(name) {}
  const char* m_name;
};

class NSBitmapImageRep : public NSObject {
public:
  static NSBitmapImageRep* alloc() { return new NSBitmapImageRep(); }
  // With planes null the representation allocates (and owns) its pixel memory.
  NSBitmapImageRep* initWithBitmapDataPlanes(unsigned char** planes, int64_t pixelsWide,
                                             int64_t pixelsHigh, int64_t bitsPerSample,
                                             int64_t samplesPerPixel, BOOL hasAlpha, BOOL isPlanar,
                                             const char* colorSpaceName, int64_t bytesPerRow,
                                             int64_t bitsPerPixel);
  // A copy in the given space (the pixels unchanged: both spaces are 8-bit RGB here).
  // The caller does not own the result and retains it to keep it; null when this
  // representation has no pixels.
  NSBitmapImageRep* bitmapImageRepByConvertingToColorSpace(NSColorSpace* space,
                                                           NSColorRenderingIntent intent);
  unsigned char* bitmapData() { return m_data.empty() ? nullptr : m_data.data(); }
  int64_t pixelsWide() const { return m_width; }
  int64_t pixelsHigh() const { return m_height; }
  int64_t bytesPerRow() const { return m_bytesPerRow; }
  int64_t bitsPerPixel() const { return m_bitsPerPixel; }
  int64_t samplesPerPixel() const { return m_samples; }
  const char* colorSpaceName() const { return m_colorSpace; }

private:
  NSBitmapImageRep() = default;
  std::vector<unsigned char> m_data;
  int64_t m_width = 0, m_height = 0, m_bytesPerRow = 0, m_bitsPerPixel = 0, m_samples = 0;
  const char* m_colorSpace = "";
};

class NSView;

class NSImage : public NSObject {
public:
  static NSImage* alloc() { return new NSImage(); }
  NSImage* initWithSize(NSSize size);
  ~NSImage() override;
  void setCacheMode(NSImageCacheMode mode) { m_cacheMode = mode; }
  NSImageCacheMode cacheMode() const { return m_cacheMode; }
  // Retains the representation.
  void addRepresentation(NSBitmapImageRep* rep);
  NSSize size() const { return m_size; }
  // Draw into the view that has the focus, the source in image coordinates (origin at
  // the bottom left), the destination in the view's points (origin at the bottom left).
  void drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation op, CGFloat fraction);
  void drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation op, CGFloat fraction);

private:
  NSImage() = default;
  void draw(NSRect dest, NSRect source, NSCompositingOperation op, CGFloat fraction, bool scaled);
  NSSize m_size{0, 0};
  NSImageCacheMode m_cacheMode = NSImageCacheDefault;
  std::vector<NSBitmapImageRep*> m_reps;
};

class NSView : public NSObject {
public:
  // One draw made into the view.
  struct DrawRecord {
    bool scaled;  // drawInRect (true) or drawAtPoint (false)
    NSRect dest;  // points, origin at the bottom left
    NSRect source;
    NSCompositingOperation operation;
    CGFloat fraction;
  };

  static NSView* alloc() { return new NSView(); }
  NSView* initWithFrame(NSRect frame);
  NSRect bounds() const { return m_bounds; }
  // Device pixels per point of the view's backing store (1 on creation).
  void setBackingScale(CGFloat scale);
  CGFloat backingScale() const { return m_scale; }

  // Draws of images go to the view that has the focus (one per thread).
  void lockFocus();
  void unlockFocus();
  static NSView* focusView();

  const std::vector<DrawRecord>& draws() const { return m_draws; }
  void clearDraws() { m_draws.clear(); }
  // The backing store: 3 bytes (red, green, blue) per device pixel, rows top to bottom.
  int64_t pixelsWide() const { return m_pixelsWide; }
  int64_t pixelsHigh() const { return m_pixelsHigh; }
  const unsigned char* pixelAt(int64_t x, int64_t y) const {
    return m_pixels.data() + (y * m_pixelsWide + x) * 3;
  }
  // Writes the backing store as an 8-bit RGB PNG; false on failure.
  bool writePNG(const char* path) const;

protected:
  // Views the window layer derives from this one are made by their own alloc.
  NSView() = default;

private:
  friend class NSImage;
  void resizeBacking();
  NSRect m_bounds{{0, 0}, {0, 0}};
  CGFloat m_scale = 1.0;
  int64_t m_pixelsWide = 0, m_pixelsHigh = 0;
  std::vector<unsigned char> m_pixels;
  std::vector<DrawRecord> m_draws;
};

// The mouse cursor class: hiding and showing are counted, so tests can read how often
// the editor hid and showed it.
class NSCursor {
public:
  static void hide();
  static void unhide();
  static int hideCalls();
  static int unhideCalls();
  static void resetCounts();
};
