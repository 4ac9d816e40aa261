#pragma once

// String items: a setting that is one text, stored in an app-data store as the bytes
// of one stream string (u32 byte length, UTF-8) under the tag "dstr". The store calls
// these to turn a text into item bytes and back.

#include <cstdint>

#include "CString.h"

namespace zun {

class CByteBuffer;

// The tag of string items: the bytes d, s, t, r read as a little-endian u32.
inline constexpr uint32_t kStringItemTag =
    uint32_t{'d'} | uint32_t{'s'} << 8 | uint32_t{'t'} << 16 | uint32_t{'r'} << 24;

class CStringItem {
public:
  // The item bytes of value; false (and out empty) when the text cannot be written, in
  // which case nothing is to be stored.
  static bool encode(const CString& value, CByteBuffer& out);
  // The text of item bytes: defaultValue for an empty item (none stored), the empty
  // string for bytes that are no string record.
  static CString decode(const CByteBuffer& item, const CString& defaultValue);
};

}  // namespace zun
