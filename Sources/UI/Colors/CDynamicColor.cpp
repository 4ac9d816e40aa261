#include "CDynamicColor.h"

#include "CClassRegistration.h"
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CDynamicColor";

CError* colorLocated(CError* e, int line, const CString& context) {
  return CError::make(e, CString(kPath), line, context, CString::empty());
}

}  // namespace

CObject* CDynamicColor::create() {
  return poolNew<CDynamicColor>();
}

void CDynamicColor::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CDynamicColor, kPath, CRegErrors::kLocatedNamed> r(info);
  for (const char* name : {"brightness", "contrast", "opacity", "tone", "tone2", "tone3"})
    r.setter<&CDynamicColor::attrColorParam>(name);
  r.setter<&CDynamicColor::attrHoverBrightness>("hover-brightness");
}

CError* CDynamicColor::init() {
  if (CError* e = CObject::init()) return colorLocated(e, __LINE__, getFullName());
  if (CError* e = findObjectByAttr<CDynamicPalette>(&palette, CString("palette"), true))
    return colorLocated(e, __LINE__, getFullName());
  copyDefaultFrom = getAttrString("copy-default-from");
  isReady = false;
  isCopyParentColor = getAttrBool("is-copy-parent-color");
  if (isCopyParentColor && !dynamic_cast<CDynamicColor*>(getParent()))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CDynamicColor_init_NoParentColor Parent dynamic color "
                                "not found."));
  defaultBrightness = getAttrDouble("brightness");
  defaultContrast = getAttrDouble("contrast");
  defaultOpacity = getAttrDouble("opacity");
  defaultTone = hexTextToColor(getAttrString("tone"));
  defaultTone2 = hexTextToColor(getAttrString("tone2"));
  defaultTone3 = hexTextToColor(getAttrString("tone3"));

  editableBrightnessMin = -25.0;
  editableBrightnessMax = 25.0;
  isBrightnessEditable = isContrastEditable = isEnabledEditable = false;
  isOpacityEditable = isToneEditable = isEnabled = false;
  const CString& features = getAttrString("editable-features");
  bool on = true;
  for (int32_t i = 0; i < features.length(); ++i) {
    switch (features.at(i)) {
      case '+':
        on = true;
        break;
      case '-':
        on = false;
        break;
      case 'b':
        isBrightnessEditable = on;
        break;
      case 'c':
        isContrastEditable = on;
        break;
      case 'e':
        isEnabledEditable = on;
        break;
      case 'o':
        isOpacityEditable = on;
        break;
      case 't':
        isToneEditable = on;
        break;
      default:
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CDynamicColor_init_BadEditableFeatures Invalid "
                                    "characters in editable-features attribute."));
    }
  }
  editableBrightnessMin = getAttrDouble("editable-brightness-min");
  editableBrightnessMax = getAttrDouble("editable-brightness-max");

  colorName = getName();
  CStringList pieces;
  colorName.split(pieces, '_', true, true);
  hoverName = colorName + CString(pieces.count() == 1 ? "_Hover" : "Hover");

  if (isCopyParentColor) {
    palette->registerColor(static_cast<CDynamicColor*>(getParent()), colorName, hoverName);
    return nullptr;
  }
  const int32_t n = getAttrInt("gradient-size");
  if (n < 1)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CDynamicColor_init_BadGradientSize Gradient size not "
                                "defined."));
  colorData = palette->findOrAddColorData(colorName, n, getAttrBool("is-hoverable"));
  palette->registerColor(this, colorName, hoverName);
  return nullptr;
}

CError* CDynamicColor::attrColorParam() {
  if (!isReady) return nullptr;
  return recompute();
}

CError* CDynamicColor::attrHoverBrightness() {
  if (!isReady || !getAttrBool("is-hoverable")) return nullptr;
  return recompute();
}

CError* CDynamicColor::recompute() {
  const double brightness = getAttrDouble("brightness");
  isEnabled = brightness > 0.0;
  if (isCopyParentColor || !colorData) return nullptr;
  const bool changed = colorData->compute(
      hexTextToColor(getAttrString("tone")), hexTextToColor(getAttrString("tone2")),
      hexTextToColor(getAttrString("tone3")), brightness, getAttrDouble("contrast"),
      getAttrDouble("opacity"), getAttrDouble("hover-brightness"));
  if (changed && palette)
    if (CError* e = palette->onColorChanged()) return colorLocated(e, __LINE__, getFullName());
  return nullptr;
}

CDynamicColor* CDynamicColor::source() {
  CDynamicColor* c = this;
  while (c && c->isCopyParentColor) c = dynamic_cast<CDynamicColor*>(c->getParent());
  return c;
}

CColorRamp* CDynamicColor::getGradientColor(double t) {
  CDynamicColor* c = source();
  return c && c->colorData ? c->colorData->gradientRamp(t) : nullptr;
}

CColorRamp* CDynamicColor::getGradientColorAlt(double t) {
  CDynamicColor* c = source();
  if (!c || !c->colorData) return nullptr;
  if (c->colorData->hoverRamp) return c->colorData->hoverRamp;
  return c->colorData->gradientRamp(t);
}

}  // namespace zun
