// Clipboard text offered by other programs: arbitrary bytes under one of the text
// flavours (chosen by the first input byte) must decode without overreads.

#include <cstddef>
#include <cstdint>

#include "CClipboard.h"
#include "CFData.h"
#include "Pasteboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kFlavors[] = {"public.utf16-plain-text", "public.utf8-plain-text",
                                         "public.plain-text", "public.utf16-external-plain-text"};
  const char* flavor = kFlavors[data[0] % 4];
  PasteboardRef board = nullptr;
  if (PasteboardCreate(kPasteboardClipboard, &board) != noErr) return 0;
  PasteboardClear(board);
  CFDataRef bytes = CFDataCreate(nullptr, data + 1, static_cast<CFIndex>(size - 1));
  CFStringRef type = CFStringCreateWithCString(nullptr, flavor, kCFStringEncodingASCII);
  PasteboardPutItemFlavor(board, reinterpret_cast<PasteboardItemID>(1), type, bytes, 0);
  CFRelease(type);
  CFRelease(bytes);
  CFRelease(board);
  zun::CString out;
  zun::CClipboard::getText(out);
  return 0;
}
