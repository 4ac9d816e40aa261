#pragma once

// "audio:modMeter": level, gain-reduction, difference and loudness meter, one unit per
// channel. It produces no audio: every record period it hands a meter record (level and
// peak) to the instance's visualisation collector.
//
// `CModStatsModule` holds the record timing (rate from the definition's "fps", else the
// environment's display rate, followed at every record); `CModMeterModule` the measurement.

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CAudioVizCollector.h"
#include "CModDef.h"
#include "MeterStats.h"

namespace zun {

class CModStatsModule : public CAudioModule {
public:
  void prepare() override;
  void init() override;
  void reset() override;
  void process() override;

  // Restart the statistics (called by reset while active).
  virtual void configure() = 0;
  // Run the measurement over frames [position, position + count) of the block.
  virtual void analyse(int32_t position, int32_t count) = 0;
  // A new record (poolNew) with the values of the statistics, or null.
  virtual CAudioVizData* createRecord() = 0;

  double recordRate() const { return m_rate; }
  uint32_t recordPeriod() const { return m_clock.period; }
  bool isActive() const { return m_active != 0; }

protected:
  double envVizRate() const;
  double envTime() const;

  double m_rate = 30.0;
  uint8_t m_ownRate = 0;
  // The definition's "fps" (prepare): the rate of its own, when it names one.
  double m_fps = 30.0;
  uint8_t m_hasFps = 0;
  CAudioVizCollector::CSource* m_source = nullptr;
  uint8_t m_active = 0;
  CMeterRecordClock m_clock;
};

class CModMeterModule : public CModStatsModule {
public:
  ~CModMeterModule() override;
  void prepare() override;
  void bindParams() override;
  void update() override;
  void configure() override;
  void analyse(int32_t position, int32_t count) override;
  CAudioVizData* createRecord() override;

  const CMeterStats& stats() const { return m_stats; }

private:
  // A pooled ring of at least n entries in *ring (kept when large enough); false when n is
  // beyond the bound of the rings.
  bool ensureRing(double** ring, uint32_t n);

  CAudioModuleParam m_params[11];
  CAudioChannel* const* m_second = nullptr;
  CMeterKind m_kind;
  CMeterStats m_stats;
  bool m_configured = false;
  double* m_peakRing = nullptr;
  double* m_loudRing = nullptr;
};

using CModMeter = CAudioProcessTerminal<CModMeterModule>;
using CModMeterDef = CModDefOf<CModMeter>;

}  // namespace zun
