#include "CStyle.h"

#include "CClassRegistration.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CViewBasePlacement.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CStyle";

CError* styleLocated(CError* e, int line, const CString& context) {
  return CError::make(e, CString(kPath), line, context, CString::empty());
}

bool featureOn(CTarget<CDynamicColor*>& target, bool missing) {
  CDynamicColor* c = target.resolve();
  return c ? c->isEnabled : missing;
}

}  // namespace

CObject* CStyle::create() {
  return poolNew<CStyle>();
}

void CStyle::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CStyle, kPath, CRegErrors::kLocatedNamed> r(info);
  r.setter<&CStyle::attrUiFlatPanels>("ui-flat-panels");
  r.setter<&CStyle::attrUiShadows>("ui-shadows");
  r.setter<&CStyle::attrUiSpotlight>("ui-spotlight");
  r.setter<&CStyle::attrUiTextures>("ui-textures");
  r.handler<&CStyle::onPaletteUpdated>("palette-updated");
}

CError* CStyle::init() {
  if (CError* e = CObject::init()) return styleLocated(e, __LINE__, getFullName());
  palette.init(this, CString("ui.palette"), CString(), nullptr, CString());
  palette.reportMissing = true;
  palette.listen(CString("dynamic-palette-updated"), CString("palette-updated"));
  flatPanelsColor.init(this, CString("ui.palette.FlatPanels"), CString(), nullptr, CString());
  largerPanelBorderColor.init(this, CString("ui.palette.LargerPanelBorder"), CString(), nullptr,
                              CString());
  meterInnerBorderColor.init(this, CString("ui.palette.MeterInnerBorder"), CString(), nullptr,
                             CString());
  windowSharedData.init(this, CString("ui.window-shared-data"), CString(), nullptr, CString());
  windowSharedData.reportMissing = true;
  return nullptr;
}

CError* CStyle::attrUiFlatPanels() {
  return updateStyle();
}

CError* CStyle::attrUiShadows() {
  return updateStyle();
}

CError* CStyle::attrUiSpotlight() {
  return updateStyle();
}

CError* CStyle::attrUiTextures() {
  return updateStyle();
}

CError* CStyle::onPaletteUpdated() {
  return updateStyle();
}

CError* CStyle::updateStyle() {
  const bool f = featureOn(flatPanelsColor, true);
  const bool l = featureOn(largerPanelBorderColor, false);
  const bool m = featureOn(meterInnerBorderColor, false);
  const bool s = getAttrBool("ui-shadows");
  const bool p = getAttrBool("ui-spotlight");
  const bool t = getAttrBool("ui-textures");

  struct Text {
    const char* name;
    const char* value;
  };
  const Text texts[] = {
      {"title-frame-spread", l ? "0.25" : "1"},
      {"title-frame-caption-border", l ? "B4" : "B5.5"},
      {"title-frame-spread-overlays", l ? "-1.75" : "-1"},
      {"meter-inner-border", m ? "1" : "0"},
      {"meter-inner-border-spread", m ? "3" : "2"},
      {"meter-inner-border-spread2", m ? "5" : "4"},
  };
  for (const Text& x : texts)
    if (CError* e = setAttr(CString(x.name), CString(x.value), true))
      return styleLocated(e, __LINE__, getFullName());
  if (CError* e = setAttrInt(CString("is-global-light-hidden"), p ? 0 : 1, true))
    return styleLocated(e, __LINE__, getFullName());
  if (CError* e = setAttrInt(CString("is-shadow-hidden"), s ? 0 : 1, true))
    return styleLocated(e, __LINE__, getFullName());
  struct Number {
    const char* name;
    double value;
  };
  const Number numbers[] = {
      {"overlay-gradient-opacity", f ? 0.0 : (p ? 0.66 : 1.0)},
      {"scroller-shadow-opacity", s ? 0.33 : 0.0},
      {"overlay-texture-opacity", t ? (f ? 0.75 : 1.0) : (f ? 0.0 : 0.33)},
      {"overlay-texture-opacity-bg", t ? 1.0 : 0.0},
  };
  for (const Number& x : numbers)
    if (CError* e = setAttrDouble(CString(x.name), x.value, true))
      return styleLocated(e, __LINE__, getFullName());
  const Text names[] = {
      {"panel-color", (t || f) ? "Panel" : "RealisticPanel"},
      {"panel-gradient-color", t ? "PanelGradient" : "RealisticPanelGradient"},
  };
  for (const Text& x : names)
    if (CError* e = setAttr(CString(x.name), CString(x.value), true))
      return styleLocated(e, __LINE__, getFullName());

  CWindowSharedData* data = windowSharedData.get();
  if (!data) return nullptr;
  for (int32_t i = 0; i < data->windows.count(); ++i) {
    CObject* window = findObject(data->windows.at(i));
    if (!window) continue;
    if (auto* view = dynamic_cast<CViewBasePlacement*>(window->getParent())) view->invalidate();
  }
  return nullptr;
}

}  // namespace zun
