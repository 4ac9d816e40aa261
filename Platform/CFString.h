#pragma once

// Stand-in for the CoreFoundation string calls the framework makes. A string holds
// UTF-16 code units; it is immutable and reference counted (CFRetain / CFRelease).

#include <cstdint>

#include "CFBase.h"

typedef const struct CFStringImpl* CFStringRef;
typedef uint32_t CFStringEncoding;

enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingUTF16 = 0x0100,  // host byte order
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100,
};

// Null when the bytes are not valid in the encoding (an ASCII byte above 127, broken
// UTF-8, an odd UTF-16 byte count) or the encoding is not supported.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars,
                                         CFIndex numChars);
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding);

CFTypeID CFStringGetTypeID();

// Number of UTF-16 units.
CFIndex CFStringGetLength(CFStringRef str);
// Copies the UTF-16 units of range into buffer; the range must lie within the string.
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer);
// The text as a NUL-terminated byte string when the string holds it directly in that
// encoding (here: pure ASCII text asked for in an ASCII-compatible encoding), else null.
const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding);
// Converts the units of range into buffer (null buffer: only measure). Stops at the first
// unit the encoding cannot carry unless lossByte is non-zero, which then takes its place.
// Returns the number of UTF-16 units converted; usedBufLen receives the bytes written.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen);
// The whole text, NUL-terminated, in buffer; false when it does not fit or a unit cannot
// be carried by the encoding.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
