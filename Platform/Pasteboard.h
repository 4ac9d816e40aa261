#pragma once

// Stand-in for the Pasteboard calls of ApplicationServices: an in-memory clipboard per
// name, shared by the whole process. A pasteboard holds items (numbered from 1 in the
// order they were first written), each with flavours (a type name and its bytes) in
// the order they were written. Safe to call from any thread.

#include <cstdint>

#include "CFArray.h"
#include "CFBase.h"
#include "CFData.h"
#include "CFString.h"

typedef int32_t OSStatus;
typedef const struct PasteboardImpl* PasteboardRef;
typedef void* PasteboardItemID;
typedef unsigned long ItemCount;
typedef uint32_t PasteboardFlavorFlags;
typedef uint32_t PasteboardSyncFlags;

enum : OSStatus {
  noErr = 0,
  paramErr = -50,
  badPasteboardIndexErr = -25026,
  badPasteboardItemErr = -25028,
  badPasteboardFlavorErr = -25030,
};

enum : PasteboardFlavorFlags { kPasteboardFlavorNoFlags = 0 };

// Name of the general clipboard.
extern const CFStringRef kPasteboardClipboard;

// A reference (the caller releases it) to the pasteboard of that name; a null name gives
// a new pasteboard of its own.
OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* outPasteboard);
// Nothing to synchronise in one process; returns no flags.
PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard);
// Removes every item.
OSStatus PasteboardClear(PasteboardRef pasteboard);
OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* outItemCount);
// Identifier of the item at index (1-based).
OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index,
                                     PasteboardItemID* outItem);
// A new array (the caller releases it) of the item's flavour type names.
OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item,
                                   CFArrayRef* outFlavorTypes);
// A new data object (the caller releases it) with the bytes of one flavour.
OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item,
                                      CFStringRef flavorType, CFDataRef* outData);
// Adds the flavour to the item with that identifier (a new item when there is none);
// a flavour of the same type is replaced.
OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item,
                                 CFStringRef flavorType, CFDataRef data,
                                 PasteboardFlavorFlags flags);
