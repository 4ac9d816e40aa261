#pragma once

// "ui:level-meter-listener": the model behind a level meter, a child of a level-meter view
// (its owner). It takes the meter records of one visualisation name from the exchange,
// keeps the last peak and level of every channel and band, combines a channel's bands
// and a band's channels by the owner's modes, holds channel values in decibels
// (dB(x) = ln(|x| + 1e-15) * 8.685889638065037, so silence reads -300), lets silent bands
// and channels expire after "inactive-timeout" and tells the owner what changed.
// Channel and band indices come from the audio side: one of kMaxIndex or more is
// dropped, so a damaged record cannot grow the arrays. Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CObject.h"
#include "CTarget.h"
#include "CVizListener.h"

namespace zun {

class CLevelMeterListenerOwner;
class CParamGroupSelector;
class CValueList;
class CVizExchange;

class CLevelMeterListener : public CObject, public CVizListener {
public:
  static constexpr uint32_t kMaxIndex = 256;
  static constexpr double kSilenceDb = -300.0;

  CLevelMeterListener();
  ~CLevelMeterListener() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void detach() override;

  // --- Receiver and handlers (in slot order) ------------------------------------------------
  void onVizInactive() override;
  void onVizData(const CString& vizName, CAudioVizData* record) override;
  virtual CError* onAudioChannelsListUpdate();
  virtual CError* onGroupPerChannelListUpdate();
  virtual CError* onUpdateTimer();

  // --- For the owner ---------------------------------------------------------------------------
  void setOwner(int32_t index, CValueList* channelList, CValueList* labelList);
  void setFrozen(bool frozen);
  void setChannelCount(int32_t count);
  void setBandCount(int32_t count, bool lock);
  void resetLevels();
  bool getChannelValues(int32_t channel, double* peak, double* level);
  bool getBandValues(int32_t band, double* peak, double* level);
  bool getChannelLevel(int32_t channel, bool peak, double* out);
  double getCombinedLevel(bool peak, int32_t mode);
  // Combines values by mode; an empty list gives the floor and false.
  bool combineValues(const double* values, int32_t count, double* out, int32_t mode) const;

  static double toDb(double x);
  // Seconds of the application clock.
  static double now();

  int32_t channelCount() const { return channelLevel.count(); }
  int32_t bandCount() const { return bandLevel.count(); }
  int32_t ownerIndex() const { return m_ownerIndex; }
  bool isFrozen() const { return m_frozen; }
  bool isBandCountLocked() const { return m_bandCountLocked; }
  bool hasTimer() const { return m_timer != nullptr; }
  const CString& vizName() const { return m_vizName; }
  CValueList* channelList() const { return m_channelList; }
  CValueList* labelList() const { return m_labelList; }

  // Per band.
  CArray<uint8_t> bandHasData;
  CArray<double> bandTime;
  CArray<double> bandPeak;
  CArray<double> bandLevel;
  CArray<uint8_t> bandChanged;
  // Per display channel.
  CArray<uint8_t> channelHasData;
  CArray<double> channelTime;
  CArray<double> channelPeak;
  CArray<double> channelLevel;
  CPtrList<CArray<double>> channelBandPeaks;
  CPtrList<CArray<double>> channelBandLevels;
  // Group of each display channel, from the group-per-channel list.
  CArray<int32_t> groupPerChannel;

private:
  void markBandChanged(int32_t band);
  // Peaks by the owner's peak mode, then (when there were any) levels by its level mode.
  bool combinePair(const CArray<double, 8>& peaks, const CArray<double, 8>& levels, double* peak,
                   double* level) const;
  void updateBandValues(double time);
  int32_t currentGroup();
  static void dropError(CError* e);

  CString m_vizName;
  CLevelMeterListenerOwner* m_owner = nullptr;
  int32_t m_ownerIndex = -1;
  bool m_frozen = false;
  bool m_ignoreAllChannelMeters = false;
  bool m_bandCountLocked = false;
  bool m_rawMode = false;
  double m_floor = 0.0;
  double m_inactiveTimeout = 0.0;
  int32_t m_initBandCount = 0;
  CValueList* m_channelList = nullptr;
  CValueList* m_labelList = nullptr;
  CTarget<CParamGroupSelector*> m_groupSelector;
  CTarget<CVizExchange*> m_exchange;
  CTarget<CValueList*> m_groupPerChannelValues;
  CObject* m_timer = nullptr;
};

}  // namespace zun
