#pragma once

// "ui:level-meter-base": the view every level display derives from, and on its own (mostly
// hidden) the source of summary values for captions. It owns its level-meter listener
// children, turns listener 0's channels into a summary peak and level ("sum-peak",
// "sum-value", as text through "out-format"), writes one value text per channel into
// "out-value-list" and keeps a threshold per display channel from its UI parameters.
// "freeze" and "group-change" freeze and release the listeners. Editor thread only.

#include <cstdint>

#include "CLevelMeterListenerOwner.h"
#include "CMap.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace zun {

class CParamGroupSelector;
class CValueList;

class CLevelMeterBase : public CView,
                        public CLevelMeterListenerOwner,
                        public CUIParamUpdateHandler {
public:
  CLevelMeterBase();
  ~CLevelMeterBase() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void detach() override;

  // --- Own operations (in slot order) -------------------------------------------------------
  void onUIParamAttach(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  CError* onChannelsChanged() override;
  bool isInverted() override { return m_inverted; }
  bool isMultibandDisplay() override { return m_multiband; }
  bool isRawData() override { return m_rawData; }
  bool isZeroBase() override { return m_zeroBase; }
  void onChannelGroupsChanged() override;
  virtual CError* attrAcceptSingleBand(CAttrValue& value);
  virtual CError* onFreeze(CAttrMap& data);
  virtual CError* onGroupChange();

  // The value as text: "-inf" below -222.1, else through the output format ("-0.0" loses
  // its sign).
  CString formatValue(double value) const;

  double summaryPeak() const { return m_summaryPeak; }
  double summaryValue() const { return m_summaryValue; }
  const CMap<int32_t, double>& thresholds() const { return m_thresholds; }
  int32_t currentThresholdIndex() const { return m_currentThresholdIndex; }
  const CString& outFormat() const { return m_outFormat; }

private:
  CError* updateOutValues();
  // The threshold per display channel, from the UI parameters (none while switched off).
  void fillThresholds();

  bool m_inverted = false;
  bool m_multiband = false;
  bool m_rawData = false;
  bool m_zeroBase = false;
  bool m_alwaysShowAll = false;
  bool m_exportPeaks = false;
  bool m_surroundCombo = false;
  bool m_thresholdBridge = false;
  bool m_thresholdInverse = false;
  CString m_outFormat;
  CTarget<CParamGroupSelector*> m_groupSelector;
  CTarget<CValueList*> m_outValueList;
  CTarget<CObject*> m_freezeSource;
  CValueList* m_channelNames = nullptr;
  CUIParam* m_bandCountParam = nullptr;
  CUIParam* m_showAllParam = nullptr;
  CUIParam* m_thresholdParam = nullptr;
  CUIParam* m_thresholdSwitchParam = nullptr;
  double m_summaryPeak = -300.0;
  double m_summaryValue = -300.0;
  CMap<int32_t, double> m_thresholds;
  int32_t m_currentThresholdIndex = 0;
};

}  // namespace zun
