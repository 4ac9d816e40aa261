// Texts as shared attributes and stored preferences deliver them: into the value
// attribute of simple UI parameters (read back as numbers, normalised and written again
// as four-decimal texts) and into every attribute of the global settings. Input: texts
// separated by 0 bytes; each text's first byte picks its target. Whatever the text, the
// values read must be finite and the written texts must read back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CClassInfo.h"
#include "CError.h"
#include "CGlobalSettings.h"
#include "CNotifyServer.h"
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"
#include "EditorFuzzTree.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

const char* const kSettings[] = {
    "drag-precision",          "frames-per-second",     "is-curve-drag-adds-points",
    "is-mouse-wheel-on-lists", "mouse-wheel-precision", "radial-knob-mode",
    "shift-key-precision",     "show-knob-labels",      "show-preset-selector",
    "show-virtual-keyboard",   "tablet-mode",
};
constexpr size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

CObject* child(CObject* parent, const char* type, const char* name,
               std::initializer_list<std::pair<const char*, const char*>> attrs) {
  CObject* c = nullptr;
  CError* e = parent->addChild(&c, CString(type), CString(name), false);
  for (const auto& [k, v] : attrs)
    if (!e) e = c->setAttr(CString(k), CString(v), false);
  if (!e) e = c->init();
  if (!e) e = c->initAttrs();
  if (!e) e = c->initChilds();
  if (e) std::abort();
  return c;
}

struct Tree {
  CUIParam* params[3] = {};
  CGlobalSettings* settings = nullptr;

  Tree() {
    CError::free(registerSystemTypes());
    CError::free(CTypeRegistry::registerCreators(fuzzeditor::kOwnerTypes));
    // A shared object keeps the tree writable after its initialisation.
    CObject::setSharedObject(poolNew<CObject>(poolNew<CNotifyServer>()));
    CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* ui = nullptr;
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    CObject* owner = child(ui, "fuzz:owner", "owner", {});
    params[0] = dynamic_cast<CUIParam*>(
        child(owner, "ui:ui-param", "unit",
              {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"}}));
    params[1] = dynamic_cast<CUIParam*>(child(
        owner, "ui:ui-param", "wide",
        {{"is-simple-attr", "true"}, {"simple-min-value", "-12"}, {"simple-max-value", "12"}}));
    params[2] = dynamic_cast<CUIParam*>(
        child(owner, "ui:ui-param", "flat",
              {{"is-simple-attr", "true"}, {"simple-min-value", "3"}, {"simple-max-value", "3"}}));
    settings =
        dynamic_cast<CGlobalSettings*>(child(ui, "ui:global-settings", "global-settings", {}));
    if (!params[0] || !params[1] || !params[2] || !settings) std::abort();
  }

  void text(const uint8_t* bytes, size_t n) {
    if (n == 0) return;
    const uint8_t target = bytes[0];
    CString value;
    value.setUTF8(bytes + 1, int32_t(n - 1));
    if (target & 0x80) {
      CError::free(settings->setAttr(CString(kSettings[target % kSettingCount]), value, true));
      const double factors[3] = {settings->dragFactor, settings->wheelFactor, settings->fineFactor};
      for (double f : factors)
        if (std::isnan(f)) std::abort();
      return;
    }
    CUIParam* p = params[target % 3];
    CError::free(p->setAttr(CString("shared-attribute-value"), value, true));
    const double v = p->getValue(0, -1).v[0];
    const double x = p->getNormalizedValue(0, -1).v[0];
    if (!std::isfinite(v) || std::isnan(x)) std::abort();
    (void)p->getValueText(0, 0, -1, 0);
    // Written back as a simple value, the text reads as a number again.
    CError::free(p->setSimpleValue(x));
    bool ok = false;
    const CString& written = p->sharedValueText();
    (void)CString::parseDouble(written.narrowData(), &ok);
    if (!written.isWide() && !ok) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  if (size > 1 << 16) return 0;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i)
    if (i == size || data[i] == 0) {
      tree.text(data + start, i - start);
      start = i + 1;
    }
  return 0;
}
