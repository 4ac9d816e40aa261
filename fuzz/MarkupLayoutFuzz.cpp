// Random marked-up texts laid out at random widths, scales, alignments, wrap, password
// and active-prefix settings: every item points into its laid-out string, and with wrap
// on no line is wider than the wrap width plus the pixel a break at a space adds, unless
// it holds one word that cannot be broken (no space after its first item). A negative
// line-height modifier may make lines of negative height: only finiteness is checked.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CTextWrapper.h"
#include "TextFuzzWorld.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  CFontObject* font = fuzztext::fontObject();
  static fuzztext::CQuietConsole console;
  CConsole::setCurrent(&console);  // unknown picture names are logged by the image set

  const uint8_t flags = data[0];
  static const double kScales[4] = {1.0, 1.5, 2.0, 3.0};
  fuzztext::CQuietOwner owner;
  owner.scale = kScales[flags >> 6];
  CTextWrapper wrapper(&owner);
  CError::free(wrapper.setFontObject(font));
  wrapper.setTextWrapped(flags & 1);
  wrapper.setTextAlignment((flags >> 1) & 3);
  wrapper.isPassword = (flags >> 3) & 1;
  wrapper.setTopAligned((flags >> 5) & 1);
  wrapper.setWidth(double(data[1] | ((data[2] & 3) << 8)));
  wrapper.setAvailableHeight(50);
  wrapper.setLineHeightModifier(int8_t(data[3]) / 2.0);
  wrapper.leftInset = data[4] & 15;
  wrapper.rightInset = data[4] >> 4;
  if ((flags >> 4) & 1) {
    wrapper.activePrefix.setUTF8("[B]> ");
    wrapper.setActiveParagraph(0);
  }
  // Paragraphs are separated by byte 0x1E.
  const uint8_t* text = data + 5;
  const size_t n = size - 5;
  size_t start = 0;
  for (size_t k = 0; k <= n; ++k) {
    if (k == n || text[k] == 0x1E) {
      CString t;
      t.setUTF8(text + start, int32_t(k - start));
      wrapper.addParagraph(t);
      start = k + 1;
    }
  }
  wrapper.updateLayout();

  const double W = wrapper.width - wrapper.leftInset - wrapper.rightInset;
  for (int32_t i = 0; i < wrapper.paragraphCount(); ++i) {
    const CTextWrapper::CParagraph& p = wrapper.paragraph(i);
    const int32_t laidOut =
        p.text.length() + (i == wrapper.activeParagraph ? wrapper.activePrefix.length() : 0);
    for (const CTextWrapper::CLine* line : p.lines) {
      if (!std::isfinite(line->width) || !std::isfinite(line->x) || !std::isfinite(line->top) ||
          !std::isfinite(line->justifyExtra) || !std::isfinite(line->height))
        std::abort();
      if (line->paragraph != uint32_t(i)) std::abort();
      bool breakable = false;
      for (int32_t k = 0; k < line->items.count(); ++k) {
        const CTextWrapper::CGlyphItem& item = line->items[k];
        if (int32_t(item.textIndex) >= laidOut) std::abort();
        if (item.colourNameIndex >= p.colourNames.count()) std::abort();
        if (k >= 1 && item.isSpace) breakable = true;
      }
      if (wrapper.isTextWrapped && line->width > W + 1.0 + 1e-9 && breakable) std::abort();
    }
  }
  // Hit tests and the dump over the whole text.
  for (double y = -20; y < wrapper.totalHeight + 20; y += 7) wrapper.lineAt(y, (int(y) & 1) != 0);
  CStringList dump;
  wrapper.dumpLayout(dump);
  CConsole::setCurrent(nullptr);
  return 0;
}
