// Random caption texts (inline picture tags, stray brackets, colours, wide characters) at
// random scales, alignments and outlines: measuring and layout stay finite and make at
// most one item per character and pass.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CTextCaption.h"
#include "TextFuzzWorld.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CFontObject* font = fuzztext::fontObject();
  static fuzztext::CQuietConsole console;
  CConsole::setCurrent(&console);
  fuzztext::CQuietCaptionOwner owner;
  CTextCaption caption;
  caption.owner = &owner;
  caption.fontObject = (data[0] & 0x80) ? nullptr : font;
  caption.scale = 0.5 + (data[0] & 7) * 0.5;
  caption.hAlign = (data[0] >> 3) & 3;
  caption.vAlign = (data[0] >> 5) & 3;
  caption.outlineColourIndex = (data[1] & 1) ? 1 : -1;
  caption.rightMargin = data[1] >> 4;
  caption.boxWidth = data[2];
  caption.boxHeight = data[2] / 3.0;
  caption.text.setUTF8(data + 3, int32_t(size - 3));
  caption.measure(caption.width, caption.height, (data[1] & 2) != 0);
  if (!std::isfinite(caption.width) || !std::isfinite(caption.height) || caption.width < 0)
    std::abort();
  const bool laidOut = caption.layout();
  if (laidOut != (caption.fontObject != nullptr)) std::abort();
  const int32_t passes = caption.outlineColourIndex >= 0 ? 5 + int32_t(std::lround(caption.scale)) : 1;
  if (caption.items.count() > passes * caption.text.length()) std::abort();
  CConsole::setCurrent(nullptr);
  return 0;
}
