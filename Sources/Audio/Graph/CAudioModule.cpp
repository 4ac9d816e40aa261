#include "CAudioModule.h"

#include <cmath>

#include "CAudioParamChange.h"
#include "CAudioProcessTerminal.h"

namespace zun {

bool paramHasValues(const CAudioParamStorage* s) {
  return s && s->hasFormat();
}

double readParamValue(const CAudioParamStorage* s, uint32_t group, uint32_t element,
                      double fallback) {
  if (!paramHasValues(s)) return fallback;
  const CAudioParamFormat& f = s->format();
  const int32_t g = f.singleGroup ? 0 : int32_t(group);
  const int32_t e = f.singleElement ? 0 : int32_t(element);
  if (g >= 0 && g < s->groupCount() && e >= 0 && e < s->elementCount(g))
    return s->groupValues(g)[int64_t{e} * (f.elementSize > 0 ? f.elementSize : 1)];
  const double* d = s->defaultElement(e);
  return d ? d[0] : 0.0;
}

int32_t paramInt(double v) {
  return static_cast<int32_t>(paramRound(v));
}

CAudioModule::~CAudioModule() = default;

void CAudioModule::regParam(int32_t index, CAudioModuleParam& record) {
  if (index >= 0 && index < changedFlags.count()) changedFlags[index] = &record.changed;
  if (owner) owner->regModuleParam(index, &record.storage);
}

void CAudioModule::markOutputFormatChanged() {
  if (owner) owner->setOutputFormatChanged();
}

}  // namespace zun
