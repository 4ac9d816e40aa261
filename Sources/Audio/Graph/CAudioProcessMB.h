#pragma once

// A multiband process ("is-multiband"): crossover sub-processes (low-pass, optional pre and
// high-pass definitions) cascade the input into bands, one instance of the definition runs
// per band, and every band feeds the outputs, where the bands add up. The band count and
// the crossover frequencies come from two parameters and may change while running. Made
// by a builder, it makes the bands for its first input port there too, from the values
// the parameters hold then; its first update on the render thread finds them current.

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CString.h"

namespace zun {

class CAudioParamStorage;
class CAudioProcessDefBase;

struct CAudioMBBand {
  uint32_t index = 0;
  uint8_t isLast = 0;  // built as the last band
  CArray<uint8_t, 4> portFlags;
  CArray<CAudioProcessBase*, 2> pre;
  CArray<CAudioProcessBase*, 2> lowPass;
  CArray<CAudioProcessBase*, 2> highPass;
  CAudioProcessBase* band = nullptr;
};

class CAudioProcessMB : public CAudioProcessBase {
public:
  CAudioProcessMB();
  ~CAudioProcessMB() override;

  CError* init() override;
  void reset() override;
  void update() override;
  void process() override;
  void disconnectAll() override;
  bool outgrown() const override { return m_outgrown != 0; }

  // Inspection.
  int32_t bandCount() const { return m_bands.count(); }
  const CAudioMBBand* band(int32_t i) const { return m_bands[i]; }
  int32_t processCount() const { return m_processList.count(); }
  // Splits whose crossovers ran a few samples behind the split below in the last block.
  int32_t chainedSplits() const { return m_chainedSplits; }

  // Test seam: true runs every band on its own, one after the other (the reference the
  // bands run together are compared with).
  static bool s_bandsApart;
  // Test seam: true runs every crossover sub-process on its own, one after the other (the
  // reference the crossovers of a split run together are compared with).
  static bool s_crossoversApart;

private:
  CAudioProcessBase* makeSub(CAudioProcessDefBase* def, const CString& name, uint32_t element);
  static void deleteSub(CAudioProcessBase*& p);
  bool isPassThrough(uint32_t port) const;
  void connectPort(CAudioMBBand* b, uint32_t p);
  void disconnectPort(CAudioMBBand* b, uint32_t p);
  void syncPorts(CAudioMBBand* b);
  void addBand(bool last);
  void takeApart(int32_t index);
  void setBandCount(int32_t n);
  void rebuildProcessList();
  // The crossover (and pre-processing) sub-processes of a band, for every port, and where
  // they can run as a chain with them those of the band above, next (returns whether they
  // ran).
  bool runCrossovers(CAudioMBBand* b, CAudioMBBand* next);
  // Bands the count and the crossover frequencies give below nyquist.
  static int32_t bandsFor(int32_t count, const CAudioParamStorage* freqs, uint32_t group,
                          double nyquist);
  // Builder thread: the bands of port 0 from the parameters' current values.
  void prebuild();

  CString m_lpName, m_hpName, m_preName, m_bandName, m_freqName, m_countName;
  const CAudioParamStorage* m_freqStorage = nullptr;
  uint32_t m_freqMask = 0;
  const CAudioParamStorage* m_countStorage = nullptr;
  uint32_t m_countMask = 0;
  CArray<CAudioProcessBase*, 8> m_processList;
  CArray<uint8_t, 4> m_portFlags;
  CArray<CAudioMBBand*, 4> m_bands;
  CAudioProcessDefBase* m_preDef = nullptr;
  CAudioProcessDefBase* m_lpDef = nullptr;
  CAudioProcessDefBase* m_hpDef = nullptr;
  CArray<int32_t, 2> m_passThrough;
  int32_t m_chainedSplits = 0;
  uint8_t m_outgrown = 0;  // more bands fit than were made (see outgrown)
};

}  // namespace zun
