#include "MeterStats.h"

#include "DynamicsMath.h"

#include <algorithm>
#include <cmath>

namespace zun {

namespace {

// round() of the configuration, held within 1 .. the ring bound (not-a-number gives 1).
std::uint32_t entryCount(double v) {
  const double r = roundHalfAway(v);
  if (!(r >= 1.0)) return 1;
  if (r > kMeterMaxRingEntries) return kMeterMaxRingEntries;
  return static_cast<std::uint32_t>(r);
}

double levelTimeOf(const CMeterParams& p) {
  return p.useTime2 ? p.rmsTime2 : p.rmsTime;
}
double releaseOf(const CMeterParams& p) {
  return p.useTime2 ? p.release2 : p.release;
}

bool usesLoudness(const CMeterKind& k, const CMeterParams& p) {
  return p.loudness && !k.isDiff && !k.isCompression;
}

std::int32_t blockLength(double sampleRate) {
  return static_cast<std::int32_t>(entryCount(0.025 * sampleRate));
}

}  // namespace

std::uint32_t meterRecordPeriod(double sampleRate, double recordRate) {
  constexpr double kMaxPeriod = 2147483646.0;
  double p = roundHalfAway(sampleRate / recordRate);
  if (!(p < kMaxPeriod)) p = kMaxPeriod;
  if (p < 32.0) return 32;
  std::uint32_t n = static_cast<std::uint32_t>(p);
  if (n & 1u) ++n;
  return n;
}

void CMeterRecordClock::restart(double fs, double recordRate, double now) {
  sampleRate = fs;
  period = meterRecordPeriod(fs, recordRate);
  toNext = period;
  time = now;
}

void CMeterRecordClock::setRate(double recordRate) {
  period = meterRecordPeriod(sampleRate, recordRate);
  toNext = period;
}

int CMeterRecordClock::nextSegment(int remaining, bool& recordDue) {
  const std::uint32_t n = static_cast<std::uint32_t>(remaining);
  if (toNext > n) {
    toNext -= n;
    time += remaining / sampleRate;
    recordDue = false;
    return remaining;
  }
  const int segment = static_cast<int>(toNext);
  time += segment / sampleRate;
  recordDue = true;
  toNext = period;
  return segment;
}

double CMeterBiquad::run(double x) {
  const double w = x + na1 * w1 + na2 * w2;
  const double y = b0 * w + b1 * w1 + b2 * w2;
  w2 = w1;
  w1 = flushTiny(w);
  return y;
}

void meterKWeighting(double fs, CMeterBiquad& hp, CMeterBiquad& shelf) {
  {
    const double w = 239.61223106957323 / fs;
    const double sw = std::sin(w), cw = std::cos(w);
    const double alpha = sw * std::sinh(211.07623108366076 / (fs * sw));
    hp.b0 = hp.b2 = (1.0 + cw) / 2.0 / (1.0 + alpha);
    hp.b1 = -(1.0 + cw) / (1.0 + alpha);
    hp.na1 = 2.0 * cw / (1.0 + alpha);
    hp.na2 = (alpha - 1.0) / (1.0 + alpha);
  }
  {
    const double A = 1.2588999027632095;
    const double w = 9429.912441572329 / fs;
    const double sw = std::sin(w), cw = std::cos(w);
    const double beta = 2.244014173540987 * sw * std::sinh(6168.293148788002 / (fs * sw));
    const double a0 = (A + 1.0) - (A - 1.0) * cw + beta;
    shelf.b0 = A * ((A + 1.0) + (A - 1.0) * cw + beta) / a0;
    shelf.b1 = (-0.6518581248280177 - 5.687457735880856 * cw) / a0;
    shelf.b2 = A * ((A + 1.0) + (A - 1.0) * cw - beta) / a0;
    shelf.na1 = (4.517799805526419 * cw - 0.517799805526419) / a0;
    shelf.na2 = ((A - 1.0) * cw - (A + 1.0) + beta) / a0;
  }
  hp.w1 = hp.w2 = shelf.w1 = shelf.w2 = 0.0;
}

std::uint32_t CMeterStats::peakEntries(const CMeterParams& p, double sampleRate) {
  return entryCount(p.peakTime * sampleRate / blockLength(sampleRate));
}

std::uint32_t CMeterStats::loudnessEntries(const CMeterParams& p, double sampleRate) {
  return entryCount(levelTimeOf(p) * sampleRate);
}

bool CMeterStats::configure(const CMeterKind& k, const CMeterParams& p, double fs,
                            double* peakStore, std::uint32_t peakCapacity, double* loudStore,
                            std::uint32_t loudCapacity) {
  const bool loud = usesLoudness(k, p);
  const std::uint32_t n = peakEntries(p, fs);
  const std::uint32_t l = loud ? loudnessEntries(p, fs) : 0;
  if (!peakStore || peakCapacity < n || (loud && (!loudStore || loudCapacity < l))) return false;

  kind = k;
  gain = p.gain;
  peakGain = p.peakGain;
  B = blockLength(fs);
  N = n;
  levelTime = levelTimeOf(p);
  releaseTime = releaseOf(p);
  biasTime = p.biasTime;
  useBias = p.useBias;
  loudness = p.loudness;

  z0 = k.isDiff || k.isCompression ? 1.0 : 0.0;
  const double omega = kTwoPi / fs;
  aL = levelTime >= 0.0001 ? onePoleCoeff(omega / (levelTime * 1.362)) : 1.0;
  aR = releaseTime >= 0.0001 ? onePoleCoeff(omega / (releaseTime * 1.362)) : 1.0;
  aB = onePoleCoeff(omega / (biasTime * 1.362));
  if (k.isDiff)
    kernel = useBias ? kDifferenceBias : kDifference;
  else if (k.isCompression)
    kernel = useBias ? kGainReductionBias : kGainReduction;
  else
    kernel = loud ? kLoudness : kLevel;

  S1 = S2 = S3 = S4 = W = P = z0;
  peakRing = peakStore;
  for (std::uint32_t i = 0; i < N; ++i) peakRing[i] = z0;
  E = z0;
  life = N;
  writeIndex = lastIndex = N - 1;
  blockLeft = B;

  if (loud) {
    meterKWeighting(fs, highPass, shelf);
    loudRing = loudStore;
    L = l;
    for (std::uint32_t i = 0; i < L; ++i) loudRing[i] = z0;
    loudIndex = 0;
    fillLeft = refreshLeft = L;
    refreshSum = 0.0;
  } else {
    loudRing = nullptr;
    L = 0;
  }
  return true;
}

void CMeterStats::pushBlockExtreme(double x, bool holdMinimum) {
  auto better = [holdMinimum](double a, double b) { return holdMinimum ? a <= b : a >= b; };
  peakRing[writeIndex] = x;
  writeIndex = writeIndex == 0 ? lastIndex : writeIndex - 1;
  if (better(x, E)) {
    E = x;
    life = N - 1;
  } else if (life > 0) {
    --life;
  } else {
    // The ring is written downwards: from the new write index downwards runs oldest to newest.
    std::uint32_t idx = writeIndex;
    E = peakRing[idx];
    life = 0;
    for (std::uint32_t pos = 1; pos < N; ++pos) {
      idx = idx == 0 ? lastIndex : idx - 1;
      if (better(peakRing[idx], E)) {
        E = peakRing[idx];
        life = pos;
      }
    }
  }
  W = E;
}

void CMeterStats::analyse(const double* x, const double* y, int count) {
  switch (kernel) {
    case kLevel:
      for (int i = 0; i < count; ++i) {
        const double e = flushTiny(x[i] * x[i]);
        P = std::max(P, e);
        S1 = flushTiny(S1 + (e - S1) * aL);
        S3 = S1 > S3 ? S1 : flushTiny(S3 + (S1 - S3) * aR);
        P = std::max(P, S3);
        if (--blockLeft <= 0) {
          pushBlockExtreme(P, false);
          P = S3;
          blockLeft = B;
        }
      }
      break;
    case kGainReduction:
    case kGainReductionBias: {
      const bool bias = kernel == kGainReductionBias;
      for (int i = 0; i < count; ++i) {
        const double e = flushTiny(x[i] * x[i]);
        double q = e;
        if (bias) {
          // A bias that has decayed to 0 is kept off zero so the quotient stays finite.
          q = e / (S4 > kControlFloor ? S4 : kControlFloor);
        }
        P = std::min(P, q);
        S1 = flushTiny(S1 + (q - S1) * aL);
        if (bias) S4 = flushTiny(S4 + (e - S4) * aB);
        S3 = S1 >= S3 ? flushTiny(S3 + (S1 - S3) * aR) : S1;
        P = std::min(P, S3);
        if (--blockLeft <= 0) {
          pushBlockExtreme(P, true);
          P = S3;
          blockLeft = B;
        }
      }
      break;
    }
    case kDifference:
      for (int i = 0; i < count; ++i) {
        S1 = flushTiny(S1 + (x[i] * x[i] - S1) * aL);
        S2 = flushTiny(S2 + (y[i] * y[i] - S2) * aL);
      }
      break;
    case kDifferenceBias:
      for (int i = 0; i < count; ++i) {
        S1 = flushTiny(S1 + (x[i] * x[i] - S1) * aL);
        S2 = flushTiny(S2 + (y[i] * y[i] - S2) * aL);
        const double q = (S1 + kControlFloor) / (S2 + kControlFloor);
        S4 = S4 + (q - S4) * aB;
        S3 = q / S4;
        P = std::min(P, S3);
        if (--blockLeft <= 0) {
          pushBlockExtreme(P, true);
          P = S3;
          blockLeft = B;
        }
      }
      break;
    case kLoudness:
      for (int i = 0; i < count; ++i) {
        P = std::max(P, std::fabs(x[i]));
        const double z = shelf.run(highPass.run(x[i]));
        const double e = flushTiny(z * z);
        S1 += e;
        const double leaving = loudRing[loudIndex];
        loudRing[loudIndex] = e;
        loudIndex = loudIndex + 1 == L ? 0 : loudIndex + 1;
        if (fillLeft > 0)
          --fillLeft;
        else
          S1 -= leaving;
        // The running sum drifts by rounding: every L samples it is replaced by a fresh sum.
        refreshSum += e;
        if (--refreshLeft == 0) {
          S1 = refreshSum;
          refreshSum = 0.0;
          refreshLeft = L;
        }
        S1 = flushTiny(S1);
        S3 = S1;
        if (--blockLeft <= 0) {
          pushBlockExtreme(P, false);
          P = 0.0;
          blockLeft = B;
        }
      }
      break;
  }
}

CMeterValues CMeterStats::values() const {
  CMeterValues v;
  switch (kernel) {
    case kDifference:
      v.level = std::sqrt((S1 + kControlFloor) / (S2 + kControlFloor)) * gain;
      v.peak = v.level * peakGain;
      break;
    case kDifferenceBias:
    case kGainReduction:
    case kGainReductionBias:
      v.level = std::sqrt(std::fabs(S3)) * gain;
      v.peak = std::sqrt(std::min(P, W)) * gain * peakGain;
      break;
    case kLevel:
      v.level = std::sqrt(std::fabs(S3)) * gain;
      v.peak = std::sqrt(std::max(P, W)) * gain * peakGain;
      break;
    case kLoudness:
      v.level = gain * kLoudnessScale * std::sqrt(std::fabs(S3 / L));
      v.peak = std::max(P, W) * gain * peakGain;
      break;
  }
  if (kind.isInverted) {
    // A silent meter reads the reciprocal of the control floor instead of infinity.
    v.level = 1.0 / std::max(v.level, kControlFloor);
    v.peak = 1.0 / std::max(v.peak, kControlFloor);
  }
  return v;
}

}  // namespace zun
