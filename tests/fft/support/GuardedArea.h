#pragma once

// A working area at a chosen offset from a 64-byte boundary, with guard bytes on both
// sides, for checking that an operation writes exactly its destination.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zun::test {

// The guard of the floating-point tests: a value no transform writes by chance.
inline constexpr double kGuardValue = -12345.678;

class CGuardedArea {
public:
  // `bytes` bytes starting `offset` bytes past a 64-byte boundary, with at least 64 guard
  // bytes before and 128 after. Every byte of the store, the area included, starts as the
  // 8-byte guard pattern laid by address: at every 8-byte aligned place it reads as
  // kGuardValue by default.
  CGuardedArea(std::size_t bytes, std::size_t offset);
  CGuardedArea(std::size_t bytes, std::size_t offset, std::uint64_t pattern);

  // Makes the area `bytes` bytes at `offset` and lays every guard again, reusing the store.
  void reset(std::size_t bytes, std::size_t offset);

  std::uint8_t* byteData() { return m_data; }
  double* doubles() { return reinterpret_cast<double*>(m_data); }

  // Copies v into the start of the area (at most the area's size).
  void fill(const std::vector<double>& v);
  // The area as doubles.
  std::vector<double> values() const;
  // Whether every byte around the area still holds its guard.
  bool guardsIntact() const;

private:
  std::uint8_t guardAt(const std::uint8_t* p) const;

  std::vector<std::uint8_t> m_store;
  std::uint8_t* m_data;
  std::size_t m_bytes;
  std::uint64_t m_pattern;
};

}  // namespace zun::test
