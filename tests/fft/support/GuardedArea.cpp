#include "GuardedArea.h"

#include <bit>
#include <cstring>

namespace zun::test {

CGuardedArea::CGuardedArea(std::size_t bytes, std::size_t offset)
    : CGuardedArea(bytes, offset, std::bit_cast<std::uint64_t>(kGuardValue)) {}

CGuardedArea::CGuardedArea(std::size_t bytes, std::size_t offset, std::uint64_t pattern)
    : m_pattern(pattern) {
  reset(bytes, offset);
}

void CGuardedArea::reset(std::size_t bytes, std::size_t offset) {
  // Within the capacity already held the store is not reallocated: loops over many small
  // areas stay clear of the allocator.
  m_store.resize(bytes + offset + 256);
  m_bytes = bytes;
  const auto at =
      (reinterpret_cast<std::uintptr_t>(m_store.data()) + 64 + 63) & ~std::uintptr_t{63};
  m_data = reinterpret_cast<std::uint8_t*>(at + offset);
  // The pattern repeats every 8 bytes: lay the first 8 by address, then double the laid
  // prefix (copies of a multiple of 8 bytes keep the phase).
  std::uint8_t* p = m_store.data();
  const std::size_t size = m_store.size();
  const std::size_t first = size < 8 ? size : 8;
  for (std::size_t i = 0; i < first; ++i) p[i] = guardAt(p + i);
  for (std::size_t laid = first; laid < size; laid *= 2)
    std::memcpy(p + laid, p, laid < size - laid ? laid : size - laid);
}

std::uint8_t CGuardedArea::guardAt(const std::uint8_t* p) const {
  // Byte i of the pattern at addresses i mod 8 (little-endian, as a stored double).
  return static_cast<std::uint8_t>(m_pattern >> (8 * (reinterpret_cast<std::uintptr_t>(p) & 7)));
}

void CGuardedArea::fill(const std::vector<double>& v) {
  const std::size_t bytes = v.size() * sizeof(double);
  std::memcpy(m_data, v.data(), bytes < m_bytes ? bytes : m_bytes);
}

std::vector<double> CGuardedArea::values() const {
  std::vector<double> v(m_bytes / sizeof(double));
  std::memcpy(v.data(), m_data, v.size() * sizeof(double));
  return v;
}

bool CGuardedArea::guardsIntact() const {
  // Only the bytes before and after the area: what lies inside is the caller's.
  const std::uint8_t* begin = m_store.data();
  const std::uint8_t* end = begin + m_store.size();
  for (const std::uint8_t* p = begin; p < m_data; ++p)
    if (*p != guardAt(p)) return false;
  for (const std::uint8_t* p = m_data + m_bytes; p < end; ++p)
    if (*p != guardAt(p)) return false;
  return true;
}

}  // namespace zun::test
