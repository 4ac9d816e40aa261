#pragma once

// Typed reads of one entry of an attribute map (event data): a missing key reads as
// false, 0, 0.0 or the empty text, as a value that cannot be converted does.

#include <cstdint>

#include "CAttrValue.h"

namespace zun {

inline bool attrBool(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  return n ? n->value.getBool() : false;
}

inline int32_t attrInt(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  return n ? n->value.getInt() : 0;
}

inline double attrDouble(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  return n ? n->value.getDouble() : 0.0;
}

inline CString attrString(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  return n ? n->value.getString() : CString();
}

}  // namespace zun
