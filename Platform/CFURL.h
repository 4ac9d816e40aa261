#pragma once

// Stand-in for the CoreFoundation file URL: an immutable, reference-counted file-system
// path (POSIX style only).

#include "CFBase.h"
#include "CFString.h"

typedef const struct CFURLImpl* CFURLRef;
typedef CFIndex CFURLPathStyle;

enum : CFURLPathStyle { kCFURLPOSIXPathStyle = 0 };

// A URL of the path (copied); null for a null or empty path or another path style.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory);
// A new string (the caller releases it) with the path; null for another path style.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle);
// The path as NUL-terminated UTF-8 in buffer; false when it does not fit in maxBufLen
// bytes (terminator included).
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);
