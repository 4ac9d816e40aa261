#include "CLinearBitmapDC.h"

#include <algorithm>

namespace zun {

namespace {
const char* const kPath = "Sources/UI/CLinearBitmapDC";
}

CLinearBitmapDC::~CLinearBitmapDC() {
  releaseImage();
}

void CLinearBitmapDC::releaseImage() {
  width = height = 0;
  if (nativeImage) objc_release(nativeImage);
  if (nativeBitmap) objc_release(nativeBitmap);
  nativeImage = nullptr;
  nativeBitmap = nullptr;
  pixels = nullptr;  // the bitmap owned them
}

CError* CLinearBitmapDC::resize(int32_t newWidth, int32_t newHeight, bool) {
  if (newWidth == width && newHeight == height) return nullptr;
  if (newWidth < 0 || newHeight < 0 || int64_t{newWidth} * 4 * newHeight > INT32_MAX)
    return CError::make(nullptr, kPath, __LINE__, "",
                        "@zunstr_CLinearBitmapDC_resize_BadSize Canvas size %1 x %2 is not "
                        "supported.",
                        CString::fromInt(newWidth), CString::fromInt(newHeight));
  releaseImage();
  stride = 0;
  if (newWidth == 0 || newHeight == 0) return nullptr;
  stride = newWidth * 4;
  NSImage* image = NSImage::alloc()->initWithSize(NSSize{double(newWidth), double(newHeight)});
  NSBitmapImageRep* bitmap = NSBitmapImageRep::alloc()->initWithBitmapDataPlanes(
      nullptr, newWidth, newHeight, 8, 3, NO, NO, NSCalibratedRGBColorSpace, stride, 32);
  if (bitmap) {
    NSBitmapImageRep* converted = bitmap->bitmapImageRepByConvertingToColorSpace(
        NSColorSpace::sRGBColorSpace(), NSColorRenderingIntentDefault);
    if (converted) {
      objc_retain(converted);
      objc_release(bitmap);
      bitmap = converted;
    }
  }
  image->setCacheMode(NSImageCacheNever);
  image->addRepresentation(bitmap);
  nativeImage = image;
  nativeBitmap = bitmap;
  pixels = bitmap ? reinterpret_cast<CPixel32*>(bitmap->bitmapData()) : nullptr;
  if (pixels) {
    width = newWidth;
    height = newHeight;
  } else {
    stride = 0;
  }
  return nullptr;
}

void CLinearBitmapDC::drawToView(NSView* view, const CRect32& dirty) {
  const int64_t l = std::max<int64_t>(dirty.x, placement.x);
  const int64_t t = std::max<int64_t>(dirty.y, placement.y);
  const int64_t r =
      std::min<int64_t>(int64_t{dirty.x} + dirty.width, int64_t{placement.x} + placement.width);
  const int64_t b =
      std::min<int64_t>(int64_t{dirty.y} + dirty.height, int64_t{placement.y} + placement.height);
  if (r <= l || b <= t) return;
  const int64_t g = gridUnit > 0 ? gridUnit : 1;
  const int64_t left = l / g * g, top = t / g * g;
  const int64_t right = (r + g - 1) / g * g, bottom = (b + g - 1) / g * g;
  if (!nativeImage) return;
  const double w = double(right - left), h = double(bottom - top);
  const NSRect source =
      NSMakeRect(double(left - placement.x), double(placement.y + height - bottom), w, h);
  const NSRect bounds = view ? view->bounds() : NSMakeRect(0, 0, 0, 0);
  const double boundsH = bounds.size.height;
  if (backingScale == 1.0) {
    nativeImage->drawAtPoint(NSPoint{double(left), boundsH - double(bottom)}, source,
                             NSCompositingOperationCopy, 1.0);
  } else {
    const double s = backingScale;
    const double dw = CColor::roundHalfAway(w / s), dh = CColor::roundHalfAway(h / s);
    const NSRect dest = NSMakeRect(CColor::roundHalfAway(double(left) / s),
                                   boundsH - (CColor::roundHalfAway(double(top) / s) + dh), dw, dh);
    nativeImage->drawInRect(dest, source, NSCompositingOperationCopy, 1.0);
  }
  if (nativeBitmap) pixels = reinterpret_cast<CPixel32*>(nativeBitmap->bitmapData());
}

}  // namespace zun
