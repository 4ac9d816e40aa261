// Stream forms of the payload items, the item container, the storage data set and the
// change record. Counts read from the bytes are checked against fixed bounds, and
// arrays grow only as their data actually arrive, so damaged input cannot make them
// allocate more than it holds.

#include <cstring>

#include "CAudioParamData.h"
#include "CAudioParamStorage.h"
#include "CStream.h"
#include "CWriteSeqBuffer.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamStorageIO";
// Values or ids read per step while an array grows with its data.
constexpr uint32_t kReadChunk = 512;
// Largest raw payload item accepted from a stream.
constexpr uint32_t kMaxRawBytes = 16u << 20;

CError* storageWrap(CError* e, int line) {
  return CError::make(e, CString(kPath), line, CString::empty(), CString::empty());
}
#define ZUN_STORAGE_WRAP(e) storageWrap((e), __LINE__)

CError* storageWriteU32(COutputStream& s, uint32_t v) {
  return s.write(&v, 4);
}
CError* storageReadU32(CInputStream& s, uint32_t& v) {
  return s.read(&v, 4);
}

// Reads n f64 values to dst + offset, growing the array as they arrive.
template <int N>
CError* readDoubles(CInputStream& s, CArray<double, N>& dst, uint32_t n) {
  dst.setCount(0);
  for (uint32_t done = 0; done < n;) {
    const uint32_t step = n - done < kReadChunk ? n - done : kReadChunk;
    dst.setCount(static_cast<int32_t>(done + step));
    if (CError* e = s.read(dst.data() + done, static_cast<int32_t>(step * 8))) {
      dst.setCount(static_cast<int32_t>(done));
      return e;
    }
    done += step;
  }
  return nullptr;
}

template <int N>
CError* readIds(CInputStream& s, CArray<uint32_t, N>& dst, uint32_t n) {
  dst.setCount(0);
  for (uint32_t done = 0; done < n;) {
    const uint32_t step = n - done < kReadChunk ? n - done : kReadChunk;
    dst.setCount(static_cast<int32_t>(done + step));
    if (CError* e = s.read(dst.data() + done, static_cast<int32_t>(step * 4))) {
      dst.setCount(static_cast<int32_t>(done));
      return e;
    }
    done += step;
  }
  return nullptr;
}
}  // namespace

// --- Items ---------------------------------------------------------------------------------

CError* CAudioParamDataItemString::save(COutputStream& stream) const {
  if (CError* e = stream.writeString(m_text)) return ZUN_STORAGE_WRAP(e);
  return nullptr;
}

CError* CAudioParamDataItemString::load(CInputStream& stream) {
  CString text;
  if (CError* e = stream.readString(text)) return ZUN_STORAGE_WRAP(e);
  // A single blank stands for the empty text.
  if (text.length() == 1 && text.at(0) == ' ') text = CString();
  m_text = text;
  return nullptr;
}

CError* CAudioParamDataItemRaw::save(COutputStream& stream) const {
  if (CError* e = storageWriteU32(stream, m_bytes.size())) return ZUN_STORAGE_WRAP(e);
  if (CError* e = stream.write(m_bytes.data(), static_cast<int32_t>(m_bytes.size())))
    return ZUN_STORAGE_WRAP(e);
  return nullptr;
}

CError* CAudioParamDataItemRaw::load(CInputStream& stream) {
  uint32_t size;
  if (CError* e = storageReadU32(stream, size)) return ZUN_STORAGE_WRAP(e);
  if (size > kMaxRawBytes)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamDataItemRaw_load_SizeError Raw data size %1 "
                                "too large."),
                        CString::fromInt64(size));
  CByteBuffer bytes;
  for (uint32_t done = 0; done < size;) {
    const uint32_t step = size - done < 65536 ? size - done : 65536;
    bytes.setCapacity(done + step);
    if (CError* e = stream.read(bytes.data() + done, static_cast<int32_t>(step)))
      return ZUN_STORAGE_WRAP(e);
    done += step;
  }
  m_bytes = bytes;
  return nullptr;
}

// --- Item container -----------------------------------------------------------------------

CError* CAudioParamData::save(COutputStream& stream) const {
  if (CError* e = storageWriteU32(stream, static_cast<uint32_t>(m_items.count())))
    return ZUN_STORAGE_WRAP(e);
  for (auto& node : m_items) {
    if (CError* e = storageWriteU32(stream, static_cast<uint32_t>(node.key)))
      return ZUN_STORAGE_WRAP(e);
    if (CError* e = storageWriteU32(stream, node.value->getType())) return ZUN_STORAGE_WRAP(e);
    if (CError* e = node.value->save(stream)) return ZUN_STORAGE_WRAP(e);
  }
  return nullptr;
}

CError* CAudioParamData::load(CInputStream& stream) {
  clear();
  uint32_t count;
  if (CError* e = storageReadU32(stream, count)) return ZUN_STORAGE_WRAP(e);
  // Each item takes at least 12 bytes, so the loop ends with the data.
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t id, type;
    if (CError* e = storageReadU32(stream, id)) return ZUN_STORAGE_WRAP(e);
    if (id > m_lastId) m_lastId = id;
    if (CError* e = storageReadU32(stream, type)) return ZUN_STORAGE_WRAP(e);
    CAudioParamDataItem* item = nullptr;
    if (type == 2)
      item = poolNew<CAudioParamDataItemRaw>();
    else if (type == 1)
      item = poolNew<CAudioParamDataItemString>();
    else
      return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                          CString("@zunstr_CAudioParamData_load_TypeError Unknown data type %1 "
                                  "encountered"),
                          CString::fromInt64(type));
    put(id, item);
    if (CError* e = item->load(stream)) return ZUN_STORAGE_WRAP(e);
  }
  return nullptr;
}

// --- Storage data set ------------------------------------------------------------------------

CError* CAudioParamStorage::save(COutputStream& stream, int32_t group) const {
  const int32_t es = m_format.elementSize;
  const int32_t first = group < 0 ? 0 : group;
  const int32_t last = group < 0 ? groupCount() : group + 1;
  const uint32_t head[4] = {1, static_cast<uint32_t>(es), m_format.dataType,
                            static_cast<uint32_t>(last - first)};
  if (CError* e = stream.write(head, sizeof head)) return ZUN_STORAGE_WRAP(e);
  if (!isItemData()) {
    for (int32_t g = first; g < last; ++g) {
      const uint32_t c = static_cast<uint32_t>(elementCount(g));
      if (CError* e = storageWriteU32(stream, c)) return ZUN_STORAGE_WRAP(e);
      if (c > 0)
        if (CError* e = stream.write(m_blocks[g], static_cast<int32_t>(c * es * 8)))
          return ZUN_STORAGE_WRAP(e);
    }
    return nullptr;
  }
  CAudioParamData fresh;
  CWriteSeqBuffer ids;
  for (int32_t g = first; g < last; ++g) {
    const int32_t c = elementCount(g);
    if (CError* e = storageWriteU32(ids, static_cast<uint32_t>(c))) return ZUN_STORAGE_WRAP(e);
    for (int32_t k = 0; k < c; ++k) {
      const uint32_t id = fresh.copyItem(paramItemId(m_blocks[g][k]), m_items, m_format.dataType);
      if (CError* e = storageWriteU32(ids, id)) return ZUN_STORAGE_WRAP(e);
    }
  }
  if (CError* e = fresh.save(stream)) return ZUN_STORAGE_WRAP(e);
  if (CError* e = ids.writeTo(stream)) return ZUN_STORAGE_WRAP(e);
  return nullptr;
}

void CAudioParamStorage::takeContents(CAudioParamStorage& other) {
  // Items stay where they are: the caller has moved them already.
  for (double* block : m_blocks)
    if (block) CZunMemAllocator::free(block);
  m_blocks.setCount(0);
  m_counts.setCount(0);
  for (int32_t g = 0; g < other.groupCount(); ++g) {
    m_blocks.add(other.m_blocks[g]);
    m_counts.add(other.m_counts[g]);
  }
  other.m_blocks.setCount(0);
  other.m_counts.setCount(0);
}

CError* CAudioParamStorage::load(CInputStream& stream) {
  // Read into a scratch store first: a damaged data set leaves this one as it was.
  CAudioParamStorage scratch;
  scratch.m_format = m_format;
  scratch.m_formatSet = m_formatSet;
  uint32_t version, es, type, groups;
  if (CError* e = storageReadU32(stream, version)) return ZUN_STORAGE_WRAP(e);
  if (version != 1)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamStorage_load_VersionError Unsupported data "
                                "set version %1."),
                        CString::fromInt64(version));
  if (CError* e = storageReadU32(stream, es)) return ZUN_STORAGE_WRAP(e);
  if (CError* e = storageReadU32(stream, type)) return ZUN_STORAGE_WRAP(e);
  if (es != static_cast<uint32_t>(m_format.elementSize) || type != m_format.dataType)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamStorage_load_FormatError Unsupported storage "
                                "format (esize=%1, dtype=%2; should be: esize=%3, dtype=%4)."),
                        CString::fromInt64(es), CString::fromInt64(type),
                        CString::fromInt(m_format.elementSize),
                        CString::fromInt64(m_format.dataType));
  if (CError* e = storageReadU32(stream, groups)) return ZUN_STORAGE_WRAP(e);
  if (groups > kParamMaxGroups)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamStorage_load_GroupCountError Unsupported group "
                                "count %1."),
                        CString::fromInt64(groups));
  CAudioParamData loaded;
  if (isItemData())
    if (CError* e = loaded.load(stream)) return ZUN_STORAGE_WRAP(e);
  scratch.setGroupCount(static_cast<int32_t>(groups));
  for (int32_t g = 0; g < static_cast<int32_t>(groups); ++g) {
    uint32_t c;
    if (CError* e = storageReadU32(stream, c)) return ZUN_STORAGE_WRAP(e);
    if (c > kParamMaxElements)
      return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                          CString("@zunstr_CAudioParamStorage_load_ElementCountError Unsupported "
                                  "element count %1."),
                          CString::fromInt64(c));
    // Grow the block step by step as the values arrive.
    const uint32_t perElement = isItemData() ? 4 : 8 * es;
    for (uint32_t done = 0; done < c;) {
      const uint32_t step = c - done < kReadChunk ? c - done : kReadChunk;
      scratch.reserve(g, static_cast<int32_t>(done + step));
      double* dst = scratch.m_blocks[g] + size_t(done) * es;
      if (isItemData()) {
        uint32_t ids[kReadChunk];
        if (CError* e = stream.read(ids, static_cast<int32_t>(step * perElement)))
          return ZUN_STORAGE_WRAP(e);
        for (uint32_t k = 0; k < step; ++k) dst[k] = ids[k];
      } else if (CError* e = stream.read(dst, static_cast<int32_t>(step * perElement))) {
        return ZUN_STORAGE_WRAP(e);
      }
      done += step;
      scratch.m_counts[g] = static_cast<int32_t>(done);
    }
  }
  if (isItemData()) {
    // The items of the elements being replaced go; the loaded ones come in under ids of
    // this store. The defaults keep theirs.
    for (int32_t g = 0; g < groupCount(); ++g) removeItems(g, 0, m_counts[g]);
    for (int32_t g = 0; g < scratch.groupCount(); ++g)
      for (int32_t k = 0; k < scratch.m_counts[g]; ++k)
        scratch.m_blocks[g][k] =
            m_items.copyItem(paramItemId(scratch.m_blocks[g][k]), loaded, type);
  }
  takeContents(scratch);
  return nullptr;
}

// --- Change records ---------------------------------------------------------------------------

CError* CAudioParamStorage::writeChange(const CAudioParamChange& r, COutputStream& stream) {
  const uint32_t head[8] = {r.group,
                            r.first,
                            static_cast<uint32_t>(r.count),
                            r.truncate ? 1u : 0u,
                            static_cast<uint32_t>(r.elementSize),
                            r.dataType,
                            r.singleGroup ? 1u : 0u,
                            r.singleElement ? 1u : 0u};
  if (CError* e = stream.write(head, sizeof head)) return ZUN_STORAGE_WRAP(e);
  if (r.count <= 0) {
    if (r.dataType == kParamDataFloat) return nullptr;
    const CAudioParamData none;
    if (CError* e = none.save(stream)) return ZUN_STORAGE_WRAP(e);
    return nullptr;
  }
  if (r.dataType == kParamDataFloat) {
    const int64_t n = int64_t{r.count} * r.elementSize;
    for (int64_t k = 0; k < n; ++k) {
      const double v = r.values ? r.values[k] : 0.0;
      if (CError* e = stream.write(&v, 8)) return ZUN_STORAGE_WRAP(e);
    }
    return nullptr;
  }
  CAudioParamData fresh;
  const CAudioParamData none;
  const CAudioParamData& source = r.data ? *r.data : none;
  for (int32_t k = 0; k < r.count; ++k) {
    const uint32_t id = fresh.copyItem(r.values ? paramItemId(r.values[k]) : 0, source, r.dataType);
    if (CError* e = storageWriteU32(stream, id)) return ZUN_STORAGE_WRAP(e);
  }
  if (CError* e = fresh.save(stream)) return ZUN_STORAGE_WRAP(e);
  return nullptr;
}

CError* CAudioParamStorage::readChange(CAudioParamChangeBuffer& buffer, CInputStream& stream,
                                       CAudioParamChange& record, const void* sender) {
  uint32_t head[8];
  if (CError* e = stream.read(head, sizeof head)) return ZUN_STORAGE_WRAP(e);
  CAudioParamChange r;
  r.group = head[0];
  r.first = head[1];
  r.count = static_cast<int32_t>(head[2]);
  r.truncate = head[3] != 0;
  r.elementSize = static_cast<int32_t>(head[4]);
  r.dataType = head[5];
  r.singleGroup = head[6] != 0;
  r.singleElement = head[7] != 0;
  r.sender = sender;
  const bool valid = head[2] <= kParamMaxElements && r.isWithinBounds() && r.dataType <= 2 &&
                     (r.dataType == kParamDataFloat || r.elementSize == 1);
  if (!valid)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioParamStorage_readChange_Invalid Invalid change "
                                "record (group %1, first %2, count %3, esize %4, dtype %5)."),
                        CString::fromInt64(head[0]), CString::fromInt64(head[1]),
                        CString::fromInt64(head[2]), CString::fromInt64(head[4]),
                        CString::fromInt64(head[5]));
  const uint32_t n = static_cast<uint32_t>(r.count) * static_cast<uint32_t>(r.elementSize);
  if (r.dataType == kParamDataFloat) {
    if (CError* e = readDoubles(stream, buffer.values, n)) return ZUN_STORAGE_WRAP(e);
  } else {
    CArray<uint32_t, 16> ids;
    if (CError* e = readIds(stream, ids, n)) return ZUN_STORAGE_WRAP(e);
    if (CError* e = buffer.data.load(stream)) return ZUN_STORAGE_WRAP(e);
    buffer.values.setCount(static_cast<int32_t>(n));
    for (uint32_t k = 0; k < n; ++k) buffer.values[static_cast<int32_t>(k)] = ids[k];
  }
  r.values = n > 0 ? buffer.values.data() : nullptr;
  r.data = &buffer.data;
  record = r;
  return nullptr;
}

}  // namespace zun
