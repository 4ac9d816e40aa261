#include "CFString.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct CFStringImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFIndex length;      // UTF-16 units
  UniChar* units;
  char* ascii;  // NUL-terminated copy when every unit is below 128, else null
};

namespace {

void finalizeString(CFRuntimeBase* base) {
  CFStringImpl* s = reinterpret_cast<CFStringImpl*>(base);
  std::free(s->units);
  std::free(s->ascii);
  s->~CFStringImpl();
  std::free(s);
}

bool equalStrings(CFTypeRef a, CFTypeRef b) {
  const CFStringImpl* x = static_cast<const CFStringImpl*>(a);
  const CFStringImpl* y = static_cast<const CFStringImpl*>(b);
  return x->length == y->length &&
         (x->length == 0 ||
          std::memcmp(x->units, y->units, sizeof(UniChar) * static_cast<size_t>(x->length)) == 0);
}

// Takes ownership of units (malloc'd, count entries; may be null when count is 0).
CFStringRef makeString(UniChar* units, CFIndex count) {
  void* mem = std::malloc(sizeof(CFStringImpl));
  if (!mem) {
    std::free(units);
    return nullptr;
  }
  CFStringImpl* s = new (mem) CFStringImpl{};
  s->base.finalize = finalizeString;
  s->base.typeID = kCFStandInStringTypeID;
  s->base.equal = equalStrings;
  s->length = count;
  s->units = units;
  bool allAscii = true;
  for (CFIndex i = 0; i < count && allAscii; ++i) allAscii = units[i] < 0x80;
  if (allAscii) {
    s->ascii = static_cast<char*>(std::malloc(static_cast<size_t>(count) + 1));
    if (s->ascii) {
      for (CFIndex i = 0; i < count; ++i) s->ascii[i] = static_cast<char>(units[i]);
      s->ascii[count] = 0;
    }
  }
  return s;
}

UniChar* allocUnits(CFIndex count) {
  return static_cast<UniChar*>(
      std::malloc(sizeof(UniChar) * static_cast<size_t>(count > 0 ? count : 1)));
}

// Strict UTF-8 to UTF-16; false on any malformed, overlong, surrogate or out-of-range form.
bool decodeUtf8(const UInt8* bytes, CFIndex n, UniChar* out, CFIndex& outCount) {
  CFIndex o = 0;
  for (CFIndex i = 0; i < n;) {
    uint32_t b0 = bytes[i];
    uint32_t cp;
    int extra;
    uint32_t minimum;
    if (b0 < 0x80) {
      cp = b0;
      extra = 0;
      minimum = 0;
    } else if ((b0 & 0xE0) == 0xC0) {
      cp = b0 & 0x1F;
      extra = 1;
      minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0F;
      extra = 2;
      minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07;
      extra = 3;
      minimum = 0x10000;
    } else
      return false;
    if (n - i - 1 < extra) return false;
    for (int k = 1; k <= extra; ++k) {
      uint32_t b = bytes[i + k];
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += 1 + extra;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out[o++] = static_cast<UniChar>(0xD800 + (cp >> 10));
      out[o++] = static_cast<UniChar>(0xDC00 + (cp & 0x3FF));
    } else {
      out[o++] = static_cast<UniChar>(cp);
    }
  }
  outCount = o;
  return true;
}

}  // namespace

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean) {
  if (numBytes < 0 || (numBytes > 0 && !bytes)) return nullptr;
  switch (encoding) {
    case kCFStringEncodingASCII:
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingISOLatin1: {
      UniChar* units = allocUnits(numBytes);
      if (!units) return nullptr;
      for (CFIndex i = 0; i < numBytes; ++i) {
        if (encoding != kCFStringEncodingISOLatin1 && bytes[i] >= 0x80) {
          std::free(units);
          return nullptr;
        }
        units[i] = bytes[i];
      }
      return makeString(units, numBytes);
    }
    case kCFStringEncodingUTF16: {
      if (numBytes % 2) return nullptr;
      CFIndex count = numBytes / 2;
      UniChar* units = allocUnits(count);
      if (!units) return nullptr;
      if (count) std::memcpy(units, bytes, static_cast<size_t>(numBytes));
      return makeString(units, count);
    }
    case kCFStringEncodingUTF8: {
      UniChar* units = allocUnits(numBytes);  // never more units than bytes
      CFIndex count = 0;
      if (!units) return nullptr;
      if (!decodeUtf8(bytes, numBytes, units, count)) {
        std::free(units);
        return nullptr;
      }
      return makeString(units, count);
    }
    default:
      return nullptr;
  }
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (numChars > 0 && !chars)) return nullptr;
  UniChar* units = allocUnits(numChars);
  if (!units) return nullptr;
  if (numChars) std::memcpy(units, chars, sizeof(UniChar) * static_cast<size_t>(numChars));
  return makeString(units, numChars);
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding) {
  if (!cStr) return nullptr;
  return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8*>(cStr),
                                 static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFIndex CFStringGetLength(CFStringRef str) {
  return str ? str->length : 0;
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer) {
  if (!str || !buffer || range.location < 0 || range.length <= 0 || range.location > str->length ||
      range.length > str->length - range.location)
    return;
  std::memcpy(buffer, str->units + range.location,
              sizeof(UniChar) * static_cast<size_t>(range.length));
}

const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding) {
  if (!str) return nullptr;
  switch (encoding) {
    case kCFStringEncodingASCII:
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingUTF8:
      return str->ascii;
    default:
      return nullptr;
  }
}

CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  CFIndex converted = 0, used = 0;
  if (str && range.location >= 0 && range.length > 0 && range.location <= str->length &&
      range.length <= str->length - range.location) {
    const UniChar* u = str->units + range.location;
    const CFIndex n = range.length;
    while (converted < n) {
      UInt8 out[4];
      int outLen = 0;
      CFIndex take = 1;
      const uint32_t c = u[converted];
      bool ok = true;
      switch (encoding) {
        case kCFStringEncodingASCII:
        case kCFStringEncodingMacRoman:
          ok = c < 0x80;
          out[outLen++] = static_cast<UInt8>(c);
          break;
        case kCFStringEncodingISOLatin1:
          ok = c < 0x100;
          out[outLen++] = static_cast<UInt8>(c);
          break;
        case kCFStringEncodingUTF16:
          std::memcpy(out, &u[converted], 2);
          outLen = 2;
          break;
        case kCFStringEncodingUTF8: {
          uint32_t cp = c;
          if (c >= 0xD800 && c <= 0xDBFF && converted + 1 < n && u[converted + 1] >= 0xDC00 &&
              u[converted + 1] <= 0xDFFF) {
            cp = 0x10000 + ((c - 0xD800) << 10) + (u[converted + 1] - 0xDC00u);
            take = 2;
          } else if (c >= 0xD800 && c <= 0xDFFF) {
            ok = false;
          }
          if (cp < 0x80) {
            out[outLen++] = static_cast<UInt8>(cp);
          } else if (cp < 0x800) {
            out[outLen++] = static_cast<UInt8>(0xC0 | (cp >> 6));
            out[outLen++] = static_cast<UInt8>(0x80 | (cp & 0x3F));
          } else if (cp < 0x10000) {
            out[outLen++] = static_cast<UInt8>(0xE0 | (cp >> 12));
            out[outLen++] = static_cast<UInt8>(0x80 | ((cp >> 6) & 0x3F));
            out[outLen++] = static_cast<UInt8>(0x80 | (cp & 0x3F));
          } else {
            out[outLen++] = static_cast<UInt8>(0xF0 | (cp >> 18));
            out[outLen++] = static_cast<UInt8>(0x80 | ((cp >> 12) & 0x3F));
            out[outLen++] = static_cast<UInt8>(0x80 | ((cp >> 6) & 0x3F));
            out[outLen++] = static_cast<UInt8>(0x80 | (cp & 0x3F));
          }
          break;
        }
        default:
          ok = false;
          break;
      }
      if (!ok) {
        if (!lossByte) break;
        out[0] = lossByte;
        outLen = 1;
      }
      if (buffer) {
        if (used + outLen > maxBufLen) break;
        std::memcpy(buffer + used, out, static_cast<size_t>(outLen));
      }
      used += outLen;
      converted += take;
    }
  }
  if (usedBufLen) *usedBufLen = used;
  return converted;
}

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (!str || !buffer || bufferSize < 1) return false;
  CFIndex used = 0;
  CFIndex n = CFStringGetBytes(str, CFRangeMake(0, str->length), encoding, 0, false,
                               reinterpret_cast<UInt8*>(buffer), bufferSize - 1, &used);
  if (n != str->length) {
    buffer[0] = 0;
    return false;
  }
  buffer[used] = 0;
  return true;
}

CFTypeID CFStringGetTypeID() {
  return kCFStandInStringTypeID;
}
