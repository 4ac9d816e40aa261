#include "DirectConvolution.h"

#include <cmath>

namespace zun::test {

double directConvolution(const std::vector<double>& h, const std::vector<double>& x, int64_t n) {
  long double sum = 0.0L;
  for (int64_t k = 0; k < int64_t(h.size()) && k <= n; ++k)
    sum += (long double)h[std::size_t(k)] * x[std::size_t(n - k)];
  return double(sum);
}

double absSum(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += std::fabs(x);
  return s;
}

}  // namespace zun::test
