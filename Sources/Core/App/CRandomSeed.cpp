#include "CRandomSeed.h"

#include <sys/time.h>

#include <cstdlib>

namespace zun {

namespace {

constexpr uint64_t kSecondsKey = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMicrosKey = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kEvenKey = 0x165667B19E3779F9ull;
constexpr uint64_t kOddKey = 0xD6E8FEB86659FD93ull;

// One multiply-and-fold round: the high half of the 128-bit product is added, the low
// half XOR-ed into the running term.
uint64_t round(uint64_t term, uint64_t a, uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  term += static_cast<uint64_t>(p >> 64);
  term ^= static_cast<uint64_t>(p);
  return term;
}

uint64_t mix3(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t t = c;
  t = round(t, a | 1, b ^ kSecondsKey);
  t = round(t, t ^ a, b | 1);
  t = round(t, t ^ b, (c ^ kMicrosKey) | 1);
  return t;
}

}  // namespace

uint64_t CRandomSeed::fold(uint64_t hash, uint64_t value) {
  const uint64_t even = (hash & 0x5555555555555555ull) ^ kEvenKey;
  const uint64_t odd = (hash & 0xAAAAAAAAAAAAAAAAull) ^ kOddKey;
  return mix3(even, odd, value);
}

void CRandomSeed::init() {
  m_lock = OS_UNFAIR_LOCK_INIT;
  timeval now{};
  gettimeofday(&now, nullptr);
  uint64_t h = mix3(uint64_t(now.tv_sec) ^ kSecondsKey, uint64_t(now.tv_usec) ^ kMicrosKey, 0);
  m_block = static_cast<uint8_t*>(std::malloc(1));
  uint8_t onStack = 0;
  h = fold(h, reinterpret_cast<uintptr_t>(m_block));
  h = fold(h, reinterpret_cast<uintptr_t>(&m_block));
  h = fold(h, reinterpret_cast<uintptr_t>(&onStack));
  m_value = h;
}

void CRandomSeed::release() {
  std::free(m_block);
  m_block = nullptr;
}

uint64_t CRandomSeed::take() {
  while (!os_unfair_lock_trylock(&m_lock)) {
  }
  const uint64_t v = m_value;
  m_value = v + 1;
  os_unfair_lock_unlock(&m_lock);
  return v;
}

CRandomSeed& CRandomSeed::process() {
  static CRandomSeed seed;
  return seed;
}

}  // namespace zun
