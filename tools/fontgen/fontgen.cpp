// fontgen: writes the editor's fonts (".fnt") from a list of faces, rendering every glyph
// with FreeType at window scale 2.
//
//   fontgen [--png DIR] [--font-dir DIR] LIST OUTDIR
//
// LIST (resources/Gfx/fonts.txt) holds, besides "#" comment lines:
//   codepoints <code point or first-last> ...   the glyphs every font holds
//   required <code point> ...                   glyphs the text code cannot do without
//   <name> <face file> <pixel size at scale 2>  one font, written as OUTDIR/<name>.fnt
// A face file without a "/" is looked for in the font folder (--font-dir, by default
// /usr/share/fonts/truetype/dejavu). A glyph is one 1-byte coverage layer in colour slot 0
// at scale 2, its block placed from the pen on the baseline (y negative above it), its
// advance rounded to an even number of pixels (whole pixels at scale 1). The metrics are in
// pixels at scale 1: ascent, descent, 0, the pixel size. Any fault (a line that does not
// parse, a missing face, a listed glyph the face lacks) is reported as LIST:LINE and no
// file is written. --png writes a contact sheet of each font at scales 1 and 2.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArtworkFile.h"
#include "CFont.h"
#include "CZunMemAllocator.h"

using namespace zun;

namespace {

struct FontLine {
  int line;
  std::string name, face;
  int pixelSize;
};

struct List {
  std::vector<uint32_t> codePoints;
  int codePointLine = 0;
  std::vector<std::pair<uint32_t, int>> required;  // code point, line
  std::vector<FontLine> fonts;
};

struct Failure {
  std::string file;
  int line;
  std::string text;
};

int fail(const Failure& f) {
  if (f.line > 0)
    std::fprintf(stderr, "%s:%d: error: %s\n", f.file.c_str(), f.line, f.text.c_str());
  else
    std::fprintf(stderr, "%s: error: %s\n", f.file.c_str(), f.text.c_str());
  return 1;
}

bool parseNumber(const std::string& s, long lo, long hi, long& out) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9)
    return false;
  out = std::strtol(s.c_str(), nullptr, 10);
  return out >= lo && out <= hi;
}

bool readList(const std::string& path, List& list, Failure& failure) {
  std::ifstream in(path);
  if (!in) {
    failure = {path, 0, "cannot read the list"};
    return false;
  }
  std::string text;
  int line = 0;
  std::set<std::string> names;
  while (std::getline(in, text)) {
    ++line;
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty() || w[0][0] == '#') continue;
    auto bad = [&](const std::string& why) {
      failure = {path, line, why};
      return false;
    };
    if (w[0] == "codepoints") {
      if (list.codePointLine) return bad("a second codepoints line");
      list.codePointLine = line;
      std::set<uint32_t> seen;
      for (size_t i = 1; i < w.size(); ++i) {
        const size_t dash = w[i].find('-');
        long a = 0, b = 0;
        if (!parseNumber(w[i].substr(0, dash), 1, 0xFFFF, a) ||
            !parseNumber(dash == std::string::npos ? w[i] : w[i].substr(dash + 1), a, 0xFFFF, b))
          return bad("'" + w[i] + "' is not a code point or range of the Basic Multilingual Plane");
        for (long c = a; c <= b; ++c)
          if (seen.insert(uint32_t(c)).second) list.codePoints.push_back(uint32_t(c));
      }
      if (list.codePoints.empty()) return bad("codepoints lists nothing");
    } else if (w[0] == "required") {
      for (size_t i = 1; i < w.size(); ++i) {
        long c = 0;
        if (!parseNumber(w[i], 1, 0xFFFF, c)) return bad("'" + w[i] + "' is not a code point");
        list.required.push_back({uint32_t(c), line});
      }
    } else {
      long size = 0;
      if (w.size() != 3) return bad("expected: <name> <face file> <pixel size>");
      if (w[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
        return bad("'" + w[0] + "' is not a font name (a-z, 0-9, '_', '-')");
      if (!parseNumber(w[2], 4, 256, size)) return bad("'" + w[2] + "' is not a pixel size (4-256)");
      if (!names.insert(w[0]).second) return bad("font '" + w[0] + "' is listed twice");
      list.fonts.push_back({line, w[0], w[1], int(size)});
    }
  }
  if (!list.codePointLine) {
    failure = {path, line, "no codepoints line"};
    return false;
  }
  const std::set<uint32_t> listed(list.codePoints.begin(), list.codePoints.end());
  for (const auto& [c, l] : list.required)
    if (!listed.count(c)) {
      failure = {path, l, "required code point " + std::to_string(c) + " is not in codepoints"};
      return false;
    }
  if (list.fonts.empty()) {
    failure = {path, line, "no fonts listed"};
    return false;
  }
  return true;
}

struct Library {
  FT_Library ft = nullptr;
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// Renders one font; false with failure set on a fault.
// The face's hyphen at these sizes is a smudge of one or two pixels at scale 1, so a minus
// ("-12" on a ruler) reads as a dot. It becomes a solid bar on even pixels where the face
// has its middle: 2 pixels high and at least 6 wide at scale 2, so at scale 1 it is 1 high
// and at least 3 wide.
void hyphenBar(int32_t& w, int32_t& h, int32_t& left, int32_t& top, std::vector<uint8_t>& pixels) {
  const double middle = top + h / 2.0;
  const int32_t barTop = 2 * int32_t(std::floor((middle - 1.0) / 2.0 + 0.5));
  const int32_t barLeft = 2 * int32_t(std::floor(left / 2.0));
  const int32_t right = std::max(left + w, barLeft + 6);
  w = right - barLeft + (right - barLeft) % 2;
  h = 2;
  left = barLeft;
  top = barTop;
  pixels.assign(size_t(w) * size_t(h), 255);
}

bool renderFont(FT_Library ft, const std::string& listPath, const std::string& fontDir,
                const List& list, const FontLine& f, CFont& font, Failure& failure) {
  const std::string path = f.face.find('/') == std::string::npos ? fontDir + "/" + f.face : f.face;
  Face face;
  if (FT_New_Face(ft, path.c_str(), 0, &face.face) != 0) {
    failure = {listPath, f.line, "cannot load the face file " + path};
    return false;
  }
  if (FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(f.pixelSize)) != 0) {
    failure = {listPath, f.line, "the face " + path + " has no size " + std::to_string(f.pixelSize)};
    return false;
  }
  for (uint32_t c : list.codePoints) {
    const FT_UInt index = FT_Get_Char_Index(face.face, c);
    if (index == 0) {
      int line = f.line;
      for (const auto& [r, l] : list.required)
        if (r == c) line = l;
      failure = {listPath, line,
                 "the face " + path + " of font '" + f.name + "' has no glyph for code point " +
                     std::to_string(c)};
      return false;
    }
    if (FT_Load_Glyph(face.face, index, FT_LOAD_TARGET_LIGHT) != 0 ||
        FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_LIGHT) != 0) {
      failure = {listPath, f.line, "cannot render code point " + std::to_string(c) + " of " + path};
      return false;
    }
    const FT_GlyphSlot g = face.face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int32_t w = int32_t(bm.width), h = int32_t(bm.rows);
    int32_t left = g->bitmap_left, top = -g->bitmap_top;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        pixels[size_t(y) * w + x] = bm.buffer[ptrdiff_t(y) * bm.pitch + x];
    // Even advances keep every glyph on whole pixels at scale 1.
    const double advance = 2.0 * std::round(double(g->linearHoriAdvance) / 65536.0 / 2.0);
    if (c == '-') hyphenBar(w, h, left, top, pixels);
    CImage* image = poolNew<CImage>();
    image->layers.add(artwork::makeLayer(0, 1, w, h, left, top, int32_t(advance), h, pixels.data(),
                                         advance));
    font.setImage(int32_t(c), image);
  }
  const FT_Size_Metrics& m = face.face->size->metrics;
  font.ascent = double(m.ascender) / 64.0 / 2.0;
  font.descent = -double(m.descender) / 64.0 / 2.0;
  font.thirdMetric = 0.0;
  font.height = f.pixelSize / 2.0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const artwork::ToolOptions options = artwork::parseToolOptions(argc, argv);
  if (options.args.size() != 2) {
    std::fprintf(stderr, "usage: fontgen [--png DIR] [--font-dir DIR] LIST OUTDIR\n");
    return 2;
  }
  const std::string& listPath = options.args[0];
  const std::string& outDir = options.args[1];
  List list;
  Failure failure;
  if (!readList(listPath, list, failure)) return fail(failure);

  Library lib;
  if (FT_Init_FreeType(&lib.ft) != 0) return fail({listPath, 0, "cannot start FreeType"});
  // Everything is rendered before anything is written, so a fault leaves no output.
  std::vector<std::unique_ptr<CFont, void (*)(CFont*)>> fonts;
  for (const FontLine& f : list.fonts) {
    fonts.emplace_back(poolNew<CFont>(), [](CFont* p) { poolDelete(p); });
    if (!renderFont(lib.ft, listPath, options.fontDir, list, f, *fonts.back(), failure))
      return fail(failure);
  }
  for (size_t i = 0; i < fonts.size(); ++i) {
    const std::string& name = list.fonts[i].name;
    const std::string why =
        artwork::writeArtwork(*fonts[i], true, outDir + "/" + name + ".fnt", options.pngDir, name);
    if (!why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}
