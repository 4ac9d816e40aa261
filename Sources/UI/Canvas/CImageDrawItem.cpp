#include "CImageDrawItem.h"

#include "CLinearBitmap.h"

namespace zun {

void CImageDrawItem::init(CImageDrawItem& item, CImageLayerData* layer, const CColorRamp* ramp,
                          bool absolute, double opacity) {
  double o = absolute ? opacity : opacity * (ramp ? ramp->opacity : 1.0);
  if (!(o >= 0.005)) {
    item.alpha = 0;
    return;
  }
  item.width = layer->width;
  item.height = layer->height;
  item.x = layer->x;
  item.y = layer->y;
  if (item.width == 0 || item.height == 0) {
    item.alpha = 0;
    return;
  }
  item.bytesPerPixel = layer->bytesPerPixel;
  item.shades = ramp ? ramp->shades : nullptr;
  item.layer = layer;
  item.alpha = CLinearBitmap::alphaOf(o);
  item.translucent = item.alpha < CLinearBitmap::kOpaqueAlpha;
}

}  // namespace zun
