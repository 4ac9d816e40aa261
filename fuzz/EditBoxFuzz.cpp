// The edit box from untrusted input: typed and private key codes with Ctrl and Shift,
// clipboard bytes pasted (by key and by the "paste" event), clicks, double clicks and
// drags at any x, titles, focus and blur, caret ticks and virtual keys. After every step
// the caret, the anchor and the selection end stay within -1 .. length, the text keeps
// within its maximum length and holds no code point 0 or above 0xDFFF, and an accept list
// is kept.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CClipboard.h"
#include "CReadOutAlt.h"
#include "CRunLoop.h"
#include "EditorFuzzTree.h"
#include "FuzzBytes.h"
#include "TextFuzzWorld.h"

using namespace zun;

namespace {

// Bytes as text: each byte one code point, a few of them wide or private.
CString textOf(CFuzzBytes& in, int n) {
  uint32_t units[40] = {};
  int count = 0;
  for (int i = 0; i < n && count < 39; ++i) {
    const uint8_t b = in.byte();
    uint32_t c = b;
    if (b == 0xFF) c = 0xE001;
    if (b == 0xFE) c = 0x1F600;
    if (b == 0xFD) c = 0x4E2D;
    if (c == 0) continue;
    units[count++] = c;
  }
  units[count] = 0;
  return CString(units);
}

void check(const CReadOutAlt* box, int32_t maxLength, bool digitsOnly) {
  const int32_t n = box->text.length();
  for (int32_t p : {box->caret, box->selectionAnchor, box->selectionEnd})
    if (p < -1 || p > n) std::abort();
  if (maxLength >= 1 && n > maxLength) std::abort();
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = box->text.at(i);
    if (c == 0 || c > 0xDFFF) std::abort();
    if (digitsOnly && !((c >= '0' && c <= '9') || c == '.' || c == '-')) std::abort();
  }
  if (box->charX.count() > 0 && box->charX.count() != n + 1) std::abort();
}

void runKey(CReadOutAlt* box, int32_t code, bool ctrl, bool shift) {
  CAttrMap data;
  data.findOrInsert(CString("keycode"))->value.setInt(code);
  data.findOrInsert(CString("is-ctrl"))->value.setInt(ctrl ? 1 : 0);
  data.findOrInsert(CString("is-shift"))->value.setInt(shift ? 1 : 0);
  CError::free(box->runEvent(CString("key-press"), data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  CFontObject* font = fuzztext::fontObject();
  (void)font;
  static fuzztext::CQuietConsole console;
  CConsole::setCurrent(&console);
  SetMainEventLoop(CRunLoop::current());
  CFuzzBytes in{data, size};
  const uint8_t setup = in.byte();
  const uint8_t limit = in.byte();
  const int32_t maxLength = (limit & 0x80) ? limit & 0x1F : 0;
  const bool digitsOnly = setup & 1;

  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  fuzzeditor::child(ui, "ui:window-shared-data", "window-shared-data", {});
  fuzzeditor::addPalette(ui);
  CObject* main = fuzzeditor::child(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "120"}, {"height", "40"}});
  const std::string max = std::to_string(maxLength);
  auto* box = dynamic_cast<CReadOutAlt*>(
      fuzzeditor::child(main, "ui:readout-alt", "box",
           {{"placement", "top"}, {"width", "80"}, {"height", "20"}, {"font-name", "shared::font.base"},
            {"max-paragraph-length", max.c_str()}, {"word-break-chars", " ."},
            {"accept-chars", digitsOnly ? "0123456789.-" : ""}, {"is-select-all-on-focus", (setup & 2) ? "true" : "false"},
            {"text-alignment", (setup & 4) ? "right" : "left"}, {"title", "ab cd"}}));
  if (!box) std::abort();

  while (in.size) {
    const uint8_t op = in.byte();
    switch (op % 10) {
      case 0:
      case 1:
        runKey(box, in.byte(), false, false);
        break;
      case 2:
        runKey(box, 0xE000 + (in.byte() & 0x1F), (op >> 4) & 1, (op >> 5) & 1);
        break;
      case 3: {
        CClipboard::setText(textOf(in, in.byte() % 24));
        if ((op >> 4) & 1)
          CError::free(box->runEvent(CString("paste")));
        else
          runKey(box, CReadOutAlt::kKeyPaste, true, false);
        break;
      }
      case 4: {
        CAttrMap d;
        d.findOrInsert(CString("x"))->value.setDouble(double(in.small()) * 1.5);
        d.findOrInsert(CString("is-double-click"))->value.setInt((op >> 4) & 1);
        CError::free(box->runEvent(CString((op >> 5) & 1 ? "mouse-move" : "mouse-press"), d));
        if ((op >> 6) & 1) CError::free(box->runEvent(CString("mouse-release"), d));
        break;
      }
      case 5:
        CError::free(box->setAttrLiteral(CString("title"), textOf(in, in.byte() % 24), true));
        break;
      case 6: {
        CAttrMap d;
        d.findOrInsert(CString("is-tab"))->value.setInt((op >> 4) & 1);
        CError::free((op >> 5) & 1 ? box->runEvent(CString("blur")) : box->runEvent(CString("focus"), d));
        break;
      }
      case 7:
        CError::free(box->runEvent(CString("cursor-timer")));
        break;
      case 8: {
        CAttrMap d;
        d.findOrInsert(CString("key"))->value.setLiteralString(textOf(in, 1 + in.byte() % 3));
        CError::free(box->runEvent(CString("virtual-keyboard-press"), d));
        break;
      }
      case 9:
        box->prepare();
        CError::free(box->runEvent(CString("copy")));
        break;
    }
    check(box, maxLength, digitsOnly);
  }
  CRunLoop::current()->runPending();
  root->destroy();
  CRunLoop::current()->runPending();
  SetMainEventLoop(nullptr);
  return 0;
}
