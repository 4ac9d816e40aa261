#pragma once

// Element-wise operations on blocks of 64-bit samples in the kernel calling
// convention: count, the scalar s (the sampleRate field), arg[0] the output and
// a, b, c, d = arg[1] .. arg[4]. Each gives, bit for bit, the result of a plain loop in
// increasing index; a count below 1 does nothing.

#include "DivezKernels.h"

namespace zun {

void kvecCopy(CDCDAWKernelCall* call);                 // a
void kvecAddScalar(CDCDAWKernelCall* call);            // a + s
void kvecAddValueInPlace(CDCDAWKernelCall* call);      // out + a[0]
void kvecAdd(CDCDAWKernelCall* call);                  // a + b
void kvecAddInPlace(CDCDAWKernelCall* call);           // out + a
void kvecAdd3(CDCDAWKernelCall* call);                 // (b + a) + c
void kvecAdd4(CDCDAWKernelCall* call);                 // ((b + a) + c) + d
void kvecMulScalarAdd(CDCDAWKernelCall* call);         // a s + b
void kvecMulScalarAddInPlace(CDCDAWKernelCall* call);  // out + a s
void kvecSub(CDCDAWKernelCall* call);                  // a - b
void kvecMax(CDCDAWKernelCall* call);                  // a > b ? a : b
void kvecMaxInPlace(CDCDAWKernelCall* call);           // a > out ? a : out
void kvecMax3(CDCDAWKernelCall* call);                 // max(max(a, b), c)
void kvecMax4(CDCDAWKernelCall* call);                 // max(max(a, b), max(c, d))
void kvecMin(CDCDAWKernelCall* call);                  // a < b ? a : b
void kvecMin3(CDCDAWKernelCall* call);                 // min(min(a, b), c)
void kvecMin4(CDCDAWKernelCall* call);                 // min(min(a, b), min(c, d))
void kvecMixScalar(CDCDAWKernelCall* call);            // (a - b) s + b
void kvecMixWeights(CDCDAWKernelCall* call);           // a c[0] + b c[1]
void kvecMix(CDCDAWKernelCall* call);                  // (a - b) c + b
void kvecMixScaled(CDCDAWKernelCall* call);            // ((a - b) c + b) s
void kvecAddScale(CDCDAWKernelCall* call);             // (a + b) s
void kvecAdd3Scale(CDCDAWKernelCall* call);            // ((b + a) + c) s
void kvecScale(CDCDAWKernelCall* call);                // a s
void kvecScaleInPlace(CDCDAWKernelCall* call);         // out s
void kvecMul(CDCDAWKernelCall* call);                  // a b
void kvecMulInPlace(CDCDAWKernelCall* call);           // out a
void kvecMulAddInPlace(CDCDAWKernelCall* call);        // out + b a
void kvecDiv(CDCDAWKernelCall* call);                  // a / b
void kvecAbs(CDCDAWKernelCall* call);                  // a without its sign bit
void kvecSqrt(CDCDAWKernelCall* call);                 // sqrt(a)
void kvecZero(CDCDAWKernelCall* call);                 // all bytes zero
void kvecFillScalar(CDCDAWKernelCall* call);           // s
void kvecFillValue(CDCDAWKernelCall* call);            // a[0]
void kvecClamp(CDCDAWKernelCall* call);                // !(s >= a) ? s : (a >= -s ? a : -s)

}  // namespace zun
