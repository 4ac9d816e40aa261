#include "Artwork.h"

#include "CError.h"
#include "CResourceReader.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zuntest {

const std::vector<std::string>& fontNames() {
  static const std::vector<std::string> names = {
      "base_b", "base", "compact", "compact-small", "micro", "micro-sm2", "micro-sm", "small",
      "title"};
  return names;
}

const std::vector<std::string>& imageSetNames() {
  static const std::vector<std::string> names = {
      "button",       "buttonab",     "checkbox",    "colorpicker", "csurface",   "csurfacebg2",
      "csurfacebg2b", "editbox",      "framedecor",  "framex1",     "framex2",    "groupcaption",
      "instancename", "knob3",        "knob4",       "knoblabels",  "multichange", "popup2",
      "popup",        "ruler",        "scroller",    "shadow",      "shadowhard", "shadowknob",
      "statusbar",    "texture",      "tembrik"};
  return names;
}

std::string fontResource(const std::string& name) {
  return "../../../Gfx/Fonts/" + name + ".fnt";
}

std::string imageSetResource(const std::string& name) {
  return "../../../Gfx/Imagesets/" + name + ".is";
}

std::vector<std::string> artworkNames() {
  std::vector<std::string> out;
  for (const std::string& n : fontNames()) out.push_back(fontResource(n));
  for (const std::string& n : imageSetNames()) out.push_back(imageSetResource(n));
  return out;
}

bool loadResource(zun::CDataSet& set, const std::string& name) {
  static const bool indexed = [] {
    zun::CEmbeddedResources::index(g_zunEmbeddedResources);
    return true;
  }();
  (void)indexed;
  zun::CResourceReader reader;
  zun::CError* e = reader.open(zun::CString(name.c_str()), zun::CResourceReader::EOpen::kResourceOnly);
  if (!e) e = set.read(reader);
  const bool ok = e == nullptr;
  zun::CError::free(e);
  return ok;
}

}  // namespace zuntest
