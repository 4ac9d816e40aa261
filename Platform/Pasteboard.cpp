#include "Pasteboard.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "CFStringText.h"

// Global like PasteboardImpl, which holds them (a type from an anonymous namespace may not
// be a member of one with external linkage).
struct PasteboardFlavor {
  std::string type;
  std::vector<UInt8> bytes;
};

struct PasteboardEntry {
  uintptr_t id;
  std::vector<PasteboardFlavor> flavors;
};

// The contents behind every reference to one named pasteboard.
struct PasteboardBoard {
  std::mutex mutex;
  std::vector<PasteboardEntry> items;
};

namespace {

std::mutex g_boardsMutex;
// Named boards live for the process, so that every reference sees the same contents.
std::map<std::string, std::shared_ptr<PasteboardBoard>>& namedBoards() {
  static auto* boards = new std::map<std::string, std::shared_ptr<PasteboardBoard>>();
  return *boards;
}

}  // namespace

struct PasteboardImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  std::shared_ptr<PasteboardBoard> board;
};

const CFStringRef kPasteboardClipboard =
    CFStringCreateWithCString(nullptr, "com.apple.pasteboard.clipboard", kCFStringEncodingASCII);

static void finalizePasteboard(CFRuntimeBase* base) {
  PasteboardImpl* p = reinterpret_cast<PasteboardImpl*>(base);
  p->~PasteboardImpl();
  std::free(p);
}

static PasteboardBoard* boardOf(PasteboardRef pasteboard) {
  return pasteboard ? pasteboard->board.get() : nullptr;
}

static PasteboardEntry* findItem(PasteboardBoard& board, PasteboardItemID item) {
  for (PasteboardEntry& it : board.items)
    if (it.id == reinterpret_cast<uintptr_t>(item)) return &it;
  return nullptr;
}

OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* outPasteboard) {
  if (!outPasteboard) return paramErr;
  *outPasteboard = nullptr;
  std::shared_ptr<PasteboardBoard> board;
  if (name) {
    const std::string key = cfStringToUtf8(name);
    std::lock_guard<std::mutex> guard(g_boardsMutex);
    std::shared_ptr<PasteboardBoard>& slot = namedBoards()[key];
    if (!slot) slot = std::make_shared<PasteboardBoard>();
    board = slot;
  } else {
    board = std::make_shared<PasteboardBoard>();
  }
  void* mem = std::malloc(sizeof(PasteboardImpl));
  if (!mem) return paramErr;
  PasteboardImpl* p = new (mem) PasteboardImpl{};
  p->base.finalize = finalizePasteboard;
  p->board = std::move(board);
  *outPasteboard = p;
  return noErr;
}

PasteboardSyncFlags PasteboardSynchronize(PasteboardRef) {
  return 0;
}

OSStatus PasteboardClear(PasteboardRef pasteboard) {
  PasteboardBoard* board = boardOf(pasteboard);
  if (!board) return paramErr;
  std::lock_guard<std::mutex> guard(board->mutex);
  board->items.clear();
  return noErr;
}

OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* outItemCount) {
  PasteboardBoard* board = boardOf(pasteboard);
  if (!board || !outItemCount) return paramErr;
  std::lock_guard<std::mutex> guard(board->mutex);
  *outItemCount = board->items.size();
  return noErr;
}

OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index,
                                     PasteboardItemID* outItem) {
  PasteboardBoard* board = boardOf(pasteboard);
  if (!board || !outItem) return paramErr;
  std::lock_guard<std::mutex> guard(board->mutex);
  if (index < 1 || static_cast<size_t>(index) > board->items.size()) return badPasteboardIndexErr;
  *outItem = reinterpret_cast<PasteboardItemID>(board->items[static_cast<size_t>(index) - 1].id);
  return noErr;
}

OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item,
                                   CFArrayRef* outFlavorTypes) {
  PasteboardBoard* board = boardOf(pasteboard);
  if (!board || !outFlavorTypes) return paramErr;
  *outFlavorTypes = nullptr;
  std::lock_guard<std::mutex> guard(board->mutex);
  PasteboardEntry* it = findItem(*board, item);
  if (!it) return badPasteboardItemErr;
  std::vector<CFTypeRef> names;
  for (const PasteboardFlavor& f : it->flavors)
    names.push_back(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(f.type.data()),
                                            static_cast<CFIndex>(f.type.size()),
                                            kCFStringEncodingUTF8, false));
  *outFlavorTypes = CFArrayCreate(nullptr, names.data(), static_cast<CFIndex>(names.size()));
  for (CFTypeRef n : names) CFRelease(n);
  return *outFlavorTypes ? noErr : paramErr;
}

OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item,
                                      CFStringRef flavorType, CFDataRef* outData) {
  PasteboardBoard* board = boardOf(pasteboard);
  if (!board || !flavorType || !outData) return paramErr;
  *outData = nullptr;
  const std::string type = cfStringToUtf8(flavorType);
  std::lock_guard<std::mutex> guard(board->mutex);
  PasteboardEntry* it = findItem(*board, item);
  if (!it) return badPasteboardItemErr;
  for (const PasteboardFlavor& f : it->flavors) {
    if (f.type != type) continue;
    *outData = CFDataCreate(nullptr, f.bytes.data(), static_cast<CFIndex>(f.bytes.size()));
    return *outData ? noErr : paramErr;
  }
  return badPasteboardFlavorErr;
}

OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item,
                                 CFStringRef flavorType, CFDataRef data, PasteboardFlavorFlags) {
  PasteboardBoard* board = boardOf(pasteboard);
  if (!board || !flavorType || !data) return paramErr;
  const std::string type = cfStringToUtf8(flavorType);
  if (type.empty()) return paramErr;
  const UInt8* bytes = CFDataGetBytePtr(data);
  std::vector<UInt8> copy(bytes, bytes + CFDataGetLength(data));
  std::lock_guard<std::mutex> guard(board->mutex);
  PasteboardEntry* it = findItem(*board, item);
  if (!it) {
    board->items.push_back(PasteboardEntry{reinterpret_cast<uintptr_t>(item), {}});
    it = &board->items.back();
  }
  for (PasteboardFlavor& f : it->flavors) {
    if (f.type == type) {
      f.bytes = std::move(copy);
      return noErr;
    }
  }
  it->flavors.push_back(PasteboardFlavor{type, std::move(copy)});
  return noErr;
}
