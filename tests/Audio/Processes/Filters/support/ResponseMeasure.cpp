#include "ResponseMeasure.h"

#include <cmath>

namespace zun::test {

std::complex<double> chainResponse(const CAudioFilterChain& chain, double w) {
  std::complex<double> h(1.0, 0.0);
  for (const CAudioFilterStage* s : chain.stages) {
    std::complex<double> num(0.0, 0.0), den(1.0, 0.0);
    for (int32_t k = 0; k < s->b.count(); ++k) num += s->b[k] * std::polar(1.0, -w * k);
    for (int32_t k = 0; k < s->a.count(); ++k) den += s->a[k] * std::polar(1.0, -w * (k + 1));
    h *= num / den;
  }
  return h;
}

std::complex<double> measuredResponse(const std::vector<double>& y, double w, int32_t m) {
  const int32_t n0 = int32_t(y.size()) - m;
  std::complex<double> acc(0.0, 0.0);
  for (int32_t n = n0; n < int32_t(y.size()); ++n) acc += y[size_t(n)] * std::polar(1.0, -w * n);
  return acc * (2.0 / m);
}

std::vector<double> binCosine(int32_t k, int32_t m, int32_t frames) {
  std::vector<double> x(static_cast<size_t>(frames));
  const double w = 2.0 * M_PI * k / m;
  for (int32_t n = 0; n < frames; ++n) x[size_t(n)] = std::cos(w * n);
  return x;
}

}  // namespace zun::test
