// Nine-piece panels and the soft shadows behind buttons, panels and knobs.

#include <cmath>

#include "Sets.h"

namespace artgen {

void drawPanel(cairo_t* cr, double w, double h, const PanelStyle& s) {
  const double half = s.borderWidth / 2, x = s.inset + half, y = s.inset + half;
  const double pw = w - 2 * s.inset - s.borderWidth, ph = h - 2 * s.inset - s.borderWidth;
  roundedRect(cr, x, y, pw, ph, s.radius);
  shade(cr, s.body);
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip(cr);
  const double top = s.inset + s.borderWidth;
  if (s.sunken) {
    // A shadow falling inside from the top edge, and a faint light on the bottom one.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, top + 6);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    shade(cr, 255, 0.10);
    cairo_rectangle(cr, 0, h - s.inset - s.borderWidth - 1, w, 1);
    cairo_fill(cr);
  } else if (s.highlight > 0) {
    shade(cr, 255, s.highlight);
    cairo_rectangle(cr, 0, top, w, 2);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, top + 10);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, s.highlight * 0.35);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
  }
  cairo_restore(cr);
  if (s.borderWidth > 0) {
    cairo_new_path(cr);
    roundedRect(cr, x, y, pw, ph, s.radius);
    shade(cr, s.border);
    cairo_set_line_width(cr, s.borderWidth);
    cairo_stroke(cr);
  }
}

void framePanel(SetBuilder& b, int32_t left, int32_t top, int32_t right, int32_t bottom,
                const PanelStyle& s) {
  ninePiece(b, 0, left, top, right, bottom,
            [&](cairo_t* cr, double w, double h) { drawPanel(cr, w, h, s); });
}

namespace {

// A soft shadow: a rounded shape inset from the canvas edge, blurred outwards.
void softFrame(SetBuilder& b, int32_t corner, double inset, double radius, int32_t blur) {
  ninePiece(
      b, 0, corner, corner, corner, corner,
      [&](cairo_t* cr, double w, double h) {
        roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, radius);
        shade(cr, 255);
        cairo_fill(cr);
      },
      0, blur);
}

}  // namespace

void buildShadow(SetBuilder& b) {
  softFrame(b, 28, 12, 10, 4);
}

void buildShadowHard(SetBuilder& b) {
  softFrame(b, 16, 6, 6, 2);
}

void buildShadowKnob(SetBuilder& b) {
  softFrame(b, 48, 14, 34, 4);
}

}  // namespace artgen
