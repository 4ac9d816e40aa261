#pragma once

// Visualisation records: one measurement the audio side hands to the editors (a meter
// reading, a text item, a spectrum or a scope image). Producers fill a record on the
// render thread; after that it is only read. A record may be held by an export slot
// and several readers at once, counted by its reference count, which only ever changes
// under the lock of the slot or queue holding it.

#include <cstdint>

#include "CArray.h"
#include "CCheckedObject.h"
#include "CString.h"

namespace zun {

class CError;
class CInputStream;
class COutputStream;

class CAudioVizData : public CCheckedObject {
public:
  enum : uint32_t {
    kTypeMeter = 0,
    kTypeInfo = 1,
    kTypePlain = 2,
    kTypeSpectrum = 3,
    kTypeVScope = 4,
  };
  // Export slot number of a record of the own instance.
  static constexpr uint32_t kOwnInstance = 0xFFFFFFFFu;
  // Bytes of the base part every payload starts with.
  static constexpr uint32_t kBasePayloadBytes = 24;

  CAudioVizData() : CAudioVizData(kTypePlain) {}
  virtual ~CAudioVizData() = default;
  CAudioVizData(const CAudioVizData&) = delete;
  CAudioVizData& operator=(const CAudioVizData&) = delete;

  // Writes the payload: the base part, then the class's own fields.
  virtual CError* save(COutputStream& out) const;
  // Reads the payload written by save into this record.
  virtual CError* load(CInputStream& in);

  // Reads one framed record {u32 type, u32 payload size, payload}. On success the
  // previous record in `record` is deleted and replaced by the new one, or by null for
  // a type code this system does not know (its payload is skipped). On failure
  // `record` is left as it was.
  static CError* createFromStream(CInputStream& in, CAudioVizData*& record);
  // Writes the framed form of a record: type, exact payload size, payload.
  static CError* writeFramed(COutputStream& out, const CAudioVizData& record);
  // A new record of the same class with every field copied (deep), reference count 1
  // and no next record; unknown type codes give a plain record with the base fields.
  static CAudioVizData* clone(const CAudioVizData& record);
  // Drops one holder's reference: deletes the record when the count is below 2, else
  // decrements it. The caller holds the lock of whatever shares the record.
  static void releaseRef(CAudioVizData* record);

  uint32_t typeCode() const { return m_typeCode; }

  uint32_t bandIndex = 0;
  uint32_t groupIndex = 0;
  uint32_t channelIndex = 0;
  double time = 0.0;
  uint32_t exportSlot = kOwnInstance;
  uint32_t refCount = 1;
  CAudioVizData* next = nullptr;

protected:
  explicit CAudioVizData(uint32_t typeCode) : m_typeCode(typeCode) {}
  void copyBase(const CAudioVizData& from);

private:
  uint32_t m_typeCode;
};

class CAudioVizDataMeter : public CAudioVizData {
public:
  CAudioVizDataMeter() : CAudioVizData(kTypeMeter) {}
  CError* save(COutputStream& out) const override;
  CError* load(CInputStream& in) override;

  double level = 0.0;
  double peak = 0.0;
};

class CAudioVizDataInfo : public CAudioVizData {
public:
  CAudioVizDataInfo() : CAudioVizData(kTypeInfo) {}
  CError* save(COutputStream& out) const override;
  CError* load(CInputStream& in) override;

  CString text;
  uint32_t value = 0;
};

class CAudioVizDataSpectrum : public CAudioVizData {
public:
  CAudioVizDataSpectrum() : CAudioVizData(kTypeSpectrum) {}
  CError* save(COutputStream& out) const override;
  CError* load(CInputStream& in) override;

  CArray<double> bins;
  double real1 = 0.0;
  uint32_t int1 = 0;
  uint32_t int2 = 0;
  double real2 = 0.0;
  uint32_t int3 = 0;
};

class CAudioVizDataVScope : public CAudioVizData {
public:
  CAudioVizDataVScope() : CAudioVizData(kTypeVScope) {}
  CError* save(COutputStream& out) const override;
  // Fails when the cells do not hold exactly the squared sizes of all channels, so
  // that the block starts always lie inside the cells.
  CError* load(CInputStream& in) override;

  // Recomputes the block starts from the sizes; the cells stay as they are.
  void rebuildLayout();
  // First cell of channel i's block (null when i is out of range).
  uint32_t* block(int32_t channel) const;

  CArray<uint32_t> cells;
  CArray<int32_t> sizes;

private:
  friend class CAudioVizData;
  CArray<uint32_t*> m_blockStarts;
  CArray<int32_t> m_layoutSizes;
};

}  // namespace zun
