#pragma once

// The value store of a parameter: per group a run of elements of element-size f64
// values, the flat defaults that missing elements read as, and the payload items that
// text and raw values name. Applies change records, parses default-value texts, clamps
// to a description's ranges and saves and loads its data set.

#include <cstdint>

#include "CArray.h"
#include "CAudioParamChange.h"
#include "CAudioParamData.h"
#include "CError.h"
#include "CString.h"

namespace zun {

class CAudioParamInfo;
class CInputStream;
class COutputStream;

// What readChange fills: the values and the items of one record read from a stream.
class CAudioParamChangeBuffer {
public:
  CAudioParamData data;
  CArray<double, 8> values;
};

class CAudioParamStorage {
public:
  CAudioParamStorage() = default;
  ~CAudioParamStorage();
  CAudioParamStorage(const CAudioParamStorage&) = delete;
  CAudioParamStorage& operator=(const CAudioParamStorage&) = delete;

  // --- Format and contents -----------------------------------------------------------
  bool hasFormat() const { return m_formatSet; }
  const CAudioParamFormat& format() const { return m_format; }
  int32_t groupCount() const { return m_counts.count(); }
  // Elements of group g (0 for a group beyond the count).
  int32_t elementCount(int32_t g) const;
  const double* groupValues(int32_t g) const;
  int32_t defaultCount() const { return m_defaults.count(); }
  const double* defaults() const { return m_defaults.data(); }
  CAudioParamData& items() { return m_items; }
  const CAudioParamData& items() const { return m_items; }

  // The element-size values element e of group g reads as: the stored element, else its
  // flat default, else the first flat default element; null without format or defaults.
  const double* readElement(int32_t g, int32_t e) const;
  // The flat default of element e (the first default element when the defaults are
  // shorter); null without defaults.
  const double* defaultElement(int32_t e) const;

  // --- Changes ---------------------------------------------------------------------------
  void reset(const CAudioParamFormat& format);
  void clear();
  void setDefaults(const double* values, int32_t n, const CAudioParamData* source);
  void copyFirstGroup();
  void setGroupCount(int32_t n);
  // False when the record was refused (no format, another format, out of bounds).
  bool applyChange(const CAudioParamChange& record);
  // Clamps every value into its range; a NaN takes the description's default.
  void clampToRange(const CAudioParamInfo& info);
  CError* parseDefValues(const CString& text, const CAudioParamInfo& info);

  // --- Data set ------------------------------------------------------------------------------
  CError* save(COutputStream& stream, int32_t group) const;
  CError* load(CInputStream& stream);

  // Stream form of a change record.
  static CError* writeChange(const CAudioParamChange& record, COutputStream& stream);
  static CError* readChange(CAudioParamChangeBuffer& buffer, CInputStream& stream,
                            CAudioParamChange& record, const void* sender);

private:
  bool isItemData() const { return m_format.dataType != kParamDataFloat; }
  // Makes the block of group g hold at least n elements (keeping its values).
  void reserve(int32_t g, int32_t n);
  // Takes over other's group blocks and counts (not its items), freeing its own blocks.
  void takeContents(CAudioParamStorage& other);
  void removeItems(int32_t g, int32_t from, int32_t to);
  bool addDefaultValue(const CString& text, int32_t group, int32_t element, int32_t index,
                       const CAudioParamInfo& info);

  CAudioParamFormat m_format;
  CAudioParamData m_items;
  CArray<double*, 8> m_blocks;
  CArray<int32_t, 16> m_counts;
  bool m_formatSet = false;
  CArray<double, 8> m_defaults;
};

}  // namespace zun
