#include "CAudioParamStorage.h"

#include <cmath>
#include <cstring>

#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamStorage";
}

CAudioParamStorage::~CAudioParamStorage() {
  for (double* block : m_blocks)
    if (block) CZunMemAllocator::free(block);
}

int32_t CAudioParamStorage::elementCount(int32_t g) const {
  return g >= 0 && g < groupCount() ? m_counts[g] : 0;
}

const double* CAudioParamStorage::groupValues(int32_t g) const {
  return g >= 0 && g < groupCount() ? m_blocks[g] : nullptr;
}

const double* CAudioParamStorage::defaultElement(int32_t e) const {
  const int32_t es = m_format.elementSize;
  if (es < 1 || m_defaults.count() < es) return nullptr;
  if (e >= 0 && e < m_defaults.count() / es) return m_defaults.data() + int64_t{e} * es;
  return m_defaults.data();
}

const double* CAudioParamStorage::readElement(int32_t g, int32_t e) const {
  if (!m_formatSet) return nullptr;
  if (g >= 0 && g < groupCount() && e >= 0 && e < m_counts[g])
    return m_blocks[g] + int64_t{e} * m_format.elementSize;
  return defaultElement(e);
}

void CAudioParamStorage::reset(const CAudioParamFormat& format) {
  setGroupCount(0);
  m_items.reset();
  m_defaults.clear();
  m_format = format;
  m_formatSet = true;
}

void CAudioParamStorage::clear() {
  setGroupCount(0);
  m_items.clear();
  m_defaults.clear();
}

void CAudioParamStorage::setDefaults(const double* values, int32_t n,
                                     const CAudioParamData* source) {
  // values may be this store's own defaults or blocks: copy them out first.
  CArray<double, 8> copy;
  copy.setCount(n);
  if (n > 0 && values)
    std::memcpy(copy.data(), values, size_t(n) * sizeof(double));
  else if (n > 0)
    std::memset(copy.data(), 0, size_t(n) * sizeof(double));
  m_defaults.setCount(n);
  for (int32_t i = 0; i < n; ++i) {
    double v = copy[i];
    if (isItemData()) {
      const CAudioParamData empty;
      v = m_items.copyItem(paramItemId(v), source ? *source : empty, m_format.dataType);
    }
    m_defaults[i] = v;
  }
}

void CAudioParamStorage::copyFirstGroup() {
  if (groupCount() == 0 || m_format.elementSize < 1) {
    m_defaults.clear();
    return;
  }
  const int32_t n = m_counts[0] * m_format.elementSize;
  m_defaults.setCount(n);
  if (n > 0) std::memcpy(m_defaults.data(), m_blocks[0], size_t(n) * sizeof(double));
}

void CAudioParamStorage::removeItems(int32_t g, int32_t from, int32_t to) {
  if (!isItemData() || !m_blocks[g]) return;
  for (int32_t e = from; e < to; ++e) m_items.removeItem(paramItemId(m_blocks[g][e]));
}

void CAudioParamStorage::setGroupCount(int32_t n) {
  if (n < 0) n = 0;
  const int32_t old = groupCount();
  if (n == old) return;
  if (n > old) {
    for (int32_t g = old; g < n; ++g) {
      m_blocks.add(nullptr);
      m_counts.add(0);
    }
    return;
  }
  for (int32_t g = old - 1; g >= n; --g) {
    removeItems(g, 0, m_counts[g]);
    if (m_blocks[g]) CZunMemAllocator::free(m_blocks[g]);
  }
  m_blocks.setCount(n);
  m_counts.setCount(n);
}

void CAudioParamStorage::reserve(int32_t g, int32_t n) {
  const size_t bytes = size_t(n) * size_t(m_format.elementSize) * sizeof(double);
  double* block = m_blocks[g];
  if (block && CZunMemAllocator::capacityOf(block) >= bytes) return;
  if (bytes == 0) return;
  m_blocks[g] = static_cast<double*>(block ? CZunMemAllocator::realloc(block, bytes)
                                           : CZunMemAllocator::alloc(bytes));
}

bool CAudioParamStorage::applyChange(const CAudioParamChange& r) {
  if (!r.isWithinBounds() || (r.count > 0 && !r.values)) return false;
  uint32_t group = r.group;
  if (group == kParamAllGroups) {
    reset(r.format());
    setDefaults(r.values, r.count * r.elementSize, r.data);
    group = 0;
  } else if (!m_formatSet || !(m_format == r.format())) {
    return false;
  }
  const int32_t es = m_format.elementSize;
  const int32_t g = static_cast<int32_t>(group);
  const int32_t first = static_cast<int32_t>(r.first);
  if (g >= groupCount()) setGroupCount(g + 1);
  int32_t c = m_counts[g];
  if (first > c) {
    reserve(g, first);
    for (int32_t e = c; e < first; ++e) {
      const double* d = defaultElement(e);
      double* dst = m_blocks[g] + int64_t{e} * es;
      if (isItemData())
        dst[0] = m_items.copyItem(d ? paramItemId(d[0]) : 0, m_items, m_format.dataType);
      else if (d)
        std::memcpy(dst, d, size_t(es) * sizeof(double));
      else
        std::memset(dst, 0, size_t(es) * sizeof(double));
    }
    m_counts[g] = c = first;
  }
  const int32_t end = first + r.count;
  removeItems(g, first, r.truncate ? c : (end < c ? end : c));
  int32_t newCount = c;
  if (end > c || r.truncate) newCount = end;
  reserve(g, newCount > end ? newCount : end);
  double* dst = m_blocks[g] ? m_blocks[g] + int64_t{first} * es : nullptr;
  if (isItemData()) {
    const CAudioParamData empty;
    for (int32_t i = 0; i < r.count; ++i)
      dst[i] =
          m_items.copyItem(paramItemId(r.values[i]), r.data ? *r.data : empty, m_format.dataType);
  } else if (r.count > 0) {
    std::memcpy(dst, r.values, size_t(r.count) * size_t(es) * sizeof(double));
  }
  m_counts[g] = newCount;
  return true;
}

void CAudioParamStorage::clampToRange(const CAudioParamInfo& info) {
  const int32_t es = m_format.elementSize;
  for (int32_t g = 0; g < groupCount(); ++g) {
    double* block = m_blocks[g];
    for (int32_t e = 0; e < m_counts[g]; ++e)
      for (int32_t i = 0; i < es; ++i) {
        if (i >= info.minima.count() || i >= info.maxima.count()) continue;
        double lo = info.minima[i], hi = info.maxima[i];
        if (lo > hi) std::swap(lo, hi);
        double& v = block[int64_t{e} * es + i];
        if (std::isnan(v)) {
          // Out of every range: the description's default takes its place.
          const double* d = info.defaultValues.readElement(g, e);
          v = d && i < info.defaultValues.format().elementSize ? d[i] : lo;
        }
        if (v < lo)
          v = lo;
        else if (v > hi)
          v = hi;
      }
  }
}

bool CAudioParamStorage::addDefaultValue(const CString& text, int32_t group, int32_t element,
                                         int32_t index, const CAudioParamInfo& info) {
  const int32_t es = m_format.elementSize;
  if (index >= es) return false;
  double value = 0.0;
  if (m_format.dataType == kParamDataString) {
    value = m_items.addString(text);
  } else if (m_format.dataType == kParamDataRaw) {
    value = m_items.addEmptyRaw();
  } else {
    if (index >= info.converters.count() || !info.converters[index]) return false;
    bool ok = false;
    value = info.converters[index]->textToValue(info, index, text, &ok);
    if (!ok) return false;
  }
  if (group >= int32_t{kParamMaxGroups} || element >= int32_t{kParamMaxElements}) return false;
  if (group == groupCount()) setGroupCount(group + 1);
  if (element == m_counts[group]) {
    reserve(group, element + 1);
    // A fresh element reads 0 until all its values are parsed.
    std::memset(m_blocks[group] + int64_t{element} * es, 0, size_t(es) * sizeof(double));
    m_counts[group] = element + 1;
  }
  m_blocks[group][int64_t{element} * es + index] = value;
  return true;
}

CError* CAudioParamStorage::parseDefValues(const CString& text, const CAudioParamInfo& info) {
  m_format = info.format();
  m_formatSet = true;
  if (m_format.elementSize < 1) m_format.elementSize = 1;
  const int32_t es = m_format.elementSize;
  int32_t group = 0, element = 0, index = 0, start = 0;
  const int32_t n = text.length();
  // An empty text holds no group; the definition reports that itself.
  if (n == 0) {
    copyFirstGroup();
    return nullptr;
  }
  for (int32_t pos = 0; pos <= n; ++pos) {
    const uint32_t c = pos < n ? text.at(pos) : ';';
    const bool blank = c == ' ' && es >= 2;
    if (c != ';' && c != ',' && !blank) continue;
    if (!addDefaultValue(text.substring(start, pos - start), group, element, index, info))
      return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                          CString("@zunstr_CAudioParamStorage_parseDefValues_Error Default values "
                                  "parsing error."));
    if (!blank && index != es - 1)
      return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                          CString("@zunstr_CAudioParamStorage_parseDefValues_NoElements Not enough "
                                  "default elements at pos %1."),
                          CString::fromInt(pos));
    if (c == ',') {
      ++element;
      index = 0;
    } else if (c == ';') {
      if (pos < n) {
        ++group;
        element = 0;
        index = 0;
      }
    } else {
      ++index;
    }
    start = pos + 1;
  }
  copyFirstGroup();
  return nullptr;
}

}  // namespace zun
