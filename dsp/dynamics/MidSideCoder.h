#pragma once

// Mid/side coding of a channel pair. Each output sample is written after both input samples of
// its index are read, so out1/out2 may alias in1/in2.

namespace zun {

// out1 = (in1 + in2) / 2 (mid), out2 = (in1 - in2) / 2 (side).
void midSideEncode(const double* in1, const double* in2, double* out1, double* out2, int count);
// out1 = in1 + in2, out2 = in1 - in2 (mid and side back to the pair).
void midSideDecode(const double* in1, const double* in2, double* out1, double* out2, int count);

}  // namespace zun
