#include "GuardedArea.h"

#include <bit>
#include <cstring>

namespace zun::test {

CGuardedArea::CGuardedArea(std::size_t bytes, std::size_t offset)
    : CGuardedArea(bytes, offset, std::bit_cast<std::uint64_t>(kGuardValue)) {}

CGuardedArea::CGuardedArea(std::size_t bytes, std::size_t offset, std::uint64_t pattern)
    : m_store(bytes + offset + 256), m_bytes(bytes), m_pattern(pattern) {
  const auto at =
      (reinterpret_cast<std::uintptr_t>(m_store.data()) + 64 + 63) & ~std::uintptr_t{63};
  m_data = reinterpret_cast<std::uint8_t*>(at + offset);
  for (std::uint8_t& b : m_store) b = guardAt(&b);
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
  for (const std::uint8_t* p = m_store.data(); p < m_store.data() + m_store.size(); ++p)
    if ((p < m_data || p >= m_data + m_bytes) && *p != guardAt(p)) return false;
  return true;
}

}  // namespace zun::test
