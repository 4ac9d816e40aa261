#include "FilterResponse.h"

#include <cmath>

namespace zun::test {

std::complex<double> biquadResponse(const double* c, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
  return (c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2);
}

std::complex<double> onePoleLowPass(double k, double w) {
  return k / (1.0 - (1.0 - k) * std::polar(1.0, -w));
}

std::complex<double> firResponse(const double* taps, size_t count, double w) {
  std::complex<long double> sum = 0.0L;
  for (size_t k = 0; k < count; ++k)
    sum += (long double)taps[k] * std::polar(1.0L, (long double)(-w) * (long double)k);
  return {double(sum.real()), double(sum.imag())};
}

std::vector<long double> firFiltered(const std::vector<double>& taps, const std::vector<double>& x,
                                     size_t from, size_t count) {
  std::vector<long double> out(count);
  for (size_t k = 0; k < count; ++k) {
    long double sum = 0;
    for (size_t j = 0; j < taps.size(); ++j) sum += (long double)taps[j] * x[from + k - j];
    out[k] = sum;
  }
  return out;
}

std::vector<double> coefficientVector(const CAudioFilterStage& stage) {
  std::vector<double> c(stage.b.begin(), stage.b.end());
  c.insert(c.end(), stage.a.begin(), stage.a.end());
  return c;
}

std::vector<double> runStages(const CAudioFilterChain& chain, double sampleRate,
                              const std::vector<double>& x) {
  std::vector<double> signal = x;
  for (int32_t i = 0; i < chain.stages.count(); ++i) {
    const CAudioFilterStage& stage = *chain.stages[i];
    const CDCDAWKernelSet* set = stage.kernelSet;
    if (!set) return {};
    std::vector<double> state(set->stateSize / sizeof(double) + 1, 0.0);
    std::vector<double> c = coefficientVector(stage);
    CDCDAWKernelCall init;
    init.sampleRate = sampleRate;
    init.count = int32_t(c.size());
    init.arg[0] = state.data();
    init.arg[1] = c.data();
    set->initRow->kernel(&init);
    std::vector<double> out(signal.size());
    CDCDAWKernelCall run;
    run.count = int32_t(signal.size());
    run.arg[0] = out.data();
    run.arg[1] = state.data();
    run.arg[2] = signal.data();
    set->processRow->kernel(&run);
    signal.swap(out);
  }
  return signal;
}

std::complex<double> measureResponse(const CAudioFilterChain& chain, double sampleRate, double w,
                                     size_t settle, size_t window) {
  std::vector<double> x(settle + window);
  for (size_t n = 0; n < x.size(); ++n) x[n] = std::cos(w * double(n));
  const std::vector<double> y = runStages(chain, sampleRate, x);
  // y = p cos(wn) + q sin(wn) = Re(H e^{jwn}) with H = p - jq.
  long double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
  for (size_t n = settle; n < x.size(); ++n) {
    const long double c = std::cos(w * double(n)), s = std::sin(w * double(n));
    cc += c * c;
    ss += s * s;
    cs += c * s;
    yc += y[n] * c;
    ys += y[n] * s;
  }
  const long double det = cc * ss - cs * cs;
  if (std::fabs(double(det)) < 1e-6 * double(cc * cc + ss * ss + 1)) {
    // At 0 and at half the rate the sine basis vanishes: the response is real.
    return {double(yc / cc), 0.0};
  }
  const long double p = (yc * ss - ys * cs) / det;
  const long double q = (ys * cc - yc * cs) / det;
  return {double(p), double(-q)};
}

CParamSet::CParamSet(std::initializer_list<std::pair<const char*, double>> entries) {
  int32_t i = 0;
  for (const auto& [name, value] : entries) {
    names.findOrInsert(CString(name))->value = i++;
    values.push_back(value);
  }
}

const CAudioFilterParams* CParamSet::get() {
  view = {uint32_t(values.size()), values.data()};
  params = {&names, &view, nullptr};
  return &params;
}

}  // namespace zun::test
