// The two knob sets: knob3 in the layered style (range "BG"), knob4 in the teeth style
// (range "KnobTeeth"). Angles run counter-clockwise from the right: value 0 at 225 degrees,
// value 1 at -45 degrees.

#include <cmath>
#include <functional>

#include "Sets.h"

namespace artgen {

namespace {

constexpr double kDeg = M_PI / 180.0;

double valueAngle(double v) {
  return (225.0 - 270.0 * v) * kDeg;
}

// Point at radius r and angle a (counter-clockwise, y downwards) around (cx, cy).
void polar(double cx, double cy, double r, double a, double& x, double& y) {
  x = cx + r * std::cos(a);
  y = cy - r * std::sin(a);
}

// The whole cell as one layer, cropped to its pixels.
void cellImage(SetBuilder& b, int32_t index, const Canvas& c, int32_t slot) {
  b.picture(index, c, slot, 2, true);
}

// The value arc from value 0 to v, with round ends.
void valueArc(cairo_t* cr, double c, double r, double v, double width) {
  cairo_new_path(cr);
  // cairo's angles run clockwise with y downwards: negate.
  cairo_arc(cr, c, c, r, -valueAngle(0), -valueAngle(v) + (v == 0 ? 0.0001 : 0));
  shade(cr, 255);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

// One image drawn into a cell of n x n (blurred by blur) under a range of its own name;
// the next free index.
int32_t singleImage(SetBuilder& b, const char* name, int32_t index, int32_t n,
                    const std::function<void(cairo_t*)>& draw, int32_t slot, int32_t blur) {
  Canvas c(n, n);
  draw(c.cr());
  c.blur(blur);
  cellImage(b, index, c, slot);
  b.range(name, index, index);
  return index + 1;
}

// The knob's shadow on the panel: a soft disc of radius r below the centre.
int32_t knobShadow(SetBuilder& b, const char* name, int32_t index, int32_t n, double r,
                   double alpha) {
  return singleImage(b, name, index, n, [&](cairo_t* cr) {
    cairo_arc(cr, n / 2.0, n / 2.0 + 2, r, 0, 2 * M_PI);
    shade(cr, 0, alpha);
    cairo_fill(cr);
  }, 0, 2);
}

// A run of 61 value arcs at radius r (slot 1) from image first; the next free index.
int32_t valueArcRun(SetBuilder& b, const char* name, int32_t first, int32_t n, double r) {
  for (int f = 0; f <= 60; ++f) {
    Canvas a(n, n);
    valueArc(a.cr(), n / 2.0, r, f / 60.0, 3);
    cellImage(b, first + f, a, 1);
  }
  b.range(name, first, first + 60);
  return first + 61;
}

// A run of 121 pointer lines from radius r0 to r1 (slot 2) from image first; the next
// free index.
int32_t pointerRun(SetBuilder& b, const char* name, int32_t first, int32_t n, double r0,
                   double r1, double width) {
  const double c = n / 2.0;
  for (int f = 0; f <= 120; ++f) {
    Canvas p(n, n);
    double x0, y0, x1, y1;
    const double a = valueAngle(f / 120.0);
    polar(c, c, r0, a, x0, y0);
    polar(c, c, r1, a, x1, y1);
    cairo_move_to(p.cr(), x0, y0);
    cairo_line_to(p.cr(), x1, y1);
    shade(p.cr(), 255);
    cairo_set_line_width(p.cr(), width);
    cairo_set_line_cap(p.cr(), CAIRO_LINE_CAP_ROUND);
    cairo_stroke(p.cr());
    cellImage(b, first + f, p, 2);
  }
  b.range(name, first, first + 120);
  return first + 121;
}

void ridges(cairo_t* cr, double c, double r0, double r1, int count, double phaseDeg,
            double alpha) {
  for (int k = 0; k < count; ++k) {
    const double a = (phaseDeg + 360.0 * k / count) * kDeg;
    double x0, y0, x1, y1;
    polar(c, c, r0, a, x0, y0);
    polar(c, c, r1, a, x1, y1);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
  }
  shade(cr, 0, alpha);
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
}

}  // namespace

void buildKnob3(SetBuilder& b) {
  // 48 x 48 units, centre in the middle of the cell.
  const int32_t n = 96;
  const double c = n / 2.0;
  int32_t i = 0;
  i = knobShadow(b, "BG", i, n, 36, 0.75);
  {  // Hairlines: eleven ticks along the travel, in the label colour.
    Canvas h(n, n);
    for (int k = 0; k <= 10; ++k) {
      double x0, y0, x1, y1;
      const double a = valueAngle(k / 10.0);
      polar(c, c, k % 5 == 0 ? 42 : 43.5, a, x0, y0);
      polar(c, c, 47, a, x1, y1);
      cairo_move_to(h.cr(), x0, y0);
      cairo_line_to(h.cr(), x1, y1);
    }
    shade(h.cr(), 255, 0.8);
    cairo_set_line_width(h.cr(), 1.6);
    cairo_stroke(h.cr());
    cellImage(b, i, h, 3);
    b.range("Hairlines", i, i);
    ++i;
  }
  {  // HairlineZero: a dot drawn at the zero point of the outer radius.
    Canvas z(n, n);
    cairo_arc(z.cr(), c, c, 2.6, 0, 2 * M_PI);
    shade(z.cr(), 255);
    cairo_fill(z.cr());
    cellImage(b, i, z, 3);
    b.range("HairlineZero", i, i);
    ++i;
  }
  // ColorHover: a glow around the body.
  i = singleImage(b, "ColorHover", i, n, [&](cairo_t* cr) {
    cairo_arc(cr, c, c, 37, 0, 2 * M_PI);
    shade(cr, 255, 0.9);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
  }, 4, 2);
  // Base: the body with 36 ridges, one frame per degree of a 10-degree period.
  const int32_t base = i;
  for (int f = 0; f < 10; ++f, ++i) {
    Canvas k(n, n);
    cairo_t* cr = k.cr();
    cairo_arc(cr, c, c, 33, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_linear(c - 24, c - 30, c + 24, c + 30);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.95, 0.95, 0.95);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.62, 0.62);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_arc(cr, c, c, 33, 0, 2 * M_PI);
    cairo_clip(cr);
    ridges(cr, c, 27.5, 34, 36, f, 0.35);
    cairo_restore(cr);
    cairo_arc(cr, c, c, 33, 0, 2 * M_PI);
    shade(cr, 35);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cellImage(b, i, k, 0);
  }
  b.range("Base", base, i - 1);
  {  // Color: the cap in the knob's colour.
    Canvas cap(n, n);
    cairo_t* cr = cap.cr();
    cairo_arc(cr, c, c, 26, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, c - 26, 0, c + 26);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.80, 0.80, 0.80);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.93, 0.93, 0.93);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    shade(cr, 255, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cellImage(b, i, cap, 0);
    b.range("Color", i, i);
    ++i;
  }
  // LED: the value arc in the indicator colour, 61 frames.
  i = valueArcRun(b, "LED", i, n, 39);
  i = pointerRun(b, "Indicator", i, n, 12, 24, 3.5);
}

void buildKnob4(SetBuilder& b) {
  // 36 x 36 units; 20 teeth, 8 frames of 2.25 degrees (one pointer step) each.
  const int32_t n = 72;
  const double c = n / 2.0;
  int32_t i = 0;
  i = knobShadow(b, "KnobStatic", i, n, 28, 0.7);
  const int32_t teeth = i;
  for (int f = 0; f < 8; ++f, ++i) {
    Canvas t(n, n);
    cairo_t* cr = t.cr();
    const int count = 20;
    for (int k = 0; k < 2 * count; ++k) {
      const double a = (f * 2.25 + 180.0 * k / count) * kDeg;
      const double r = k % 2 ? 25.5 : 28;
      double x, y;
      polar(c, c, r, a, x, y);
      if (k == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    shade(cr, 150);
    cairo_fill_preserve(cr);
    shade(cr, 40);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, 24, 0, 2 * M_PI);
    shade(cr, 205);
    cairo_fill(cr);
    cellImage(b, i, t, 0);
  }
  b.range("KnobTeeth", teeth, i - 1);
  i = pointerRun(b, "KnobPointer", i, n, 9, 21, 3);
  {  // KnobStaticColor: a soft light from the top over the cap.
    Canvas s(n, n);
    cairo_arc(s.cr(), c, c, 23.5, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, c - 24, 0, c + 24);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.18);
    cairo_set_source(s.cr(), g);
    cairo_fill(s.cr());
    cairo_pattern_destroy(g);
    cellImage(b, i, s, 0);
    b.range("KnobStaticColor", i, i);
    ++i;
  }
  valueArcRun(b, "KnobLight", i, n, 32.5);
}

}  // namespace artgen
