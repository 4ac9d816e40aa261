#pragma once

// A palette built in memory, for the palette fuzz targets and the palette benchmark: a
// value list and one dynamic colour per shape, with the start-up cache taken (when given)
// before the colours register, as at an editor's start.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CClassInfo.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CNotifyServer.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "SystemTypes.h"

namespace zun::fuzzpalette {

struct Shape {
  std::string name;
  std::string features;
  int gradient;
  bool hover;
  std::string tone = "336699";
  std::string brightness = "3";
};
inline const std::vector<Shape> kShapes = {{"Border", "tco", 1, false},
                                           {"Panel", "tbco", 1, true},
                                           {"Meter", "be", 4, false},
                                           {"Tri", "", 3, false}};

inline void ensureSetUp() {
  static const bool done = [] {
    CError::free(registerSystemTypes());
    // Objects stay writable only in a process with a shared object.
    CObject::setSharedObject(poolNew<CObject>(poolNew<CNotifyServer>()));
    return true;
  }();
  (void)done;
}

inline CObject* child(CObject* parent, const char* type, const std::string& name,
                      std::initializer_list<std::pair<const char*, std::string>> attrs) {
  CObject* c = nullptr;
  CError* e = parent->addChild(&c, CString(type), CString(name.c_str()), false);
  for (const auto& [k, v] : attrs)
    if (!e) e = c->setAttr(CString(k), CString(v.c_str()), false);
  if (!e) e = c->init();
  if (!e) e = c->initAttrs();
  if (!e) e = c->initChilds();
  if (e) std::abort();
  c->setPhase(4);
  return c;
}

// Parameter data that lists no colour: every colour takes its defaults.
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

// root > ui > palette (list, colours).
struct Tree {
  CObject* root = nullptr;
  CDynamicPalette* palette = nullptr;

  explicit Tree(const CByteBuffer* cache, const std::vector<Shape>& shapes = kShapes) {
    ensureSetUp();
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* ui = child(root, "core:object", "ui", {});
    CObject* o = nullptr;
    if (ui->addChild(&o, CString("ui:dynamic-palette"), CString("palette"), false)) std::abort();
    palette = dynamic_cast<CDynamicPalette*>(o);
    CError* e = palette->setAttr(CString("color-list"), CString("ui.palette.list"), false);
    if (!e) e = palette->init();
    if (!e) e = palette->initAttrs();
    if (e) std::abort();
    if (cache) CError::free(palette->loadCacheData(*cache));
    child(palette, "ui:value-list-manual", "list", {});
    for (const Shape& s : shapes)
      child(palette, "ui:dynamic-color", s.name,
            {{"palette", "ui.palette"},
             {"editable-features", s.features},
             {"gradient-size", std::to_string(s.gradient)},
             {"is-hoverable", s.hover ? "true" : "false"},
             {"hover-brightness", "6"},
             {"tone", s.tone},
             {"tone2", "000000"},
             {"brightness", s.brightness},
             {"contrast", "0.5"},
             {"opacity", "1"}});
    if (palette->initChilds()) std::abort();
    palette->setPhase(4);
  }
  ~Tree() { root->destroy(); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

}  // namespace zun::fuzzpalette
