#include "CBenchCounter.h"

#include <cstdio>

#include "CLog.h"

namespace zun {

CString CBenchCounter::reportLine(int index) const {
  const double msec = double(ticks) / kTicksPerSecond * 1000.0;
  const double n = double(calls);
  char line[CConsole::kLineBytes];
  std::snprintf(line, sizeof line,
                "BENCH %i: %6.1f msec, %7.0f calls, %.8f ms/call, %4.0f tk/call, peak %4.0f tk",
                index, msec, n, msec / n, double(ticks) / n, double(peak));
  return CString(line);
}

CBenchCounter* CBenchCounter::counters() {
  static CBenchCounter all[kCount];
  return all;
}

void CBenchCounter::report() {
  CBenchCounter* all = counters();
  for (int i = kCount - 1; i >= 0; --i) {
    if (all[i].calls == 0) continue;
    CConsole::print(all[i].reportLine(i).narrowData(), true);
  }
}

void CBenchCounter::reset() {
  CBenchCounter* all = counters();
  for (int i = 0; i < kCount; ++i) all[i] = CBenchCounter();
}

}  // namespace zun
