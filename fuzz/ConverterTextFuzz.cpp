// Texts as hosts and people type them, into every kind of value converter the product
// describes (with a unit after the number or without). Input: the first byte picks the
// converter, the rest is the text. Whatever the text, a value read lies within the limits
// (or is the text converter's item id 0), a text not read gives the converter's fallback,
// and nothing is NaN or infinite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

struct SAttr {
  const char* name;
  const char* value;
};

struct SKind {
  const char* type;
  SAttr attrs[5];
  double lo, hi;
  const char* states;  // the description's state names, or null
};

// The product's converters with limits of the kind its parameters give them.
const SKind kKinds[] = {
    {"audio:cvt-gain",
     {{"scale-power", "1.0"}, {"scale-threshold", "-1.0"}, {"decimals", "1"}, {"label", "dB"}},
     0.125893,
     7.943282,
     nullptr},
    {"audio:cvt-freq",
     {{"scale-power", "1.0"}, {"scale-threshold", "-1.0"}, {"label", "Hz"}},
     20,
     20000,
     nullptr},
    {"audio:cvt-bw", {{"label", "Oct"}}, 0.1, 4, nullptr},
    {"audio:cvt-ratio", {{"decimals", "2"}}, 0.05, 20, nullptr},
    {"audio:cvt-text", {}, 0, 8388608, nullptr},
    {"audio:cvt-real", {{"decimals", "1"}}, 3, 24, nullptr},
    {"audio:cvt-percent", {{"label", "%"}}, 0, 1, nullptr},
    {"audio:cvt-time",
     {{"is-log", "false"}, {"scale", "0.001"}, {"is-exact", "false"}, {"label", "ms"}},
     0.01,
     1,
     nullptr},
    {"audio:cvt-enum", {}, 0, 4, "Legacy;Precise;Precise U|PrecisU;Precise B|PrecisB"},
    {"audio:cvt-enum", {{"is-boolean", "true"}, {"state-names", "Off;On"}}, 0, 1, nullptr},
};
constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

struct SMade {
  CAudioParamConverter* cvt = nullptr;
  CAudioParamInfo* info = nullptr;
};

SMade* made() {
  static SMade* all = [] {
    CError::free(registerSystemTypes());
    CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(root);
    auto* out = new SMade[kKindCount];
    for (size_t k = 0; k < kKindCount; ++k) {
      CObject* child = nullptr;
      const CString name = CString::concat(CString("cvt"), CString::fromInt(int32_t(k)));
      if (CError* e = root->addChild(&child, CString(kKinds[k].type), name, false)) {
        CError::free(e);
        std::abort();
      }
      for (const SAttr& a : kKinds[k].attrs)
        if (a.name) child->setAttr(CString(a.name), CString(a.value), true);
      CError* e = child->init();
      if (!e) e = child->initChilds();
      if (e) {
        CError::free(e);
        std::abort();
      }
      out[k].cvt = dynamic_cast<CAudioParamConverter*>(child);
      if (!out[k].cvt) std::abort();
      auto* info = poolNew<CAudioParamInfo>();
      info->elementCount = 1;
      info->converters.add(out[k].cvt);
      info->minima.add(kKinds[k].lo);
      info->maxima.add(kKinds[k].hi);
      if (kKinds[k].states) CError::free(info->parseStateNames(CString(kKinds[k].states), CString()));
      out[k].info = info;
    }
    return out;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const SMade& m = made()[data[0] % kKindCount];
  const SKind& kind = kKinds[data[0] % kKindCount];
  CString text;
  text.setUTF8(data + 1, int32_t(size - 1));
  for (int withUnit = 0; withUnit < 2; ++withUnit) {
    bool ok = false;
    const double v = withUnit ? m.cvt->textWithUnitToValue(*m.info, 0, text, &ok)
                              : m.cvt->textToValue(*m.info, 0, text, &ok);
    if (!std::isfinite(v)) std::abort();
    if (v < kind.lo || v > kind.hi) std::abort();  // read or fallback, always within limits
    bool unclampedOk = false;
    const double u = m.cvt->textToValueUnclamped(*m.info, 0, text, &unclampedOk);
    if (!std::isfinite(u)) std::abort();
  }
  return 0;
}
