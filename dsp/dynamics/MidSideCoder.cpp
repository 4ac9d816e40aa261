#include "MidSideCoder.h"

namespace zun {

void midSideEncode(const double* in1, const double* in2, double* out1, double* out2, int count) {
  for (int k = 0; k < count; ++k) {
    const double a = in1[k], b = in2[k];
    const double s = (b - a) * -0.5;
    out1[k] = b + s;
    out2[k] = s;
  }
}

void midSideDecode(const double* in1, const double* in2, double* out1, double* out2, int count) {
  for (int k = 0; k < count; ++k) {
    const double m = in1[k], s = in2[k];
    out1[k] = m + s;
    out2[k] = m - s;
  }
}

}  // namespace zun
