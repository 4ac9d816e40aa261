#pragma once

// One graph shape (a curve, optionally filled) and the renderers that draw it into a
// canvas. A graph point (x, y) lands on canvas pixel (x + dx, y + dy); every renderer
// clips what it draws to the clip rectangle, which lies inside the canvas.

#include <cstdint>

#include "CColor.h"
#include "CLinearBitmap.h"

namespace zun {

class CBrush;
struct CGraphFill;

using CGraphRenderer = void (*)(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx,
                                int32_t dy, const CRect32& clip);

struct CGraphPoint {
  double x;
  double y;
};

struct CGraphFill {
  // The renderer for a shape: plain (no brush), columns (one point per pixel column)
  // and filled; null when the shape draws nothing.
  static CGraphRenderer selectRenderer(int32_t count, bool plain, bool columns, bool filled,
                                       const CBrush* brush);

  CGraphRenderer render = nullptr;
  const CGraphPoint* points = nullptr;
  const CGraphPoint* secondPoints = nullptr;
  int32_t count = 0;
  const CColorRamp* ramp = nullptr;
  double opacity = 1.0;
  double scale = 0.0;
  double offset = 0.0;
  double edgeFactor = 1.0;
  double splitFactor = 1.0;
  double split = 0.0;
  uint32_t alphaTable = 0;
  const CBrush* brush = nullptr;
  uint32_t colorIndex = 255;
  uint8_t edgeRamp = 0;
  uint8_t twoCurves = 0;
};

struct CClipWindow {
  double xmin;
  double ymin;
  double xmax;
  double ymax;
};

// Opaque Bresenham line; the end pixel is drawn only on the canvas border.
void drawLine(CLinearBitmap& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t red,
              int32_t green, int32_t blue);
// The same pixels, red, green and blue moved by floor((t - c) * alpha / 32768).
void drawLineAlpha(CLinearBitmap& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t red, int32_t green, int32_t blue, int32_t alpha);
// Cohen-Sutherland: true when the segment lies wholly outside, else the end points are
// moved onto the window.
bool clipSegment(const CClipWindow& window, double& x1, double& y1, double& x2, double& y2);

void drawGraphLines(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                    const CRect32& clip);
void drawGraphColumnLine(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                         const CRect32& clip);
void fillGraphGradient(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                       const CRect32& clip);
void strokeGraph(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                 const CRect32& clip);
void strokeGraphColumns(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                        const CRect32& clip);
void stampPolyline(CLinearBitmap& canvas, const CGraphFill& graph, int32_t dx, int32_t dy,
                   const CRect32& clip);

// Column-span steps of the gradient fill, over rows y0..y1 - 1 of column x.
void blendColumnRamp(CLinearBitmap& canvas, const int32_t* alphas, int32_t start, int32_t step,
                     int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y0, int32_t y1);
// Colour tables hold one CPixel32 per int32 entry.
void blendColumnColors(CLinearBitmap& canvas, const int32_t* colors, int32_t start, int32_t step,
                       int32_t x, int32_t y0, int32_t y1);
void blendColumnGradient(CLinearBitmap& canvas, int32_t a0, int32_t a1, int32_t red, int32_t green,
                         int32_t blue, int32_t x, int32_t y0, int32_t y1);
void blendColumnAlphas(CLinearBitmap& canvas, const int32_t* alphas, int32_t red, int32_t green,
                       int32_t blue, int32_t x, int32_t y0, int32_t y1);
void copyColumnColors(CLinearBitmap& canvas, const int32_t* colors, int32_t alpha, int32_t x,
                      int32_t y0, int32_t y1);

}  // namespace zun
