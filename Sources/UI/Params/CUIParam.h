#pragma once

// "ui:ui-param": the handle through which one control reads and writes one value, always
// the child of a CUIParamUpdateHandler (its owner). The value is an element of an audio
// parameter reached through a CParamBridge ("bridge", "element", "group-selector"), the
// text of a CSharedAttribute ("shared-attribute"; a setting with a range is normalised over
// it), or a number of its own ("is-simple-attr" with "simple-min-value" and
// "simple-max-value", kept in "shared-attribute-value").
// beginChange / endChange bracket a gesture: the first write opens one undo record on the
// bridge and the outermost endChange submits it. Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CObject.h"
#include "CString.h"

namespace zun {

class CParamBridge;
class CParamGroupSelector;
class CSharedAttribute;
class CUIParamUpdateHandler;

class CUIParam : public CObject {
public:
  // The four values of one element; entries past the element size are 0.
  struct CValueSet {
    double v[4] = {0.0, 0.0, 0.0, 0.0};
  };
  static constexpr int32_t kNoMerge = -1;
  static constexpr int32_t kAllGroups = 9999;

  CUIParam();
  ~CUIParam() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  // A value as an integer or index: rounded half away from zero, clamped to 32 bits
  // (0 for no number).
  static int32_t roundIndex(double v);

  CError* init() override;
  CError* initChilds() override;

  // --- Handlers (in slot order) ----------------------------------------------------------
  virtual CError* attrBridge(CAttrValue& value);
  virtual CError* attrElement(CAttrValue& value);
  virtual CError* attrSharedAttributeValue(CAttrValue& value);
  virtual CError* onGroupChange(CAttrMap& data);
  virtual CError* onParamChange(CAttrMap& data);

  // --- Reading (element indices are relative to the element offset; group -1 = current) --
  bool updateActiveState();
  CValueSet getValue(int32_t element, int32_t group);
  CValueSet getNormalizedValue(int32_t element, int32_t group);
  CString getValueText(int32_t element, int32_t form, int32_t group, int32_t k);
  // The raw item of the element in the current group; false (null) when inactive, without
  // a bridge or past the group's element count.
  bool getRawValue(int32_t element, int32_t k, CByteBuffer& out);
  int32_t getElementCount(int32_t group);
  int32_t getElementSize();
  double getMinValue(int32_t k);
  double getMaxValue(int32_t k);
  double getDefaultValue(int32_t element, int32_t k);
  double getNormalizedDefault(int32_t element, int32_t k);
  CString getDefaultValueText(int32_t element, int32_t k, int32_t form);
  double normalizedToDisplay(int32_t k, double x);
  double displayToNormalized(int32_t k, double d);

  // --- Changes and writes ------------------------------------------------------------------
  void beginChange(bool mergeable, int32_t mergeId, const CArray<int32_t>* groups,
                   bool externalUndo);
  void endChange(bool skipSubmit);
  void setNormalizedValue(int32_t element, int32_t group, const CValueSet& values);
  void setValue(int32_t element, int32_t group, const CValueSet& values);
  void setValueText(int32_t element, const CString& text, int32_t k);
  void setRawValue(int32_t element, int32_t k, const CByteBuffer& bytes);
  void setNormalizedValues(int32_t first, int32_t count, const CValueSet* values, bool replacing,
                           int32_t group);
  void resetToDefault(int32_t element, bool flagA, bool flagB, int32_t group, int32_t k);
  CError* setSimpleValue(double v);
  CError* setSharedValueText(const CString& text, bool applyNow);
  void copyFromGroup(int32_t group);
  void copyToGroup(int32_t group);

  // --- State -------------------------------------------------------------------------------
  CParamBridge* bridge() const { return m_bridge; }
  CUIParamUpdateHandler* owner() const { return m_owner; }
  CParamGroupSelector* groupSelector() const { return m_groupSelector; }
  int32_t elementOffset() const { return m_elementOffset; }
  int32_t group() const { return m_group; }
  bool isActive() const { return m_active; }
  bool isSimple() const { return m_isSimple; }
  int32_t changeDepth() const { return m_changeDepth; }
  bool isUndoRecordOpen() const { return m_undoRecordOpen; }
  const CString& sharedValueText() const { return m_sharedValueText; }

private:
  int32_t currentGroup(int32_t group) const { return group < 0 ? m_group : group; }
  void openPendingTransaction();
  void clearPending();
  // Logs and frees an error of a notification that has no way back.
  static void drop(CError* e);
  double sharedNumber() const;
  // v on the simple range as 0..1 (0 for a range of zero width).
  double simpleNormalized(double v) const;
  // Normalised writes are mapped onto the simple range (held to it): a simple value, or a
  // shared setting that has a range.
  bool isMapped() const { return (m_isSimple && !m_sharedAttribute) || m_isRanged; }
  // The element's values (plain or normalised) from the bridge.
  CValueSet bridgeSet(int32_t element, int32_t group, bool normalized);

  CParamBridge* m_bridge = nullptr;
  int32_t m_elementOffset = 0;
  int32_t m_group = 0;
  CParamGroupSelector* m_groupSelector = nullptr;
  bool m_active = false;
  bool m_undoRecordOpen = false;
  bool m_isSimple = false;
  bool m_isRanged = false;
  bool m_updateOnAnyGroup = false;
  bool m_pendingOpen = false;
  bool m_pendingMergeable = false;
  bool m_pendingExternalUndo = false;
  int32_t m_pendingMergeId = kNoMerge;
  CArray<int32_t> m_pendingGroups;
  CUIParamUpdateHandler* m_owner = nullptr;
  CSharedAttribute* m_sharedAttribute = nullptr;
  CString m_sharedValueText;
  double m_simpleMin = 0.0;
  double m_simpleMax = 1.0;
  int32_t m_changeDepth = 0;
};

}  // namespace zun
