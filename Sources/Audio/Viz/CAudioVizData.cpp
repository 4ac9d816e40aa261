#include "CAudioVizData.h"

#include <cstring>

#include "CArray.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CStream.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Audio/CAudioVizData";

// The stream's error with this source's location line added.
#define VIZ_PASS(e) \
  ::zun::CError::make((e), ::zun::CString(kPath), __LINE__, ::zun::CString(), ::zun::CString())

template <typename T>
CError* writeValue(COutputStream& out, T value) {
  return out.write(&value, int32_t{sizeof(T)});
}

template <typename T>
CError* readValue(CInputStream& in, T& value) {
  return in.read(&value, int32_t{sizeof(T)});
}

// Reads count elements into a fresh array. The count comes from the stream and is not
// trusted: the array grows only as the elements arrive, so a damaged count fails at
// the end of the data instead of allocating for it.
template <typename T>
CError* readArray(CInputStream& in, uint32_t count, CArray<T>& out) {
  constexpr uint32_t kStep = 4096;
  out.clear();
  uint32_t have = 0;
  while (have < count) {
    uint32_t step = count - have < kStep ? count - have : kStep;
    if (have + step > uint32_t(INT32_MAX) / sizeof(T)) step = 0;
    if (step == 0) {
      return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                          CString("@zunstr_CAudioVizData_load_CountTooLarge Element count %1 "
                                  "exceeds what a record can hold."),
                          CString::fromInt64(count));
    }
    out.setCount(static_cast<int32_t>(have + step));
    if (CError* e = in.read(out.data() + have, static_cast<int32_t>(step * sizeof(T)))) {
      out.clear();
      return e;
    }
    have += step;
  }
  return nullptr;
}

template <typename T>
CError* writeArray(COutputStream& out, const CArray<T>& values) {
  if (CError* e = writeValue<uint32_t>(out, static_cast<uint32_t>(values.count()))) return e;
  return out.write(values.data(), static_cast<int32_t>(values.count() * sizeof(T)));
}

template <typename T>
void copyArray(CArray<T>& to, const CArray<T>& from) {
  to.setCount(from.count());
  if (from.count() > 0) std::memcpy(to.data(), from.data(), size_t(from.count()) * sizeof(T));
}

}  // namespace

// --- Base part -----------------------------------------------------------------------------

void CAudioVizData::copyBase(const CAudioVizData& from) {
  bandIndex = from.bandIndex;
  groupIndex = from.groupIndex;
  channelIndex = from.channelIndex;
  time = from.time;
  exportSlot = from.exportSlot;
}

CError* CAudioVizData::save(COutputStream& out) const {
  CError* e = writeValue(out, bandIndex);
  if (!e) e = writeValue(out, groupIndex);
  if (!e) e = writeValue(out, channelIndex);
  if (!e) e = writeValue(out, time);
  if (!e) e = writeValue(out, exportSlot);
  return e ? VIZ_PASS(e) : nullptr;
}

CError* CAudioVizData::load(CInputStream& in) {
  CError* e = readValue(in, bandIndex);
  if (!e) e = readValue(in, groupIndex);
  if (!e) e = readValue(in, channelIndex);
  if (!e) e = readValue(in, time);
  if (!e) e = readValue(in, exportSlot);
  return e ? VIZ_PASS(e) : nullptr;
}

// --- Meter ---------------------------------------------------------------------------------

CError* CAudioVizDataMeter::save(COutputStream& out) const {
  CError* e = CAudioVizData::save(out);
  if (!e) e = writeValue(out, level);
  if (!e) e = writeValue(out, peak);
  return e ? VIZ_PASS(e) : nullptr;
}

CError* CAudioVizDataMeter::load(CInputStream& in) {
  CError* e = CAudioVizData::load(in);
  if (!e) e = readValue(in, level);
  if (!e) e = readValue(in, peak);
  return e ? VIZ_PASS(e) : nullptr;
}

// --- Info ----------------------------------------------------------------------------------

CError* CAudioVizDataInfo::save(COutputStream& out) const {
  CError* e = CAudioVizData::save(out);
  if (!e) e = out.writeString(text);
  if (!e) e = writeValue(out, value);
  return e ? VIZ_PASS(e) : nullptr;
}

CError* CAudioVizDataInfo::load(CInputStream& in) {
  CError* e = CAudioVizData::load(in);
  if (!e) e = in.readString(text);
  if (!e) e = readValue(in, value);
  return e ? VIZ_PASS(e) : nullptr;
}

// --- Spectrum ------------------------------------------------------------------------------

CError* CAudioVizDataSpectrum::save(COutputStream& out) const {
  CError* e = CAudioVizData::save(out);
  if (!e) e = writeArray(out, bins);
  if (!e) e = writeValue(out, real1);
  if (!e) e = writeValue(out, int1);
  if (!e) e = writeValue(out, int2);
  if (!e) e = writeValue(out, real2);
  if (!e) e = writeValue(out, int3);
  return e ? VIZ_PASS(e) : nullptr;
}

CError* CAudioVizDataSpectrum::load(CInputStream& in) {
  uint32_t count = 0;
  CError* e = CAudioVizData::load(in);
  if (!e) e = readValue(in, count);
  if (!e) e = readArray(in, count, bins);
  if (!e) e = readValue(in, real1);
  if (!e) e = readValue(in, int1);
  if (!e) e = readValue(in, int2);
  if (!e) e = readValue(in, real2);
  if (!e) e = readValue(in, int3);
  return e ? VIZ_PASS(e) : nullptr;
}

// --- Scope ---------------------------------------------------------------------------------

CError* CAudioVizDataVScope::save(COutputStream& out) const {
  CError* e = CAudioVizData::save(out);
  if (!e) e = writeArray(out, cells);
  if (!e) e = writeArray(out, sizes);
  return e ? VIZ_PASS(e) : nullptr;
}

CError* CAudioVizDataVScope::load(CInputStream& in) {
  uint32_t count = 0;
  CError* e = CAudioVizData::load(in);
  if (!e) e = readValue(in, count);
  if (!e) e = readArray(in, count, cells);
  if (!e) e = readValue(in, count);
  if (!e) e = readArray(in, count, sizes);
  if (e) return VIZ_PASS(e);
  uint64_t expected = 0;
  bool negative = false;
  for (int32_t s : sizes) {
    negative = negative || s < 0;
    expected += uint64_t(int64_t{s} * int64_t{s});
  }
  if (negative || expected != uint64_t(cells.count())) {
    const CString cellText = CString::fromInt64(cells.count());
    cells.clear();
    sizes.clear();
    rebuildLayout();
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CAudioVizDataVScope_load_BadLayout Scope of %1 cells "
                                "does not match its channel sizes."),
                        cellText);
  }
  rebuildLayout();
  return nullptr;
}

void CAudioVizDataVScope::rebuildLayout() {
  m_blockStarts.setCount(sizes.count());
  copyArray(m_layoutSizes, sizes);
  uint32_t start = 0;
  for (int32_t i = 0; i < sizes.count(); ++i) {
    // Sizes that do not fit the cells (set by hand) leave their block unplaced.
    const uint32_t n = uint32_t(sizes[i]) * uint32_t(sizes[i]);
    const bool fits = sizes[i] >= 0 && uint64_t{start} + n <= uint64_t(cells.count());
    m_blockStarts[i] = fits && n > 0 ? cells.data() + start : nullptr;
    start += n;
  }
}

uint32_t* CAudioVizDataVScope::block(int32_t channel) const {
  if (channel < 0 || channel >= m_blockStarts.count()) return nullptr;
  return m_blockStarts[channel];
}

// --- Factory, framing, copies ---------------------------------------------------------------

CError* CAudioVizData::createFromStream(CInputStream& in, CAudioVizData*& record) {
  uint32_t type = 0;
  if (CError* e = readValue(in, type)) return VIZ_PASS(e);
  // The payload is read whole first: its size comes from the stream, and the buffer
  // only grows as the bytes arrive. The record then reads from those bytes alone.
  uint32_t size = 0;
  if (CError* e = readValue(in, size)) return VIZ_PASS(e);
  CArray<uint8_t> payload;
  if (CError* e = readArray(in, size, payload)) return VIZ_PASS(e);
  CAudioVizData* created = nullptr;
  switch (type) {
    case kTypeMeter:
      created = poolNew<CAudioVizDataMeter>();
      break;
    case kTypeInfo:
      created = poolNew<CAudioVizDataInfo>();
      break;
    case kTypeSpectrum:
      created = poolNew<CAudioVizDataSpectrum>();
      break;
    case kTypeVScope:
      created = poolNew<CAudioVizDataVScope>();
      break;
    default:
      break;  // unknown kind: skipped whole
  }
  if (created) {
    CMemoryReader reader(payload.data(), payload.count());
    if (CError* e = created->load(reader)) {
      poolDelete(created);
      return VIZ_PASS(e);
    }
  }
  poolDelete(record);
  record = created;
  return nullptr;
}

CError* CAudioVizData::writeFramed(COutputStream& out, const CAudioVizData& record) {
  // The payload goes to a scratch buffer first so that its size is exact.
  CWriteSeqBuffer scratch;
  if (CError* e = record.save(scratch)) return VIZ_PASS(e);
  CError* e = writeValue(out, record.typeCode());
  if (!e) e = writeValue(out, scratch.getSize());
  if (!e) e = scratch.writeTo(out);
  return e ? VIZ_PASS(e) : nullptr;
}

CAudioVizData* CAudioVizData::clone(const CAudioVizData& record) {
  CAudioVizData* copy = nullptr;
  switch (record.typeCode()) {
    case kTypeMeter: {
      auto* from = static_cast<const CAudioVizDataMeter*>(&record);
      auto* to = poolNew<CAudioVizDataMeter>();
      to->level = from->level;
      to->peak = from->peak;
      copy = to;
      break;
    }
    case kTypeInfo: {
      auto* from = static_cast<const CAudioVizDataInfo*>(&record);
      auto* to = poolNew<CAudioVizDataInfo>();
      to->text = from->text;
      to->value = from->value;
      copy = to;
      break;
    }
    case kTypeSpectrum: {
      auto* from = static_cast<const CAudioVizDataSpectrum*>(&record);
      auto* to = poolNew<CAudioVizDataSpectrum>();
      copyArray(to->bins, from->bins);
      to->real1 = from->real1;
      to->int1 = from->int1;
      to->int2 = from->int2;
      to->real2 = from->real2;
      to->int3 = from->int3;
      copy = to;
      break;
    }
    case kTypeVScope: {
      auto* from = static_cast<const CAudioVizDataVScope*>(&record);
      auto* to = poolNew<CAudioVizDataVScope>();
      copyArray(to->cells, from->cells);
      copyArray(to->sizes, from->sizes);
      to->rebuildLayout();
      copy = to;
      break;
    }
    default:
      copy = poolNew<CAudioVizData>();
      break;
  }
  copy->copyBase(record);
  return copy;
}

void CAudioVizData::releaseRef(CAudioVizData* record) {
  if (!record) return;
  if (record->refCount < 2)
    poolDelete(record);
  else
    --record->refCount;
}

}  // namespace zun

// The macro is this file's own: sources built with it in one unit define their own.
#undef VIZ_PASS
