#pragma once

// The owner of level-meter listeners: what they tell it (values changed, counts changed)
// and what they read from it (accepted band, combination modes, how values are kept).
// The level-meter base view implements it for its listener children.

#include <cstdint>

#include "CArray.h"
#include "CCheckedObject.h"
#include "CError.h"

namespace zun {

class CLevelMeterListener;
class CObject;

class CLevelMeterListenerOwner : public CCheckedObject {
public:
  // Combination modes of levels and peaks, by their keywords.
  enum CComboMode : int32_t { kSum = 0, kMax = 1, kMin = 2, kAvg = 3, kRms = 4 };

  virtual ~CLevelMeterListenerOwner() = default;

  // After each stored record and when every band expired.
  virtual CError* onChannelsChanged() { return nullptr; }
  // Band values changed (band >= 0) or were all cleared (band -1).
  virtual void onChannelValue(int32_t listenerIndex, int32_t band, double time) {
    (void)listenerIndex, (void)band, (void)time;
  }
  // A channel's peak and level changed (channel >= 0) or all were cleared (-1).
  virtual void onChannelLevel(int32_t listenerIndex, int32_t channel, double time) {
    (void)listenerIndex, (void)channel, (void)time;
  }
  // Raw mode: one record as received, or a reset (channel -1, zeros).
  virtual void onChannelLevelPair(int32_t listenerIndex, int32_t channel, double time,
                                  double level, double peak) {
    (void)listenerIndex, (void)channel, (void)time, (void)level, (void)peak;
  }
  virtual bool isInverted() { return false; }
  virtual bool isMultibandDisplay() { return false; }
  // Channel values kept linear instead of in decibels.
  virtual bool isRawData() { return false; }
  virtual bool isAlwaysShowAllChannels() { return showAllChannels; }
  virtual bool isZeroBase() { return false; }
  virtual void onChannelCountChanged(int32_t listenerIndex) { (void)listenerIndex; }
  virtual void onChannelGroupsChanged() {}

  // Binds the view's listener children (reads "combo-mode", "combo-mode-peak" and, with
  // "use-channel-routing", the channel and label lists).
  CError* initOwner(CObject* view);
  // The mode of a keyword, -1 for any other text.
  static int32_t comboModeOf(const CString& keyword);

  int32_t acceptedBand = -1;
  bool showAllChannels = false;
  CArray<CLevelMeterListener*> listeners;
  bool layoutChanged = true;
  int32_t levelMode = kSum;
  int32_t peakMode = kMax;
};

}  // namespace zun
