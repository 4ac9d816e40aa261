// Buttons with their inline glyphs, the A/B switch, check boxes, the simple slider, the
// scroller bar and the knob-label background.

#include <cmath>

#include "Sets.h"

namespace artgen {

namespace {

void fillTriangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void roundStroke(cairo_t* cr, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// A curved arrow turning left (undo) or, mirrored, right (redo).
void curvedArrow(cairo_t* cr, double size, bool mirrored) {
  cairo_save(cr);
  if (mirrored) {
    cairo_translate(cr, size, 0);
    cairo_scale(cr, -1, 1);
  }
  shade(cr, 255);
  cairo_arc(cr, size * 0.55, size * 0.58, size * 0.28, M_PI * 1.05, M_PI * 2.6);
  roundStroke(cr, 2.6);
  fillTriangle(cr, size * 0.10, size * 0.40, size * 0.44, size * 0.44, size * 0.18, size * 0.78);
  cairo_restore(cr);
}

// The frames of a control's three looks: normal at 0, "Active" at 9, "Pushed" at 18.
void stateFrames(SetBuilder& b, int32_t cornerWidth, int32_t cornerHeight,
                 const PanelStyle& normal, const PanelStyle& active, const PanelStyle& pushed) {
  const PanelStyle* styles[3] = {&normal, &active, &pushed};
  for (int i = 0; i < 3; ++i)
    ninePiece(b, 9 * i, cornerWidth, cornerHeight, cornerWidth, cornerHeight,
              [&](cairo_t* cr, double w, double h) { drawPanel(cr, w, h, *styles[i]); });
  b.range("Active", 9, 17);
  b.range("Pushed", 18, 26);
}

}  // namespace

void buildButton(SetBuilder& b) {
  // Buttons are 24 units high: the top and bottom pieces meet with no middle row.
  PanelStyle normal;
  normal.radius = 6;
  // Dark enough that the lit look ("Active", in its own colour) stands 3:1 apart.
  normal.body = 175;
  normal.border = 55;
  normal.highlight = 0.30;
  PanelStyle active = normal;
  active.body = 248;
  active.border = 70;
  active.highlight = 0.45;
  PanelStyle pushed = normal;
  pushed.body = 160;
  pushed.border = 45;
  pushed.sunken = true;
  stateFrames(b, 12, 24, normal, active, pushed);

  struct Glyph {
    const char* name;
    int32_t w, h;
    void (*draw)(cairo_t*, double w, double h);
  };
  const Glyph glyphs[] = {
      {"HR", 200, 12,
       [](cairo_t* cr, double w, double) {
         shade(cr, 255, 0.85);
         cairo_rectangle(cr, 0, 5, w, 2);
         cairo_fill(cr);
       }},
      {"Color", 24, 24,
       [](cairo_t* cr, double w, double h) {
         roundedRect(cr, 2, 2, w - 4, h - 4, 4);
         shade(cr, 255);
         cairo_fill_preserve(cr);
         shade(cr, 0, 0.55);
         cairo_set_line_width(cr, 1.5);
         cairo_stroke(cr);
       }},
      {"IconCMD", 20, 20,
       [](cairo_t* cr, double, double) {
         // The command key: a square with a loop at each corner.
         shade(cr, 255);
         const double a = 7, b2 = 13, r = 3;
         cairo_rectangle(cr, a, a, b2 - a, b2 - a);
         for (double cx : {a - r, b2 + r})
           for (double cy : {a - r, b2 + r}) {
             cairo_new_sub_path(cr);
             cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
           }
         roundStroke(cr, 1.8);
       }},
      {"ListArrow", 16, 20,
       [](cairo_t* cr, double, double) {
         shade(cr, 255, 0.9);
         fillTriangle(cr, 4, 4, 13, 10, 4, 16);
       }},
      {"DynListCircle", 16, 16,
       [](cairo_t* cr, double, double) {
         shade(cr, 255);
         cairo_arc(cr, 8, 8, 4, 0, 2 * M_PI);
         cairo_fill(cr);
       }},
      {"DynListArrow", 16, 20,
       [](cairo_t* cr, double, double) {
         shade(cr, 255, 0.9);
         cairo_move_to(cr, 5, 4);
         cairo_line_to(cr, 11, 10);
         cairo_line_to(cr, 5, 16);
         roundStroke(cr, 2.4);
       }},
      {"GlyphUndo", 24, 24, [](cairo_t* cr, double w, double) { curvedArrow(cr, w, false); }},
      {"GlyphRedo", 24, 24, [](cairo_t* cr, double w, double) { curvedArrow(cr, w, true); }},
      {"ArrowSm", 16, 12,
       [](cairo_t* cr, double, double) {
         shade(cr, 255, 0.9);
         fillTriangle(cr, 3, 3, 13, 3, 8, 9);
       }},
      {"GlyphArrowLeft", 16, 20,
       [](cairo_t* cr, double, double) {
         shade(cr, 255);
         fillTriangle(cr, 12, 4, 3, 10, 12, 16);
       }},
      {"GlyphArrowRight", 16, 20,
       [](cairo_t* cr, double, double) {
         shade(cr, 255);
         fillTriangle(cr, 4, 4, 13, 10, 4, 16);
       }},
      {"GlyphRemove", 20, 20,
       [](cairo_t* cr, double, double) {
         shade(cr, 255);
         cairo_move_to(cr, 5, 5);
         cairo_line_to(cr, 15, 15);
         cairo_move_to(cr, 15, 5);
         cairo_line_to(cr, 5, 15);
         roundStroke(cr, 2.6);
       }},
  };
  int32_t index = 27;
  for (const Glyph& g : glyphs) {
    Canvas c(g.w, g.h);
    g.draw(c.cr(), g.w, g.h);
    b.picture(index, c, 0);
    b.range(g.name, index, index);
    ++index;
  }
}

void buildButtonAB(SetBuilder& b) {
  // 36 x 24 units: a sunken frame split in two, the half in use (A left, B right) raised
  // a little under its lit letter. The letters take the button's own colour when unlit,
  // so the frame's body stays dark enough for them (3:1 at the palette's tones).
  for (int state = 0; state < 2; ++state) {
    Canvas c(72, 48);
    cairo_t* cr = c.cr();
    PanelStyle s;
    s.radius = 8;
    s.body = 90;
    s.border = 40;
    s.sunken = true;
    s.inset = 1;
    drawPanel(cr, 72, 48, s);
    shade(cr, 60);
    cairo_rectangle(cr, 35, 10, 2, 28);
    cairo_fill(cr);
    roundedRect(cr, state == 0 ? 6 : 39, 6, 27, 36, 5);
    shade(cr, 125);
    cairo_fill_preserve(cr);
    shade(cr, 170);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    b.picture(state, c, 0);
  }
  b.range("B", 1, 1);
}

void buildCheckbox(SetBuilder& b) {
  // An 18-unit box made of its four corners alone (no middle piece, whose flat fill would
  // show as a square of its own): an empty dark well when off, a filled box when on (the
  // view draws "Tick" over it, in a colour that stands out from the fill).
  PanelStyle normal;
  normal.radius = 5;
  normal.body = 80;
  normal.border = 150;
  normal.sunken = true;
  PanelStyle active;
  active.radius = 5;
  active.body = 245;
  active.border = 120;
  active.highlight = 0.2;
  PanelStyle pushed = normal;
  pushed.body = 60;
  stateFrames(b, 18, 18, normal, active, pushed);
  Canvas tick(28, 28);
  shade(tick.cr(), 255);
  cairo_move_to(tick.cr(), 7.5, 14.5);
  cairo_line_to(tick.cr(), 12, 19.5);
  cairo_line_to(tick.cr(), 20.5, 8.5);
  roundStroke(tick.cr(), 3.2);
  b.picture(27, tick, 0);
  b.range("Tick", 27, 27);
}

void buildCSurface(SetBuilder& b) {
  // Images sit centred on their anchor: the thumb centre, the pit caps' centres; the pit
  // middle starts at the track start and is long enough for any slider (600 points, more
  // than the widest window), so the track reaches the end cap and the thumb's whole travel.
  const int32_t tw = 20, th = 32;
  for (int dragged = 0; dragged < 2; ++dragged) {
    Canvas c(tw, th);
    cairo_t* cr = c.cr();
    roundedRect(cr, 1, 1, tw - 2, th - 2, 4);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, th);
    const double top = dragged ? 1.0 : 0.94, bottom = dragged ? 0.86 : 0.74;
    cairo_pattern_add_color_stop_rgb(g, 0, top, top, top);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom, bottom, bottom);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    shade(cr, 50);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    shade(cr, 110);
    cairo_rectangle(cr, tw / 2 - 1, 8, 2, th - 16);
    cairo_fill(cr);
    LayerCut cut;
    cut.w = tw;
    cut.h = th;
    cut.originX = tw / 2;
    cut.originY = th / 2;
    cut.cellWidth = tw;
    cut.cellHeight = th;
    b.image(dragged, {{&c, cut}});
  }
  const int32_t cap = 8, middle = 1200, ph = 10;
  Canvas pit(cap + middle + cap, ph);
  {
    cairo_t* cr = pit.cr();
    roundedRect(cr, 1, 1, pit.width() - 2, ph - 2, 4);
    shade(cr, 45);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    shade(cr, 0, 0.5);
    cairo_rectangle(cr, 0, 1, pit.width(), 2);
    cairo_fill(cr);
    cairo_restore(cr);
    shade(cr, 255, 0.12);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  const int32_t xs[3] = {0, cap, cap + middle}, ws[3] = {cap, middle, cap};
  for (int i = 0; i < 3; ++i) {
    LayerCut cut;
    cut.x = xs[i];
    cut.w = ws[i];
    cut.h = ph;
    cut.originX = i == 1 ? cap : xs[i] + cap / 2;
    cut.originY = ph / 2;
    cut.cellWidth = ws[i];
    cut.cellHeight = ph;
    b.image(2 + i, {{&pit, cut}});
  }
  Canvas shadow(tw + 16, th + 16);
  roundedRect(shadow.cr(), 8, 10, tw, th, 5);
  shade(shadow.cr(), 255, 0.8);
  cairo_fill(shadow.cr());
  shadow.blur(2);
  LayerCut cut;
  cut.w = shadow.width();
  cut.h = shadow.height();
  cut.originX = shadow.width() / 2;
  cut.originY = shadow.height() / 2;
  cut.cellWidth = tw;
  cut.cellHeight = th;
  b.image(5, {{&shadow, cut}});
}

void buildScroller(SetBuilder& b) {
  // Per range: 0 body (tiled), 1 end cap, 2 start cap, 3 end edge, 4 start edge; the
  // bar is 8 units thick, the edges are grips in the edge colour (slot 1).
  const int32_t t = 16, cap = 8, body = 4, edge = 6;
  for (int vertical = 0; vertical < 2; ++vertical) {
    const int32_t len = cap + body + cap;
    Canvas bar(vertical ? t : len, vertical ? len : t);
    cairo_t* cr = bar.cr();
    if (vertical)
      roundedRect(cr, 3, 1, t - 6, len - 2, 5);
    else
      roundedRect(cr, 1, 3, len - 2, t - 6, 5);
    shade(cr, 215);
    cairo_fill_preserve(cr);
    shade(cr, 70);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const int32_t starts[3] = {cap, len - cap, 0}, lengths[3] = {body, cap, cap};
    for (int i = 0; i < 3; ++i) {
      LayerCut cut;
      cut.x = vertical ? 0 : starts[i];
      cut.y = vertical ? starts[i] : 0;
      cut.w = vertical ? t : lengths[i];
      cut.h = vertical ? lengths[i] : t;
      cut.originX = cut.x;
      cut.originY = cut.y;
      cut.cellWidth = cut.w;
      cut.cellHeight = cut.h;
      b.image(5 * vertical + i, {{&bar, cut}});
    }
    for (int end = 0; end < 2; ++end) {
      Canvas grip(vertical ? t : edge, vertical ? edge : t);
      shade(grip.cr(), 255, 0.9);
      for (int k = 0; k < 2; ++k) {
        if (vertical)
          cairo_rectangle(grip.cr(), 5, 1 + 3 * k, t - 10, 1.2);
        else
          cairo_rectangle(grip.cr(), 1 + 3 * k, 5, 1.2, t - 10);
      }
      cairo_fill(grip.cr());
      b.picture(5 * vertical + 3 + end, grip, 1);
    }
  }
  b.range("", 0, 4);
  b.range("Vertical", 5, 9);
}

void buildKnobLabels(SetBuilder& b) {
  Canvas c(40, 22);
  roundedRect(c.cr(), 1, 1, 38, 20, 10);
  shade(c.cr(), 255, 0.85);
  cairo_fill(c.cr());
  b.picture(0, c, 0);
  b.range("LabelBG", 0, 0);
}

}  // namespace artgen
