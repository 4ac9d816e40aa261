// Clipboard text: round trips through the UTF-8 flavour, and reading what other
// programs put there (UTF-16 only, plain text only, items without text).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CClipboard.h"
#include "CFData.h"
#include "Pasteboard.h"
#include "support/SystemTestSupport.h"

using namespace zun;
using zuntest::utf8;

namespace {

// Puts flavours on the clipboard the way another program would.
class ForeignClipboard {
public:
  ForeignClipboard() {
    PasteboardCreate(kPasteboardClipboard, &m_board);
    PasteboardClear(m_board);
  }
  ~ForeignClipboard() { CFRelease(m_board); }
  void put(uintptr_t item, const char* flavor, const void* bytes, size_t n) {
    CFDataRef data = CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), CFIndex(n));
    CFStringRef type = CFStringCreateWithCString(nullptr, flavor, kCFStringEncodingASCII);
    ASSERT_EQ(PasteboardPutItemFlavor(m_board, reinterpret_cast<PasteboardItemID>(item), type, data,
                                      kPasteboardFlavorNoFlags),
              noErr);
    CFRelease(type);
    CFRelease(data);
  }
  void putUtf16(uintptr_t item, std::initializer_list<uint16_t> units) {
    put(item, "public.utf16-plain-text", units.begin(), units.size() * 2);
  }
  // The flavours of item 1 as the clipboard holds them.
  std::string flavorsOfFirstItem() {
    PasteboardItemID id = nullptr;
    if (PasteboardGetItemIdentifier(m_board, 1, &id) != noErr) return "";
    CFArrayRef flavors = nullptr;
    PasteboardCopyItemFlavors(m_board, id, &flavors);
    std::string out;
    for (CFIndex i = 0; i < CFArrayGetCount(flavors); ++i) {
      char name[128];
      CFStringGetCString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(flavors, i)), name,
                         sizeof name, kCFStringEncodingUTF8);
      out += std::string(name) + ";";
    }
    CFRelease(flavors);
    return out;
  }

private:
  PasteboardRef m_board = nullptr;
};

}  // namespace

TEST(Clipboard, SetThenGetGivesSameText) {
  const uint32_t wide[] = {'G', 0xE9, 0x4E2D, 0x1F600, '!', 0};
  const CString cases[] = {CString(""), CString("plain ascii"), CString("Caf\xE9"), CString(wide),
                           CString(std::string(5000, 'z').c_str())};
  for (const CString& text : cases) {
    CClipboard::setText(text);
    CString back("old contents");
    CClipboard::getText(back);
    EXPECT_EQ(CString::compare(back, text), 0) << utf8(text);
  }
  // Only the UTF-8 flavour is written.
  ForeignClipboard board;
  CClipboard::setText(CString("x"));
  EXPECT_EQ(board.flavorsOfFirstItem(), "public.utf8-plain-text;");
}

TEST(Clipboard, Utf16OnlyTextIsNarrowBelow256AndWideAbove) {
  {
    ForeignClipboard board;
    board.putUtf16(7, {'A', 0xE9, 'b'});
    CString out;
    CClipboard::getText(out);
    EXPECT_FALSE(out.isWide());
    ASSERT_EQ(out.length(), 3);
    EXPECT_EQ(out.at(1), 0xE9u);
  }
  {
    // Surrogates are not combined; a byte-order mark stays as a unit.
    ForeignClipboard board;
    board.putUtf16(7, {0xFEFF, 'a', 0xD83D, 0xDE00});
    CString out;
    CClipboard::getText(out);
    EXPECT_TRUE(out.isWide());
    ASSERT_EQ(out.length(), 4);
    EXPECT_EQ(out.at(0), 0xFEFFu);
    EXPECT_EQ(out.at(2), 0xD83Du);
    EXPECT_EQ(out.at(3), 0xDE00u);
  }
}

TEST(Clipboard, FirstTextFlavourOfFirstItemWithTextIsRead) {
  ForeignClipboard board;
  const char image[] = "\x89PNG";
  board.put(1, "public.png", image, 4);
  // Item 2: an unknown flavour first, then plain text, then UTF-8: plain text is first.
  board.put(2, "com.example.private", "zz", 2);
  board.put(2, "public.plain-text", "plain \xE9", 7);
  board.put(2, "public.utf8-plain-text", "utf8", 4);
  board.put(3, "public.utf8-plain-text", "third", 5);
  CString out;
  CClipboard::getText(out);
  EXPECT_FALSE(out.isWide());
  ASSERT_EQ(out.length(), 7);
  EXPECT_EQ(out.at(6), 0xE9u);
}

TEST(Clipboard, NoTextGivesEmptyString) {
  {
    ForeignClipboard board;
    CString out("stale");
    CClipboard::getText(out);
    EXPECT_TRUE(out.isEmpty());
  }
  {
    ForeignClipboard board;
    board.put(1, "public.png", "x", 1);
    CString out("stale");
    CClipboard::getText(out);
    EXPECT_TRUE(out.isEmpty());
  }
}
