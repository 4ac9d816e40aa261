#include "CClipboard.h"

#include "CFArray.h"
#include "CFData.h"
#include "Pasteboard.h"
#include "UTType.h"

namespace zun {

namespace {

enum class TextKind { kNone, kUtf16, kUtf8, kPlain };

TextKind kindOf(CFStringRef flavor) {
  static const struct {
    const char* type;
    TextKind kind;
  } kKinds[] = {{"public.utf16-plain-text", TextKind::kUtf16},
                {"public.utf8-plain-text", TextKind::kUtf8},
                {"public.plain-text", TextKind::kPlain}};
  for (const auto& k : kKinds) {
    CFStringRef type = CFStringCreateWithCString(nullptr, k.type, kCFStringEncodingASCII);
    const bool conforms = UTTypeConformsTo(flavor, type);
    CFRelease(type);
    if (conforms) return k.kind;
  }
  return TextKind::kNone;
}

void decode(TextKind kind, const uint8_t* bytes, int32_t length, CString& out) {
  switch (kind) {
    case TextKind::kUtf16: {
      // Host-order units, one code point each; the string widens at the first unit that
      // does not fit a narrow one. Surrogates stay as they are.
      const int32_t n = length / 2;
      bool wide = out.isWide();
      for (int32_t i = 0; i < n && !wide; ++i) {
        uint16_t u;
        __builtin_memcpy(&u, bytes + 2 * i, 2);
        wide = u >= 256;
      }
      if (wide) {
        out.makeWide(0);
        uint32_t* w = static_cast<uint32_t*>(out.resize(n, false));
        for (int32_t i = 0; i < n; ++i) {
          uint16_t u;
          __builtin_memcpy(&u, bytes + 2 * i, 2);
          w[i] = u;
        }
      } else {
        char* c = static_cast<char*>(out.resize(n, false));
        for (int32_t i = 0; i < n; ++i) {
          uint16_t u;
          __builtin_memcpy(&u, bytes + 2 * i, 2);
          c[i] = static_cast<char>(u);
        }
      }
      break;
    }
    case TextKind::kUtf8:
      out.setUTF8(bytes, length);
      break;
    case TextKind::kPlain: {
      out = CString();
      char* c = static_cast<char*>(out.resize(length, false));
      for (int32_t i = 0; i < length; ++i) c[i] = static_cast<char>(bytes[i]);
      break;
    }
    case TextKind::kNone:
      break;
  }
}

// Reads the first text flavour of one item into out; false when the item has none.
bool readItem(PasteboardRef board, PasteboardItemID item, CString& out) {
  CFArrayRef flavors = nullptr;
  if (PasteboardCopyItemFlavors(board, item, &flavors) != noErr || !flavors) return false;
  bool found = false;
  const CFIndex count = CFArrayGetCount(flavors);
  for (CFIndex i = 0; i < count && !found; ++i) {
    CFStringRef flavor = static_cast<CFStringRef>(CFArrayGetValueAtIndex(flavors, i));
    const TextKind kind = kindOf(flavor);
    if (kind == TextKind::kNone) continue;
    CFDataRef data = nullptr;
    if (PasteboardCopyItemFlavorData(board, item, flavor, &data) != noErr || !data) continue;
    const CFIndex length = CFDataGetLength(data);
    if (length <= INT32_MAX / 4) {
      decode(kind, CFDataGetBytePtr(data), static_cast<int32_t>(length), out);
      found = true;
    }
    CFRelease(data);
  }
  CFRelease(flavors);
  return found;
}

}  // namespace

void CClipboard::getText(CString& out) {
  out.resize(0, false);
  PasteboardRef board = nullptr;
  if (PasteboardCreate(kPasteboardClipboard, &board) != noErr || !board) return;
  PasteboardSynchronize(board);
  ItemCount count = 0;
  if (PasteboardGetItemCount(board, &count) == noErr) {
    for (CFIndex index = 1; index <= static_cast<CFIndex>(count); ++index) {
      PasteboardItemID item = nullptr;
      if (PasteboardGetItemIdentifier(board, index, &item) != noErr) continue;
      if (readItem(board, item, out)) break;
    }
  }
  CFRelease(board);
}

void CClipboard::setText(const CString& text) {
  PasteboardRef board = nullptr;
  if (PasteboardCreate(kPasteboardClipboard, &board) != noErr || !board) return;
  if (PasteboardClear(board) != noErr) {
    CFRelease(board);
    return;
  }
  PasteboardSynchronize(board);
  const CByteBuffer utf8 = text.toUTF8();
  // The buffer ends with a 0 byte that is not part of the text.
  CFDataRef data = CFDataCreate(nullptr, utf8.data(), utf8.size() > 0 ? utf8.size() - 1 : 0);
  if (data) {
    CFStringRef flavor =
        CFStringCreateWithCString(nullptr, "public.utf8-plain-text", kCFStringEncodingASCII);
    PasteboardPutItemFlavor(board, reinterpret_cast<PasteboardItemID>(1), flavor, data,
                            kPasteboardFlavorNoFlags);
    CFRelease(flavor);
    CFRelease(data);
  }
  CFRelease(board);
}

}  // namespace zun
