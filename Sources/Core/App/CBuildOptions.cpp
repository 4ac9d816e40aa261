#include "CBuildOptions.h"

#include "CStringList.h"

namespace zun {

const char* CBuildOptions::text() {
  return "_build-arch-list=x86_64 "
         "arm64;_build-plat=gcc-mac64;_bundle-id=com.tembrik.audiounit.Surgewinder;"
         "_is-release-version=true;_plugin-format=audiounit";
}

void CBuildOptions::parse(const CString& text, CStringMap& out) {
  CStringList pieces;
  text.split(pieces, ';', true, true);
  for (CString* piece : pieces) {
    CStringList parts;
    piece->split(parts, '=', false, true);
    if (parts.isEmpty()) continue;
    out.findOrInsert(*parts[0])->value = parts.count() >= 2 ? *parts[1] : CString();
  }
}

CStringMap& CBuildOptions::options() {
  // Made on first use and emptied by the unload (which runs after the exit-time
  // destructors of later statics, so the map itself must outlive them).
  static CStringMap* map = new CStringMap;
  return *map;
}

const CString& CBuildOptions::get(const char* key) {
  auto* node = options().find(key);
  return node ? node->value : CString::empty();
}

}  // namespace zun
