// Random editing of a wrapper: key codes (characters and the private codes, with Ctrl
// and Shift), clicks, drags, pastes of random clipboard bytes, undo and redo. After every
// step the caret stands on a line or on none, every paragraph keeps within the length
// limit and the undo index stays inside the history.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CClipboard.h"
#include "CTextWrapper.h"
#include "TextFuzzWorld.h"

using namespace zun;

namespace {

void check(CTextWrapper& w) {
  w.updateLayout();
  const double top = w.caret.lineTop;
  if (top != -1.0 && top != -1000.0 && !w.lineIndex.find(top)) std::abort();
  if (w.maxParagraphLength > 0)
    for (int32_t i = 0; i < w.paragraphCount(); ++i)
      if (uint32_t(w.paragraph(i).text.length()) > w.maxParagraphLength) std::abort();
  if (w.undoIndex < -1 || w.undoIndex >= w.undoStates.count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CFontObject* font = fuzztext::fontObject();
  static fuzztext::CQuietConsole console;
  CConsole::setCurrent(&console);
  fuzztext::CQuietOwner owner;
  owner.scale = (data[0] & 1) ? 2.0 : 1.0;
  CTextWrapper w(&owner);
  CError::free(w.setFontObject(font));
  w.setTextWrapped((data[0] >> 1) & 1);
  w.setTextAlignment((data[0] >> 2) & 3);
  w.isPassword = (data[0] >> 4) & 1;
  w.isReadOnly = (data[0] >> 5) == 7;
  w.isParagraphHoverable = w.isParagraphSelectable = true;
  w.maxParagraphLength = (data[1] & 0x80) ? data[1] & 0x3F : 0;
  w.setWidth(20 + data[2]);
  if (data[0] & 0x40) w.setAcceptChars(CString("0123456789. \n"));
  w.addParagraph(CString("ab cd"));
  w.addParagraph(CString("[N/A]off"));
  w.addParagraph(CString(""));
  w.updateLayout();

  size_t k = 3;
  auto next = [&]() -> uint8_t { return k < size ? data[k++] : 0; };
  while (k < size) {
    const uint8_t op = next();
    switch (op % 8) {
      case 0:
      case 1: {  // a character
        const uint8_t c = next();
        const uint32_t code = c < 0xF0 ? c : 0x2000 + (c << 4);
        bool handled = false;
        w.handleEditKey(code, false, false, handled);
        break;
      }
      case 2: {  // a private code
        const uint8_t c = next();
        bool handled = false;
        w.handleEditKey(0xE000 + (c & 0x1F), (op >> 3) & 1, (op >> 4) & 1, handled);
        break;
      }
      case 3: {  // a click
        const double x = next(), y = next();
        w.pressAt((op >> 3) & 1, x, y);
        if ((op >> 4) & 1) w.releaseAt(x, y);
        break;
      }
      case 4: {  // a drag
        const double x = next(), y = next();
        w.updateHover(true, x, y);
        break;
      }
      case 5: {  // random clipboard bytes, then Ctrl+v
        const size_t n = next();
        const size_t take = n < size - k ? n : size - k;
        CString clip;
        clip.setUTF8(data + k, int32_t(take));
        k += take;
        CClipboard::setText(clip);
        bool handled = false;
        w.handleEditKey(0xE017, true, false, handled);
        break;
      }
      case 6:
        if (op & 8)
          w.undo();
        else
          w.redo();
        break;
      default:
        if (op & 8)
          w.beginEdit((op >> 4) & 1, (op >> 5) & 1);
        else
          w.hideCaret();
        break;
    }
    check(w);
  }
  CConsole::setCurrent(nullptr);
  return 0;
}
