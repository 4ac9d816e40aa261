#include "CAudioFilterMagnusGen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zun {
namespace {

constexpr double kPi2 = 9.869604401089358;    // pi^2
constexpr double k2Pi2 = 19.739208802178716;  // 2 pi^2
constexpr double kPi4 = 97.40909103400243;    // pi^4
constexpr double kInv2Pi = 0.15915494309189535;
constexpr double kLimitC = 0.49000000953674316;  // 0.49 in single precision
constexpr double kLimitB = 0.47999998927116394;  // 0.48 in single precision

struct CBiquad {
  double b0, b1, b2, a0, a1, a2;
};

// Peaking, band edge given, by the analog prototype's squared gains.
CBiquad peak0(double g0, double fb, double gb, double fc, double gc) {
  const double fcl = std::min(fc, kLimitC);
  const double xc = 2.0 * std::numbers::pi * fcl;
  const double xb = 2.0 * std::numbers::pi * std::min(fb, kLimitB);
  const double Xc = xc * xc, Xb = xb * xb;
  const double G0 = g0 * g0, Gb = gb * gb, Gc = gc * gc;
  const double E1 = (Gb - Gc) * Xb * (kPi4 + Xc * Xc);
  const double E2 = (Gc - G0) * Xc * (k2Pi2 * Xb);
  const double E3 = (G0 - Gb) * kPi2 * (Xb * Xb + Xc * Xc);
  const double N = (E3 * Gc + Gb * E2 + E1 * G0) / (E2 + E3 + E1);
  const double g1 = std::sqrt(N);
  const double t = std::tan(std::numbers::pi * fcl);
  const double T = t * t;
  const double u = std::tan(Xc * kInv2Pi);
  const double k = 1.0 / (u * u * (Gc - G0));
  const double q = std::fabs(u * u * k) * std::sqrt((Gc - N) * (Gc - G0));
  const double Tq = q * T;
  const double m = k * (G0 - N);
  const double L = -2.0 - m * T + 2.0 * q;
  const double An = std::sqrt(L) * std::fabs(t);
  const double Bn = std::sqrt(T * N * L + ((g0 - g1) * 2.0 * g1 - m * (Gc - G0) * Tq) * Tq);
  return {Tq * g0 + g1 + Bn, 2.0 * (Tq * g0 - g1), Tq * g0 + g1 - Bn,
          1.0 + Tq + An,     2.0 * Tq - 2.0,       1.0 + Tq - An};
}

CBiquad peak1(double g0, double fb, double gb, double fc, double gc) {
  double xc = std::min(2.0 * fc, 0.99);
  double xb = std::min(2.0 * fb, 0.98);
  if (std::fabs(xc - 0.5) < 0.01) {
    xc *= 0.99;
    xb *= 0.99;
  }
  const double G0 = g0 * g0, Gb = gb * gb, Gc = gc * gc;
  const double xb2 = xb * xb, xc2 = xc * xc;
  const double xb4 = xb2 * xb2, xc4 = xc2 * xc2;
  const double P = (Gc - Gb) * xb2 * (4.0 * xc4 + 0.25);
  const double S = (Gc - Gb) * xb2 * (xc4 + 1.0);
  const double Qv = Gc * (Gb - G0) * (xb4 + xc4);
  const double R = Gb * (2.0 * xc2 * xb2 * (G0 - Gc));
  const double D = (Gb - G0) * (xb4 + xc4) + 2.0 * xc2 * xb2 * (G0 - Gc);
  const double Y1 = (R + Qv + P * G0) / (D + P);
  const double Y2 = (S * G0 + R + Qv) / (D + S);
  const double t = std::tan(xc * std::numbers::pi / 2.0);
  const double T = t * t;
  const double q = std::sqrt((G0 - Gc) / (Y2 - Gc));
  const double W = 2.0 * (Y2 - Gc) * T;
  const double V = (G0 - Y1) * (Y2 - Gc) * T * T + (Y2 - Y1) * (G0 - Gc);
  const double K = 1.0 / ((Y1 - Gc) * (Y2 - Gc));
  const double s2 = std::sqrt(Y2);
  const double Bn = std::sqrt(K * (s2 * g0 * (Y1 - Gc) * q * W + Gc * V + Y1 * (Gc - G0) * W));
  const double An = std::sqrt(K * ((Y1 - Gc) * q * W + V + (Gc - G0) * W));
  return {g0 * T + s2 * q + Bn, 2.0 * (g0 * T - s2 * q), g0 * T + s2 * q - Bn,
          T + q + An,           2.0 * (T - q),           T + q - An};
}

// Orfanidis's digital parametric equaliser with prescribed Nyquist-frequency gain.
CBiquad peak2(double g0, double G, double w0, double dw) {
  const double G0 = g0 * g0, Gc = G * G, Gb = G;
  const double F = std::fabs(Gc - Gb);
  const double F00 = std::fabs(Gb - G0);
  const double d = w0 * w0 - kPi2;
  const double N =
      (F * d * d * G0 + kPi2 * F00 * dw * dw * Gc) / (F * d * d + kPi2 * F00 * dw * dw);
  const double g1 = std::sqrt(N);
  const double G11 = std::fabs(Gc - N);
  const double G00 = std::fabs(Gc - G0);
  const double F11 = std::fabs(Gb - N);
  const double G01 = std::fabs(Gc - g0 * g1);
  const double F01 = std::fabs(Gb - g0 * g1);
  const double tw = std::tan(w0 / 2.0);
  const double W2 = tw * tw * std::sqrt(G11 / G00);
  const double DW = (1.0 + std::sqrt(F00 / F11) * W2) * std::tan(dw / 2.0);
  const double Cc = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt(F00 * F11));
  const double Dd = 2.0 * W2 * (G01 - std::sqrt(G00 * G11));
  const double A = std::sqrt((Cc + Dd) / F);
  const double B = std::sqrt((Gc * Cc + Gb * Dd) / F);
  return {g1 + g0 * W2 + B, -2.0 * (g1 - g0 * W2), g1 + g0 * W2 - B,
          1.0 + W2 + A,     -2.0 * (1.0 - W2),     1.0 + W2 - A};
}

CBiquad band3(double fn, double bw, double G) {
  const double fc = std::min(fn, kLimitC);
  const double fb = std::min(std::pow(2.0, -bw / 2.0) * fn, kLimitB);
  const double xc = 2.0 * std::numbers::pi * fc, xb = 2.0 * std::numbers::pi * fb;
  const double Xc = xc * xc, Xb = xb * xb;
  const double E = k2Pi2 * Xc * Xb;
  const double F = (Xb * Xb + Xc * Xc) * (-4.93480220054468);
  const double y = (E * 0.5000000000000001 + F) /
                   ((-0.4999999999999999 * Xc * Xc - 48.7045455170012) * Xb + E + F);
  const double sy = std::sqrt(y);
  const double t = std::tan(std::numbers::pi * fc);
  const double T = t * t;
  const double u = std::tan(Xc * kInv2Pi);
  const double k = 1.0 / (u * u);
  const double r = u * u * k * std::sqrt(1.0 - y);
  const double Tr = r * T;
  const double L = -2.0 + k * y * T + 2.0 * r;
  const double An = std::sqrt(L) * std::fabs(t);
  const double Bn = std::sqrt(T * y * L + (-2.0 * y + Tr * k * y) * Tr);
  return {(sy + Bn) * G, (-2.0 * sy) * G, (sy - Bn) * G,
          1.0 + Tr + An, 2.0 * Tr - 2.0,  1.0 + Tr - An};
}

CBiquad band4(double f, double fs, double bw) {
  const double x0 = 2.0 * f / fs;
  double xb = std::min(std::pow(2.0, -bw / 2.0) * x0, 0.98);
  double xc = std::min(x0, 0.99);
  if (std::fabs(xc - 0.5) < 0.01) {
    xc *= 0.99;
    xb *= 0.99;
  }
  const double B2 = xb * xb, C2 = xc * xc;
  const double h = 0.5000000000000001, k = 0.4999999999999999;
  const double N1 = -2.0 * C2 * B2 + (C2 * C2 + B2 * B2) * h;
  const double N2 = (C2 * C2 + B2 * B2) * h + (-2.0 * C2 * B2) * h;
  const double Y1 = N2 / (N1 + k * B2 * (4.0 * C2 * C2 + 0.25));
  const double Y2 = N2 / (N1 + k * B2 * (C2 * C2 + 1.0));
  const double t = std::tan(xc * std::numbers::pi / 2.0);
  const double T = t * t;
  const double sy = std::sqrt(Y2);
  const double q = std::sqrt(-1.0 / (Y2 - 1.0));
  const double K = 1.0 / ((Y2 - 1.0) * (Y1 - 1.0));
  const double W = 2.0 * T * (Y2 - 1.0);
  const double V = (Y1 - Y2) - Y1 * T * (T * (Y2 - 1.0));
  const double Bn = std::sqrt(K * (V + W * Y1));
  const double An = std::sqrt(K * (V + (Y1 - 1.0) * W * q + W));
  return {sy * q + Bn, -2.0 * sy * q, sy * q - Bn, T + q + An, 2.0 * (T - q), T + q - An};
}

// Orfanidis's band-pass: reference gain 0, peak 1, band edges at half power.
CBiquad band5(double f, double fs, double bw) {
  const double fn = std::min(f / fs, 0.5);
  const double fu = std::min(std::pow(2.0, bw / 2.0) * fn, 0.5);
  const double fl = std::pow(2.0, -bw / 2.0) * fn;
  const double d = fu - fl;
  const double X = (2.0 * std::numbers::pi * fn) * (2.0 * std::numbers::pi * fn);
  const double h = 0.5000000000000001;
  const double P1 = 194.8181820680049 * d * d;  // 2 pi^4 d^2
  const double P2 = 0.4999999999999999 * (X - kPi2) * (X - kPi2);
  const double y = P1 / (P2 + P1);
  const double sy = std::sqrt(y);
  const double tf = std::tan(std::numbers::pi * fn);
  const double T = tf * tf;
  const double tw = std::tan(std::numbers::pi * d);
  const double r = std::sqrt(std::fabs(1.0 - y));
  const double a = std::fabs(h - y);
  const double W = 2.0 * T * r;
  const double e = (1.0 + std::sqrt(h / a) * T * r) * tw;
  const double Cc = e * e * a + (std::sqrt(a * h) - h) * W;
  const double Dd = (1.0 - r) * W;
  const double E = 1.0 + T * r;
  const double An = std::sqrt((Cc + Dd) * 2.0000000000000004);
  const double Bn = std::sqrt((Cc + Dd * h) * 2.0000000000000004);
  return {sy + Bn, -2.0 * sy, sy - Bn, E + An, W - 2.0, E - An};
}

}  // namespace

CError* CAudioFilterMagnusGen::configure(const CString& typeText, const CString& context) {
  const int32_t t = typeText.isEmpty() ? 0 : typeText.toInt(0);
  if (uint32_t(t) >= uint32_t(kTypeCount))
    return CError::make(nullptr, CString("Sources/Audio/Filters/CAudioFilterMagnusGen"), 19,
                        context,
                        CString("@zunstr_CAudioFilterMagnusGen_init_InvalidType Invalid filter "
                                "type '%1' specified."),
                        typeText);
  type = t;
  return nullptr;
}

bool CAudioFilterMagnusGen::design(double f, double G, double bw, double fs,
                                   double coefficients[5]) const {
  if (2.0 * f > fs) return false;
  const double fn = f / fs;
  const double Gp = std::fabs(G - 1.0) < 0.001 ? 0.999 : G;  // unity is never designed
  CBiquad q;
  switch (type) {
    case 0:
      q = peak0(1.0, std::pow(2.0, -bw / 2.0) * fn, std::sqrt(Gp), fn, Gp);
      break;
    case 1:
      q = peak1(1.0, std::pow(2.0, -bw / 2.0) * fn, std::sqrt(Gp), fn, Gp);
      break;
    case 2: {
      const double w0 = 2.0 * std::numbers::pi * fn;
      const double dw =
          2.0 * std::numbers::pi * (std::pow(2.0, bw / 2.0) - std::pow(2.0, -bw / 2.0)) * fn;
      q = peak2(1.0, Gp, w0, dw);
      break;
    }
    case 3:
      q = band3(fn, bw, G);
      break;
    case 4:
      q = band4(f, fs, bw);
      break;
    default:
      q = band5(f, fs, bw);
      break;
  }
  coefficients[0] = q.b0 / q.a0;
  coefficients[1] = q.b1 / q.a0;
  coefficients[2] = q.b2 / q.a0;
  coefficients[3] = q.a1 / q.a0;
  coefficients[4] = q.a2 / q.a0;
  return true;
}

void CAudioFilterMagnusGen::appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                                         CDCDAWContext* context, double sampleRate) const {
  double freq, gain, bw;
  if (!params || !params->lookup("freq", &freq) || 2.0 * freq > sampleRate ||
      !params->lookup("gain", &gain) || !params->lookup("bw", &bw))
    return;
  double c[5];
  if (!design(freq, gain, bw, sampleRate, c)) return;
  CAudioFilterStage* stage = chain->appendStage();
  stage->kernelSet = lookupKernelSet(context, kKernelSetBiquad);
  for (int i = 0; i < 3; ++i) stage->b.add(c[i]);
  for (int i = 3; i < 5; ++i) stage->a.add(c[i]);
}

}  // namespace zun
