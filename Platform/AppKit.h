#pragma once

// Stand-in for the few AppKit pieces the native-backed canvas calls: an image with one
// bitmap representation, the sRGB colour space, and a view that keeps what is drawn into
// it as device pixels (and, where a test asks for them, records of its draws) so the
// geometry can be checked and the view written out as a PNG. Objects are reference counted through objc_retain and
// objc_release; alloc hands out one reference.

#include <cstddef>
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

class NSObject;
// A message sent later: the target and one integer argument (an NSNumber's value).
typedef void (*SEL)(NSObject* target, int32_t argument);

class NSObject {
public:
  virtual ~NSObject() = default;
  int32_t retainCount() const { return m_refs; }
  // Queues selector(this, argument) on the main run loop (the calling thread's loop
  // while no main loop is set); the target is retained until the message has run. The
  // delay is not waited for: the message runs at the loop's next turn.
  void performSelectorAfterDelay(SEL selector, int32_t argument, double delay);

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

inline bool NSIsEmptyRect(NSRect r) {
  return !(r.size.width > 0) || !(r.size.height > 0);
}
// The smallest rectangle holding both; an empty one counts as nothing.
NSRect NSUnionRect(NSRect a, NSRect b);
bool NSPointInRect(NSPoint p, NSRect r);

class NSView;
class NSWindow;
class NSEvent;
class NSDraggingInfo;

typedef uint64_t NSDragOperation;
enum : NSDragOperation { NSDragOperationNone = 0, NSDragOperationCopy = 1 };
// The pasteboard type of a list of file names.
extern const char* const NSFilenamesPboardType;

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
  ~NSView() override;
  NSView* initWithFrame(NSRect frame);
  NSRect bounds() const { return m_bounds; }
  // Position in the superview (or the window's content area), bottom-left origin.
  NSRect frame() const { return m_frame; }
  void setFrame(NSRect frame);
  void setFrameSize(NSSize size);
  // Device pixels per point of the view's backing store (1 on creation; a window sets
  // its backingScaleFactor on its views). A change tells viewDidChangeBackingProperties.
  // The few calls a host makes on a plug-in's view are virtual: they run in the module
  // that made the view, as a message goes to the object's own class.
  virtual void setBackingScale(CGFloat scale);
  CGFloat backingScale() const { return m_scale; }

  // --- Hierarchy (subviews are retained) ---------------------------------------------
  NSWindow* window() const { return m_window; }
  NSView* superview() const { return m_superview; }
  const std::vector<NSView*>& subviews() const { return m_subviews; }
  void addSubview(NSView* view);
  void removeFromSuperview();
  // The rectangle in the window's content coordinates (view null) or in view's.
  NSRect convertRectToView(NSRect rect, NSView* view) const;
  virtual void viewDidMoveToWindow() {}
  virtual void viewDidChangeBackingProperties() {}

  // --- Display ------------------------------------------------------------------------
  // Collects rect (points, bottom-left origin, clipped to the bounds) for the next
  // displayIfNeeded.
  void setNeedsDisplayInRect(NSRect rect);
  virtual void setNeedsDisplay(BOOL flag);
  // Layer backing with asynchronous drawing (recorded; the framebuffer is the same).
  void setWantsLayer(BOOL flag) { m_wantsLayer = flag; }
  BOOL wantsLayer() const { return m_wantsLayer; }
  bool needsDisplay() const { return !NSIsEmptyRect(m_dirty); }
  NSRect dirtyRect() const { return m_dirty; }
  // When something was collected: one drawRect: with the union, the view holding the
  // focus; then this view's subviews. Returns whether anything was drawn.
  virtual bool displayIfNeeded();
  virtual void drawRect(NSRect rect) { (void)rect; }

  // --- Responder ----------------------------------------------------------------------
  virtual BOOL acceptsFirstResponder() { return NO; }
  virtual BOOL acceptsFirstMouse(NSEvent* event) {
    (void)event;
    return NO;
  }
  virtual void mouseDown(NSEvent*) {}
  virtual void mouseDragged(NSEvent*) {}
  virtual void mouseUp(NSEvent*) {}
  virtual void rightMouseDown(NSEvent*) {}
  virtual void rightMouseDragged(NSEvent*) {}
  virtual void rightMouseUp(NSEvent*) {}
  virtual void otherMouseDown(NSEvent*) {}
  virtual void otherMouseDragged(NSEvent*) {}
  virtual void otherMouseUp(NSEvent*) {}
  virtual void mouseMoved(NSEvent*) {}
  virtual void mouseEntered(NSEvent*) {}
  virtual void mouseExited(NSEvent*) {}
  virtual void scrollWheel(NSEvent*) {}
  // The base passes keys on to the next responder: here, the record of keys that
  // reached the host.
  virtual void keyDown(NSEvent* event);
  virtual void keyUp(NSEvent* event);

  // --- Drag and drop --------------------------------------------------------------------
  void registerForDraggedTypes(const std::vector<const char*>& types) { m_dragTypes = types; }
  const std::vector<const char*>& registeredDraggedTypes() const { return m_dragTypes; }
  virtual NSDragOperation draggingEntered(NSDraggingInfo*) { return NSDragOperationNone; }
  virtual BOOL performDragOperation(NSDraggingInfo*) { return NO; }

  // Draws of images go to the view that has the focus (one per thread).
  void lockFocus();
  void unlockFocus();
  static NSView* focusView();

  // Records of the draws made into the view, kept only after recordDraws and at most
  // limit of them (later draws are counted, not kept): an editor open for hours keeps
  // flat memory. A limit of 0, the default, keeps none.
  void recordDraws(size_t limit);
  const std::vector<DrawRecord>& draws() const { return m_draws; }
  // Draws made while the records were full.
  uint64_t droppedDraws() const { return m_droppedDraws; }
  void clearDraws() {
    m_draws.clear();
    m_droppedDraws = 0;
  }
  // The backing store: 3 bytes (red, green, blue) per device pixel, rows top to bottom.
  int64_t pixelsWide() const { return m_pixelsWide; }
  int64_t pixelsHigh() const { return m_pixelsHigh; }
  const unsigned char* pixelAt(int64_t x, int64_t y) const {
    return m_pixels.data() + (y * m_pixelsWide + x) * 3;
  }
  // Writes the backing store as an 8-bit RGB PNG; false on failure.
  virtual bool writePNG(const char* path) const;
  // Writes rows of 3-byte pixels (top to bottom) as an 8-bit RGB PNG; false on failure.
  static bool writeRGBPNG(const char* path, const unsigned char* rgb, int64_t width, int64_t height);

  // Keys passed on past every view (what the host would get), in order.
  struct PassedKey {
    bool down;
    uint16_t keyCode;
  };
  static std::vector<PassedKey>& passedKeys();

protected:
  // Views the window layer derives from this one are made by their own alloc.
  NSView() = default;

private:
  friend class NSImage;
  friend class NSWindow;
  void resizeBacking();
  BOOL m_wantsLayer = NO;
  void setWindow(NSWindow* window);
  NSRect m_bounds{{0, 0}, {0, 0}};
  NSRect m_frame{{0, 0}, {0, 0}};
  NSRect m_dirty{{0, 0}, {0, 0}};
  NSWindow* m_window = nullptr;
  NSView* m_superview = nullptr;
  std::vector<NSView*> m_subviews;
  std::vector<const char*> m_dragTypes;
  CGFloat m_scale = 1.0;
  int64_t m_pixelsWide = 0, m_pixelsHigh = 0;
  std::vector<unsigned char> m_pixels;
  std::vector<DrawRecord> m_draws;
  size_t m_drawLimit = 0;
  uint64_t m_droppedDraws = 0;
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
