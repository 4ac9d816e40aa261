#include "LegacyModel.h"

#include <algorithm>
#include <cmath>

namespace zun::test {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kEps = 2.2204461e-16;

// One-pole smoothing coefficient for an angle in radians per sample.
double onePole(double theta) {
  const double c = std::cos(theta);
  return c - 1.0 + std::sqrt((2.0 - c) * (2.0 - c) - 1.0);
}
double forTime(double seconds, double fs) {
  return onePole(kTwoPi / (seconds * fs));
}

// Direct-form biquad, coefficients normalised by a0.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Cookbook low-pass, or high-pass with its polarity inverted, with Q given directly.
Biquad crossoverHalf(bool highPass, double freq, double q, double fs) {
  const double w0 = kTwoPi * freq / fs;
  const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  Biquad f{};
  if (highPass) {
    f.b0 = -(1.0 + c) / 2.0 / a0;
    f.b1 = (1.0 + c) / a0;
    f.b2 = f.b0;
  } else {
    f.b0 = (1.0 - c) / 2.0 / a0;
    f.b1 = (1.0 - c) / a0;
    f.b2 = f.b0;
  }
  f.a1 = -2.0 * c / a0;
  f.a2 = (1.0 - alpha) / a0;
  return f;
}

// Gain of a signal-mix stage: the gain's decibels reshaped by the two factors, or 1 when
// the gain is 1.
double mixGain(double g, double dbMult, double dbMult2) {
  if (!(std::fabs(g - 1.0) > std::fabs(g) * kEps + kEps)) return 1.0;
  const double d = 8.685889638065037 * std::log(g);
  return std::exp(0.11512925464970228 * (d * dbMult + std::fabs(d) * dbMult2));
}

// The default processing mode and band body, per band element.
struct BandConstants {
  double detectorHighPass;  // Hz
  double detectAttack;      // s
  double depth;             // fraction
  double envelopeAttack;    // s
};
constexpr BandConstants kBand[3] = {
    {20.0, 0.008, 2.5, 0.004}, {100.0, 0.0075, 4.0, 0.002}, {2000.0, 0.007, 9.0, 0.001}};
constexpr double kBiasAttack = 0.2, kBiasRelease = 0.0025;
constexpr double kDetectDelay = 0.125, kContour = 0.225;  // release times, auto off
constexpr double kSustainLowPass = 500.0, kSustainDepth = 1.0;
constexpr double kTransDbMult = -0.333, kTransDbMult2 = -0.2;
constexpr double kSusDbMult = -0.5, kSusDbMult2 = -0.2;
constexpr double kCrossovers[2] = {400.0, 4000.0};
constexpr double kCrossoverQ = 0.5;
constexpr size_t kMaxChannels = 8;

// Release shaper: falls at once, rises with the release time, each stage smoothed by the
// attack time.
struct Release {
  double aA, aR;
  double s1 = 1, s2 = 1, s3 = 1, s4 = 1;
  double step(double x) {
    s1 = x > s1 ? s1 + (x - s1) * aR : x;
    s2 = s2 + (s1 - s2) * aA;
    s3 = s2 > s3 ? s3 + (s2 - s3) * aR : s2;
    s4 = s4 + (s3 - s4) * aA;
    return s4;
  }
};

class Band {
public:
  Band(const BandConstants& k, const LegacyModelSettings& s)
      : m_k(k),
        m_detHp(onePole(kTwoPi * k.detectorHighPass / s.rate)),
        m_aA(forTime(k.detectAttack, s.rate)),
        m_aR(forTime(kDetectDelay, s.rate)),
        m_bA(forTime(kBiasAttack, s.rate)),
        m_bR(forTime(kBiasRelease, s.rate)),
        m_transient{forTime(k.envelopeAttack, s.rate), forTime(kContour, s.rate)},
        m_sustainEnv{forTime(k.envelopeAttack, s.rate), forTime(kContour, s.rate)},
        m_susLp(onePole(kTwoPi * kSustainLowPass / s.rate)),
        m_gt(s.transientGain),
        m_gs(s.sustainGain),
        m_mixT(mixGain(s.transientGain, kTransDbMult, kTransDbMult2)),
        m_mixS(mixGain(s.sustainGain, kSusDbMult, kSusDbMult2)) {}

  // One frame of the band's channels (at most kMaxChannels) into out.
  void step(const double* u, double* out, size_t channels) {
    // Detectors: the whole band and its high part, rectified, each linked over the
    // channels to their loudest.
    double full = 0.0, high = 0.0;
    for (size_t c = 0; c < channels; ++c) {
      full = std::max(full, std::fabs(u[c]));
      const double lp = m_hpMem[c] + m_detHp * (u[c] - m_hpMem[c]);
      m_hpMem[c] = lp;
      high = std::max(high, std::fabs(u[c] - lp));
    }

    // Gliding gain from the two energies, against the bias.
    const double X[2] = {high * high, full * full};
    for (int j = 0; j < 2; ++j) {
      m_P[j] += m_aR * (X[j] - m_P[j]);
      m_Q[j] += (X[j] > m_Q[j] ? m_aA : m_aR) * (X[j] - m_Q[j]);
    }
    const int sm = m_P[1] < m_P[0] ? 1 : 0, lg = 1 - sm;
    const double v = std::sqrt((m_Q[sm] * m_P[sm]) / ((m_Q[lg] + 1e-10) * (m_P[lg] + 1e-10)));
    m_B += (v - m_B) * (v > m_B ? m_bR : m_bA);
    const double z = 2.0 * (m_B - v) * m_k.depth;
    const double gain = 24.0 / ((((z + 3.0) * z + 6.0) * z + 12.0) * z + 24.0);

    // Transient control (inverted release shape) and sustain control (release shape, then
    // its sample-to-sample change removed, squared, smoothed).
    const double w = 1.0 - m_transient.step(gain);
    const double r = m_sustainEnv.step(gain);
    const double delta = std::fabs(m_q - r);
    m_q = r;
    const double sv = (1.0 - delta) * r;
    const double target = std::max((sv * sv - 1.0) * kSustainDepth + 1.0, 1e-15);
    m_y += (target - m_y) * m_susLp;

    for (size_t c = 0; c < channels; ++c) {
      const double m1 = ((u[c] * m_gt - u[c]) * w + u[c]) * m_mixT;
      out[c] = ((m1 * m_gs - m1) * m_y + m1) * m_mixS;
    }
  }

private:
  BandConstants m_k;
  double m_detHp, m_hpMem[kMaxChannels] = {};
  double m_aA, m_aR, m_bA, m_bR;
  double m_P[2] = {0.01, 0.01}, m_Q[2] = {0.01, 0.01}, m_B = 1.0;
  Release m_transient, m_sustainEnv;
  double m_susLp, m_y = 1.0, m_q = 0.0;
  double m_gt, m_gs, m_mixT, m_mixS;
};

}  // namespace

std::vector<std::vector<double>> legacyModel(const std::vector<std::vector<double>>& in,
                                             const LegacyModelSettings& s) {
  const size_t channels = std::min(in.size(), kMaxChannels);
  const size_t frames = channels ? in[0].size() : 0;
  Band bands[3] = {{kBand[0], s}, {kBand[1], s}, {kBand[2], s}};
  // Band 0 is the low half of the first crossover, band 1 the low half of the second
  // crossover taken from the first's high half, band 2 the high half of both.
  struct Crossovers {
    Biquad lp0, hp0, lp1, hp1;
  };
  std::vector<Crossovers> xo;
  for (size_t c = 0; c < channels; ++c)
    xo.push_back({crossoverHalf(false, kCrossovers[0], kCrossoverQ, s.rate),
                  crossoverHalf(true, kCrossovers[0], kCrossoverQ, s.rate),
                  crossoverHalf(false, kCrossovers[1], kCrossoverQ, s.rate),
                  crossoverHalf(true, kCrossovers[1], kCrossoverQ, s.rate)});
  std::vector<std::vector<double>> out(channels, std::vector<double>(frames));
  double u[3][kMaxChannels], y[3][kMaxChannels];
  for (size_t i = 0; i < frames; ++i) {
    for (size_t c = 0; c < channels; ++c) {
      const double high = xo[c].hp0.step(in[c][i]);
      u[0][c] = xo[c].lp0.step(in[c][i]);
      u[1][c] = xo[c].lp1.step(high);
      u[2][c] = xo[c].hp1.step(high);
    }
    for (int b = 0; b < 3; ++b) bands[b].step(u[b], y[b], channels);
    for (size_t c = 0; c < channels; ++c) out[c][i] = y[0][c] + y[1][c] + y[2][c];
  }
  return out;
}

}  // namespace zun::test
