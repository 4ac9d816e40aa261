#pragma once

// Per-sample measurement of the level meter: smoothed level, peak held over a window of 25 ms
// blocks, gain-reduction and level-difference variants, and the K-weighted loudness mode; plus
// the record period of the meter's record rate.

#include <cstdint>

namespace zun {

// Samples between records: fs / rate rounded half away from zero, made even, at least 32; a
// rate that gives no finite period is held at the largest even 31-bit period.
std::uint32_t meterRecordPeriod(double sampleRate, double recordRate);

// Record timing of the meter: walks a block in segments that end at record boundaries and keeps
// the running time from which each record's time stamp (the middle of its period) comes.
struct CMeterRecordClock {
  double sampleRate = 48000.0;
  std::uint32_t period = 32;
  std::uint32_t toNext = 32;  // samples to the next record
  double time = 0.0;          // seconds

  // Restart at the running time now (seconds) with the period of this record rate.
  void restart(double fs, double recordRate, double now);
  // New record rate after a record (the environment's rate, when the meter has none of its own):
  // the period is recomputed and the count to the next record starts over.
  void setRate(double recordRate);
  // Length of the next segment of a block with remaining frames (> 0), advancing the time; sets
  // recordDue when a record falls at the segment's end, after which toNext starts a new period.
  int nextSegment(int remaining, bool& recordDue);
  // Time stamp of the record that is due (read before setRate): the middle of its period.
  double recordStamp() const { return time - 0.5 * period / sampleRate; }
};

inline constexpr double kLoudnessScale = 0.927414538975768;
// Upper bound of either ring, so that no parameter value asks for unbounded memory.
inline constexpr std::uint32_t kMeterMaxRingEntries = 1u << 24;

struct CMeterParams {
  double peakTime = 1.0;
  double rmsTime = 0.15;
  double gain = 1.0;
  double biasTime = 1.0;
  bool useBias = false;
  double release = 0.0;
  double peakGain = 1.0;
  double rmsTime2 = 0.15;
  double release2 = 0.0;
  bool useTime2 = false;
  bool loudness = false;  // plain level meter only
};

// Definition flags of the meter.
struct CMeterKind {
  bool isDiff = false;
  bool isCompression = false;
  bool isInverted = false;
};

struct CMeterValues {
  double level;  // value 1
  double peak;   // value 2
};

// Direct form II biquad with the feedback coefficients stored negated.
struct CMeterBiquad {
  double b0 = 0, b1 = 0, b2 = 0, na1 = 0, na2 = 0;
  double w1 = 0, w2 = 0;
  double run(double x);
};

// K-weighting sections at the sample rate: high-pass first, then the high shelf.
void meterKWeighting(double sampleRate, CMeterBiquad& highPass, CMeterBiquad& shelf);

struct CMeterStats {
  enum Kernel : std::uint8_t {
    kLevel,
    kGainReduction,
    kGainReductionBias,
    kDifference,
    kDifferenceBias,
    kLoudness,
  };

  CMeterKind kind;
  double gain = 1.0, peakGain = 1.0;
  std::uint32_t N = 1;  // 25 ms blocks in the peak window
  std::int32_t B = 1;   // samples in 25 ms
  double levelTime = 0.15, releaseTime = 0.0, biasTime = 1.0;
  bool useBias = false, loudness = false;
  Kernel kernel = kLevel;
  double z0 = 0.0;
  double aL = 1.0, aR = 1.0, aB = 1.0;
  double S1 = 0, S2 = 0, S3 = 0, S4 = 0, W = 0, P = 0;
  std::int32_t blockLeft = 1;
  double* peakRing = nullptr;
  double E = 0.0;
  std::uint32_t life = 0, writeIndex = 0, lastIndex = 0;
  CMeterBiquad highPass, shelf;
  double* loudRing = nullptr;
  std::uint32_t L = 0, loudIndex = 0, fillLeft = 0, refreshLeft = 0;
  double refreshSum = 0.0;

  // Ring sizes configure needs for these parameters at this rate.
  static std::uint32_t peakEntries(const CMeterParams& p, double sampleRate);
  static std::uint32_t loudnessEntries(const CMeterParams& p, double sampleRate);

  // Restarts the statistics. The rings are the caller's, of at least the sizes above (the
  // loudness ring only in loudness mode); false, with nothing changed, when one is too small.
  bool configure(const CMeterKind& k, const CMeterParams& p, double sampleRate, double* peakStore,
                 std::uint32_t peakCapacity, double* loudStore, std::uint32_t loudCapacity);
  // The gains change without a restart.
  void setGains(double g, double pg) { gain = g, peakGain = pg; }
  // Runs the kernel over one segment; y is the second signal (the main input when absent).
  void analyse(const double* x, const double* y, int count);
  // Values of the next record; reciprocals (of at least 1e-15) for an inverted meter.
  CMeterValues values() const;

  // Peak-window update with the extreme of one completed 25 ms block.
  void pushBlockExtreme(double x, bool holdMinimum);
};

}  // namespace zun
