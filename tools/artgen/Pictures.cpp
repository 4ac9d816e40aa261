// The colour picker's square, strip and markers, the panel texture and the maker's logo.

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "CColor.h"
#include "Sets.h"

namespace artgen {

void buildColorPicker(SetBuilder& b) {
  // The square (256 x 256 units) lies over a fill in the hue: white fading out to the
  // right (saturation), black fading in to the bottom (value).
  const int32_t n = 512;
  Canvas white(n, n), black(n, n);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, n, 0);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
  cairo_set_source(white.cr(), g);
  cairo_paint(white.cr());
  cairo_pattern_destroy(g);
  g = cairo_pattern_create_linear(0, 0, 0, n);
  cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 1);
  cairo_set_source(black.cr(), g);
  cairo_paint(black.cr());
  cairo_pattern_destroy(g);
  LayerCut cut;
  cut.bytesPerPixel = 4;
  cut.w = cut.h = cut.cellWidth = cut.cellHeight = n;
  b.image(0, {{&white, cut}, {&black, cut}});
  b.range("Square", 0, 0);

  // The hue strip (256 units high): hue 1 at the top, 0 at the bottom, as the picker reads it.
  Canvas strip(32, n);
  for (int32_t y = 0; y < n; ++y) {
    double rgb[3];
    zun::CColor::hueToRGB(rgb, 1.0 - (y + 0.5) / n);
    cairo_set_source_rgb(strip.cr(), rgb[0], rgb[1], rgb[2]);
    cairo_rectangle(strip.cr(), 0, y, 32, 1);
    cairo_fill(strip.cr());
  }
  b.picture(1, strip, 0, 4);
  b.range("Strip", 1, 1);

  // The square's marker: a ring of 30 units, light with a dark outline.
  Canvas marker(60, 60);
  cairo_arc(marker.cr(), 30, 30, 11, 0, 2 * M_PI);
  shade(marker.cr(), 0, 0.8);
  cairo_set_line_width(marker.cr(), 5);
  cairo_stroke_preserve(marker.cr());
  shade(marker.cr(), 255);
  cairo_set_line_width(marker.cr(), 2.5);
  cairo_stroke(marker.cr());
  b.picture(2, marker, 0);
  b.range("Marker", 2, 2);

  // The strip's marker (24 x 8 units over the 16-unit strip): two arrows pointing at the
  // hue from both sides, each 7 units wide with its tip 3.5 units in on the strip.
  Canvas arrows(48, 16);
  for (int side = 0; side < 2; ++side) {
    const double x0 = side ? 47 : 1, x1 = side ? 33 : 15;
    cairo_move_to(arrows.cr(), x0, 1);
    cairo_line_to(arrows.cr(), x1, 8);
    cairo_line_to(arrows.cr(), x0, 15);
    cairo_close_path(arrows.cr());
  }
  shade(arrows.cr(), 255);
  cairo_fill_preserve(arrows.cr());
  shade(arrows.cr(), 0, 0.8);
  cairo_set_line_width(arrows.cr(), 1.6);
  cairo_stroke(arrows.cr());
  b.picture(3, arrows, 0);
  b.range("StripMarker", 3, 3);

  // The bed the strip lies on (16 x 264 units): the red both its ends show, so the marker
  // at hue 1 or 0 (half its height past the strip's end) still sits on the strip.
  Canvas bed(32, 528);
  cairo_set_source_rgb(bed.cr(), 1, 0, 0);
  cairo_paint(bed.cr());
  b.picture(4, bed, 0, 4);
  b.range("StripBed", 4, 4);
}

void buildTexture(SetBuilder& b) {
  // A fine brushed grain that tiles seamlessly: light and dark specks, strong enough to show
  // on the dark panels at the style's texture opacity.
  const int32_t n = 128;
  Canvas t(n, n);
  Random r(0x7E3B1u);
  std::vector<double> rowTone(n);
  for (int32_t y = 0; y < n; ++y) rowTone[size_t(y)] = r.unit();
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      const double v = 0.6 * rowTone[size_t(y)] + 0.4 * r.unit();
      const bool light = v > 0.5;
      const double a = 0.08 + std::fabs(v - 0.5) * 0.7;
      shade(t.cr(), light ? 255 : 0, a);
      cairo_rectangle(t.cr(), x, y, 1, 1);
      cairo_fill(t.cr());
    }
  b.picture(0, t, 0);
}

bool buildLogo(SetBuilder& b, const std::string& fontFile, std::string& error) {
  // The maker's mark (a rising transient in a rounded square) and its name.
  const int32_t w = 232, h = 48;
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  roundedRect(cr, 2, 2, 44, 44, 10);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 2, 0, 46);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.27, 0.74, 0.98);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.11, 0.45, 0.80);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_move_to(cr, 9, 31);
  cairo_line_to(cr, 17, 31);
  cairo_line_to(cr, 21, 11);
  cairo_curve_to(cr, 24, 26, 29, 33, 39, 34);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 3.4);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);

  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, fontFile.c_str(), 0, &face) != 0) {
    if (ft) FT_Done_FreeType(ft);
    error = "cannot load the face file " + fontFile;
    return false;
  }
  cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_set_font_face(cr, ff);
  cairo_set_font_size(cr, 26);
  cairo_set_source_rgb(cr, 0.91, 0.92, 0.94);
  // Letter-spaced capitals.
  double x = 58;
  for (const char* p = "TEMBRIK"; *p; ++p) {
    const char s[2] = {*p, 0};
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    cairo_move_to(cr, x, 34);
    cairo_show_text(cr, s);
    x += e.x_advance + 3.5;
  }
  cairo_surface_flush(cairo_get_target(cr));
  b.picture(0, c, 0, 4);
  cairo_font_options_destroy(options);
  cairo_set_font_face(cr, nullptr);
  // cairo's font cache may still hold the face: it and the library live until the
  // tool ends.
  cairo_font_face_destroy(ff);
  return true;
}

}  // namespace artgen
