#pragma once

// Host-exposed parameters: one element of one group of a parameter as a normalised
// 0..1 value with a short name, a label, a default and text conversion. The list's
// order gives the host parameter ids.

#include <atomic>
#include <cstdint>

#include "CArray.h"
#include "CAudioParamCollector.h"
#include "CObject.h"
#include "CUpdateNotifier.h"

namespace zun {

class CAudioParam;

// The plug-in instance's side: tells the host that a host parameter changed.
class CAudioExtParamHostBridge : public CAudioParamNotificationTarget {
public:
  virtual void hostParamValueChanged(uint32_t index) = 0;
  void onParamNotification(uint32_t id, double) override { hostParamValueChanged(id); }
};

class CAudioExtParam : public CObject, public CUpdateListener {
public:
  static CObject* create();
  CAudioExtParam() = default;
  ~CAudioExtParam() override;

  CError* init() override;
  void deinit() override;
  void onUpdate(const void* data) override;

  void setNormalizedValue(double value);
  double getNormalizedDefault();
  CString getLabel();
  // The parameter's name as the editor shows it ("Transient gain"); the host name when the
  // parameter has no such name.
  CString getVisualName();
  CString valueToText(double normalized);
  // The normalised value a typed text gives; a text the converter cannot read sets ok false
  // and gives the current value, so a caller that ignores ok changes nothing.
  double textToValue(const CString& text, bool* ok = nullptr);
  CString getValueText();

  // Read by the host without a lock.
  double normalizedValue() const { return m_normalized.load(std::memory_order_relaxed); }
  // The value read back until a change sets it (one given on the render thread, which
  // another thread sets): no lock.
  void showNormalizedValue(double value) {
    const double x = !(value >= 0.0) ? 0.0 : value > 1.0 ? 1.0 : value;
    m_normalized.store(x, std::memory_order_relaxed);
  }
  const CString& hostName() const { return m_hostName; }
  int32_t group() const { return m_group; }
  int32_t elementIndex() const { return m_element; }
  CAudioParam* param() const { return m_param; }
  uint32_t hostIndex = 0;
  CAudioExtParamHostBridge* hostBridge = nullptr;

private:
  // Both under the parameter lock.
  double currentValue() const;
  double defaultValue() const;
  void refresh();

  int32_t m_group = 0;
  int32_t m_element = 0;
  CString m_hostName;
  CAudioParamCollector* m_collector = nullptr;
  CAudioParam* m_param = nullptr;
  std::atomic<double> m_normalized{0.0};
};

class CAudioExtParamList : public CObject {
public:
  static CObject* create();
  CError* onChildAdded(CObject* child) override;
  void removeChild(CObject* child) override;
  int32_t count() const { return m_params.count(); }
  CAudioExtParam* at(int32_t i) const {
    return i >= 0 && i < m_params.count() ? m_params[i] : nullptr;
  }

private:
  CArray<CAudioExtParam*> m_params;
};

}  // namespace zun
