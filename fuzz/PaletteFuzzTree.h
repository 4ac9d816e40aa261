#pragma once

// A palette of a few colours built in memory for the palette fuzz targets.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "CClassInfo.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CNotifyServer.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"

namespace zun::fuzzpalette {

struct Shape {
  const char* name;
  const char* features;
  int gradient;
  bool hover;
};
inline const Shape kShapes[] = {{"Border", "tco", 1, false},
                                {"Panel", "tbco", 1, true},
                                {"Meter", "be", 4, false},
                                {"Tri", "", 3, false}};

inline void ensureSetUp() {
  static const bool done = [] {
    CError::free(CTypeRegistry::registerSystemTypes());
    CObject::setSharedObject(poolNew<CObject>(poolNew<CNotifyServer>()));
    return true;
  }();
  (void)done;
}

inline CObject* child(CObject* parent, const char* type, const char* name,
                      std::initializer_list<std::pair<const char*, const char*>> attrs) {
  CObject* c = nullptr;
  CError* e = parent->addChild(&c, CString(type), CString(name), false);
  for (const auto& [k, v] : attrs)
    if (!e) e = c->setAttr(CString(k), CString(v), false);
  if (!e) e = c->init();
  if (!e) e = c->initAttrs();
  if (!e) e = c->initChilds();
  if (e) std::abort();
  c->setPhase(4);
  return c;
}

// Parameter data that lists no colour.
inline const CByteBuffer& resetData() {
  static const CByteBuffer bytes = [] {
    CWriteSeqBuffer out;
    CError::free(CStreamFields::writeU32(out, 1));
    CError::free(out.writeString(CString()));
    CByteBuffer b;
    out.copyTo(b);
    return b;
  }();
  return bytes;
}

// root > ui > palette (list, colours); cache bytes, when given, are taken as the start-up
// cache before the colours register.
struct Tree {
  CObject* root = nullptr;
  CDynamicPalette* palette = nullptr;

  explicit Tree(const CByteBuffer* cache) {
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* ui = child(root, "core:object", "ui", {});
    CObject* o = nullptr;
    if (CError* e = ui->addChild(&o, CString("ui:dynamic-palette"), CString("palette"), false))
      std::abort();
    palette = dynamic_cast<CDynamicPalette*>(o);
    CError* e = palette->setAttr(CString("color-list"), CString("ui.palette.list"), false);
    if (!e) e = palette->init();
    if (!e) e = palette->initAttrs();
    if (e) std::abort();
    if (cache) CError::free(palette->loadCacheData(*cache));
    child(palette, "ui:value-list-manual", "list", {});
    for (const Shape& s : kShapes) {
      const std::string n = std::to_string(s.gradient);
      child(palette, "ui:dynamic-color", s.name,
            {{"palette", "ui.palette"}, {"editable-features", s.features}, {"gradient-size", n.c_str()},
             {"is-hoverable", s.hover ? "true" : "false"}, {"tone", "336699"}, {"tone2", "000000"},
             {"brightness", "3"}, {"contrast", "0.5"}, {"opacity", "1"}});
    }
    if (CError* e2 = palette->initChilds()) std::abort();
    palette->setPhase(4);
  }
  ~Tree() { root->destroy(); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

}  // namespace zun::fuzzpalette
