#pragma once

// "ui:param-bridge": the editor's image of one audio parameter. It listens to the
// parameter named by "param" through the interface client named by "interface-client",
// keeps the description and a cache of every group's values, converts between the value
// forms, sends every edit as a change record (applied to the cache at once) and opens,
// removes and submits the undo records of the audio side's history. Every change of
// the cache is announced as "param-change" {"group", "element-offset", "element-count",
// "is-replacing"}. Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CAudioParamChange.h"
#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CObject.h"
#include "CParamInterfaceListener.h"
#include "CTarget.h"

namespace zun {

class CAudioInterfaceClient;
class CAudioParamConverter;

class CParamBridge : public CObject, public CParamInterfaceParamListener {
public:
  // Listen id and undo id that stand for none.
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  // Values per element on the four-value paths (setNormalizedValueRange).
  static constexpr int32_t kValueSet = 4;

  CParamBridge();
  ~CParamBridge() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  void deinit() override;

  // --- Handlers (in slot order) ------------------------------------------------------
  virtual CError* attrParam(CAttrValue& value);
  virtual CError* onReset(CAttrMap& data);
  CError* onUpdateParamInfo(CInputStream& in) override;
  void onUpdateParam(const CAudioParamChange& change) override;

  // --- Conversions (0.0 without a description; none clamps) ----------------------------
  double normalizedToValue(int32_t k, double x) const;
  double valueToNormalized(int32_t k, double v) const;
  double normalizedToDisplay(int32_t k, double x) const;
  double displayToNormalized(int32_t k, double d) const;
  double parseValueText(const CString& text, int32_t k) const;

  // --- Texts ---------------------------------------------------------------------------
  CString getNormalizedValueText(int32_t k, int32_t form, double x) const;
  // The unit of value k as its converter names it ("dB", "ms"); empty for none.
  CString unitLabel(int32_t k) const;
  CString getValueText(int32_t k, int32_t form, double v) const;
  CString getElementText(int32_t group, int32_t element, int32_t k, int32_t form) const;

  // --- Reading -------------------------------------------------------------------------
  int32_t getElementCount(int32_t group) const;
  // Copies the element-size values of the source element (zeros when there is none);
  // returns the element size.
  int32_t getValues(int32_t group, int32_t element, double* out) const;
  int32_t getNormalizedValues(int32_t group, int32_t element, double* out) const;
  double getDefaultValue(int32_t element, int32_t k) const;
  double getNormalizedDefault(int32_t element, int32_t k) const;
  CByteBuffer getRawValue(int32_t group, int32_t element, int32_t k) const;

  // --- Writing ---------------------------------------------------------------------------
  void setNormalizedValues(int32_t group, int32_t element, const double* values);
  // kValueSet values per element; the first element-size of each set are used.
  void setNormalizedValueRange(int32_t group, int32_t first, int32_t count, const double* sets,
                               bool replacing);
  void setValues(int32_t group, int32_t element, const double* values);
  void setValueText(int32_t group, int32_t element, int32_t k, const CString& text);
  void setRawValue(int32_t group, int32_t element, int32_t k, const CByteBuffer& bytes);
  void changeParam(int32_t group, int32_t first, int32_t count, const double* values,
                   bool replacing, bool applyLocally);
  void copyGroupValues(int32_t source, int32_t target, uint32_t undoId);

  // --- Undo, reset ---------------------------------------------------------------------
  void beginChange(int32_t group, bool mergeable, uint32_t mergeId, const CArray<int32_t>* groups,
                   bool noUndo);
  void submitUndo();
  void setUndoId(uint32_t undoId);
  void resetParam(int32_t group, int32_t element, uint32_t undoId, bool createUndo,
                  bool useFirstElement);

  // --- State -----------------------------------------------------------------------------
  const CAudioParamInfo* info() const { return m_info; }
  const CAudioParamStorage& storage() const { return m_storage; }
  bool isChanged() const { return m_changed; }
  uint32_t undoId() const { return m_undoId; }
  uint32_t listenId() const { return m_listenId; }
  bool isSingleGroup() const { return m_info && m_info->singleGroup; }
  int32_t elementSize() const { return m_info ? m_info->elementCount : 0; }
  // The client, resolved now (logged when missing).
  CAudioInterfaceClient* client();

private:
  // Single-group parameters have group 0 only.
  int32_t groupIndex(int32_t group) const { return isSingleGroup() ? 0 : group; }
  // Converter k of the description, or null.
  const CAudioParamConverter* converterAt(int32_t k) const;
  // Whether the cache holds values in the description's layout.
  bool storageFits() const;
  // The default element e (the first one past the defaults), or null.
  const double* defaultElement(int32_t e) const;
  // The values element e of group g reads as, or null (no values, no defaults).
  const double* sourceElement(int32_t g, int32_t e) const;
  CString groupTitle(int32_t group, const CArray<int32_t>* groups);
  void pollConnector(CAudioInterfaceClient* client);

  uint32_t m_listenId = kNone;
  bool m_changed = false;
  CAudioParamInfo* m_info = nullptr;
  CAudioParamStorage m_storage;
  uint32_t m_undoId = kNone;
  CTarget<CAudioInterfaceClient*> m_client;
};

}  // namespace zun
