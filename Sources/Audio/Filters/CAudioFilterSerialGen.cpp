#include "CAudioFilterSerialGen.h"

#include <cmath>

#include "FilterAttrText.h"

namespace zun {

void CAudioFilterSerialGenItem::setAdjust(const CString& text) {
  parseNumberList(text, 1.0, m_adjust);
}

void CAudioFilterSerialGenItem::setAdjustPow(const CString& text) {
  parseNumberList(text, 1.0, m_adjustPow);
}

void CAudioFilterSerialGen::appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                                         CDCDAWContext* context, double sampleRate) const {
  const uint32_t n = params && params->values ? params->values->count : 0;
  CArray<double, 8> scratch;
  scratch.setCount(int32_t(n));
  CAudioFilterValues values{n, scratch.data()};
  CAudioFilterParams view{params ? params->names : nullptr, &values,
                          params ? params->extra : nullptr};
  for (int32_t i = 0; i < m_items.count(); ++i) {
    const CAudioFilterSerialGenItem* item = m_items[i];
    if (!item || !item->generator()) continue;
    for (uint32_t k = 0; k < n; ++k) {
      const int32_t ik = int32_t(k);
      const double m = ik < item->adjust().count() ? item->adjust()[ik] : 1.0;
      const double p = ik < item->adjustPow().count() ? item->adjustPow()[ik] : 1.0;
      scratch[ik] = std::pow(params->values->data[k], p) * m;
    }
    item->generator()->appendStages(chain, &view, context, sampleRate);
  }
}

}  // namespace zun
