// The 8-point transform (radix 2, then radix 4) shared by the complex kernels of every
// width: out[k] = X[k] of the eight values u[0..7], each register holding one complex
// value (128-bit kernels) or the same position of two transforms (256-bit kernels).
// Included inside a kernel file's namespace after its register type KVec, its helpers
// add, sub, mul, pair (a value in every lane) and rot<inv>. No include
// guard on purpose.

template <bool inv>
ZUN_FFT_INLINE void dft8(const KVec* u, KVec* out) {
  const KVec s0 = add(u[0], u[4]), s1 = add(u[1], u[5]), s2 = add(u[2], u[6]), s3 = add(u[3], u[7]);
  const KVec d0 = sub(u[0], u[4]), d1 = sub(u[1], u[5]), d2 = sub(u[2], u[6]), d3 = sub(u[3], u[7]);
  const KVec s02 = add(s0, s2), s13 = add(s1, s3);
  const KVec m02 = sub(s0, s2), m13r = rot<inv>(sub(s1, s3));
  const KVec r = pair(kSqrtHalf);
  const KVec p = mul(r, d1), q = mul(r, d3);
  const KVec P = sub(p, q), Q = add(p, q);
  const KVec dP = add(d0, P), dQ = rot<inv>(add(d2, Q));
  const KVec eP = sub(d0, P), eQ = rot<inv>(sub(d2, Q));
  out[0] = add(s02, s13);
  out[4] = sub(s02, s13);
  out[2] = add(m02, m13r);
  out[6] = sub(m02, m13r);
  out[1] = add(dP, dQ);
  out[7] = sub(dP, dQ);
  out[3] = sub(eP, eQ);
  out[5] = add(eP, eQ);
}
